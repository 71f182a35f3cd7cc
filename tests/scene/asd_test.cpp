// The demo source's clock, lines, input and publishing, without OpenGL.
#include "scene/asd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/mem.h"
#include "gfx/image.h"
#include "gfx/scale.h"
#include "mixer/xfade/fader_maps.h"

namespace {
// Checks how asd_params becomes scene values, how text lines fill and save it, how knobs change
// asd_live, and how a published picture reaches the rows and map 1. The parameter tests start from
// blocks made here: asd_defaults takes start_ms from eng_time_ms, so the clock is set for the call
// and then put back. The publishing tests set the screen size, allocate the maps to match and only
// then publish. The clock, the last start, the screen size and the maps are globals, so what one
// test leaves in them can reach the next.
asd_params defaults_at(int32_t now) {
  const int32_t keep = eng_time_ms;
  eng_time_ms = now;
  asd_params p{};
  asd_defaults(&p);
  eng_time_ms = keep;
  return p;
}

// Shared because collect is a plain function handed to asd_save and has no other way to reach the
// list.
std::vector<std::string> saved;
void collect(const char* l) { saved.emplace_back(l); }

// Returns a copy, so that two saves can be compared in one expression even though both go through
// the same list.
std::vector<std::string> save(const asd_params& p) {
  saved.clear();
  asd_save(&p, collect);
  return saved;
}

// One row of the clock table: set changes a default block that started at 0, so now is also the
// elapsed time. The expected value is in ms, after speed, shift and wrap.
struct clock_case {
  const char* what;
  int32_t now;
  void (*set)(asd_params*);
  int32_t want_ms;
};
}  // namespace

// Elapsed time is multiplied by speed / 1000 and by speed_mul, and the wrap is in seconds. So 1000
// ms at speed 2000 x 3 gives 6000, and 61500 ms under the default wrap of 60 gives 1500. At 40
// minutes, 2400000 ms times speed 1000 is 2.4e9, above the 32-bit signed limit of about 2.147e9.
// Running down gives negative times.
TEST(AsdClock, DemoTimeCases) {
  const clock_case cases[] = {
      {"defaults run with the clock", 12345, [](asd_params*) {}, 12345},
      {"and wrap after 60 s", 61500, [](asd_params*) {}, 1500},
      {"pause stands at the shift", 50000, [](asd_params* p) { p->pause = 1; p->time_shift = 777; }, 777},
      {"speed -1000 runs down", 2500, [](asd_params* p) { p->speed = -1000; }, -2500},
      {"speed 2000 x 3", 1000, [](asd_params* p) { p->speed = 2000; p->speed_mul = 3; }, 6000},
      {"shift is added", 1000, [](asd_params* p) { p->time_shift = 4000; }, 5000},
      // 40 minutes at real speed: a 32-bit product would have wrapped.
      {"40 min gives 0", 40 * 60 * 1000, [](asd_params*) {}, 0},
      {"41 min gives 0 + 60 s wraps", 41 * 60 * 1000 + 250, [](asd_params*) {}, 250},
      {"wrap 0 acts as 1 s", 2300, [](asd_params* p) { p->time_wrap = 0; }, 300},
  };
  for (const clock_case& c : cases) {
    asd_params p = defaults_at(0);
    c.set(&p);
    const asd_scene_input v = asd_scene_values(&p, c.now);
    EXPECT_EQ(v.time_ms, c.want_ms) << c.what;
    EXPECT_FLOAT_EQ(v.t, static_cast<float>(c.want_ms) / 1000) << c.what;
    // te ignores speed, pause and wrap: at 61500 ms it is 61.5 while t is 1.5.
    EXPECT_FLOAT_EQ(v.te, static_cast<float>(c.now) / 1000) << c.what;
  }
}

TEST(AsdClock, SlidersAndWaves) {
  asd_params p = defaults_at(0);
  // Sliders are fixed point with 1024 as 1.0. The wave amplitudes are 0 by default, so the time of
  // 777 has no effect on the results.
  p.slider1 = 512;
  p.slider2 = 1024;
  asd_scene_input v = asd_scene_values(&p, 777);
  EXPECT_FLOAT_EQ(v.s1, 0.5f);
  EXPECT_FLOAT_EQ(v.s2, 1.0f);
  EXPECT_FLOAT_EQ(v.s3, 0.0f);
  // A sine of amplitude 1.0 and period 1000 ms: a quarter period in gives its top.
  p.sld1_amp = 1024;
  p.sld1_per = 1000;
  v = asd_scene_values(&p, 250);
  EXPECT_NEAR(v.s1, 1.5f, 1e-6);
  v = asd_scene_values(&p, 750);
  EXPECT_NEAR(v.s1, -0.5f, 1e-6);
  // The time waves in ms.
  p = defaults_at(0);
  p.pause = 1;
  p.time_amp = 1000;
  p.time_per = 4000;
  EXPECT_EQ(asd_scene_values(&p, 0).time_ms, 0);
  p.pause = 0;
  // 1000 ms is a quarter of the 4000 ms period, so the wave adds its full 1000 to the 1000 already
  // run.
  EXPECT_EQ(asd_scene_values(&p, 1000).time_ms, 1000 + 1000);
  // A period of 0 (a block not from the lines) stands still instead of dividing by zero.
  p.time_per = 0;
  p.sld2_per = 0;
  p.sld2_amp = 1024;
  EXPECT_EQ(asd_scene_values(&p, 1000).time_ms, 1000);
  EXPECT_FLOAT_EQ(asd_scene_values(&p, 1000).s2, 0.0f);
}

