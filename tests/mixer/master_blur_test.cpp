// The master blur: strength and priming, the feedback methods' exact bytes, the method
// table and sequencer, and the box blurs with their border mirrors.
#include <gtest/gtest.h>

#include <vector>

#include "mixer/master/master_kernels.h"
#include "tests/mixer/master_support.h"

using namespace mastertest;

namespace {

void fill(uint32_t* f, int64_t n, uint32_t v) {
  for (int64_t i = 0; i < n; ++i) f[i] = v;
}

// One blur step as the stage runs it: the picture the colour stage would read, then the end.
uint32_t blur_once(const char* name, uint32_t frame_px, int64_t n, int* ran_out = nullptr) {
  fill(frame_target, n, frame_px);
  const int ran = mix_blur_run(name);
  const uint32_t seen = frame_target[0];
  mix_blur_end(ran);
  if (ran_out) *ran_out = ran;
  return seen;
}

TEST(MasterBlur, MotionMovesTheBufferTowardsTheFrame) {
  small_screen scr(4, 2);
  mix_state.blur = 10;  // level 255 - 20 = 235
  // First frame: the buffer starts as a copy of the frame.
  EXPECT_EQ(blur_once("motion", px(0, 0, 0, 0), scr.n()), px(0, 0, 0, 0));
  EXPECT_EQ(mix_blur_primed, 1);
  // 0 + floor(200 x 235 / 256) = 183, every byte including the fourth.
  EXPECT_EQ(blur_once("motion", px(200, 200, 200, 200), scr.n()), px(183, 183, 183, 183));
  // The buffer keeps the trail for the next frame.
  EXPECT_EQ(mix_blur_buffer[0], px(183, 183, 183, 183));
  EXPECT_EQ(blur_once("motion", px(200, 200, 200, 200), scr.n()), px(198, 198, 198, 198));
}

TEST(MasterBlur, FullStrengthFreezes) {
  small_screen scr(2, 1);
  mix_state.blur = 120;
  mix_state.blur_gen = 1;
  mix_state.mix_gen.out1 = 30;  // 150, clamped to 127: level 0
  blur_once("motion", px(10, 20, 30, 40), scr.n());
  for (int t = 0; t < 3; ++t)
    EXPECT_EQ(blur_once("motion", px(200, 100, 50, 0), scr.n()), px(10, 20, 30, 40));
}

TEST(MasterBlur, StrengthZeroUnprimesAndTheNextStartsFresh) {
  small_screen scr(2, 1);
  mix_state.blur = 10;
  blur_once("motion", px(50, 50, 50), scr.n());
  mix_state.blur = 0;
  mix_state.blur_gen = 1;
  mix_state.mix_gen.out1 = -5;
  int ran = -1;
  EXPECT_EQ(blur_once("motion", px(90, 90, 90), scr.n(), &ran), px(90, 90, 90));
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(mix_blur_primed, 0);
  // Next positive strength: the buffer is first a copy of this frame, so no old trail shows.
  mix_state.blur_gen = 0;
  mix_state.blur = 60;
  EXPECT_EQ(blur_once("motion", px(140, 140, 140), scr.n()), px(140, 140, 140));
}

TEST(MasterBlur, UnknownMethodRunsNothingButPrimes) {
  small_screen scr(2, 1);
  mix_state.blur = 50;
  uint32_t* target = frame_target;
  uint32_t* buffer = mix_blur_buffer;
  int ran = 0;
  EXPECT_EQ(blur_once("Motion", px(1, 2, 3), scr.n(), &ran), px(1, 2, 3));
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(mix_blur_primed, 1);
  // The end still exchanges the two.
  EXPECT_EQ(frame_target, buffer);
  EXPECT_EQ(mix_blur_buffer, target);
}

TEST(MasterBlur, FeedbackKernelsExactBytes) {
  small_screen scr(2, 1);
  struct c {
    bool satur;
    int strength;
    uint32_t buf, frame, out;
  };
  // L = strength x (sum / 3) / 255; coltab row L of v is v x L / 127.
  const c cases[] = {
      // buffer 90s: L = 127 x 90 / 255 = 44; 90 x 44 / 127 = 31
      {true, 127, px(90, 90, 90, 7), px(100, 250, 0, 9), px(131, 255, 31, 7)},
      {false, 127, px(90, 90, 90, 7), px(100, 250, 0, 9), px(31 + 65, 31 + 163, 31, 7)},
      // a dark buffer fades: L = 0 keeps only the frame
      {true, 127, px(1, 0, 1, 0), px(5, 6, 7, 8), px(5, 6, 7, 0)},
      {false, 60, px(255, 255, 255, 1), px(0, 0, 0, 0), px(120, 120, 120, 1)},
  };
  for (const auto& k : cases) {
    uint32_t buf[2] = {k.buf, k.buf}, fr[2] = {k.frame, k.frame}, ref[2] = {k.buf, k.buf};
    if (k.satur) {
      mix_blur_lumasatur_px(buf, fr, k.strength, 2);
      mix_blur_lumasatur_px_ref(ref, fr, k.strength, 2);
    } else {
      mix_blur_luma_px(buf, fr, k.strength, 2);
      mix_blur_luma_px_ref(ref, fr, k.strength, 2);
    }
    EXPECT_EQ(buf[0], k.out) << k.satur << " " << k.strength;
    EXPECT_EQ(ref[0], k.out) << k.satur << " " << k.strength;
  }
}

TEST(MasterBlur, FastFeedbackKernelsEqualReference) {
  small_screen scr(2, 1);  // coltab
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{1366, 768}}) {
    const size_t n = static_cast<size_t>(w) * h;
    const auto fr = random_frame(n, 21);
    for (int s : {1, 64, 127, 300}) {
      auto a = random_frame(n, 22), b = a;
      mix_blur_lumasatur_px_ref(a.data(), fr.data(), s, static_cast<int64_t>(n));
      mix_blur_lumasatur_px(b.data(), fr.data(), s, static_cast<int64_t>(n));
      EXPECT_EQ(a, b) << "lumasatur " << s;
      mix_blur_luma_px_ref(a.data(), fr.data(), s, static_cast<int64_t>(n));
      mix_blur_luma_px(b.data(), fr.data(), s, static_cast<int64_t>(n));
      EXPECT_EQ(a, b) << "luma " << s;
    }
  }
}

