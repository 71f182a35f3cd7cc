// The cross-fade mode protocol: table lookups, selection with its leave/select order and
// history, the input path with its recorded events, the render message and the luma and
// colour-key modes' input commands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/input.h"
#include "control/control.h"
#include "core/clock.h"
#include "core/mem.h"
#include "gfx/image.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/fader_maps.h"
#include "mixer/xfade/luma_cut.h"
#include "mixer/xfade/xfade.h"

namespace {

struct seen_msg {
  std::string mode;
  int32_t msg;
  std::string param;
  int32_t position;
  int slot;
  int32_t mouse_x;
};
std::vector<seen_msg> seen;
const char* spy_answer = nullptr;  // what a spy leaves in param on select and input

template <int Row>
int spy_proc(int32_t msg, xfade_ctx* ctx) {
  const int m = msg & 0xff;
  seen.push_back({xfade_modes[Row].name, m, ctx->param, m == XFADE_MSG_RENDER ? ctx->position : -1,
                  m == XFADE_MSG_RENDER ? ctx->fader_slot : -1,
                  ctx->input ? ctx->input->mouse_x : -1});
  if ((m == XFADE_MSG_SELECT || m == XFADE_MSG_INPUT) && spy_answer)
    std::snprintf(ctx->param, sizeof ctx->param, "%s", spy_answer);
  return 0;
}

struct recorded {
  std::string name, value;
  int32_t time;
  uint8_t played;
};
std::vector<recorded> record_list() {
  std::vector<recorded> out;
  for (rec_event* e = &rec_list.head; e && e != rec_list.tail; e = e->next)
    out.push_back({e->name ? e->name : "", e->value ? e->value : "", e->time, e->played});
  return out;
}

class XfadeProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_w_ = screen_width;
    saved_h_ = screen_height;
    screen_width = 128;  // wide enough that no view's mouse is clamped
    screen_height = 64;
    mix_reset();
    rec_clear();
    seen.clear();
    spy_answer = nullptr;
    app_input = {};
    for (int v = 0; v < 8; ++v) app_input.view_x[v] = 10 * v;  // tells the views apart
    std::memcpy(saved_rows_, xfade_modes, sizeof saved_rows_);
  }
  void TearDown() override {
    std::memcpy(xfade_modes, saved_rows_, sizeof saved_rows_);
    rec_clear();
    screen_width = saved_w_;
    screen_height = saved_h_;
  }
  // Rows 0 (cross), 7 (lumakey) and 25 (alfa) answer through spies.
  void spy_rows() {
    xfade_modes[0].proc = spy_proc<0>;
    xfade_modes[7].proc = spy_proc<7>;
    xfade_modes[25].proc = spy_proc<25>;
  }
  static void key_down(uint8_t key, bool left_ctrl, bool right_ctrl = false) {
    app_input.kind = 2;
    app_input.key = key;
    app_input.left_ctrl = left_ctrl;
    app_input.right_ctrl = right_ctrl;
    app_input.ctrl = left_ctrl || right_ctrl;
  }
  int32_t saved_w_ = 0, saved_h_ = 0;
  xfade_mode saved_rows_[xfade_mode_count + 1];
};