// Table of a line, the field it sets and the value after clamping. fx is held to 0..255 here,
// wider than the 0..7 that the panel's wheel allows. Sliders, amplitudes and scratch keep the
// value given, even when negative, and spaces around key and value are dropped.
TEST(AsdLines, LoadCases) {
  const int32_t keep = eng_time_ms;
  eng_time_ms = 5000;
  // Differs from the clock's 5000, so start_ms shows which of the two an fx line used.
  asd_last_start = 1234;
  struct line_case {
    const char* line;
    int32_t asd_params::*field;
    int32_t want;
  } cases[] = {
      {"fx,3", &asd_params::fx, 3},
      {"fx,300", &asd_params::fx, 255},
      {"fx,-5", &asd_params::fx, 0},
      {"time_wrap,0", &asd_params::time_wrap, 1},
      {"time_wrap,500", &asd_params::time_wrap, 500},
      {"time_wrap,5000", &asd_params::time_wrap, 999},
      {"time_shift,200000", &asd_params::time_shift, 128000},
      {"time_shift,-1", &asd_params::time_shift, 0},
      {"time_per,0", &asd_params::time_per, 1},
      {"time2_per,20000", &asd_params::time2_per, 10000},
      {"sld1_per,0", &asd_params::sld1_per, 1},
      {"sld2_per,-3", &asd_params::sld2_per, 1},
      {"sld3_per,77", &asd_params::sld3_per, 77},
      {"speed,5000", &asd_params::speed, 2000},
      {"speed,-5000", &asd_params::speed, -2000},
      {"speed_mul,0", &asd_params::speed_mul, 1},
      {"speed_mul,999", &asd_params::speed_mul, 255},
      {"slider1,5000", &asd_params::slider1, 5000},
      {"time_amp,-40", &asd_params::time_amp, -40},
      {"scratch,-77", &asd_params::scratch, -77},
      {"  slider2 , 12 ", &asd_params::slider2, 12},
      {"slider3x,9", &asd_params::slider3, 0},  // keys compare whole
  };
  for (const line_case& c : cases) {
    asd_params p = defaults_at(0);
    asd_load_line(&p, c.line);
    EXPECT_EQ(p.*c.field, c.want) << c.line;
  }
  // "fx" restarts the clock and resets shift and wrap; with keep_time it takes the last start.
  asd_params p = defaults_at(0);
  p.time_shift = 900;
  p.time_wrap = 7;
  asd_load_line(&p, "fx,3");
  EXPECT_EQ(p.start_ms, 5000);
  EXPECT_EQ(p.time_shift, 0);
  EXPECT_EQ(p.time_wrap, 60);
  asd_load_line(&p, "keep_time");
  EXPECT_EQ(p.keep_time, 1);
  // The earlier fx lines ran at 5000 without changing asd_last_start, so the start taken here is
  // still 1234.
  asd_load_line(&p, "fx,4");
  EXPECT_EQ(p.start_ms, 1234);
  eng_time_ms = keep;
}

// A saved block must load back the same with and without keep_time. The 19 lines are one per
// parameter, and keep_time adds a twentieth in front of them.
TEST(AsdLines, SavedLinesLoadIntoAFreshRowEqual) {
  const int32_t keep = eng_time_ms;
  eng_time_ms = 100;
  for (uint8_t keep_time : {0, 1}) {
    asd_params a = defaults_at(100);
    a.keep_time = keep_time;
    // Every value differs from the others, so two keys swapped in saving or loading would show.
    a.fx = 6;
    a.time_wrap = 500;
    a.time_shift = 3000;
    a.slider1 = 11, a.slider2 = 22, a.slider3 = 33;
    a.sld1_per = 101, a.sld1_amp = 102, a.sld2_per = 103, a.sld2_amp = 104;
    a.sld3_per = 105, a.sld3_amp = 106, a.time_per = 107, a.time_amp = 108;
    a.time2_per = 109, a.time2_amp = 110, a.speed = -700, a.scratch = 45, a.speed_mul = 3;
    const std::vector<std::string> lines = save(a);
    ASSERT_EQ(lines.size(), keep_time ? 20u : 19u);
    // Order matters: fx resets shift and wrap, so it has to come before their lines, and keep_time
    // has to come before fx to decide which start it takes.
    EXPECT_EQ(lines[0], keep_time ? "keep_time" : "fx,6");
    asd_params b = defaults_at(100);
    // Equal to the clock, so both ways of choosing the start give 100.
    asd_last_start = 100;
    for (const std::string& l : lines) asd_load_line(&b, l.c_str());
    EXPECT_EQ(save(b), lines);
    // The start time is not among the saved lines, so comparing the texts would not cover it.
    EXPECT_EQ(b.start_ms, a.start_ms);
  }
  eng_time_ms = keep;
}

