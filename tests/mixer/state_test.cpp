// The mixer state's reset values, the configured scan-line blanking and the start-up tables.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "core/cfg.h"
#include "core/mem.h"
#include "mixer/mix_params.h"
#include "mixer/mixer.h"
#include "mixer/mixer_state.h"

namespace {

// Scope guard for tests that touch the configuration or the screen size. The member initialisers
// copy the size before the constructor body runs, and the destructor puts it back, so a test may
// change both freely. Zeroing cfg_count on entry and on exit keeps configuration lines from
// leaking in from earlier tests or out to later ones.
struct CfgScope {
  int32_t w = screen_width, h = screen_height;
  CfgScope() { cfg_count = 0; }
  ~CfgScope() {
    cfg_count = 0;
    screen_width = w;
    screen_height = h;
  }
};

TEST(MixState, ResetGivesTheStartValues) {
  CfgScope cfg;
  std::memset(&mix_state, 0x5A, sizeof mix_state);  // the reset must clear everything
  mix_reset();
  // Lists just the parameters whose start value differs from zero. The loop below expects 0 for a
  // table name that is absent here, so a new parameter with another start value needs an entry.
  const std::map<std::string, int32_t> non_zero = {
      {"brightness", 64},           {"fader_rotate_add", 32},     {"fader2_rotate_add", 32},
      {"fader3_rotate_add", 32},    {"fader_rotate_dir", 1},      {"fader2_rotate_dir", 1},
      {"fader3_rotate_dir", 1},     {"fader_outline_fade_dir", 1}, {"fader2_outline_fade_dir", 1},
      {"fader3_outline_fade_dir", 1}, {"cross_fade_gen", 1},      {"cross_fade2_gen", 1},
      {"cross_fade3_gen", 1},       {"cross_fade_gen_freq", 8},   {"cross_fade2_gen_freq", 8},
      {"cross_fade3_gen_freq", 8},  {"mouse_gen_freq", 8},        {"gen_freq", 8},
      {"cross_fade_gen_len", 127},  {"cross_fade2_gen_len", 127}, {"cross_fade3_gen_len", 127},
      {"mouse_gen_len", 127},       {"gen_len", 127},             {"midi_note", 255}};
  // The parameter table has no count; an entry with a null name ends it.
  for (const mixer_param* p = mixer_params; p->name; ++p) {
    auto it = non_zero.find(p->name);
    EXPECT_EQ(*p->value, it == non_zero.end() ? 0 : it->second) << p->name;
  }
  EXPECT_EQ(mix_state.mix_master_level, 255);
  EXPECT_EQ(mix_state.mix_gen_master_level, 127);
  EXPECT_EQ(mix_state.mix_scanline_blank, 0);
  EXPECT_EQ(mix_state.mix_scanline_blank_top, 60);
  EXPECT_EQ(mix_state.mix_scanline_blank_bottom, 60);
  // The same start values must hold for the three faders, so they are read through mix_fader
  // instead of by their separate field names.
  for (int f = 0; f < 3; ++f) {
    fader_refs r = mix_fader(f);
    EXPECT_STREQ(r.state->name, "cross");
    EXPECT_STREQ(r.state->param, "");
    for (int i = 0; i < 8; ++i) {
      EXPECT_STREQ(r.seq[i], "cross") << f << "," << i;
      EXPECT_STREQ(r.param_seq[i], "");
    }
    EXPECT_EQ(*r.rotate_accum, 0.0f);
    EXPECT_EQ(*r.seq_pos, 0.0f);
    EXPECT_EQ(r.gen->rand, 0);
    EXPECT_EQ(r.gen->sin, 0);
    EXPECT_EQ(r.gen->out1, 0);
  }
  EXPECT_STREQ(mix_state.blur_method, "motion");
  for (auto& h : mix_state.blur_method_history) EXPECT_STREQ(h, "motion");
  EXPECT_EQ(mix_state.mouse_gen.on, 0);
  EXPECT_EQ(mix_state.mix_gen.on, 0);
  for (int r = 0; r < 4; ++r)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mix_state.mix_input_requests[r][i], 0);
}