TEST_F(XfadeProtocol, NameKeyAndIndexReachTheSameMode) {
  const struct {
    const char* name;
    char key;
  } table[xfade_mode_count] = {
      {"cross", '1'},    {"strobo", '2'},   {"stripe", '3'},     {"fatstripe", '4'},
      {"shift1", '5'},   {"shift2", '6'},   {"map", '7'},        {"lumakey", '8'},
      {"lumashade", '9'}, {"1hstripe", 'Q'}, {"1vstripe", 'W'},  {"mapalfa", 'E'},
      {"mapalfarot", 'R'}, {"movebox", 'T'}, {"hstripes", 'Y'},  {"vstripes", 'U'},
      {"flash", 'S'},    {"lumacut", 'G'},  {"lumacutinv", 'H'}, {"add", 'I'},
      {"addsatur", 'O'}, {"dif", 'P'},      {"offset", 'F'},     {"colorkey", 'K'},
      {"colorize", 'L'}, {"alfa", 'A'},
  };
  for (int i = 0; i < xfade_mode_count; ++i) {
    SCOPED_TRACE(table[i].name);
    ASSERT_NE(xfade_modes[i].proc, nullptr);
    EXPECT_STREQ(xfade_modes[i].name, table[i].name);
    EXPECT_EQ(xfade_modes[i].key, static_cast<uint32_t>(table[i].key));
    EXPECT_EQ(fader_mode_find(table[i].name), i);
    EXPECT_EQ(fader_mode_find_key(static_cast<uint8_t>(table[i].key)), i);
    // The key path selects the same row the name does.
    ASSERT_EQ(fader_mode_key(2, static_cast<uint8_t>(table[i].key)), 1);
    EXPECT_STREQ(mix_state.fader_state[1].name, table[i].name);
  }
  EXPECT_EQ(xfade_modes[xfade_mode_count].proc, nullptr);
  EXPECT_STREQ(xfade_modes[xfade_mode_count].name, "");
  EXPECT_EQ(xfade_modes[xfade_mode_count].key, 0u);
  EXPECT_EQ(fader_mode_find("Cross"), -1);
  EXPECT_EQ(fader_mode_find(""), -1);
  EXPECT_EQ(fader_mode_find(nullptr), -1);
  EXPECT_EQ(fader_mode_find_key('a'), -1);  // keys compare exactly
  EXPECT_EQ(fader_mode_find_key('Z'), -1);
}

TEST_F(XfadeProtocol, KeySelectionRecordsNameOrNameAndParam) {
  eng_time_ms = 1234;
  ASSERT_EQ(fader_mode_key(1, 'A'), 1);
  ASSERT_EQ(fader_mode_key(3, '8'), 1);  // lumakey leaves "luma"
  EXPECT_EQ(fader_mode_key(1, 'Z'), 0);  // no row: nothing selected, nothing recorded
  EXPECT_STREQ(mix_state.fader_state[0].name, "alfa");
  EXPECT_STREQ(mix_state.fader_state[2].name, "lumakey");
  const auto ev = record_list();
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].name, "fader");
  EXPECT_EQ(ev[0].value, "alfa");
  EXPECT_EQ(ev[1].name, "fader3");
  EXPECT_EQ(ev[1].value, "lumakey,luma");
  EXPECT_EQ(ev[1].time, 1234);
  eng_time_ms = 0;
}

TEST_F(XfadeProtocol, LeaveThenSelectWithTheirTexts) {
  spy_rows();
  std::strcpy(mix_state.fader_state[0].param, "old");
  spy_answer = "fresh";
  fader_set_mode("alfa");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].mode, "cross");
  EXPECT_EQ(seen[0].msg, XFADE_MSG_LEAVE);
  EXPECT_EQ(seen[0].param, "old");
  EXPECT_EQ(seen[1].mode, "alfa");
  EXPECT_EQ(seen[1].msg, XFADE_MSG_SELECT);
  EXPECT_EQ(seen[1].param, "");
  EXPECT_EQ(seen[1].mouse_x, 10);  // fader 1's view
  EXPECT_STREQ(mix_state.fader_state[0].name, "alfa");
  EXPECT_STREQ(mix_state.fader_state[0].param, "fresh");
  EXPECT_STREQ(mix_state.fader_seq[0], "alfa");
  EXPECT_STREQ(mix_state.fader_param_seq[0], "fresh");
  EXPECT_EQ(mix_state.fader_seq_index, 1);

  // Re-selecting the current mode: leave, then select with an empty text, and a new entry.
  seen.clear();
  spy_answer = nullptr;
  fader_set_mode("alfa");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].msg, XFADE_MSG_LEAVE);
  EXPECT_EQ(seen[0].param, "fresh");
  EXPECT_EQ(seen[1].msg, XFADE_MSG_SELECT);
  EXPECT_EQ(seen[1].param, "");
  EXPECT_STREQ(mix_state.fader_state[0].param, "");
  EXPECT_STREQ(mix_state.fader_seq[1], "alfa");
  EXPECT_EQ(mix_state.fader_seq_index, 2);

  // A name that differs in case: the current mode has left, nothing else changes.
  seen.clear();
  fader_set_mode("Alfa");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].msg, XFADE_MSG_LEAVE);
  EXPECT_STREQ(mix_state.fader_state[0].name, "alfa");
  EXPECT_EQ(mix_state.fader_seq_index, 2);
  EXPECT_STREQ(mix_state.fader_seq[2], "cross");
}