TEST(AsdLines, LongKeysAreIgnoredLongValuesCut) {
  asd_params p = defaults_at(0);
  const std::string long_key(300, 'f');
  asd_load_line(&p, (long_key + ",5").c_str());
  // append: gcc 12 takes `string + text` here for a write past the string
  asd_load_line(&p, std::string(34, 'x').append(",5").c_str());
  // Comparing the saved lines checks all the saved parameters at once: neither long key may have
  // changed one.
  EXPECT_EQ(save(p), save(defaults_at(0)));
  // A 300-digit value is cut to its field: still a number, read saturated and clamped.
  asd_load_line(&p, ("speed," + std::string(300, '9')).c_str());
  EXPECT_EQ(p.speed, 2000);
  asd_load_line(&p, ("time_shift,7" + std::string(300, ' ')).c_str());
  EXPECT_EQ(p.time_shift, 7);
}

// A knob step counts 8, or 16 with shift: a delta of 3 gives 24, then 48 more makes 72. Only knobs
// flagged as changed count, read from the entry of the row in ctx, and a record of kind 3 leaves
// the sums alone.
TEST(AsdInput, KnobDeltasAddToTheAccumulators) {
  source_ctx ctx{};
  input_record in{};
  ctx.input = &in;
  asd_live = defaults_at(0);
  in.kind = 4;
  ctx.row = 2;
  in.knob_changed[2][0] = 1;
  in.knob_delta[2][0] = 3;
  in.knob_changed[2][2] = 1;
  in.knob_delta[2][2] = -2;
  in.knob_changed[2][3] = 1;  // only the first three knobs count
  in.knob_delta[2][3] = 9;
  in.knob_delta[2][1] = 50;   // unchanged
  asd_proc(SRC_MSG_INPUT, &ctx);
  EXPECT_EQ(asd_live.knob_acc[0], 24);
  EXPECT_EQ(asd_live.knob_acc[1], 0);
  EXPECT_EQ(asd_live.knob_acc[2], -16);
  in.shift = 1;
  asd_proc(SRC_MSG_INPUT, &ctx);
  EXPECT_EQ(asd_live.knob_acc[0], 24 + 48);
  in.kind = 3;
  asd_proc(SRC_MSG_INPUT, &ctx);
  EXPECT_EQ(asd_live.knob_acc[0], 72);
  EXPECT_EQ(ctx.live_block, &asd_live);
  EXPECT_EQ(ctx.block_size, static_cast<int32_t>(sizeof(asd_params)));
}

namespace {
class AsdPublish : public ::testing::Test {
 protected:
  int32_t w0 = 0, h0 = 0;
  // Drops any picture left by an earlier test, since rows show black only while nothing has been
  // published.
  void SetUp() override {
    w0 = screen_width;
    h0 = screen_height;
    asd_publish_reset();
  }
  void TearDown() override {
    fader_maps_release();
    asd_publish_reset();
    screen_width = w0;
    screen_height = h0;
  }
  // Allocates by the current screen size, so call it after each change of size. The fill of 77 is
  // neither 0 nor 255, the masks of full and zero alpha, so an untouched map can be told from a
  // written one.
  void maps(int n) {
    fader_maps_release();
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(img_alloc8(&fader_maps[i].picture, screen_width, screen_height));
      ASSERT_TRUE(img_alloc8(&fader_maps[i].thumb, 32, 24));
      std::memset(fader_maps[i].picture.pixels, 77, size_t(screen_width) * size_t(screen_height));
      std::memset(fader_maps[i].thumb.pixels, 77, 32 * 24);
    }
    fader_map_count = n;
  }
  // Colour and alpha vary along both axes, so a flipped or shifted copy would differ. With a step
  // of 11, the pixel at x 10, y 2 has alpha 70 + 22 = 92 and the value 0x5C1E020C.
  static std::vector<uint32_t> picture(int w, int h, uint32_t alpha_of_row_step) {
    std::vector<uint32_t> p(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        p[size_t(y) * w + x] = (uint32_t((x * 7 + y * alpha_of_row_step) & 255) << 24) |
                               uint32_t((x * 3) & 255) << 16 | uint32_t(y & 255) << 8 | uint32_t((x + y) & 255);
    return p;
  }
};
}  // namespace