TEST(MasterBlur, MethodTableByNameAndKey) {
  const char* names[] = {"motion", "lumasatur", "luma", "horizontal", "vertical", "gausian"};
  const char keys[] = {'Z', 'X', 'C', 'V', 'B', 'N'};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(mix_blur_find_name(names[i]), i);
    EXPECT_EQ(mix_blur_find_key(keys[i]), i);
    EXPECT_STREQ(mix_blur_methods[i].name, names[i]);
  }
  EXPECT_EQ(mix_blur_methods[6].proc, nullptr);
  EXPECT_EQ(mix_blur_find_name("gaussian"), -1);
  EXPECT_EQ(mix_blur_find_name(nullptr), -1);
  EXPECT_EQ(mix_blur_find_key('z'), -1);
}

TEST(MasterBlur, SequencerWalksTheHistory) {
  small_screen scr(2, 1);
  const char* hist[8] = {"motion", "luma", "motion", "vertical", "gausian", "x", "luma", "motion"};
  for (int i = 0; i < 8; ++i) std::strcpy(mix_state.blur_method_history[i], hist[i]);
  std::strcpy(mix_state.blur_method, "lumasatur");
  EXPECT_STREQ(mix_blur_pick_method(), "lumasatur");
  mix_state.blur_seq_play = 1;
  for (int t = 0; t < 20; ++t) EXPECT_STREQ(mix_blur_pick_method(), hist[t % 8]) << t;
  EXPECT_STREQ(mix_blur_frame_method(), hist[19 % 8]);
  // Off: the position keeps its value.
  mix_state.blur_seq_play = 0;
  const float pos = mix_state.blur_seq_pos;
  EXPECT_STREQ(mix_blur_pick_method(), "lumasatur");
  EXPECT_EQ(mix_state.blur_seq_pos, pos);
  // A position from outside 0..8 starts again at entry 0.
  mix_state.blur_seq_play = 1;
  for (float bad : {-3.0f, 8.0f, 1e9f}) {
    mix_state.blur_seq_pos = bad;
    EXPECT_STREQ(mix_blur_pick_method(), "motion");
    EXPECT_EQ(mix_state.blur_seq_pos, 1.0f);
  }
}