TEST_F(XfadeProtocol, FaderThreeUsesItsOwnStateAndView) {
  spy_rows();
  spy_answer = "p3";
  fader3_set_mode("lumakey");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].mouse_x, 0);  // fader 3's view is view 0
  EXPECT_STREQ(mix_state.fader_state[2].name, "lumakey");
  EXPECT_STREQ(mix_state.fader3_seq[0], "lumakey");
  EXPECT_STREQ(mix_state.fader3_param_seq[0], "p3");
  EXPECT_EQ(mix_state.fader3_seq_index, 1);
  EXPECT_EQ(mix_state.fader_seq_index, 0);
  EXPECT_STREQ(mix_state.fader_state[0].name, "cross");
}

TEST_F(XfadeProtocol, NineSelectionsWrapTheHistory) {
  const char* names[9] = {"add", "dif", "alfa", "cross", "lumacut", "colorize", "addsatur",
                          "lumashade", "lumacutinv"};
  for (const char* n : names) fader2_set_mode(n);
  EXPECT_EQ(mix_state.fader2_seq_index, 1);
  EXPECT_STREQ(mix_state.fader2_seq[0], "lumacutinv");
  EXPECT_STREQ(mix_state.fader2_param_seq[0], "luma");
  EXPECT_STREQ(mix_state.fader2_seq[1], "dif");
  EXPECT_STREQ(mix_state.fader2_seq[7], "lumashade");
}

TEST_F(XfadeProtocol, HistoryIndexOutOfRangeStaysInTheHistory) {
  mix_state.fader_seq_index = 13;  // as a state line might carry it
  fader_set_mode("dif");
  EXPECT_STREQ(mix_state.fader_seq[5], "dif");
  EXPECT_EQ(mix_state.fader_seq_index, 6);
  mix_state.fader_seq_index = -3;
  fader_set_mode("add");
  EXPECT_STREQ(mix_state.fader_seq[5], "add");
}

TEST_F(XfadeProtocol, InputPathStoresRecordsOnlyAChangedText) {
  spy_rows();
  fader_set_mode("alfa");
  fader_set_mode("cross");  // fader 1's newest entry is now entry 1
  seen.clear();
  eng_time_ms = 500;
  spy_answer = nullptr;  // leaves the text as it is
  fader1_mode_input();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].msg, XFADE_MSG_INPUT);
  EXPECT_TRUE(record_list().empty());

  spy_answer = "edited";
  fader1_mode_input();
  EXPECT_STREQ(mix_state.fader_state[0].param, "edited");
  EXPECT_STREQ(mix_state.fader_param_seq[1], "edited");
  EXPECT_STREQ(mix_state.fader_param_seq[0], "");
  auto ev = record_list();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].name, "fader_param");
  EXPECT_EQ(ev[0].value, "edited");
  EXPECT_EQ(ev[0].time, 500);
  EXPECT_EQ(ev[0].played, 1);

  // Fader 2's input writes fader 2's own newest entry whatever fader 1's index says.
  spy_answer = nullptr;
  fader2_set_mode("lumakey");
  spy_answer = "two";
  fader2_mode_input();
  EXPECT_STREQ(mix_state.fader2_param_seq[0], "two");
  EXPECT_STREQ(mix_state.fader_param_seq[1], "edited");
  ev = record_list();
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[1].name, "fader2_param");
  EXPECT_EQ(ev[1].value, "two");
  EXPECT_EQ(seen.back().mouse_x, 20);  // fader 2's view

  // An unknown mode name: the input path does nothing.
  seen.clear();
  std::strcpy(mix_state.fader_state[2].name, "nosuch");
  fader3_mode_input();
  EXPECT_TRUE(seen.empty());
  eng_time_ms = 0;
}

TEST_F(XfadeProtocol, RenderMessageFillsPositionTextSlotAndView) {
  spy_rows();
  EXPECT_EQ(xfade_render(1, "alfa", "abc", 77), 1);
  EXPECT_EQ(xfade_render(3, "cross", nullptr, 300), 1);
  EXPECT_EQ(xfade_render(2, "Alfa", "", 5), 0);  // unknown: the step is skipped
  EXPECT_EQ(xfade_render(4, "alfa", "", 5), 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].mode, "alfa");
  EXPECT_EQ(seen[0].msg, XFADE_MSG_RENDER);
  EXPECT_EQ(seen[0].param, "abc");
  EXPECT_EQ(seen[0].position, 77);
  EXPECT_EQ(seen[0].slot, 1);
  EXPECT_EQ(seen[0].mouse_x, 10);
  EXPECT_EQ(seen[1].position, 255);  // clamped
  EXPECT_EQ(seen[1].param, "");
  EXPECT_EQ(seen[1].slot, 2);
  EXPECT_EQ(seen[1].mouse_x, 60);  // fader 3 renders with view 6's mouse
}

