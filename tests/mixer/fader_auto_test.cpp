// Fader automation: rotation, one-shot map inversion, the mode sequencers and outline colours.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/mem.h"
#include "gfx/image.h"
#include "mixer/mix_params.h"
#include "mixer/mixer.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/fader_maps.h"

namespace {

// One row of the rotation table: the settings, the d milliseconds handed to fader_auto_prepare,
// and the accumulator before and after. pos_after is accum_after with its fraction dropped, so
// 19.84375 gives 19.
struct Rot {
  int32_t rotate, add, dir, gen, gen_out, d;
  float accum_before, accum_after;
  int32_t pos_after;
};

TEST(FaderAuto, RotationTable) {
  const Rot cases[] = {
      {1, 127, 1, 0, 0, 40, 0.0f, 19.84375f, 19},
      {1, 32, -1, 0, 0, 4, 0.0f, 254.5f, 254},   // downwards wraps from 0 to 255
      {1, 0, 1, 0, 0, 40, 255.0f, 255.0f, 255},  // 255 exactly stays
      {1, 32, 1, 0, 0, 4, 255.0f, 0.5f, 0},      // 255.5 becomes 0.5
      {1, 32, 1, 0, 0, 2040, 10.0f, 10.0f, 10},  // one whole turn in 2040 ms
      {1, 127, 0, 0, 0, 40, 30.0f, 30.0f, 30},   // direction 0 stands still
      {0, 127, 1, 0, 0, 40, 30.0f, 30.0f, 30},   // rotation off
      {0, 32, 1, 1, 64, 8, 3.0f, 5.0f, 5},       // mix_gen drives it: 64 / 256 per ms
      {0, 32, 1, 1, -64, 8, 1.0f, 254.0f, 254},
      {1, 32, 1, 1, 64, 8, 0.0f, 3.0f, 3},       // both add up
      {1, 127, 1, 0, 0, 1000000, 0.0f, 118.75f, 118},  // a huge step: 496093.75 mod 255
  };
  for (const Rot& c : cases) {
    mix_reset();
    for (int f = 0; f < 3; ++f) {
      fader_refs r = mix_fader(f);
      *r.rotate = c.rotate;
      *r.rotate_add = c.add;
      *r.rotate_dir = c.dir;
      *r.rotate_gen = c.gen;
      *r.rotate_accum = c.accum_before;
    }
    // The three faders share this one generator output, so a single value has to move all their
    // accumulators alike.
    mix_state.mix_gen.out1 = c.gen_out;
    fader_auto_prepare(c.d);
    for (int f = 0; f < 3; ++f) {
      fader_refs r = mix_fader(f);
      EXPECT_FLOAT_EQ(*r.rotate_accum, c.accum_after) << "fader " << f << " case add " << c.add;
      EXPECT_EQ(*r.rotate_pos, c.pos_after) << "fader " << f;
    }
  }
}

// The rotation adds to a float accumulator, so a position set as text has to reach that too: had
// it stayed at 0, the result would be 1, not 101. Amount and direction are those mix_reset leaves.
TEST(FaderAuto, RotationContinuesFromAPositionSetByName) {
  mix_reset();
  mix_state.fader2_rotate = 1;
  mix_param_set_text(mix_param_find("fader2_rotate_pos"), "100");
  fader_auto_prepare(8);  // 32 x 8 / 256 = 1
  EXPECT_EQ(mix_state.fader2_rotate_pos, 101);
  EXPECT_EQ(mix_state.fader_rotate_pos, 0);
}

// Swaps the first two table entries for small maps with known bytes and puts the old entries back
// afterwards. Map i holds k x 30 + i at pixel k, so the two maps differ at every pixel and a write
// to the wrong one shows.
class TwoMaps : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_count_ = fader_map_count;
    for (int i = 0; i < 2; ++i) {
      saved_[i] = fader_maps[i];
      // From here saved_ alone holds the old entry's pixel pointers, so allocating and freeing the
      // test's images leaves the old ones in place.
      fader_maps[i] = fader_map_entry{};
      ASSERT_EQ(img_alloc8(&fader_maps[i].picture, 4, 2), 1);
      ASSERT_EQ(img_alloc8(&fader_maps[i].thumb, 2, 1), 1);
      for (int k = 0; k < 8; ++k) fader_maps[i].picture.pixels[k] = static_cast<uint8_t>(k * 30 + i);
      fader_maps[i].thumb.pixels[0] = 7;
      fader_maps[i].thumb.pixels[1] = 250;
    }
    fader_map_count = 2;
    mix_reset();
  }
  void TearDown() override {
    for (int i = 0; i < 2; ++i) {
      // Free before restoring: once the old entry is back, these calls would release its images
      // and leak the test's.
      img_free(&fader_maps[i].picture);
      img_free(&fader_maps[i].thumb);
      fader_maps[i] = saved_[i];
    }
    fader_map_count = saved_count_;
  }
  // A copy of the eight picture bytes followed by the two thumbnail bytes, so a snapshot outlasts
  // an inversion done in place.
  std::vector<uint8_t> bytes(int i) {
    const image& p = fader_maps[i].picture;
    std::vector<uint8_t> v(p.pixels, p.pixels + 8);
    v.push_back(fader_maps[i].thumb.pixels[0]);
    v.push_back(fader_maps[i].thumb.pixels[1]);
    return v;
  }
  int32_t saved_count_ = 0;
  fader_map_entry saved_[2];
};