TEST_F(AsdPublish, MaskIsTheInvertedAlphaOfMapOne) {
  screen_width = 64;
  screen_height = 48;
  maps(2);
  const size_t n = 64 * 48;
  for (uint32_t alpha : {255u, 0u}) {
    std::vector<uint32_t> p(n, (alpha << 24) | 0x123456);
    asd_publish(reinterpret_cast<const uint8_t*>(p.data()), 64, 48);
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(fader_maps[1].picture.pixels[i], 255 - alpha) << i;
    for (int i = 0; i < 32 * 24; ++i) ASSERT_EQ(fader_maps[1].thumb.pixels[i], 255 - alpha);
    EXPECT_EQ(fader_maps[0].picture.pixels[0], 77);
  }
  // A varied picture: every byte, and the thumbnail by the library's sampler.
  const std::vector<uint32_t> p = picture(64, 48, 11);
  asd_publish(reinterpret_cast<const uint8_t*>(p.data()), 64, 48);
  ASSERT_NE(asd_published(), nullptr);
  for (size_t i = 0; i < n; ++i) {
    ASSERT_EQ(asd_published()[i], p[i]) << i;  // row 0 stays row 0
    // The mask is 255 minus alpha: alpha 92 gives 163.
    ASSERT_EQ(fader_maps[1].picture.pixels[i], uint8_t(~(p[i] >> 24))) << i;
  }
  uint8_t thumb[32 * 24];
  // The expected thumbnail is sampled from the finished mask, not from the picture.
  gfx_thumb32x24_plane8(fader_maps[1].picture.pixels, thumb);
  EXPECT_EQ(std::memcmp(thumb, fader_maps[1].thumb.pixels, sizeof thumb), 0);
}

// With a single map there is no map 1 to hold the mask. The picture must still be published, and
// map 0 must keep its fill; this alpha of 0 would have written 255.
TEST_F(AsdPublish, OneMapIsNotWritten) {
  screen_width = 64;
  screen_height = 48;
  maps(1);
  std::vector<uint32_t> p(64 * 48, 0x00FFFFFF);
  asd_publish(reinterpret_cast<const uint8_t*>(p.data()), 64, 48);
  EXPECT_EQ(fader_maps[0].picture.pixels[5], 77);
  EXPECT_EQ(fader_maps[0].thumb.pixels[5], 77);
  EXPECT_EQ(asd_published()[5], 0x00FFFFFFu);
}

TEST_F(AsdPublish, OtherFrameSizesAreResampled) {
  // Covers enlarging, shrinking and the equal size, where the picture must come through unchanged.
  for (auto [w, h] : {std::pair{1366, 768}, std::pair{160, 90}, std::pair{1280, 720}}) {
    screen_width = w;
    screen_height = h;
    maps(2);
    const std::vector<uint32_t> p = picture(1280, 720, 5);
    asd_publish(reinterpret_cast<const uint8_t*>(p.data()), 1280, 720);
    std::vector<uint32_t> want(size_t(w) * size_t(h));
    if (w == 1280 && h == 720)
      want = p;
    else
      gfx_scale_bilinear_rgba(want.data(), w, h, p.data(), 1280, 720, 0, 0);
    ASSERT_EQ(std::memcmp(asd_published(), want.data(), want.size() * 4), 0) << w;
    // The mask must follow the resampled picture, not the 1280 x 720 source. A step of 97 shares
    // no factor with the widths, so the samples move across the columns.
    for (size_t i = 0; i < want.size(); i += 97)
      ASSERT_EQ(fader_maps[1].picture.pixels[i], uint8_t(~(want[i] >> 24))) << w << " " << i;
  }
}

// Rows copy the published picture; before any, they show black.
TEST_F(AsdPublish, RowsCopyThePublishedPicture) {
  screen_width = 32;
  screen_height = 24;
  // A non-black fill, so the zeros expected below must have been written by the render.
  std::vector<uint32_t> frame(32 * 24, 0xDEADBEEF);
  uint32_t* var = frame.data();
  asd_params block = defaults_at(0);
  source_ctx ctx{};
  ctx.row = 2;
  ctx.params = &block;
  // The context holds the address of the frame pointer, not the pixels, so var has to outlive both
  // renders.
  ctx.frame = &var;
  asd_proc(SRC_MSG_RENDER, &ctx);
  for (uint32_t px : frame) ASSERT_EQ(px, 0u);
  const std::vector<uint32_t> p = picture(32, 24, 3);
  asd_publish(reinterpret_cast<const uint8_t*>(p.data()), 32, 24);
  asd_proc(SRC_MSG_RENDER, &ctx);
  EXPECT_EQ(frame, p);
}
