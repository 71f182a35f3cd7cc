// Content that several source benchmarks draw from, made the same way wherever it is used: a
// karix world with full layers, a zq-3d sphere of a given face count, a poem of many words and
// a white picture the size of the benchmark frame.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "data/gen/gen_models3d.h"
#include "gfx/image.h"
#include "gfx/model3d.h"
#include "sources/generative/karix.h"
#include "sources/scenes/text/poemviz.h"
#include "sources/scenes/zq3d/zq3d.h"

// The start-up karix world, then `layers` of its 256 x 256 layers filled with unit boxes.
inline void bench_karix_world(int32_t layers) {
  karix_world_clear();
  karix_world_init();
  karix_reset(&karix_live);
  for (int64_t i = 0; i < int64_t{layers} * 65536; ++i) {
    karix_cell& c = karix_cell_w(i);
    c.obj = 2;
    c.size_x = c.size_y = c.size_z = 1;
    c.col = static_cast<int32_t>(i & 31);
    c.shade = static_cast<int32_t>(i % 13);
  }
}

// The zq-3d list as one sphere of about `faces` faces, entry 0 in every table of every row.
inline bool bench_zq3d_sphere(int32_t faces) {
  zq3d_list_release();
  int rings = 4;
  while (2 * rings * (rings + 1) < faces) ++rings;
  const std::vector<uint8_t> file = gen_3d({gen_3ds_sphere(100.0f, rings, rings + 1)});
  model loaded{};
  if (!mdl_load_3d_mem(file.data(), static_cast<int64_t>(file.size()), &loaded)) return false;
  bool ok = true;
  for (int32_t row = 0; row < 4; ++row)
    ok = ok && mdl_copy(&zq3d_base1[0][row], &loaded) && mdl_copy(&zq3d_base2[0][row], &loaded) &&
         mdl_copy(&zq3d_working[0][row], &loaded);
  mdl_free(&loaded);
  zq3d_model_count = 1;
  return ok;
}

// Poem entry 0: `words` words of eight kinds in arial at 24, a sentence end every ninth word
// (the pack's fonts must be open).
inline void bench_poemviz_words(int32_t words) {
  const char* vocabulary[] = {"light", "sea", "moving", "stone", "quiet", "river", "night", "glass"};
  std::string text = "\xFF\xFE";
  for (int32_t i = 0; i < words; ++i) {
    for (const char* c = vocabulary[i % 8]; *c; ++c) text += std::string{*c, '\0'};
    text += std::string{i % 9 == 8 ? '.' : ' ', '\0'};
  }
  poemviz_entries_free();
  text_list_parse("b bench.txt font=arial.ttf size=24", "poemviz", "bench", &poem_entries[0].t);
  poem_entries[0].words = poemviz_split(reinterpret_cast<const uint8_t*>(text.data()),
                                        static_cast<int32_t>(text.size()), poem_entries[0].t,
                                        &poem_entries[0].word_count);
  poem_entries[0].t.loaded = 1;
  poem_count = 1;
  poemviz_rows_alloc();
}

// A 32-bit picture of w x h, every pixel 0xFFFFFFFF, made once and kept for the process.
inline image* bench_white_picture(int32_t w = kBenchW, int32_t h = kBenchH) {
  static image white{};
  if (!white.pixels) {
    img_alloc32(&white, w, h);
    std::memset(white.pixels, 0xFF, static_cast<size_t>(w) * h * 4);
  }
  return &white;
}