// Inverting replaces v by 255 - v in picture and thumbnail alike, so a second request gives back
// the first bytes: pixel 3 of map 1 goes 91, 164, 91.
TEST_F(TwoMaps, InvertIsOneShotAndTwiceRestores) {
  const std::vector<uint8_t> before0 = bytes(0), before1 = bytes(1);
  mix_state.fader_map = 1;
  mix_state.fader_invert = 1;
  fader_auto_prepare(16);
  EXPECT_EQ(mix_state.fader_invert, 0);
  std::vector<uint8_t> inv = bytes(1);
  for (size_t k = 0; k < inv.size(); ++k) EXPECT_EQ(inv[k], 255 - before1[k]) << k;
  EXPECT_EQ(bytes(0), before0);
  fader_auto_prepare(16);  // the request was used up
  EXPECT_EQ(bytes(1), inv);
  mix_state.fader_invert = 1;
  fader_auto_prepare(16);
  EXPECT_EQ(bytes(1), before1);
}

TEST_F(TwoMaps, EachFaderInvertsItsOwnMap) {
  const std::vector<uint8_t> before0 = bytes(0), before1 = bytes(1);
  mix_state.fader2_map = 0;
  mix_state.fader2_invert = 1;
  mix_state.fader3_map = 1;
  mix_state.fader3_invert = 1;
  fader_auto_prepare(16);
  EXPECT_EQ(mix_state.fader2_invert, 0);
  EXPECT_EQ(mix_state.fader3_invert, 0);
  EXPECT_EQ(bytes(0)[3], 255 - before0[3]);
  EXPECT_EQ(bytes(1)[3], 255 - before1[3]);
}

// Map 2 is the first number past a table of two, 200 one far beyond. The request is still cleared,
// so it can't fire later when more maps are loaded.
TEST_F(TwoMaps, MapNumberBeyondTheLoadedMapsIsLeftAlone) {
  const std::vector<uint8_t> before0 = bytes(0), before1 = bytes(1);
  mix_state.fader_map = 200;
  mix_state.fader_invert = 1;
  mix_state.fader2_map = 2;
  mix_state.fader2_invert = 1;
  fader_auto_prepare(16);
  EXPECT_EQ(mix_state.fader_invert, 0);
  EXPECT_EQ(mix_state.fader2_invert, 0);
  EXPECT_EQ(bytes(0), before0);
  EXPECT_EQ(bytes(1), before1);
}

// History entries and current state get different texts, so a result tells which of them it came
// from.
void fill_history(int f) {
  fader_refs r = mix_fader(f);
  for (int i = 0; i < 8; ++i) {
    std::snprintf(r.seq[i], mix_text_len, "m%d", i);
    std::snprintf(r.param_seq[i], mix_text_len, "p%d", i);
  }
  std::snprintf(r.state->name, mix_text_len, "now");
  std::snprintf(r.state->param, mix_text_len, "nowp");
}

