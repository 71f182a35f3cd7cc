/*
 * Measures how much each colour channel changes between neighbouring PNG frames and saves the
 * result as a chart. difhisto_run keeps the previous decoded frame beside the current one and
 * stores one mean difference per channel at the later frame's index. When the sequence ends it
 * passes the three arrays to difhisto_chart and the picture to the TGA writer. A sequence that
 * stops early still gives a full-width chart, with the remaining columns at zero.
 */
#include "tools/difhisto.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
#include "gfx/tga_writer.h"

int32_t difhisto_mean_diff(const uint8_t* a, int32_t aw, int32_t ah, const uint8_t* b, int32_t bw,
                           int32_t bh, int32_t c) {
  const int32_t w = aw < bw ? aw : bw, h = ah < bh ? ah : bh;
  if (w <= 0 || h <= 0) return 0;
  int64_t sum = 0;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* pa = a + (int64_t(y) * aw) * 4 + c;
    const uint8_t* pb = b + (int64_t(y) * bw) * 4 + c;
    for (int32_t x = 0; x < w; ++x) sum += std::abs(int32_t(pa[x * 4]) - int32_t(pb[x * 4]));
  }
  // The 64-bit sum leaves room for large pictures, and the division drops the fraction:
  // differences 1, 2 and 2 over three pixels give 5 / 3 = 1.
  return static_cast<int32_t>(sum / (int64_t(w) * h));
}

void difhisto_chart(const int32_t* red, const int32_t* green, const int32_t* blue, uint32_t* chart) {
  const int32_t W = difhisto_frames;
  for (int32_t x = 0; x < W; ++x) {
    for (int32_t j = 0; j < 256; ++j) {
      uint32_t px = 0;
      // j counts up from the bottom and j <= value lights value + 1 pixels, so a zero still marks
      // row 255. With 100, 50, 0 row 255 is white, the next 50 rows are yellow and the 50 above
      // those red.
      if (j <= red[x]) px |= 0xFF0000u;
      if (j <= green[x]) px |= 0x00FF00u;
      if (j <= blue[x]) px |= 0x0000FFu;
      chart[int64_t(255 - j) * W + x] = px;
    }
    const auto level = [](int32_t v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    const uint32_t strip = level(red[x]) << 16 | level(green[x]) << 8 | level(blue[x]);
    for (int32_t y = 256; y < difhisto_height; ++y) chart[int64_t(y) * W + x] = strip;
  }
}

int difhisto_run() {
  std::vector<int32_t> red(difhisto_frames, 0), green(difhisto_frames, 0), blue(difhisto_frames, 0);
  red[0] = 255;  // the frame with no predecessor
  stbi_set_unpremultiply_on_load(1);
  uint8_t* prev = nullptr;
  int32_t pw = 0, ph = 0;
  for (int32_t i = 0; i < difhisto_frames; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "difhisto/corvane_exp_%04d.png", i);
    log_fmt("process %s", name);
    int w = 0, h = 0, channels = 0;
    // A regular file of picture size only: the names are fixed, what stands there is not.
    std::string bytes;
    uint8_t* cur = nullptr;
    if (file_read_disk(name, 0, file_max_picture, &bytes))
      cur = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                                  &w, &h, &channels, 4);
    // cur stays null when the read fails as well as when the decoding fails, so either one ends
    // the sequence; prev is still owned here and is freed after the loop.
    if (!cur) {
      log_fmt("errrorr %s", name);
      break;
    }
    log_msg("res %d %d", w, h);
    if (prev) {
      // Frames of different sizes are compared over the part both cover.
      red[i] = difhisto_mean_diff(cur, w, h, prev, pw, ph, 0);
      green[i] = difhisto_mean_diff(cur, w, h, prev, pw, ph, 1);
      blue[i] = difhisto_mean_diff(cur, w, h, prev, pw, ph, 2);
      stbi_image_free(prev);
      log_msg("%d %d %d", red[i], green[i], blue[i]);
    }
    prev = cur;
    pw = w;
    ph = h;
  }
  if (prev) stbi_image_free(prev);
  log_msg("saving results");
  const int64_t bytes = int64_t(difhisto_frames) * difhisto_height * 4;
  uint32_t* chart = nullptr;
  if (!mem_alloc(&chart, bytes, 1)) return -1;
  difhisto_chart(red.data(), green.data(), blue.data(), chart);
  log_msg("saving to disk");
  const int result = tga_save("difoutput.tga", reinterpret_cast<const uint8_t*>(chart),
                              difhisto_frames, difhisto_height, 2, false);
  mem_free(chart, bytes);
  return result;
}