// The configured top height is held between 1 and half the screen height: 0 becomes 1, 500 on a
// 720-line screen becomes 360, and 90 on a 100-line screen becomes 50. A bottom height of -40
// likewise becomes 1. The default of 60 is not cut down: in the last case the bottom stays 60
// although half the height is 50.
TEST(MixState, ScanlineBlankFromTheConfiguration) {
  struct Case {
    // Up to three configuration lines; array elements without an initialiser are null, and the
    // loop skips them.
    const char* lines[3];
    int32_t height;
    uint8_t blank;
    int32_t top, bottom;
  };
  const Case cases[] = {
      {{nullptr}, 720, 0, 60, 60},
      {{"output_scanline_blank", nullptr}, 720, 1, 60, 60},
      {{"output_scanline_blank_top_hei=0", nullptr}, 720, 0, 1, 60},
      {{"output_scanline_blank_top_hei=500", "output_scanline_blank_bottom_hei=7"}, 720, 0, 360, 7},
      {{"output_scanline_blank_bottom_hei=-40", nullptr}, 720, 0, 60, 1},
      {{"output_scanline_blank_top_hei=90", nullptr}, 100, 0, 50, 60},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so the lines and the height of one case are gone before the next
    // begins.
    CfgScope cfg;
    // Must be set before mix_reset, which derives the upper limit of the top height from it.
    screen_height = c.height;
    for (const char* l : c.lines)
      if (l) cfg_add_line(l);
    mix_reset();
    EXPECT_EQ(mix_state.mix_scanline_blank, c.blank) << c.lines[0];
    EXPECT_EQ(mix_state.mix_scanline_blank_top, c.top) << c.lines[0];
    EXPECT_EQ(mix_state.mix_scanline_blank_bottom, c.bottom) << c.lines[0];
  }
}

// Writes a different number into each field and reads it back through mix_fader, so a reference
// wired to the wrong fader shows up as a wrong value. The index counts from 0 while the field
// names count from 1: mix_fader(1) reaches cross_fade2.
TEST(MixState, FaderRefsPointAtEachFadersOwnFields) {
  mix_reset();
  mix_state.cross_fade2 = 11;
  mix_state.cross_fade3_work = 12;
  mix_state.fader2_map = 13;
  mix_state.fader3_rotate_pos = 14;
  mix_state.fader2_key_level = 15;
  mix_state.fader3_outline_b = 16;
  std::strcpy(mix_state.fader3_seq[7], "map");
  EXPECT_EQ(*mix_fader(1).position, 11);
  EXPECT_EQ(*mix_fader(2).work, 12);
  EXPECT_EQ(*mix_fader(1).map, 13);
  EXPECT_EQ(*mix_fader(2).rotate_pos, 14);
  EXPECT_EQ(*mix_fader(1).key_level, 15);
  EXPECT_EQ(*mix_fader(2).outline_b, 16);
  EXPECT_STREQ(mix_fader(2).seq[7], "map");
  EXPECT_EQ(mix_fader(0).gen, &mix_state.cross_fade_gen);
  EXPECT_EQ(mix_fader(2).state, &mix_state.fader_state[2]);
  EXPECT_EQ(mix_fader(7).position, &mix_state.cross_fade);  // out of range: fader 1
}

TEST(MixState, InitFillsTablesBuffersAndFKeys) {
  CfgScope cfg;
  // Both sizes are set before mix_init so that start-up works on a small frame; the guard restores
  // them.
  screen_width = 64;
  screen_height = 48;
  cfg_add_line("f3=plasma");
  cfg_add_line("cf10=tunnel");
  mix_init();
  // The table divides its index by 3 and rounds down: 765 / 3 = 255 and 764 / 3 = 254. The top
  // index 765 is 3 x 255.
  EXPECT_EQ(mix_grey_lut[765], 255);
  EXPECT_EQ(mix_grey_lut[764], 254);
  EXPECT_EQ(mix_grey_lut[0], 0);
  // Clamps instead of wrapping: 200 stays 200, while 300 and 511 both give 255.
  EXPECT_EQ(mix_sat_table[300], 255);
  EXPECT_EQ(mix_sat_table[200], 200);
  EXPECT_EQ(mix_sat_table[511], 255);
  ASSERT_NE(mix_blur_buffer, nullptr);
  EXPECT_EQ(mix_init_ok(), 1);
  // Slots are numbered like the keys, from 1 to 10. A line "f3" must fill slot 3 of the plain
  // table and "cf10" slot 10 of the control table, with the remaining slots left as empty strings.
  for (int n = 1; n <= 10; ++n) {
    EXPECT_STREQ(mix_fkey_sources[n], n == 3 ? "plasma" : "") << n;
    EXPECT_STREQ(mix_ctrl_fkey_sources[n], n == 10 ? "tunnel" : "") << n;
  }
}

}  // namespace