// Entry 0 plays once: after m7 the sequence returns to m1, so sixteen calls give eight entries,
// then seven, then m1 again.
TEST(FaderAuto, SequencerPlaysTheHistory) {
  mix_reset();
  for (int f = 0; f < 3; ++f) fill_history(f);
  mix_state.fader_seq_play = 1;
  std::string played;
  for (int i = 0; i < 16; ++i) {
    fader_auto_prepare(16);
    played += std::string(fader_frame_mode(0)) + "/" + fader_frame_param(0) + " ";
  }
  EXPECT_EQ(played,
            "m0/p0 m1/p1 m2/p2 m3/p3 m4/p4 m5/p5 m6/p6 m7/p7 "
            "m1/p1 m2/p2 m3/p3 m4/p4 m5/p5 m6/p6 m7/p7 m1/p1 ");
  // Faders not playing run their own state; the history and the state stay untouched.
  EXPECT_STREQ(fader_frame_mode(1), "now");
  EXPECT_STREQ(fader_frame_param(1), "nowp");
  EXPECT_STREQ(mix_state.fader_state[0].name, "now");
  EXPECT_STREQ(mix_state.fader_seq[0], "m0");
}

// Delay 127 holds the entry. At 64 the output brackets the step s, added after each pick: the
// third call still shows m0 (2s < 1), the fifth m1 (4s < 2) and the sixth m2 (5s >= 2), so s lies
// from 0.4 up to 0.5.
TEST(FaderAuto, SequencerDelay) {
  mix_reset();
  fill_history(1);
  mix_state.fader2_seq_play = 1;
  mix_state.fader2_seq_delay = 127;
  mix_state.fader2_seq_pos = 3.0f;
  for (int i = 0; i < 5; ++i) {
    fader_auto_prepare(16);
    EXPECT_STREQ(fader_frame_mode(1), "m3");
  }
  mix_state.fader2_seq_delay = 64;  // about two frames an entry
  mix_state.fader2_seq_pos = 0.0f;
  std::string played;
  for (int i = 0; i < 6; ++i) {
    fader_auto_prepare(16);
    played += fader_frame_mode(1);
  }
  EXPECT_EQ(played, "m0m0m0m1m1m2");
}

// Unlike the first fader, which takes p0 along with m0, the third takes just the mode from its
// history and the parameter from its current state.
TEST(FaderAuto, Fader3SequencerKeepsItsCurrentParameterText) {
  mix_reset();
  fill_history(2);
  mix_state.fader3_seq_play = 1;
  mix_state.fader3_seq_pos = 2.0f;
  fader_auto_prepare(16);
  EXPECT_STREQ(fader_frame_mode(2), "m2");
  EXPECT_STREQ(fader_frame_param(2), "nowp");
}

// The expected values fit colour x w / 255 rounded down, where w is the work value x, or 255 - x
// for direction -1. With x = 128 and direction -1, w is 127 and 128 x 127 / 255 = 63.7 gives 63.
// Direction 0 acts as 1, and with fade off x has no effect.
TEST(FaderAuto, OutlineColours) {
  struct Case { int32_t fade, dir, x, r, g, b; uint8_t er, eg, eb; };
  const Case cases[] = {
      {1, 1, 128, 255, 128, 0, 128, 64, 0},
      {1, 1, 0, 255, 128, 0, 0, 0, 0},
      {1, 1, 255, 255, 128, 9, 255, 128, 9},
      {1, 0, 128, 255, 128, 0, 128, 64, 0},
      {1, -1, 128, 255, 128, 0, 127, 63, 0},  // -1 fades the other way
      {1, -1, 0, 10, 20, 30, 10, 20, 30},
      {0, 1, 17, 255, 128, 3, 255, 128, 3},
  };
  for (const Case& c : cases) {
    mix_reset();
    for (int f = 0; f < 3; ++f) {
      fader_refs r = mix_fader(f);
      *r.outline_fade = c.fade;
      *r.outline_fade_dir = c.dir;
      *r.work = c.x;
      *r.outline_r = c.r;
      *r.outline_g = c.g;
      *r.outline_b = c.b;
    }
    fader_auto_outline_colours();
    for (int f = 0; f < 3; ++f) {
      // The result lands in outline_colour, apart from the outline_r, outline_g and outline_b
      // settings it is computed from.
      const mix_rgb& col = *mix_fader(f).outline_colour;
      EXPECT_EQ(col.r, c.er) << "fader " << f << " x " << c.x;
      EXPECT_EQ(col.g, c.eg) << "fader " << f << " x " << c.x;
      EXPECT_EQ(col.b, c.eb) << "fader " << f << " x " << c.x;
    }
  }
}

}  // namespace
