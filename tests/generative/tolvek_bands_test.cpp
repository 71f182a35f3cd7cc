// The maker-logo screen's whole-frame steps go in bands of rows: the frame, both work frames
// and the trail layer equal the plain render's, on odd sizes and at 1280 x 720, whether the
// render draws alone or other threads of a rows' pass take its bands (ThreadSanitizer).
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "core/bands.h"
#include "core/pack.h"
#include "core/rng.h"
#include "gfx/coltab.h"
#include "gfx/pe_kernels.h"
#include "gfx/render_slot.h"
#include "posteffects/chain/pe_chain.h"
#include "sources/generative/tolvek.h"
#include "tests/generative/gen_test_frame.h"
#include "tests/test_support.h"

namespace {
using gentest::SmallScreen;

// Three frames the render hands round, the layer and the random state, set back before each
// render so every form starts from the same place.
class TolvekStart {
 public:
  explicit TolvekStart(size_t pixels) : buf_(3, std::vector<uint32_t>(pixels)) {
    keep1_ = pe_work_frame(0);
    keep2_ = pe_work_frame2(0);
    pe_work_frame(0) = buf_[1].data();
    pe_work_frame2(0) = buf_[2].data();
  }
  ~TolvekStart() {
    pe_work_frame(0) = keep1_;
    pe_work_frame2(0) = keep2_;
  }
  // The state the renders so far left becomes the start.
  void take(uint32_t* var) {
    const uint32_t* now[3] = {var, pe_work_frame(0), pe_work_frame2(0)};
    start_.assign(3, {});
    for (int i = 0; i < 3; ++i) start_[size_t(i)].assign(now[i], now[i] + buf_[0].size());
    layer_.assign(tolvek_layer(), tolvek_layer() + tolvek_layer_pixels());
    seed_ = eng_rand_state();
  }
  // One render from the start; the three frames as the render hands them back, then the layer.
  std::vector<std::vector<uint32_t>> run(void (*render)(source_ctx*), int helpers) {
    for (int i = 0; i < 3; ++i) buf_[size_t(i)] = start_[size_t(i)];
    uint32_t* var = buf_[0].data();
    pe_work_frame(0) = buf_[1].data();
    pe_work_frame2(0) = buf_[2].data();
    std::memcpy(tolvek_layer(), layer_.data(), layer_.size() * 4);
    eng_srand(seed_);
    source_ctx c{};
    c.frame = &var;
    if (helpers) {
      row_bands_open(helpers + 1);
      std::vector<std::thread> t;
      for (int i = 0; i < helpers; ++i) t.emplace_back(row_bands_help);
      render(&c);
      row_bands_help();
      for (auto& h : t) h.join();
    } else {
      render(&c);
    }
    const uint32_t* out[3] = {var, pe_work_frame(0), pe_work_frame2(0)};
    std::vector<std::vector<uint32_t>> got;
    for (const uint32_t* f : out) got.emplace_back(f, f + buf_[0].size());
    got.emplace_back(tolvek_layer(), tolvek_layer() + tolvek_layer_pixels());
    return got;
  }

 private:
  std::vector<std::vector<uint32_t>> buf_, start_;
  std::vector<uint32_t> layer_;
  uint32_t seed_ = 0;
  uint32_t* keep1_;
  uint32_t* keep2_;
};

// Started, reset and run `warm` frames of 40 ms, so the layer holds trails.
class TolvekPack : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  void SetUp() override {
    if (!coltab) gfx_init();
    ASSERT_EQ(pack_open(SORM_BUILD_DIR "/sormandelix.dat"), 0);
  }
  void TearDown() override {
    source_ctx s{};
    tolvek_proc(SRC_MSG_SHUTDOWN, &s);
    r3d_slots_release();
    pack_close();
  }
  static void start(SmallScreen& sc, TolvekStart& st, int warm) {
    source_ctx c{};
    tolvek_proc(SRC_MSG_INIT, &c);
    tolvek_proc(SRC_MSG_RESET, &c);
    uint32_t* var = sc.frame.data();
    for (int k = 0; k < warm + 1; ++k) {
      source_ctx t{};
      t.time_step = 40;
      t.frame = &var;
      tolvek_proc(SRC_MSG_TICK, &t);
      if (k < warm) tolvek_proc(SRC_MSG_RENDER, &t);
    }
    st.take(var);
  }
};

TEST_F(TolvekPack, BandedFramesMatchThePlainRender) {
  const struct {
    int32_t w, h, warm;
  } sizes[] = {{1280, 720, 0}, {67, 41, 3}, {96, 37, 2}, {33, 1, 2}, {1, 9, 2}};
  for (const auto& s : sizes) {
    SmallScreen sc(s.w, s.h);
    TolvekStart st(sc.frame.size());
    start(sc, st, s.warm);
    ASSERT_NE(tolvek_layer(), nullptr);
    const auto want = st.run(tolvek_render_ref, 0);
    const auto got = st.run(tolvek_render, 0);
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << s.w << "x" << s.h << " buffer " << i;
    source_ctx x{};
    tolvek_proc(SRC_MSG_SHUTDOWN, &x);
  }
}

// Three helpers beside the rendering thread take its bands: the frame is the one drawn alone.
class TolvekBands : public TolvekPack {};
TEST_F(TolvekBands, TakenByHelpersDrawThePlainFrame) {
  SmallScreen sc(320, 180);
  TolvekStart st(sc.frame.size());
  start(sc, st, 2);
  const auto want = st.run(tolvek_render_ref, 0);
  for (int round = 0; round < 3; ++round) {
    const auto got = st.run(tolvek_render, 3);
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "round " << round << " buffer " << i;
  }
}
}  // namespace
