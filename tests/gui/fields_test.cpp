// The entry field typed through character events and the time field stepped by the wheel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/gui/widget_harness.h"

namespace {
// Callbacks given to the widgets are plain functions, so they report through these globals, and
// each fixture zeroes the counter it uses in SetUp. A test places a descriptor in the harness
// window, feeds it characters, clicks or wheel notches, and then reads back both the bound value
// and the printed cells. Values change with the input itself, while repainting and the end of an
// edit wait for the next frame, so the frames(1) calls are part of the behaviour under test.
int done_calls = 0;
void done() { ++done_calls; }
int changed_calls = 0;
void changed() { ++changed_calls; }

class EntryField : public WidgetHarness {
 protected:
  char text[32] = {};
  // The label takes cells 0 to 4 and the view is 13 cells wide, so the left edge is cell 5, the
  // text starts at cell 6 and the right edge is cell 19.
  gui_w_entry e{"name:", text, 13, 24, 0, done, "", nullptr, 0, 0};
  void SetUp() override {
    WidgetHarness::SetUp();
    done_calls = 0;
    // This flag is global and outlives a test, so it is cleared on both sides to keep an
    // unfinished edit from ending the next test's field.
    gui_end_edit = 0;
  }
  void TearDown() override {
    gui_window_destroy_widgets(&win);
    gui_end_edit = 0;
    WidgetHarness::TearDown();
  }
  void type(const char* s) {
    // Plain char may be signed; without the cast a code above 127 would arrive as a negative
    // number.
    for (; *s; ++s) character(static_cast<uint8_t>(*s));
  }
  // The field's cells after the label: left edge, 13 text cells, right edge.
  std::string field() { return cells(5, 0, 15); }
};

TEST_F(EntryField, ShowsTheTailAfterTheScrolledEdge) {
  std::strcpy(text, "abcdefghijklmnopqrst");
  add(0, 0, &e, GUI_W_ENTRY);
  show();
  EXPECT_EQ(cells(0, 0, 5), "name:");
  // Of 20 letters the last 13 fit, so a to g are scrolled out and the left edge changes glyph to
  // show it.
  EXPECT_EQ(field(), std::string("\xcb") + "hijklmnopqrst" + "\xd1");
  EXPECT_EQ(colour(5, 0), 0x0c);
  EXPECT_EQ(colour(6, 0), 0x00);
  EXPECT_EQ(colour(19, 0), 0x0c);

  std::strcpy(text, "abcdefghijklm");  // exactly the view: the plain edge
  e.redraw = 1;
  frames(1);
  EXPECT_EQ(field(), std::string("\xd0") + "abcdefghijklm" + "\xd1");
  std::strcpy(text, "ab");
  e.flags = 1;
  e.redraw = 1;
  frames(1);
  // Two letters leave 13 - 2 = 11 cells of filler; cell 8 below is the first of them.
  EXPECT_EQ(field(), std::string("\xd0") + "ab" + std::string(11, '\xcf') + "\xd1");
  EXPECT_EQ(colour(6, 0), 0x20);
  EXPECT_EQ(colour(8, 0), 0x2c);
}

TEST_F(EntryField, TypingRefusesCodesAndEscapeRestores) {
  std::strcpy(text, "abc");
  add(0, 0, &e, GUI_W_ENTRY);
  show();
  character('x');  // not editing: nothing
  EXPECT_STREQ(text, "abc");
  // Pixel 160 is column 20, just right of the field's edge but still inside the clickable zone.
  click(8 * 20, 4);
  EXPECT_TRUE(gui_capture.held);
  EXPECT_TRUE(gui_key_grab);
  EXPECT_EQ(gui_text_cursor.col, 5 + 1 + 3);
  // The codes %, ~, # and ^ are dropped one by one, while the d and e around them still go in.
  type("d%~#^e");
  EXPECT_STREQ(text, "abcde");
  character('f', 1);   // key code 1 (Esc's key) types nothing
  character('g', 59);  // nor a function key
  EXPECT_STREQ(text, "abcde");
  character(8);
  EXPECT_STREQ(text, "abcd");
  frames(1);
  EXPECT_EQ(cells(6, 0, 5), "abcd\xcf");
  EXPECT_EQ(gui_text_cursor.col, 5 + 1 + 4);
  pointer(500, 400, 1, 1);  // the pointer is ignored while editing
  EXPECT_TRUE(gui_capture.held);
  character(27);
  EXPECT_STREQ(text, "abc");
  EXPECT_FALSE(gui_capture.held);
  EXPECT_EQ(gui_end_edit, 1);
  EXPECT_EQ(done_calls, 0);
  frames(1);
  EXPECT_EQ(done_calls, 1);  // the next update ends the edit
  EXPECT_EQ(gui_end_edit, 0);
  EXPECT_FALSE(gui_key_grab);
  EXPECT_EQ(cells(6, 0, 4), "abc\xcf");
}

TEST_F(EntryField, LengthLimitBackspaceOnEmptyAndEnterKeeps) {
  add(0, 0, &e, GUI_W_ENTRY);
  e.max_len = 3;
  show();
  click(45, 4);
  // Backspace on an empty text must leave it empty and not step in front of the buffer.
  character(8);
  EXPECT_STREQ(text, "");
  type("12345");
  EXPECT_STREQ(text, "123");
  // Enter ends the edit as Escape does, but keeps what was typed.
  character(13);
  EXPECT_STREQ(text, "123");
  frames(1);
  EXPECT_EQ(done_calls, 1);
  EXPECT_EQ(cells(6, 0, 4), std::string("123\xcf"));
  // A press past the zone (label + view + 4 cells) starts nothing.
  pointer(8 * (5 + 13) + 32, 4, 1, 1);
  // The press was at 144 + 32 = 176 pixels, the first one outside the 22 cells, so this pins the
  // boundary itself.
  EXPECT_FALSE(gui_capture.held);
}

// x is a pixel offset from the field's left edge; the test adds the field's own position.
struct time_case {
  const char* what;
  int32_t start;
  int32_t x;
  int32_t wheel;
  uint8_t ctrl, alt;
  int32_t expect;
};

class TimeField : public WidgetHarness {
 protected:
  void SetUp() override {
    WidgetHarness::SetUp();
    changed_calls = 0;
  }
};

TEST_F(TimeField, WheelStepsNormalise) {
  // A part that overflows carries one and restarts at zero, and one that underflows borrows and
  // restarts at its top: 950 + 100 gives 1000, not 1050, and 1020 - 100 gives 999, not 920. Hours
  // and minutes move by one however many notches arrive.
  const time_case cases[] = {
      {"+100 ms from .950 carries to 1.000", 950, 80, 1, 1, 0, 1000},
      {"-100 ms from 1.020 borrows to 0.999", 1020, 80, -1, 1, 0, 999},
      {"down at zero stays", 0, 80, -1, 0, 0, 0},
      {"one ms down from a minute", 60000, 80, -1, 0, 0, 59999},
      {"+3 notches over the minutes is one minute", 0, 30, 3, 0, 0, 60000},
      {"+10 ms with left Alt", 5, 90, 1, 0, 1, 15},
      {"left Ctrl wins over left Alt", 5, 90, 1, 1, 1, 105},
      {"seconds up from 59 carry", 59000, 50, 1, 0, 0, 60000},
      {"hours up", 0, 4, 2, 0, 0, 3600000},
      {"between zones nothing", 5000, 20, 1, 0, 0, 5000},
      {"past the field nothing", 5000, 96, 1, 0, 0, 5000},
      {"hours stop at 99", 99 * 3600000, 0, 1, 0, 0, 99 * 3600000},
      {"seconds down at zero stay", 500, 60, -1, 0, 0, 500},
  };
  int32_t value = 0;
  gui_w_time t{&value, "", -1, -1, 0, changed, "", -1, 0, 0, 0, 0};
  add(2, 2, &t, GUI_W_TIME);
  show();
  for (const auto& k : cases) {
    value = k.start;
    t.shown = -1;  // each case starts from its own value's parts
    frames(1);
    app_input.left_ctrl = k.ctrl;
    app_input.left_alt = k.alt;
    pointer(16 + k.x, 16 + 3, 0, 0, k.wheel);
    // Modifiers are cleared at once so that they don't leak into the next case's frame.
    app_input = input_record{};
    EXPECT_EQ(value, k.expect) << k.what;
  }
}

TEST_F(TimeField, PrintsAndClampsToItsBounds) {
  // 3723004 is 3600000 + 2 * 60000 + 3 * 1000 + 4.
  int32_t value = 3723004;  // 01:02:03.004
  gui_w_time t{&value, "s", -1, 4000000, 0, changed, "", -1, 0, 0, 0, 0};
  add(0, 0, &t, GUI_W_TIME);
  show();
  EXPECT_EQ(cells(0, 0, 13), "01:02:03.004s");
  EXPECT_EQ(colour(0, 0), 0x0a);
  EXPECT_EQ(colour(2, 0), 0x00);
  EXPECT_EQ(changed_calls, 1);
  frames(1);
  EXPECT_EQ(changed_calls, 1);  // no change, no repaint
  value = 5000000;
  frames(1);
  EXPECT_EQ(value, 4000000);  // clamped and written back
  // 4000000 is one hour, six minutes (360000) and 40 seconds.
  EXPECT_EQ(cells(0, 0, 12), "01:06:40.000");

  int32_t s = 59000;
  gui_w_time short_form{&s, "", -1, 59999, 1, nullptr, "", -1, 0, 0, 0, 0};
  add(0, 2, &short_form, GUI_W_TIME);
  gui_window_draw(&win);
  frames(1);
  EXPECT_EQ(cells(0, 2, 6), "59.000");
  // The short form starts with the seconds, so pixel 4 now steps seconds, not hours, and pixel 30
  // below is in the milliseconds.
  pointer(4, 16 + 4, 0, 0, 1);
  EXPECT_EQ(s, 59999);  // 60.000 clamped to the maximum
  frames(1);
  pointer(30, 16 + 4, 0, 0, -1);
  EXPECT_EQ(s, 59998);
}
}  // namespace