// Modes read the low byte of the message number; select leaves their default text.
TEST_F(XfadeProtocol, SelectDefaultsAndHighMessageBits) {
  const struct {
    const char* mode;
    const char* text;
  } cases[] = {{"cross", ""},        {"add", ""},          {"addsatur", ""},     {"dif", ""},
               {"colorize", ""},     {"alfa", ""},         {"colorkey", ""},     {"lumacut", "luma"},
               {"lumacutinv", "luma"}, {"lumakey", "luma"}, {"lumashade", "luma"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    xfade_ctx ctx{};
    std::strcpy(ctx.param, "before");
    xfade_modes[fader_mode_find(c.mode)].proc(0x7A00 | XFADE_MSG_SELECT, &ctx);
    EXPECT_STREQ(ctx.param, c.text);
    std::strcpy(ctx.param, "before");
    xfade_modes[fader_mode_find(c.mode)].proc(0x7A00 | XFADE_MSG_LEAVE, &ctx);
    xfade_modes[fader_mode_find(c.mode)].proc(7, &ctx);  // no such message
    EXPECT_STREQ(ctx.param, "before");
  }
}

TEST_F(XfadeProtocol, LumaModesTakeLeftCtrlKeys) {
  fader_set_mode("lumacut");
  EXPECT_STREQ(mix_state.fader_state[0].param, "luma");
  key_down('X', true);
  fader1_mode_input();
  EXPECT_STREQ(mix_state.fader_state[0].param, "rgb");
  key_down('Z', true);
  fader1_mode_input();
  EXPECT_STREQ(mix_state.fader_state[0].param, "luma");
  mix_state.fader_key_level = 50;
  key_down('L', true);
  fader1_mode_input();  // the cut modes have no key levels
  EXPECT_EQ(mix_state.fader_key_level, 50);

  fader_set_mode("lumakey");
  const struct {
    uint8_t key;
    bool left, right;
    int32_t kind, level;
  } cases[] = {
      {'L', true, false, 2, 127}, {'A', true, false, 2, 0},   {'S', true, false, 2, 16},
      {'K', true, false, 2, 112}, {'L', false, false, 2, 112}, {'L', false, true, 2, 112},
      {'L', true, false, 1, 112}, {'B', true, false, 2, 112}, {0, true, false, 2, 112},
  };
  for (const auto& c : cases) {
    key_down(c.key, c.left, c.right);
    app_input.kind = c.kind;
    fader1_mode_input();
    EXPECT_EQ(mix_state.fader_key_level, c.level) << "key " << int(c.key);
  }
  EXPECT_STREQ(mix_state.fader_state[0].param, "luma");
}

TEST_F(XfadeProtocol, FaderTwoKeyLevelIsItsOwn) {
  mix_state.fader_key_level = 90;
  mix_state.fader2_key_level = 70;
  fader2_set_mode("lumashade");
  key_down('S', true);
  fader2_mode_input();
  EXPECT_EQ(mix_state.fader2_key_level, 16);
  EXPECT_EQ(mix_state.fader_key_level, 90);
}

TEST_F(XfadeProtocol, SettingsHandOverAndBack) {
  mix_state.fader_map = 1;
  mix_state.fader_map_3rd = 1;
  mix_state.fader_key_level = 5;
  mix_state.fader_outline_colour = {1, 2, 3};
  mix_state.fader3_map = 9;
  mix_state.fader3_key_level = 40;
  mix_state.fader3_outline = 1;
  mix_state.fader3_outline_colour = {7, 8, 9};
  xfade_fader1_settings keep;
  xfade_settings_present(3, &keep);
  EXPECT_EQ(mix_state.fader_map, 9);
  EXPECT_EQ(mix_state.fader_map_3rd, 0);
  EXPECT_EQ(mix_state.fader_key_level, 40);
  EXPECT_EQ(mix_state.fader_outline, 1);
  EXPECT_EQ(mix_state.fader_outline_colour.g, 8);
  mix_state.fader_key_level = 64;  // a key changed it while fader 3's mode had the input
  xfade_settings_restore(3, &keep);
  EXPECT_EQ(mix_state.fader3_key_level, 64);
  EXPECT_EQ(mix_state.fader_key_level, 5);
  EXPECT_EQ(mix_state.fader_map, 1);
  EXPECT_EQ(mix_state.fader_map_3rd, 1);
  EXPECT_EQ(mix_state.fader_outline, 0);
  EXPECT_EQ(mix_state.fader_outline_colour.b, 3);
  // Fader 1 hands nothing over.
  xfade_settings_present(1, &keep);
  EXPECT_EQ(mix_state.fader_map, 1);
  xfade_settings_restore(1, &keep);
  EXPECT_EQ(mix_state.fader_key_level, 5);
}

TEST_F(XfadeProtocol, InputFrameForSources) {
  uint32_t* saved[mix_input_buffer_count];
  std::memcpy(saved, mix_input_buffers, sizeof saved);
  std::vector<uint32_t> copies[4];
  for (int k = 0; k < 4; ++k) {
    copies[k].assign(static_cast<size_t>(screen_width) * (screen_height + 1), 0);
    mix_input_buffers[4 + k] = copies[k].data();
  }
  mix_input_buffers[4 + 3] = nullptr;  // input 3's copy missing
  uint8_t palette[768];
  const image other{1, 3, 2, reinterpret_cast<uint8_t*>(copies[0].data()), palette, nullptr, 2};
  const struct {
    int32_t row, input, copy, result;
    int flag_row, flag_input;  // the request flag raised, -1 none
    int buffer;                // entry of mix_input_buffers described, -1 none; 9: `other`
  } cases[] = {
      {2, -3, 0, 0, -1, -1, -1},  // a row never reads itself
      {2, -1, 0, 1, 2, 0, 4},
      {0, -2, 0, 1, 0, 1, 5},
      {1, -4, 0, 0, 1, 3, -1},    // flag raised, but the copy is missing
      {3, -4, 0, 0, -1, -1, -1},
      {1, -5, 1, 0, -1, -1, -1},  // below -4: nothing
      {1, 0, 0, 0, -1, -1, -1},   // a plain input without the copy flag
      {1, 7, 1, 1, -1, -1, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + " " + std::to_string(c.input));
    std::memset(mix_state.mix_input_requests, 0, sizeof mix_state.mix_input_requests);
    uint8_t keep_palette[768];
    image out{9, 1, 1, nullptr, keep_palette, nullptr, 1};
    EXPECT_EQ(mix_input_frame(c.row, c.input, &out, &other, c.copy), c.result);
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k)
        EXPECT_EQ(mix_state.mix_input_requests[r][k], r == c.flag_row && k == c.flag_input ? 1 : 0);
    if (c.buffer == 9) {
      EXPECT_EQ(out.kind, 1);
      EXPECT_EQ(out.width, 3);
      EXPECT_EQ(out.pixels, other.pixels);
      EXPECT_EQ(out.palette_channels, palette);
    } else if (c.buffer >= 0) {
      EXPECT_EQ(out.kind, 2);
      EXPECT_EQ(out.width, screen_width);
      EXPECT_EQ(out.height, screen_height);
      EXPECT_EQ(out.pixels, reinterpret_cast<uint8_t*>(mix_input_buffers[c.buffer]));
      EXPECT_EQ(out.palette_channels, keep_palette);  // other fields stay
      EXPECT_EQ(out.alpha_mode, 1);
    } else {
      EXPECT_EQ(out.kind, 9);
      EXPECT_EQ(out.pixels, nullptr);
    }
  }
  std::memcpy(mix_input_buffers, saved, sizeof saved);
}

