// The threaded chain tests' run: the engine started at a small size with its rows on four
// render workers (render_mth=4), each row drawing the test's pattern, then frames through the
// chain. The effect table and the test render come back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "app/engine.h"
#include "core/mem.h"
#include "core/pack.h"
#include "posteffects/posteffects.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

class PeThreadsFixture : public ::testing::Test {
 protected:
  using pattern_fn = void (*)(int32_t row, uint32_t* frame);

  void SetUp() override { std::memcpy(saved_, pe_effects, sizeof saved_); }
  void TearDown() override {
    eng_shutdown();
    if (pack_opened_) pack_close();
    src_set_test_render(nullptr);
    std::memcpy(pe_effects, saved_, sizeof saved_);
  }

  // The settings file in the current (scratch) folder and the rows' pattern.
  static void prepare(int32_t w, int32_t h, pattern_fn pattern) {
    testsup::write_file("sormandelix.ini", "fps25\nfps_video=25\nnosound\ntimeline_play\nres_x=" + std::to_string(w) +
                                               "\nres_y=" + std::to_string(h) + "\nrender_mth=4\n");
    src_set_test_render(pattern);
  }
  // The built data pack (pictures some effects need); closed again at the end of the test.
  int open_pack() {
    pack_opened_ = true;
    return pack_open((testsup::build_dir() + "/sormandelix.dat").c_str());
  }

  static pe_settings* stage(int32_t s) { return reinterpret_cast<pe_settings*>(stage_blocks[s]); }
  // Row `row`'s picture goes on through stage `into`'s chain.
  static void chain_into(int32_t row, int32_t into) {
    stage(row)->plusfx = 1;
    stage(row)->plusfx_pos = static_cast<uint8_t>(into);
  }

  // One run in its own scratch folder: the engine started, `setup()` on the started engine,
  // then `frames` frames with a hash of each output frame; fewer when the engine stops.
  template <class Setup>
  std::vector<uint64_t> run(int32_t w, int32_t h, pattern_fn pattern, Setup setup, int frames = 300) {
    testsup::ScratchDir dir;
    prepare(w, h, pattern);
    std::vector<uint64_t> hashes;
    if (eng_run_start(eng_run_options{.light = 1}) != 1) return hashes;
    setup();
    const size_t n = static_cast<size_t>(screen_width) * screen_height * 4;
    for (int f = 0; f < frames; ++f) {
      if (eng_run_frames(1) != 1) break;
      hashes.push_back(hash(frame_pool.frame_output, n));
    }
    eng_shutdown();
    return hashes;
  }
  // Two runs of 300 frames on the four workers: the picture moves and both runs give the
  // same frames.
  template <class Setup>
  void expect_same_frames_twice(int32_t w, int32_t h, pattern_fn pattern, Setup setup) {
    const auto a = run(w, h, pattern, setup);
    ASSERT_EQ(a.size(), 300u);
    EXPECT_EQ(eng_render_mode, 4);
    EXPECT_NE(a[0], a[1]);
    const auto b = run(w, h, pattern, setup);
    EXPECT_EQ(a, b);
  }

  static uint64_t hash(const void* data, size_t n) {
    uint64_t h = 1469598103934665603ull;
    const auto* b = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    return h;
  }

 private:
  pe_effect saved_[pe_effect_count];
  bool pack_opened_ = false;
};
