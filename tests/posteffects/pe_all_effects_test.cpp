// Every effect of the table, alone and all together, on all four stages with random settings
// from the key table, three frames each at two frame shapes (widths no multiple of the vector
// widths): the sanitizers watch every read and write.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/mem.h"
#include "core/pack.h"
#include "core/rng.h"
#include "posteffects/effects/pe_fx_retro.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/chain/pe_startup.h"
#include "posteffects/posteffects.h"
#include "tests/posteffects/pe_fx_fixture.h"
#include "tests/posteffects/pe_random_block.h"
#include "tests/test_support.h"

namespace {
using pefx::random_block;

// With no font list where the file layer looks, FONT gets one made-up 8x16 face so it runs too.
struct pool_guard {
  pefx::screen_guard screen;
  std::vector<uint8_t> glyphs;
  pool_guard(int32_t w, int32_t h) : screen(w, h) {
    // The pack holds the offset maps, light pictures and fonts some effects need.
    pack_open(("\"" + testsup::build_dir() + "/sormandelix.dat\"").c_str());
    frame_alloc_all();
    pe_proc(SRC_MSG_INIT, nullptr);
    if (pe_font_face_count == 0) {
      glyphs.resize(256 * 16);
      for (size_t i = 0; i < glyphs.size(); ++i) glyphs[i] = static_cast<uint8_t>(i * 29 + i / 16);
      pe_fonts[0] = pe_font{};
      pe_fonts[0].glyphs = glyphs.data();
      pe_fonts[0].size = static_cast<int32_t>(glyphs.size());
      for (int32_t b = 0; b < 256; ++b) pe_fonts[0].map[b] = static_cast<uint8_t>(b);
      pe_fonts[0].width = 8;
      pe_fonts[0].height = 16;
      pe_font_face_count = 1;
    }
  }
  ~pool_guard() {
    if (!glyphs.empty()) {  // not the chain's to free
      pe_fonts[0] = pe_font{};
      pe_font_face_count = 0;
    }
    pe_release();
    frame_free_all();
    pack_close();
  }
};

void tick(pe_settings* b, int32_t stage) {
  source_ctx t{};
  t.row = static_cast<uint8_t>(stage);
  t.params = b;
  t.time_step = 20;
  pe_proc(SRC_MSG_TICK, &t);
}

// Three frames of random pixels on one stage: `fx` alone when given, else the whole chain.
// *ran is set when the effect's predicate let it run.
void three_frames(const pe_effect* fx, int32_t stage, uint32_t** frame, std::mt19937& rng, bool* ran = nullptr) {
  const size_t n = static_cast<size_t>(screen_width) * screen_height;
  pe_settings b;
  random_block(&b, rng);
  // Switches and triggers no settings line reaches (the editor's keys and buttons).
  b.rotate_90 = 1;
  b.lens_twirl = 1;
  b.screenshot_take = 1;
  b.fader_snap_take = 1;
  for (int k = 0; k < 3; ++k) {
    pefx::noise_fill(*frame, n, rng);
    tick(&b, stage);
    source_ctx c{};
    c.row = static_cast<uint8_t>(stage);
    c.params = &b;
    c.frame = frame;
    c.chain_next = -1;
    if (!fx) pe_proc(SRC_MSG_RENDER, &c);
    else if (fx->active(&b)) {
      fx->process(&c);
      if (ran) *ran = true;
    }
    ASSERT_NE(*frame, nullptr) << (fx ? fx->label : "chain");
  }
}

TEST(PeAllEffects, EveryEffectOnEveryStageAtTwoShapes) {
  const uint32_t rng_state = eng_rand_state();
  bool ran[pe_effect_count] = {};
  for (const auto& [w, h] : {std::pair{686, 384}, std::pair{480, 640}}) {
    pool_guard pool(w, h);
    std::mt19937 rng(static_cast<uint32_t>(w));
    uint32_t* frame = frame_pool.frame_main;
    for (int32_t e = 0; e < pe_effect_count; ++e)
      if (pe_effects[e].process && pe_effects[e].active)
        for (int32_t stage = 0; stage < 4; ++stage) three_frames(&pe_effects[e], stage, &frame, rng, &ran[e]);
    // All of them at once through the chain procedure.
    for (int32_t stage = 0; stage < 4; ++stage) three_frames(nullptr, stage, &frame, rng);
  }
  // Every row ran at least once: a predicate that never holds would hide its effect from this
  // run.
  for (int32_t e = 0; e < pe_effect_count; ++e) EXPECT_TRUE(ran[e]) << pe_effects[e].label;
  pe_retro_size_check();  // the size gate back at the screen size
  eng_srand(rng_state);
}
}  // namespace