TEST_F(XfadeProtocol, ColourKeyCommandsAndPicks) {
  std::memset(xfade_colorkey_set, 0, sizeof xfade_colorkey_set);
  xfade_colorkey_pick_mode = 0;
  xfade_colorkey_pick[0] = xfade_colorkey_pick[1] = -1;
  fader_set_mode("colorkey");
  EXPECT_EQ(xfade_colorkey_pick_mode, 0);  // selecting does not switch pick mode on
  auto mouse = [](int32_t x, int32_t y, bool left) {
    app_input.kind = 3;
    app_input.view_x[1] = x;
    app_input.view_y[1] = y;
    app_input.view_left[1] = left;
  };
  mouse(3, 2, true);
  fader1_mode_input();
  EXPECT_EQ(xfade_colorkey_pick[0], -1);  // pick mode off: nothing stored
  key_down('X', false);
  fader1_mode_input();
  EXPECT_EQ(xfade_colorkey_pick_mode, 0);  // without left Ctrl
  key_down('X', true);
  fader1_mode_input();
  EXPECT_EQ(xfade_colorkey_pick_mode, 1);
  EXPECT_EQ(osd_mouse_cursor, 1);
  mouse(3, 2, false);
  fader1_mode_input();
  EXPECT_EQ(xfade_colorkey_pick[0], -1);  // button not held
  mouse(3, 2, true);
  fader1_mode_input();
  EXPECT_EQ(xfade_colorkey_pick[0], 3);
  EXPECT_EQ(xfade_colorkey_pick[1], 2);

  // The render keys the picked pixel's class of input B and clears the pick.
  std::vector<uint32_t> a(static_cast<size_t>(screen_width) * (screen_height + 1), 0x11111111u);
  std::vector<uint32_t> b(a.size(), 0x00808080u);
  b[2 * screen_width + 3] = 0x00FC0004u;
  static uint32_t* fa;
  static uint32_t* fb;
  fa = a.data();
  fb = b.data();
  frame_target = fa;
  xfade_fetch_a = [] { return fa; };
  xfade_fetch_b = [] { return fb; };
  ASSERT_EQ(xfade_render(1, "colorkey", "", 0), 1);
  EXPECT_EQ(xfade_colorkey_set[xfade_colour_class(0x00FC0004u)], 1);
  EXPECT_EQ(xfade_colorkey_set[xfade_colour_class(0x00FF0307u)], 1);  // same class
  EXPECT_EQ(xfade_colorkey_pick[0], -1);
  EXPECT_EQ(a[2 * screen_width + 3], 0x11111111u);  // keyed from this very frame on
  EXPECT_EQ(a[0], 0x00808080u);

  // A pick outside the frame is dropped without reading past input B.
  const int32_t outside[][2] = {{-5, 0}, {screen_width, 0}, {0, screen_height}, {3, -1},
                                {1 << 30, 1 << 30}};
  for (const auto& o : outside) {
    const int keyed = [] {
      int n = 0;
      for (uint8_t v : xfade_colorkey_set) n += v;
      return n;
    }();
    xfade_colorkey_pick[0] = o[0];
    xfade_colorkey_pick[1] = o[1];
    ASSERT_EQ(xfade_render(1, "colorkey", "", 128), 1);
    EXPECT_EQ(xfade_colorkey_pick[0], -1);
    int n = 0;
    for (uint8_t v : xfade_colorkey_set) n += v;
    EXPECT_EQ(n, keyed);
  }

  // Left Ctrl + C clears the set and leaves pick mode on; leaving the mode switches it off.
  key_down('C', true);
  fader1_mode_input();
  EXPECT_EQ(xfade_colorkey_set[xfade_colour_class(0x00FC0004u)], 0);
  EXPECT_EQ(xfade_colorkey_pick_mode, 1);
  fader_set_mode("cross");
  EXPECT_EQ(xfade_colorkey_pick_mode, 0);
  EXPECT_EQ(osd_mouse_cursor, 0);
  xfade_fetch_a = xfade_fetch_none;
  xfade_fetch_b = xfade_fetch_none;
  frame_target = nullptr;
}