TEST(MasterBlur, BoxBlurSizeOneAndTwo) {
  small_screen scr(6, 3);
  uint32_t* f = frame_target;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) f[y * 6 + x] = px(10 * x, 20 * x + y, 3 * x, 0);
  const std::vector<uint32_t> in(f, f + 18);
  uint32_t* work = pe_work_frame(0);
  for (int i = 0; i < 18; ++i) work[i] = 0xEE000000u;  // the fourth byte the blur leaves

  pe_box_blur_hor(&frame_target, 2, 0);
  EXPECT_EQ(frame_target, work);
  EXPECT_EQ(pe_work_frame(0), f);
  auto mean = [&](int x, int y) {
    const uint32_t a = in[y * 6 + x - 1], b = in[y * 6 + x];
    return px((B(a) + B(b)) / 2, (G(a) + G(b)) / 2, (R(a) + R(b)) / 2, 0xEE);
  };
  for (int y = 0; y < 3; ++y) {
    for (int x = 1; x <= 3; ++x) EXPECT_EQ(frame_target[y * 6 + x], mean(x, y)) << x << "," << y;
    EXPECT_EQ(frame_target[y * 6 + 0], frame_target[y * 6 + 1]);
    EXPECT_EQ(frame_target[y * 6 + 4], frame_target[y * 6 + 3]);
    EXPECT_EQ(frame_target[y * 6 + 5], frame_target[y * 6 + 2]);
  }

  // Size 1 vertical: rows 0..H-2 keep B, G, R; the last row copies the one before it.
  std::memcpy(frame_target, in.data(), 18 * 4);
  pe_box_blur_ver(&frame_target, 1, 0);
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(frame_target[x] & 0xFFFFFFu, in[x]);
    EXPECT_EQ(frame_target[6 + x] & 0xFFFFFFu, in[6 + x]);
    EXPECT_EQ(frame_target[12 + x], frame_target[6 + x]);
  }
}

TEST(MasterBlur, BoxBlur2dAndItsPointers) {
  small_screen scr(8, 8);
  uint32_t* f = frame_target;
  uint32_t* work = pe_work_frame(0);
  for (int i = 0; i < 64; ++i) f[i] = px(i == 27 ? 255 : 0, 0, 0, 0);
  pe_box_blur_2d(&frame_target, 3, 0);
  EXPECT_EQ(frame_target, f);
  EXPECT_EQ(pe_work_frame(0), work);
  // A 3 x 3 box around pixel (3, 3): 255 / 3 = 85 across, then 85 / 3 = 28 down.
  for (int y = 1; y <= 6; ++y)
    for (int x = 1; x <= 6; ++x) {
      const bool in_box = x >= 2 && x <= 4 && y >= 2 && y <= 4;
      EXPECT_EQ(B(frame_target[y * 8 + x]), in_box ? 28 : 0) << x << "," << y;
    }
  // Sizes the frame cannot hold, and 0, do nothing.
  uint32_t* before = frame_target;
  pe_box_blur_hor(&frame_target, 8, 0);
  pe_box_blur_ver(&frame_target, 256, 0);  // low 8 bits: 0
  pe_box_blur_2d(&frame_target, 0, 0);
  EXPECT_EQ(frame_target, before);
}

TEST(MasterBlur, BoxMethodsThroughTheStage) {
  small_screen scr(8, 4);
  mix_state.blur = 3;
  for (int i = 0; i < 32; ++i) frame_target[i] = px(i % 8 == 4 ? 240 : 0, 0, 0);
  int ran = 0;
  const uint32_t seen = blur_once("horizontal", 0, 0, &ran);  // n = 0: keep the frame above
  (void)seen;
  EXPECT_EQ(ran, 1);
  // The blurred picture went to the blur buffer by the end's exchange.
  EXPECT_EQ(B(mix_blur_buffer[3]), 80);
  EXPECT_EQ(B(mix_blur_buffer[4]), 80);
  EXPECT_EQ(B(mix_blur_buffer[5]), 80);
  EXPECT_EQ(B(mix_blur_buffer[2]), 0);
}

