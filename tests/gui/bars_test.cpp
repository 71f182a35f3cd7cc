// Value bars (pointer and getter forms), the slider and number pairs, and the float editor:
// bar pixels, presses, drags, wheel steps with the left modifiers, label swaps, number text.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include "core/clock.h"
#include "gui/gui_widgets_pic.h"
#include "tests/gui/widget_window.h"

namespace {

constexpr uint32_t lit = 0xFFFFFF, dim = 0x404040;

class Bars : public WidgetWindow {
 protected:
  // Rows lit in a vertical bar of 8 x 32 pixels; every row is one level across.
  int lit_rows() const {
    int n = 0;
    for (int y = 0; y < 32; ++y) {
      const uint32_t first = wpx(0, y);
      for (int x = 1; x < 8; ++x) EXPECT_EQ(wpx(x, y), first) << x << "," << y;
      if (first == lit) ++n;
      else EXPECT_EQ(first, dim) << y;
    }
    return n;
  }
};

gui_w_slider vbar(int32_t* v, int32_t lo, int32_t hi, uint8_t w = 1, uint8_t h = 4, uint8_t flags = 0,
                  const char* label = "") {
  return gui_slider_bar(flags, label, w, h, lo, hi, v, "");
}

// The builder's fields for the bars the panels make with it: mixer bars, effect page sliders,
// the combo fade (read-only horizontal), the generator strip's small bars, a bar with no label
// and the sources' panel bars.
TEST(SliderBar, SetsTheGivenFieldsAndNothingElse) {
  int32_t a = 5, b = 7;
  struct row {
    uint8_t flags;
    const char* label;
    uint8_t w, h;
    int32_t lo, hi;
    int32_t* value;
    const char* help;
  };
  const row rows[] = {{1, "#04#GEN lvl ", 8, 1, 0, 127, &a, "^HELP^"},
                      {2, "#02#cl", 2, 4, -3, 255, &b, "^HELP^"},
                      {0, "", 3, 4, 0, 255, &a, "level"},
                      {129, "", 8, 1, 0, 255, &b, "^HELP^"},
                      {0, "#02#r", 1, 4, 0, 128, &a, ""},
                      {0, nullptr, 3, 4, 100, 400, &b, ""},
                      {0, "dist", 4, 8, -1000, 1000, &a, ""}};
  for (const row& r : rows) {
    const gui_w_slider s = gui_slider_bar(r.flags, r.label, r.w, r.h, r.lo, r.hi, r.value, r.help);
    EXPECT_EQ(s.flags, r.flags);
    EXPECT_EQ(s.label, r.label);
    EXPECT_EQ(s.w, r.w);
    EXPECT_EQ(s.h, r.h);
    EXPECT_EQ(s.minimum, r.lo);
    EXPECT_EQ(s.maximum, r.hi);
    EXPECT_EQ(s.value, r.value);
    EXPECT_EQ(s.help, r.help);
    EXPECT_EQ(s.shown, -1);
    EXPECT_EQ(s.countdown, 0);
    EXPECT_EQ(s.draw, nullptr);
    EXPECT_EQ(s.picture.pixels, nullptr);
    EXPECT_EQ(s.anim_target | s.anim_active | s.anim_start_ms | s.anim_start_value | s.anim_duration, 0);
    EXPECT_EQ(s.label_len, 0);
  }
}

TEST_F(Bars, VerticalBarFillsFromTheBottom) {
  int32_t v = 64;
  gui_w_slider s = vbar(&v, 0, 127);
  const auto shown = one(GUI_W_SLIDER, &s);
  frame();
  for (int y = 0; y < 16; ++y) EXPECT_EQ(wpx(3, y), dim) << y;
  for (int y = 16; y < 32; ++y) EXPECT_EQ(wpx(3, y), lit) << y;
  EXPECT_EQ(wpx(8, 20), 0u);  // right of the bar: untouched
}

TEST_F(Bars, ValuesOutsideTheRangeFillTheWholeBarOrNone) {
  struct row {
    int32_t v;
    int lit;
  };
  for (const row r : {row{64, 16}, row{127, 32}, row{0, 0}, row{500, 32}, row{-40, 0}, row{1000000, 32}}) {
    int32_t v = r.v;
    gui_w_slider s = vbar(&v, 0, 127);
    const auto shown = one(GUI_W_SLIDER, &s);
    frame();
    EXPECT_EQ(lit_rows(), r.lit) << r.v;
    EXPECT_EQ(wpx(3, 32), 0u) << r.v;  // nothing painted below the picture
  }
}

TEST_F(Bars, PressesDragsAndReleases) {
  int32_t v = 64;
  gui_w_slider s = vbar(&v, 0, 127);
  const auto shown = one(GUI_W_SLIDER, &s);
  struct press {
    int32_t y, want;
  };
  for (const press p : {press{0, 127}, press{31, 0}, press{16, 61}}) {
    click(4, p.y);
    EXPECT_EQ(v, p.want) << p.y;
    EXPECT_FALSE(gui_capture.held);
  }
  at(4, 20, 1, 1);
  ASSERT_TRUE(gui_capture.held);
  at(300, -50, 1);  // dragged above the top, far to the side
  EXPECT_EQ(v, 127);
  at(4, 80, 1);  // below the bottom
  EXPECT_EQ(v, 0);
  at(4, 10, 1);  // back over the bar: follows
  EXPECT_EQ(v, 127 * 21 / 31);
  at(4, 0, 0);  // released over the top: the release changes nothing
  EXPECT_EQ(v, 127 * 21 / 31);
  EXPECT_FALSE(gui_capture.held);
}

TEST_F(Bars, HorizontalBarPresses) {
  int32_t v = 0;
  gui_w_slider s = vbar(&v, 0, 255, 8, 1, 1);
  const auto shown = one(GUI_W_SLIDER, &s, 4, 4, 2, 0);
  click(63, 4, 2);
  EXPECT_EQ(v, 255);
  click(32, 4, 2);
  EXPECT_EQ(v, 129);
  frame();
  for (int x = 0; x < 64; ++x) EXPECT_EQ(wpx(x, 5, 2), x < 129 * 64 / 255 ? lit : dim) << x;
}

struct wheel_case {
  const char* name;
  uint8_t flags, w, h;
  int32_t lo, hi, start;
  uint8_t ctrl, alt;
  int32_t notches, want;
};

TEST_F(Bars, WheelSteps) {
  const wheel_case cases[] = {
      {"vertical 0..127 in 32 rows", 0, 1, 4, 0, 127, 64, 0, 0, 1, 68},
      {"vertical, left ctrl", 0, 1, 4, 0, 127, 64, 1, 0, 1, 80},
      {"vertical, left alt", 0, 1, 4, 0, 127, 64, 0, 1, 1, 65},
      {"vertical, alt beats ctrl", 0, 1, 4, 0, 127, 64, 1, 1, -2, 62},
      {"vertical, up to the top", 0, 1, 4, 0, 127, 126, 0, 0, 1, 127},
      {"vertical, down to the bottom", 0, 1, 4, 0, 127, 2, 0, 0, -1, 0},
      {"vertical, fewer values than rows", 0, 1, 3, 1, 6, 3, 1, 0, 2, 5},
      {"horizontal 0..255 in 64", 1, 8, 1, 0, 255, 100, 0, 0, -1, 96},
      {"horizontal, left ctrl", 1, 8, 1, 0, 255, 100, 1, 0, 1, 116},
      {"horizontal, fewer values than pixels", 1, 8, 1, 0, 31, 10, 0, 0, 1, 11},
      {"horizontal, fewer values, ctrl", 1, 8, 1, 0, 31, 10, 1, 0, -3, 7},
      {"drawn kind steps as vertical", 2, 1, 4, 0, 127, 64, 0, 0, 1, 68},
      {"read-only", 0x80, 1, 4, 0, 127, 64, 0, 0, 1, 64},
      {"no bar steps as vertical", 3, 1, 4, 0, 127, 64, 0, 0, 1, 68},
      {"no bar, left alt", 3, 1, 4, 0, 127, 64, 0, 1, -1, 63},
  };
  for (const wheel_case& c : cases) {
    int32_t v = c.start;
    gui_w_slider s = vbar(&v, c.lo, c.hi, c.w, c.h, c.flags);
    const auto shown = one(GUI_W_SLIDER, &s);
    app_input.left_ctrl = c.ctrl;
    app_input.left_alt = c.alt;
    wheel(2, 2, c.notches);
    EXPECT_EQ(v, c.want) << c.name;
    app_input = input_record{};
  }
}

// A bar without a picture takes presses and drags as a vertical bar does, and draws nothing.
TEST_F(Bars, BarWithoutPictureTakesDrags) {
  int32_t v = 64;
  gui_w_slider s = vbar(&v, 0, 127, 1, 4, 3);
  const auto shown = one(GUI_W_SLIDER, &s);
  click(4, 0);
  EXPECT_EQ(v, 127);
  click(4, 31);
  EXPECT_EQ(v, 0);
  at(4, 20, 1, 1);
  ASSERT_TRUE(gui_capture.held);
  EXPECT_EQ(v, 127 * 11 / 31);
  at(300, -50, 1);  // dragged above the top
  EXPECT_EQ(v, 127);
  at(4, 80, 1);  // below the bottom
  EXPECT_EQ(v, 0);
  at(4, 80, 0);
  EXPECT_FALSE(gui_capture.held);
  frame();
  for (int y = 0; y < 32; ++y) EXPECT_EQ(wpx(3, y), 0u) << y;
}

TEST_F(Bars, ReadOnlyNeverCaptures) {
  int32_t v = 10;
  gui_w_slider s = vbar(&v, 0, 127, 1, 4, 0x80);
  const auto shown = one(GUI_W_SLIDER, &s);
  at(4, 0, 1, 1);
  EXPECT_FALSE(gui_capture.held);
  EXPECT_EQ(v, 10);
}

TEST_F(Bars, GetterBarStepsAndDrags) {
  bound_fn::value = 64;
  bound_fn::sets = 0;
  gui_w_sliderfn s{0, "", 1, 4, 0, 127, bound_fn::get, bound_fn::set, -1, "", 0, nullptr, {}};
  const auto shown = one(GUI_W_SLIDERFN, &s);
  wheel(2, 2, 1);
  EXPECT_EQ(bound_fn::value, 68);
  app_input.left_ctrl = 1;
  wheel(2, 2, 1);
  EXPECT_EQ(bound_fn::value, 84);
  app_input.left_ctrl = 0;
  app_input.left_alt = 1;
  wheel(2, 2, -1);
  EXPECT_EQ(bound_fn::value, 83);
  app_input.left_alt = 0;
  at(4, 5, 1, 1);
  at(4, -1, 1);
  EXPECT_EQ(bound_fn::value, 127);
  at(4, 32, 1);
  EXPECT_EQ(bound_fn::value, 0);
  at(4, 32, 0);
  EXPECT_FALSE(gui_capture.held);
  frame();
  EXPECT_EQ(wpx(0, 31), dim);
  bound_fn::value = 127;
  frame();
  EXPECT_EQ(wpx(0, 0), lit);
}

TEST_F(Bars, GlideReachesItsTargetInTwiceItsDuration) {
  int32_t v = 0;
  gui_w_slider s = vbar(&v, 0, 127);
  const auto shown = one(GUI_W_SLIDER, &s);
  eng_time_ms = 1000;
  s.anim_target = 100;
  s.anim_start_ms = 1000;
  s.anim_start_value = 0;
  s.anim_duration = 50;  // 100 ms
  s.anim_active = 1;
  eng_time_ms = 1050;
  frame();
  EXPECT_EQ(v, 50);
  eng_time_ms = 1100;  // at its length: still gliding, at the target
  frame();
  EXPECT_EQ(v, 100);
  EXPECT_EQ(s.anim_active, 1);
  eng_time_ms = 1102;
  frame();
  EXPECT_EQ(s.anim_active, 0);
  s.anim_active = 1;
  s.anim_duration = 0;  // a glide of no length ends at once
  s.anim_target = 7;
  frame();
  EXPECT_EQ(v, 7);
}

// gui_slider_input with its label test: 1 only for a press on the label of a bar at rest.
TEST_F(Bars, LabelTestAnswers) {
  struct row {
    const char* name;
    uint8_t flags;
    int32_t x, y, held, pressed, wheel;
    bool captured;
    int32_t want;
  };
  const row rows[] = {
      {"press on the label", 0, 4, 35, 1, 1, 0, false, 1},
      {"press on the label's last pixel", 0, 15, 39, 1, 1, 0, false, 1},
      {"press beside the label", 0, 16, 35, 1, 1, 0, false, 0},
      {"held over the label, no press", 0, 4, 35, 1, 0, 0, false, 0},
      {"press on the bar", 0, 4, 10, 1, 1, 0, false, 0},
      {"wheel over the bar", 0, 4, 10, 0, 0, 1, false, 0},
      {"press on the label while dragging", 0, 4, 35, 1, 1, 0, true, 0},
      {"release that ends a drag", 0, 4, 35, 0, 0, 0, true, 0},
      {"horizontal: left of the bar", 1, -3, 4, 1, 1, 0, false, 1},
      {"horizontal: under the bar", 1, 4, 10, 1, 1, 0, false, 0},
      {"no bar: no label", 3, 4, 35, 1, 1, 0, false, 0},
      {"read-only", 0x80, 4, 35, 1, 1, 0, false, 0},
  };
  for (const row& r : rows) {
    int32_t v = 50;
    gui_w_slider s = vbar(&v, 0, 127, r.flags & 1 ? 2 : 1, r.flags & 1 ? 1 : 4, r.flags, "ab");
    s.label_len = 2;
    gui_origin = {10, 10};
    gui_input = gui_input_t{};
    gui_input.x = r.x;
    gui_input.y = r.y;
    gui_input.left_held = r.held;
    gui_input.left_pressed = r.pressed;
    gui_input.wheel = r.wheel;
    gui_capture.held = r.captured;
    EXPECT_EQ(gui_slider_input(&s, 1), r.want) << r.name;
    gui_capture.held = 0;
  }
}

TEST_F(Bars, PairLabelClickSwapsTheSliders) {
  int32_t va = 127, vb = 0, flag = 0;
  gui_w_slider a = vbar(&va, 0, 127, 1, 4, 0, "#02#r");
  gui_w_slider b = vbar(&vb, 0, 127, 1, 4, 0, "#02#l");
  gui_w_sliderpair pair{&a, &b, &flag, -1};
  const auto shown = one(GUI_W_SLIDERPAIR, &pair);
  frame();
  EXPECT_EQ(text(0, 4, 1), "r");
  EXPECT_EQ(wpx(2, 0), lit);
  click(2, 33);  // on the label under the bar
  EXPECT_EQ(flag, 1);
  frame();
  EXPECT_EQ(text(0, 4, 1), "l");
  EXPECT_EQ(wpx(2, 31), dim);
  click(2, 33);
  EXPECT_EQ(flag, 0);
  frame();
  EXPECT_EQ(text(0, 4, 1), "r");
  EXPECT_EQ(wpx(2, 0), lit);
  click(12, 33);  // beside the label
  EXPECT_EQ(flag, 0);
  click(2, 10);  // on the bar: a press, no swap
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(va, 127 * 21 / 31);
  flag = 1;  // changed elsewhere: the next message shows the other slider
  frame();
  EXPECT_EQ(text(0, 4, 1), "l");
}

TEST_F(Bars, NumberPairDragsAndSwaps) {
  int32_t va = 0, vb = 42, flag = 0;
  gui_w_number a{"aa", 0, 255, &va, -1, "", -1};
  gui_w_number b{"bb", 0, 255, &vb, -1, "", -1};
  gui_w_numberpair pair{&a, &b, &flag, -1};
  const auto shown = one(GUI_W_NUMBERPAIR, &pair);
  EXPECT_EQ(text(0, 0, 5), "000aa");
  at(4, 6, 1, 1);
  at(4, -4, 1);  // ten pixels up
  at(4, -4, 0);
  EXPECT_EQ(va, 10);
  frame();
  EXPECT_EQ(text(0, 0, 5), "010aa");
  app_input.left_ctrl = 1;
  wheel(4, 4, 1);
  app_input.left_ctrl = 0;
  EXPECT_EQ(va, 14);
  click(30, 4);  // the label
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(text(0, 0, 5), "042bb");
  click(30, 4);
  EXPECT_EQ(text(0, 0, 5), "014aa");
}

class Float : public WidgetWindow {};

struct float_case {
  float lo, hi, step, v;
  const char* text;
};

TEST_F(Float, NumberText) {
  const float_case cases[] = {
      {-1000.0f, 1000.0f, 0.01f, -12.34f, "-0012.3"},
      {-1000.0f, 1000.0f, 0.01f, -0.5f, "-0000.5"},
      {0.1f, 6.2831855f, 0.01f, 3.14159f, "+3.1"},
      {0.1f, 320.0f, 0.1f, 12.5f, "+12."},
      {0.0f, 10.0f, 0.001f, 0.0015f, "+0.00"},
      {0.0f, 10.0f, 1e-12f, 1.5f, "+1.50000000"},  // decimals capped at 8
  };
  for (const float_case& c : cases) {
    float v = c.v;
    gui_w_float f{"", c.lo, c.hi, c.step, &v, -1.0f, "", 0, 0};
    const auto shown = one(GUI_W_FLOAT, &f);
    const int32_t n = int32_t(std::strlen(c.text));
    EXPECT_EQ(text(0, 0, n), c.text) << c.text;
    EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(text(n, 0, 1)[0]))) << c.text;
    gui_cells_clear(0, 0, gui_cols, gui_rows);
  }
}