// The modes that need input A at every position fetch B into a frame of their own, so a
// getter that leaves B in the current frame covers neither A nor a row's buffer.
TEST_F(XfadeProtocol, InputBGoesAsideForAlfaAndColourKey) {
  std::vector<uint32_t> a(static_cast<size_t>(screen_width) * (screen_height + 1), 0x01020304u);
  std::vector<uint32_t> row1(a.size(), 0x0A0B0C0Du);
  static uint32_t* fa;
  static uint32_t* target_seen;
  static const uint32_t* b_picture;
  std::vector<uint32_t> b(a.size(), 0x00FFFFFFu);  // fourth byte 0: alfa keeps A
  fa = a.data();
  b_picture = b.data();
  uint32_t* const keep_row1 = mix_input_buffers[1];
  mix_input_buffers[1] = row1.data();
  frame_target = fa;
  xfade_fetch_a = [] { return frame_target; };
  xfade_fetch_b = [] {  // as the getter at 255: B rendered into the current frame
    target_seen = frame_target;
    std::memcpy(frame_target, b_picture, sizeof(uint32_t) * screen_width * screen_height);
    return frame_target;
  };
  for (const char* mode : {"alfa", "colorkey"}) {
    SCOPED_TRACE(mode);
    std::fill(a.begin(), a.end(), 0x01020304u);
    std::memset(xfade_colorkey_set, 0, sizeof xfade_colorkey_set);
    xfade_colorkey_set[xfade_colour_class(0x00FFFFFFu)] = 1;  // colour key: all of B keyed
    ASSERT_EQ(xfade_render(1, mode, "", 255), 1);
    EXPECT_NE(target_seen, fa);
    EXPECT_NE(target_seen, row1.data());
    EXPECT_EQ(frame_target, fa);
    EXPECT_EQ(a[5], 0x01020304u);  // A kept where B is transparent / keyed
    EXPECT_EQ(row1[5], 0x0A0B0C0Du);
  }

  // Fader 3 after the master stage: A is the output frame, and its getter at 255 also copies
  // B into the output frame's variable.
  static uint32_t* output_var;
  static uint32_t* output_seen;
  output_var = fa;
  frame_target = row1.data();  // any other frame
  xfade_result = &output_var;
  xfade_fetch_a = [] { return output_var; };
  xfade_fetch_b = [] {
    output_seen = output_var;
    std::memcpy(frame_target, b_picture, sizeof(uint32_t) * screen_width * screen_height);
    std::memcpy(output_var, frame_target, sizeof(uint32_t) * screen_width * screen_height);
    return frame_target;
  };
  std::fill(a.begin(), a.end(), 0x01020304u);
  std::fill(row1.begin(), row1.end(), 0x0A0B0C0Du);
  ASSERT_EQ(xfade_render(3, "alfa", "", 255), 1);
  EXPECT_NE(output_seen, fa);
  EXPECT_EQ(output_var, fa);
  EXPECT_EQ(frame_target, row1.data());
  EXPECT_EQ(a[5], 0x01020304u);
  EXPECT_EQ(row1[5], 0x0A0B0C0Du);
  xfade_result = &frame_target;

  std::memset(xfade_colorkey_set, 0, sizeof xfade_colorkey_set);
  mix_input_buffers[1] = keep_row1;
  xfade_fetch_a = xfade_fetch_none;
  xfade_fetch_b = xfade_fetch_none;
  frame_target = nullptr;
}

