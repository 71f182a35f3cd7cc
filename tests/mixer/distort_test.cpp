// Time distortion: each pixel from the frame its delay names, blended or jumping, across the
// ring's wrap, with the plane cache, the per-caller rings and the mixer's on/off handling.
#include <gtest/gtest.h>

#include <vector>

#include "mixer/master/master_kernels.h"
#include "mixer/xfade/fader_maps.h"
#include "tests/mixer/master_support.h"

using namespace mastertest;

namespace {

// A frame whose every byte is `v` except the fourth, which is 255 - v.
std::vector<uint32_t> solid(int64_t n, int v) {
  return std::vector<uint32_t>(static_cast<size_t>(n), px(v, v, v, 255 - v));
}
// The value of frame t of a run: distinct for every t below 64.
int value_of(int t) { return (t * 37 + 11) % 251; }

struct owned_state {
  mix_distort_state st{};
  owned_state() { EXPECT_EQ(mix_distort_alloc(&st), 1); }
  ~owned_state() { mix_distort_free(&st); }
};

TEST(Distort, FastUniformMapShowsTheFrameKFramesOld) {
  small_screen scr(8, 2);
  const int64_t n = scr.n();
  for (int k = 0; k <= 15; ++k) {
    owned_state o;
    std::vector<uint8_t> map(static_cast<size_t>(n), static_cast<uint8_t>(16 * k));
    // 40 frames: the ring wraps twice.
    for (int t = 0; t < 40; ++t) {
      auto f = solid(n, value_of(t));
      mix_distort_step(&o.st, f.data(), 128, 2, 0, map.data());
      // Until the ring holds k older frames, the primed copies of frame 0 stand in.
      const int shown = value_of(t >= k ? t - k : 0);
      for (int64_t i = 0; i < n; ++i)
        ASSERT_EQ(f[i], px(shown, shown, shown, 255 - shown)) << "k " << k << " t " << t;
    }
  }
}

TEST(Distort, NormValueEightIsHalfCurrentHalfPrevious) {
  small_screen scr(4, 2);
  const int64_t n = scr.n();
  owned_state o;
  std::vector<uint8_t> map(static_cast<size_t>(n), 8);
  // Pairs of (previous, current) per step, with rising and falling steps so the floor of a
  // negative half shows.
  const int vals[] = {50, 100, 51, 100, 0, 255, 255, 0, 7, 8, 9, 200, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  for (int t = 0; t < 24; ++t) {
    auto f = solid(n, vals[t]);
    mix_distort_step(&o.st, f.data(), 128, 1, 0, map.data());
    const int cur = vals[t], prev = t ? vals[t - 1] : vals[0];
    const int d = (prev - cur) * 8;
    const int want = cur + (d >= 0 ? d / 16 : -((-d + 15) / 16));
    const int cur4 = 255 - cur, prev4 = 255 - prev;
    const int d4 = (prev4 - cur4) * 8;
    const int want4 = cur4 + (d4 >= 0 ? d4 / 16 : -((-d4 + 15) / 16));
    for (int64_t i = 0; i < n; ++i) ASSERT_EQ(f[i], px(want, want, want, want4)) << t;
  }
  // 100 after 50 gives 75; 51 after 100 gives 75 (51 + floor(49 / 2)); 100 after 51 gives
  // 100 + floor(-24.5) = 75.
  auto check = [&](int prev, int cur, int want) {
    owned_state p;
    auto a = solid(n, prev), b = solid(n, cur);
    mix_distort_step(&p.st, a.data(), 128, 1, 0, map.data());
    mix_distort_step(&p.st, b.data(), 128, 1, 0, map.data());
    EXPECT_EQ(B(b[0]), want) << prev << " " << cur;
  };
  check(50, 100, 75);
  check(100, 51, 75);
  check(51, 100, 75);
}

TEST(Distort, DelayPlaneValuesAcrossTheRing) {
  small_screen scr(6, 1);
  const int64_t n = scr.n();
  owned_state o;
  // Per pixel: 0 (current), 24 (1 and 2 old, half way), 255 (15 and 16 old, 15/16), 16, 32, 128.
  const uint8_t delays[6] = {0, 24, 255, 16, 32, 128};
  for (int t = 0; t < 60; ++t) {
    auto f = solid(n, value_of(t));
    mix_distort_step(&o.st, f.data(), 128, 1, 7, delays);
    if (t < 17) continue;  // from here every age is a real frame
    auto age = [&](int m) { return value_of(t - m); };
    auto blend = [](int a, int b, int f16) {
      const int d = (b - a) * f16;
      return a + (d >= 0 ? d / 16 : -((-d + 15) / 16));
    };
    EXPECT_EQ(B(f[0]), age(0)) << t;
    EXPECT_EQ(B(f[1]), blend(age(1), age(2), 8)) << t;
    EXPECT_EQ(B(f[2]), blend(age(15), age(16), 15)) << t;
    EXPECT_EQ(B(f[3]), age(1)) << t;
    EXPECT_EQ(B(f[4]), age(2)) << t;
    EXPECT_EQ(B(f[5]), age(8)) << t;
  }
  // The same delays jumping: 255 shows the frame 15 old, 24 the frame 1 old.
  owned_state j;
  for (int t = 0; t < 30; ++t) {
    auto f = solid(n, value_of(t));
    mix_distort_step(&j.st, f.data(), 128, 2, 7, delays);
    if (t < 17) continue;
    EXPECT_EQ(B(f[1]), value_of(t - 1));
    EXPECT_EQ(B(f[2]), value_of(t - 15));
  }
}

TEST(Distort, AmountScalesTheMapAndIsClamped) {
  small_screen scr(4, 1);
  const int64_t n = scr.n();
  const uint8_t map[4] = {64, 128, 255, 32};
  struct c {
    int amount, pixel, age;
  };
  // Delay = map x 2a >> 8: a = 64 halves the map; a above 128 acts as 128.
  const c cases[] = {{64, 1, 4}, {64, 0, 2}, {64, 3, 1}, {128, 1, 8}, {200, 1, 8}, {32, 1, 2}};
  for (const auto& k : cases) {
    owned_state o;
    std::vector<uint32_t> f;
    for (int t = 0; t < 20; ++t) {
      f = solid(n, value_of(t));
      mix_distort_step(&o.st, f.data(), k.amount, 2, 0, map);
    }
    EXPECT_EQ(B(f[k.pixel]), value_of(19 - k.age)) << k.amount << " " << k.pixel;
  }
}

TEST(Distort, FirstCallAndAmountZero) {
  small_screen scr(4, 1);
  const int64_t n = scr.n();
  owned_state o;
  const uint8_t map[4] = {255, 200, 100, 16};
  // First call: all slots hold this frame, whatever the delays.
  auto f = solid(n, 77);
  mix_distort_step(&o.st, f.data(), 128, 1, 0, map);
  for (auto p : f) EXPECT_EQ(p, px(77, 77, 77, 178));
  EXPECT_EQ(o.st.index, 1);
  // Amount 0: unchanged, but stored and the index moves on.
  for (int t = 1; t < 5; ++t) {
    f = solid(n, value_of(t));
    mix_distort_step(&o.st, f.data(), 0, 2, 0, map);
    EXPECT_EQ(B(f[0]), value_of(t));
    EXPECT_EQ(o.st.index, t + 1);
  }
  // An amount later shows true history at once: pixel 3 (delay 16) is the previous frame.
  f = solid(n, 1);
  mix_distort_step(&o.st, f.data(), 128, 2, 0, map);
  EXPECT_EQ(B(f[3]), value_of(4));
}

TEST(Distort, MapPlaneIsCachedByAmountAndIndex) {
  small_screen scr(2, 1);
  owned_state o;
  uint8_t map[2] = {16, 16};
  for (int t = 0; t < 3; ++t) {
    auto f = solid(2, value_of(t));
    mix_distort_step(&o.st, f.data(), 128, 2, 5, map);
  }
  // Changed in place, same amount and index: not seen.
  map[0] = map[1] = 0;
  auto f = solid(2, value_of(3));
  mix_distort_step(&o.st, f.data(), 128, 2, 5, map);
  EXPECT_EQ(B(f[0]), value_of(2));
  // Another index rebuilds it.
  f = solid(2, value_of(4));
  mix_distort_step(&o.st, f.data(), 128, 2, 6, map);
  EXPECT_EQ(B(f[0]), value_of(4));
  // "framemap" uses the picture's luma and drops the cache.
  f = solid(2, 255);  // luma 253 -> delay 253: 15 and 16 frames old
  mix_distort_step(&o.st, f.data(), 128, 3, 6, map);
  EXPECT_EQ(o.st.cache_amount, -1);
  EXPECT_EQ(o.st.cache_map, -1);
  // No map at all: every delay 0, the current frame.
  f = solid(2, 99);
  mix_distort_step(&o.st, f.data(), 128, 1, 6, nullptr);
  EXPECT_EQ(B(f[0]), 99);
}

TEST(Distort, FramemapTakesDelaysFromLuma) {
  small_screen scr(2, 1);
  owned_state o;
  for (int t = 0; t < 20; ++t) {
    std::vector<uint32_t> f = {px(0, 0, 0, 0), px(255, 255, 255, 0)};
    if (t < 19) {
      f[0] = f[1] = px(t, t, t, 0);
      mix_distort_step(&o.st, f.data(), 128, 3, 0, nullptr);
      continue;
    }
    mix_distort_step(&o.st, f.data(), 128, 3, 0, nullptr);
    EXPECT_EQ(f[0], px(0, 0, 0, 0));  // black: delay 0
    // white: luma 253, ages 15 (value 4) and 16 (value 3), 13/16 of the way
    EXPECT_EQ(B(f[1]), 3);  // 4 + floor((3 - 4) x 13 / 16)
  }
}

TEST(Distort, CallersKeepTheirOwnRings) {
  small_screen scr(2, 1);
  owned_state a, b;
  const uint8_t map[2] = {16, 16};
  for (int t = 0; t < 10; ++t) {
    auto fa = solid(2, value_of(t));
    mix_distort_step(&a.st, fa.data(), 128, 2, 0, map);
    if (t % 3 == 0) {
      auto fb = solid(2, 200 + t);
      mix_distort_step(&b.st, fb.data(), 128, 2, 0, map);
    }
    if (t > 0) {
      EXPECT_EQ(B(fa[0]), value_of(t - 1));
    }
  }
  auto fb = solid(2, 1);
  mix_distort_step(&b.st, fb.data(), 128, 2, 0, map);
  EXPECT_EQ(B(fb[0]), 209);
}

TEST(Distort, RingOfAnotherSizeIsNotTouched) {
  mix_distort_state st{};
  {
    small_screen scr(4, 2);
    ASSERT_EQ(mix_distort_alloc(&st), 1);
  }
  small_screen scr(8, 2);
  auto f = solid(scr.n(), 5);
  const uint8_t map[16] = {};
  mix_distort_step(&st, f.data(), 128, 1, 0, map);
  EXPECT_EQ(st.primed, 0);
  EXPECT_EQ(st.index, 0);
  mix_distort_free(&st);
  EXPECT_EQ(st.ring, nullptr);
}

// Puts two uniform maps in the table for a test and takes them out again.
struct two_maps {
  int32_t count0 = fader_map_count;
  fader_map_entry saved[2] = {fader_maps[0], fader_maps[1]};
  std::vector<uint8_t> planes[2];
  two_maps(int32_t w, int32_t h, uint8_t v0, uint8_t v1) {
    const uint8_t v[2] = {v0, v1};
    for (int k = 0; k < 2; ++k) {
      planes[k].assign(static_cast<size_t>(w) * (h + 1), v[k]);
      fader_maps[k] = fader_map_entry{};
      fader_maps[k].picture.kind = 1;
      fader_maps[k].picture.width = w;
      fader_maps[k].picture.height = h;
      fader_maps[k].picture.pixels = planes[k].data();
    }
    fader_map_count = 2;
  }
  ~two_maps() {
    fader_maps[0] = saved[0];
    fader_maps[1] = saved[1];
    fader_map_count = count0;
  }
};

TEST(Distort, MixerStepReadsTheFaderMap) {
  small_screen scr(2, 1);
  two_maps maps(2, 1, 16, 48);
  mix_distort_free(&mix_distort);
  mix_state.time_distort = 128;
  mix_state.time_distort_type = 2;
  // Map numbers past the table take the last map: 48 is three frames old.
  for (int32_t map : {1, 200}) {
    mix_state.time_distort_map = map;
    for (int t = 0; t < 20; ++t) {
      frame_pool.frame_output[0] = frame_pool.frame_output[1] = px(value_of(t), 0, 0);
      mix_time_distort_apply();
      if (t >= 3) {
        EXPECT_EQ(B(frame_pool.frame_output[0]), value_of(t - 3)) << map << " " << t;
      }
    }
  }
  mix_state.time_distort_map = 0;
  frame_pool.frame_output[0] = px(1, 0, 0);
  mix_time_distort_apply();
  EXPECT_EQ(B(frame_pool.frame_output[0]), value_of(19));
  mix_distort_free(&mix_distort);
}

TEST(Distort, MixerStepFollowsTheParameters) {
  small_screen scr(2, 1);
  const int32_t count0 = fader_map_count;
  fader_map_count = 0;
  mix_distort_free(&mix_distort);
  mix_state.time_distort = 128;
  mix_state.time_distort_type = 2;
  // Without fader maps every delay is 0: the output passes, but the ring fills.
  for (int t = 0; t < 3; ++t) {
    frame_pool.frame_output[0] = frame_pool.frame_output[1] = px(t, t, t);
    mix_time_distort_apply();
    EXPECT_EQ(frame_pool.frame_output[0], px(t, t, t));
  }
  EXPECT_EQ(mix_distort.primed, 1);
  EXPECT_EQ(mix_distort.index, 3);
  // Type 0: the ring is emptied logically, the index stays.
  mix_state.time_distort_type = 0;
  mix_time_distort_apply();
  EXPECT_EQ(mix_distort.primed, 0);
  EXPECT_EQ(mix_distort.index, 3);
  // Back on: the first frame refills all seventeen slots with the current output.
  mix_state.time_distort_type = 1;
  frame_pool.frame_output[0] = frame_pool.frame_output[1] = px(9, 9, 9);
  mix_time_distort_apply();
  for (int k = 0; k < mix_distort_slots; ++k)
    EXPECT_EQ(mix_distort.ring[k * 2], px(9, 9, 9)) << k;
  // The generator's amount is clamped to 0..127.
  mix_state.time_distort = 100;
  mix_state.time_distort_gen = 1;
  mix_state.mix_gen.out1 = 90;
  mix_time_distort_apply();
  EXPECT_EQ(mix_distort.primed, 1);
  mix_distort_free(&mix_distort);
  fader_map_count = count0;
}

TEST(Distort, FastMixEqualsReference) {
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{1366, 768}}) {
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<std::vector<uint32_t>> ring;
    const uint32_t* aged[17];
    // Seventeen different frames made cheaply from one random frame.
    const auto base = random_frame(n, 100);
    ring.resize(17);
    for (int m = 0; m < 17; ++m) {
      ring[m].resize(n);
      for (size_t i = 0; i < n; ++i) ring[m][i] = base[(i + 7919u * m) % n] ^ (0x01010101u * m);
      aged[m] = ring[m].data();
    }
    // Random delays, and delays whose frame pair holds for stretches of pixels (as a smooth
    // map gives) with random sixteenths.
    auto pl = random_frame(n / 4 + 1, 3);
    std::vector<uint8_t> smooth(n);
    const uint8_t* noise = reinterpret_cast<const uint8_t*>(pl.data());
    for (size_t i = 0; i < n; ++i)
      smooth[i] = static_cast<uint8_t>(((i / 37) % 16) << 4 | (noise[i] & 15));
    for (const uint8_t* plane : {noise, static_cast<const uint8_t*>(smooth.data())})
      for (int jump = 0; jump < 2; ++jump)
        {
          const int64_t count = static_cast<int64_t>(n) - 5;  // a tail shorter than a run
          std::vector<uint32_t> a(n, 1), b(n, 1);
          mix_distort_mix_ref(a.data(), aged, plane, count, jump);
          mix_distort_mix(b.data(), aged, plane, count, jump);
          EXPECT_EQ(a, b) << w << " jump " << jump << " count " << count;
        }
  }
}

}  // namespace