// N = 3 integer cells (x 0..23) and D = 0 decimals: the point's cell (x 24..31) steps by 0.1;
// the cells past it and the row below do nothing. Steps in order, each from the value before.
TEST_F(Float, WheelAreasAndBounds) {
  float v = 12.5f;
  gui_w_float f{"x", 0.1f, 320.0f, 0.1f, &v, -1.0f, "", 0, 0};
  const auto shown = one(GUI_W_FLOAT, &f);
  struct wheel_step {
    int32_t x, y, notches;
    uint8_t ctrl;  // ten times the step
    float want;
  };
  const wheel_step steps[] = {
      {4, 4, 1, 0, 13.5f},        // integer area
      {4, 4, 1, 1, 23.5f},
      {28, 4, -1, 1, 22.5f},      // the point: cell 3
      {28, 4, 1, 0, 22.6f},
      {23, 4, 1, 0, 23.6f},       // the integer area's last pixel
      {24, 4, 1, 0, 23.7f},       // the point's first pixel: the step alone
      {31, 4, 1, 0, 23.8f},       // the point's last pixel
      {32, 4, 1, 0, 23.8f},       // the cell after the last decimal: nothing
      {40, 4, 1, 0, 23.8f},
      {4, 9, 1, 0, 23.8f},        // the row below
      {4, 4, 1000, 0, 320.0f},    // clamped to the maximum
      {4, 4, 1, 0, 320.0f},
      {4, 4, -5000, 0, 0.1f},     // and to the minimum
  };
  for (const wheel_step& w : steps) {
    app_input.left_ctrl = w.ctrl;
    wheel(w.x, w.y, w.notches);
    EXPECT_FLOAT_EQ(v, w.want) << "x " << w.x << " y " << w.y << " notches " << w.notches;
  }
  app_input.left_ctrl = 0;
}

}  // namespace