// A map number above the maps loaded (as an event may carry it) renders nothing wrong.
TEST_F(XfadeProtocol, MapNumberAboveTheMapsLoaded) {
  std::vector<uint32_t> a(static_cast<size_t>(screen_width) * (screen_height + 1), 0x01020304u);
  std::vector<uint32_t> b(a.size(), 0x00FFFFFFu);
  static uint32_t* fa;
  static uint32_t* fb;
  fa = a.data();
  fb = b.data();
  frame_target = fa;
  xfade_fetch_a = [] { return fa; };
  xfade_fetch_b = [] { return fb; };
  // One map loaded: a ramp across the frame.
  std::vector<uint8_t> plane(static_cast<size_t>(screen_width) * (screen_height + 1));
  for (size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<uint8_t>(i * 4);
  const fader_map_entry keep_entry = fader_maps[0];
  const int32_t keep_count = fader_map_count;
  fader_maps[0].picture = {1, screen_width, screen_height, plane.data(), nullptr, nullptr, 0};
  fader_map_count = 1;
  for (int32_t map : {1, 2, 63, 64, 255, 100000, -1}) {
    mix_state.fader_map = map;
    for (const char* mode : {"map", "mapalfa", "mapalfarot"}) {
      SCOPED_TRACE(std::string(mode) + " map " + std::to_string(map));
      ASSERT_EQ(xfade_render(1, mode, "", 128), 1);
    }
  }
  fader_maps[0] = keep_entry;
  fader_map_count = keep_count;
  xfade_fetch_a = xfade_fetch_none;
  xfade_fetch_b = xfade_fetch_none;
  frame_target = nullptr;
}

}  // namespace
