/*
 * Paints small banks of pictures from sine formulas and writes each bank to its own folder with a
 * list of its file names. A last list ties the banks to keys and timings. The index k shifts the
 * formulas, so the pictures of a bank differ. A failed write makes the result false, but the
 * remaining files are still tried.
 */
#include "data/gen/gen_slider.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "data/gen/gen_writers.h"

namespace {
// Clamps before the cast, because converting an out-of-range double to uint8_t is undefined;
// fractions are cut off.
uint8_t clamp8(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// A plasma of three waves whose phase and palette move with `k`.
bytes plasma(int w, int h, int k, int channels) {
  bytes px(static_cast<size_t>(w) * h * channels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Both run from 0 to just under 6 at any size, so the waves stretch with the picture.
      const double u = x * 6.0 / w, v = y * 6.0 / h;
      const double s = std::sin(u + k) + std::sin(v * 1.3 - k * 0.7) + std::sin((u + v) * 0.8 + k * 1.9);
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * channels];
      if (channels == 1) {
        // The sum s lies within -3 to 3, so grey stays between 8 and 248 and isn't clipped.
        p[0] = clamp8(128 + 40 * s);
        continue;
      }
      p[0] = clamp8(128 + 120 * std::sin(s + k));
      p[1] = clamp8(128 + 120 * std::sin(s * 1.4 + 2.0 + k * 0.5));
      p[2] = clamp8(128 + 120 * std::sin(s * 0.7 + 4.0));
    }
  return px;
}

// Concentric rings around a centre that moves with `k`.
bytes rings(int w, int h, int k) {
  bytes px(static_cast<size_t>(w) * h * 3);
  // The centre drifts right and down: for 320 x 180, k = 2 puts it in the middle, at 160, 90.
  const double cx = w * (0.3 + 0.1 * k), cy = h * (0.4 + 0.05 * k);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double d = std::hypot(x - cx, y - cy);
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = clamp8(128 + 127 * std::sin(d * 0.2));
      // Green is flat across the picture and rises with k, from 60 at k = 0 to 220 at k = 4.
      p[1] = clamp8(60 + 40 * k);
      p[2] = clamp8(128 + 127 * std::cos(d * 0.11 + k));
    }
  return px;
}

bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }
}  // namespace

bool gen_slider(const std::string& pack_dir) {
  const std::string dir = pack_dir + "/slider/";
  bool ok = true;
  std::string list;
  // Wide pictures fill 16:9 frames; 400 x 300 ones end up taller than the screen and scroll.
  for (int k = 0; k < 4; ++k) {
    const std::string name = "plasma" + std::to_string(k) + ".jpg";
    // The temporary pixel buffer lives until the whole expression ends, so data() stays valid
    // during encoding.
    ok &= gen_write_file(dir + "plasma/" + name, gen_jpg(plasma(400, 300, k, 3).data(), 400, 300, 3, 90));
    list += name + "\n";
  }
  ok &= gen_write_file(dir + "plasma/list.txt", text("# plasma bank\n" + list));
  // The string is reused, so it must be emptied or the next bank would list this one's files.
  list.clear();
  for (int k = 0; k < 5; ++k) {
    const std::string name = "rings" + std::to_string(k) + ".png";
    ok &= gen_write_file(dir + "rings/" + name, gen_png(rings(320, 180, k).data(), 320, 180, 3));
    list += name + "\n";
  }
  ok &= gen_write_file(dir + "rings/list.txt", text(list));
  list.clear();
  for (int k = 0; k < 2; ++k) {
    const std::string name = "tall" + std::to_string(k) + ".tga";
    // Offset 5 gives phases 5 and 6, apart from the 0 to 3 of the plasma bank.
    ok &= gen_write_file(dir + "tall/" + name, gen_tga(plasma(200, 400, k + 5, 3).data(), 200, 400, 3));
    list += name + "\n";
  }
  ok &= gen_write_file(dir + "tall/list.txt", text(list));
  list.clear();
  for (int k = 0; k < 2; ++k) {
    const std::string name = "grey" + std::to_string(k) + ".jpg";
    // The channel count must be 1 in both calls, since the encoder reads the buffer by it.
    ok &= gen_write_file(dir + "grey/" + name, gen_jpg(plasma(320, 180, k + 2, 1).data(), 320, 180, 1, 90));
    list += name + "\n";
  }
  ok &= gen_write_file(dir + "grey/list.txt", text(list));
  // The second word of each line must match a folder written above.
  ok &= gen_write_file(dir + "list.txt", text("# key folder still_ms cross_ms [rand]\n"
                                              "0 plasma 1500 600\n"
                                              "1 rings 1200 800 rand\n"
                                              "A tall 2500 1000\n"
                                              "B grey 800 400\n"));
  return ok;
}
