// The relief, pixelation, block swap and pixel sort effects through their table rows on a
// started chain, ten frames on every stage at two frame shapes with settings drawn from their
// lines (the sanitizers watch every read and write), and EMBOSS's light picture as start-up
// leaves it.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/mem.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/chain/pe_startup.h"
#include "posteffects/posteffects.h"
#include "tests/posteffects/pe_fx_fixture.h"

namespace {
struct row_lines {
  const char* label;
  std::vector<std::string> lines;  // one drawn per frame, after the switch
};

const row_lines rows[] = {
    {"EMBOSS", {"emboss,normal", "emboss,light", "emboss,shadow", "emboss_level,0", "emboss_level,127",
                "emboss_x,-32", "emboss_y,32", "emboss_level,63"}},
    {"EMBOSS BLUR", {"emboss_blur,1", "emboss_blur,255", "emboss_blur_size,40", "emboss_blur_size_gen,3",
                     "emboss_blur_size_gen,34"}},
    {"COUNTOUR", {"countour,16,cntr_rgb", "countour,255,dark_luma", "countour_type,light_rgb",
                  "countour_step_gen,2", "countour_type,dark_rgb", "countour,64,cntr_luma"}},
    {"LUMA PIXEL", {"luma_pixel,255,light_luma", "luma_pixel,1,dark_rgb", "luma_pixel_type,light_rgb",
                    "luma_pixel_size_gen,5", "luma_pixel,128,dark_luma"}},
    {"PIX. INTERPOL", {"pixelate_interpol,1", "pixelate_interpol,255", "pixelate_interpol_size,30",
                       "pixelate_interpol_size_gen,56"}},
    {"BLOCK SWAP", {"block_swap,512", "block_swap_size,16", "block_swap_size,512", "block_swap_type,hor",
                    "block_swap_type,ver", "block_swap_rand_type,hor", "block_swap_rand_seed,0",
                    "block_swap_size_gen,1", "block_swap_rand_gen,77"}},
    {"PIXEL SORT", {"pixel_sort,rgb_asc", "pixel_sort,rgb_dsc", "pixel_sort,gray_asc", "pixel_sort,gray_dsc"}},
};

const pe_effect* row_of(const char* label) {
  for (const pe_effect& e : pe_effects)
    if (std::strcmp(e.label, label) == 0) return &e;
  return nullptr;
}

TEST(PeReliefRun, TenFramesOnEveryStageAtTwoShapes) {
  for (const auto& [w, h] : {std::pair{1366, 768}, std::pair{480, 640}}) {
    pefx::screen_guard screen(w, h);
    frame_alloc_all();
    pe_proc(SRC_MSG_INIT, nullptr);
    // The light picture the data folder holds may be absent here: use a generated one then.
    std::vector<uint8_t> light(65536);
    for (int i = 0; i < 65536; ++i) light[i] = static_cast<uint8_t>(i * 7 >> 8);
    const image keep = pe_emboss_light;
    if (!pe_emboss_light.pixels) {
      pe_emboss_light = image{};
      pe_emboss_light.kind = 1;
      pe_emboss_light.width = pe_emboss_light.height = 256;
      pe_emboss_light.pixels = light.data();
    }
    std::mt19937 rng(static_cast<uint32_t>(w));
    const size_t n = static_cast<size_t>(w) * h;
    uint32_t* frame = frame_pool.frame_main;
    for (const row_lines& r : rows) {
      const pe_effect* fx = row_of(r.label);
      ASSERT_NE(fx, nullptr) << r.label;
      ASSERT_NE(fx->process, nullptr) << r.label;
      for (int32_t stage = 0; stage < 4; ++stage) {
        pe_settings b{};
        pe_settings_defaults(&b);
        for (param_gen& g : b.pe_gen_set) {
          g.on = 1;
          g.sin = static_cast<int32_t>(rng() % 128);
        }
        for (int k = 0; k < 10; ++k) {
          pe_parse_line(r.lines[rng() % r.lines.size()].c_str(), &b, stage);
          pefx::noise_fill(frame, n, rng);
          source_ctx c{};
          c.row = static_cast<uint8_t>(stage);
          c.params = &b;
          c.frame = &frame;
          c.chain_next = -1;
          if (fx->active(&b)) fx->process(&c);
          ASSERT_NE(frame, nullptr);
          ASSERT_NE(frame, pe_work_frame(stage)) << r.label;
        }
      }
    }
    if (pe_emboss_light.pixels == light.data()) pe_emboss_light = keep;
    pe_release();
    frame_free_all();
  }
}
}  // namespace