TEST(MasterBlur, SmoothPassFastEqualsReference) {
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{1366, 768}, std::pair{3, 3}}) {
    small_screen scr(w, h);
    const size_t n = static_cast<size_t>(w) * h;
    const auto src = random_frame(n, 5);
    auto a = random_frame(n, 6), b = a;
    const auto before = a;
    pe_blur_smooth_pass_ref(src.data(), a.data());
    pe_blur_smooth_pass(src.data(), b.data());
    EXPECT_EQ(a, b) << w;
    // The outer rows and columns are not written.
    for (int x = 0; x < w; ++x) {
      EXPECT_EQ(a[x], before[x]);
      EXPECT_EQ(a[(h - 1) * static_cast<size_t>(w) + x], before[(h - 1) * static_cast<size_t>(w) + x]);
    }
  }
  small_screen scr(3, 3);
  std::vector<uint32_t> src(9, px(8, 16, 255, 1)), dst(9, 7);
  src[4] = px(255, 255, 255, 255);  // the centre itself does not count
  pe_blur_smooth_pass(src.data(), dst.data());
  EXPECT_EQ(dst[4], px(8, 16, 255, 1));
  EXPECT_EQ(dst[0], 7u);
}

}  // namespace

namespace {

TEST(MasterBlur, BoxPassesFastEqualReference) {
  // Every size on small frames: a random row, and rows of one value (sums exactly
  // divisible by the size), then a few sizes on full frames.
  // Long rows for the horizontal pass, long columns for the vertical one.
  for (auto [w, h] : {std::pair{260, 8}, std::pair{8, 260}}) {
    small_screen scr(w, h);
    const size_t n = static_cast<size_t>(w) * (h + 1);
    auto src = random_frame(n, 31);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((w > h ? y : x) >= 4) src[y * w + x] = px(y * 31 + x, 255, (x * 7) & 255, 0x11);
    for (int size = 1; size <= 255; ++size) {
      auto a = random_frame(n, 32), b = a;
      if (w > h) {
        pe_box_pass_hor_ref(a.data(), src.data(), size);
        pe_box_pass_hor(b.data(), src.data(), size);
      } else {
        pe_box_pass_ver_ref(a.data(), src.data(), size);
        pe_box_pass_ver(b.data(), src.data(), size);
      }
      ASSERT_EQ(a, b) << w << "x" << h << " size " << size;
    }
  }
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{1366, 768}}) {
    small_screen scr(w, h);
    const size_t n = static_cast<size_t>(w) * (h + 1);
    const auto src = random_frame(n, 33);
    for (int size : {2, 31, 127}) {
      auto a = random_frame(n, 34), b = a;
      pe_box_pass_hor_ref(a.data(), src.data(), size);
      pe_box_pass_hor(b.data(), src.data(), size);
      EXPECT_EQ(a, b) << "hor " << size;
      pe_box_pass_ver_ref(a.data(), src.data(), size);
      pe_box_pass_ver(b.data(), src.data(), size);
      EXPECT_EQ(a, b) << "ver " << size;
    }
  }
}

}  // namespace

namespace {

TEST(MasterBlur, MissingBufferLeavesTheFrameAlone) {
  small_screen scr(2, 1);
  mix_blur_buffer = nullptr;
  mix_state.blur = 50;
  uint32_t* target = frame_target;
  frame_target[0] = frame_target[1] = px(7, 8, 9);
  for (const char* name : {"motion", "lumasatur", "gausian"}) {
    const int ran = mix_blur_run(name);
    EXPECT_EQ(ran, 0) << name;
    mix_blur_end(ran);
    EXPECT_EQ(frame_target, target);
    EXPECT_EQ(frame_target[0], px(7, 8, 9));
  }
  // A time-distortion state without buffers does nothing either.
  mix_distort_state none{};
  mix_distort_step(&none, frame_target, 128, 1, 0, nullptr);
  EXPECT_EQ(none.primed, 0);
  EXPECT_EQ(frame_target[0], px(7, 8, 9));
}

}  // namespace
