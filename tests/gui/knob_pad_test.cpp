// Knobs, pads, the scope and the colour picker: pictures on the surface, clicks, drags and wheel
// steps, the hue table they share with the mixer, and descriptors that would divide by zero.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gui/gui_widgets_pic.h"
#include "tests/gui/widget_window.h"

namespace {

// Widgets drawn as pictures are tested here mostly by building a descriptor on the stack, bound to
// local integers, and showing it with one(). Pointer or wheel input follows; the bound value is
// checked straight after it, and the surface after the next frame. Expected pixels come from the
// same tables the widgets use, the knob's angle map and the hue palette, so those tables have
// tests of their own.
constexpr uint32_t lit = 0xFFFFFF, dim = 0x404040;

class Pictured : public WidgetWindow {
 protected:
  // Pixels of a 24 x 24 knob on the surface, classified: count of lit, dim and black.
  void knob_pixels(int& n_lit, int& n_dim, int& n_black) const {
    // Pixels of another colour fall in none of the three counts, so the counts need not add up to
    // 576.
    n_lit = n_dim = n_black = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) {
        const uint32_t p = wpx(x, y);
        n_lit += p == lit;
        n_dim += p == dim;
        n_black += p == 0;
      }
  }
};

// The descriptor keeps the pointer, so the integer must outlive the knob that is returned.
gui_w_knob knob(int32_t* v, int32_t lo, int32_t hi) { return gui_w_knob{"", lo, hi, v, -1, "", 0, {}}; }

// A disc pixel of the knob whose arc step lies in [lo, hi] (the first in row order).
bool pixel_of_step(int32_t lo, int32_t hi, int32_t& x, int32_t& y) {
  // x and y are the caller's variables used as loop counters, so on success they are left at the
  // pixel found.
  for (y = 0; y < 24; ++y)
    for (x = 0; x < 24; ++x) {
      const int32_t t = gui_knob_angle_map[y][x];
      if (t >= lo && t <= hi && std::hypot(x - 11, y - 11) < 12.0) return true;
    }
  return false;
}

TEST(HueTable, OneTableForTheGuiAndTheMixer) {
  // Addresses are compared, not contents: a second table with equal colours would fail.
  EXPECT_EQ(&hue_palette[0], &mix_hue_palette[0]);
  EXPECT_EQ(&hue_wheel[0], &mix_hue_palette[0]);
}

TEST_F(Pictured, NearestPaletteEntry) {
  struct row {
    int32_t r, g, b, index;
  };
  // Red is entry 0, but red with a little blue is nearer the other end, entry 255. The last row
  // has components outside 0..255 and must still give an entry of the table.
  const row rows[] = {{255, 0, 0, 0},   {255, 2, 0, 0},    {255, 255, 0, 41}, {0, 0, 0, 0},
                      {255, 0, 4, 255}, {0, 1, 255, 171}, {-500, 900, 0, 84}};
  for (const row& w : rows) {
    // The descriptor takes pointers to writable integers, so the constant row is copied first.
    int32_t r = w.r, g = w.g, b = w.b;
    gui_w_palette p{&r, &g, &b, -1, "", 0, {}, 0, 0};
    EXPECT_EQ(gui_palette_nearest(&p), w.index) << w.r << "," << w.g << "," << w.b;
  }
}

TEST_F(Pictured, KnobTablesAreMadeAtStart) {
  int arc = 0, top = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      // Steps 0 to 223 lie on the knob's arc; larger entries mark the gap at the bottom.
      arc += gui_knob_angle_map[y][x] <= 223;
      top = std::max<int>(top, gui_knob_angle_map[y][x] <= 223 ? gui_knob_angle_map[y][x] : 0);
    }
  EXPECT_GT(arc, 200);
  EXPECT_EQ(top, 223);
  EXPECT_GT(gui_knob_angle_map[23][11], 223);  // straight down lies in the gap
  EXPECT_LT(gui_knob_angle_map[0][11], gui_knob_angle_map[11][22]);  // the top before the right
  EXPECT_LT(gui_knob_angle_map[11][0], gui_knob_angle_map[0][11]);   // the left before the top
  ASSERT_NE(gui_palette_template.pixels, nullptr);
  EXPECT_EQ(gui_palette_template.width, 40);
  EXPECT_EQ(gui_palette_template.kind, 2);
}

TEST_F(Pictured, KnobAtFullAndEmpty) {
  struct row {
    int32_t lo, hi, v;
    bool full;
  };
  // The third row has a negative lower bound, so the fill must depend on the distance from lo and
  // not on the value itself.
  for (const row r : {row{0, 255, 255, true}, row{0, 255, 0, false}, row{-10, 10, 10, true}}) {
    int32_t v = r.v;
    gui_w_knob k = knob(&v, r.lo, r.hi);
    const auto shown = one(GUI_W_KNOB, &k);
    frame();
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) {
        const int32_t t = gui_knob_angle_map[y][x];
        const bool disc = std::hypot(x - 11, y - 11) < 12.0;
        // The gap and the corners stay black. A full knob lights the steps below 223, so step 223
        // itself remains dim; an empty knob is dim all along the arc.
        const uint32_t want = t > 223 || !disc ? 0 : r.full && t < 223 ? lit : dim;
        EXPECT_EQ(wpx(x, y), want) << x << "," << y << " value " << r.v;
      }
    EXPECT_EQ(wpx(0, 0), 0u);
    EXPECT_EQ(wpx(23, 23), 0u);
    // This pixel is exactly 12 from the centre at (11, 11), and the disc takes only distances
    // below 12.
    EXPECT_EQ(wpx(23, 11), 0u);
  }
}

struct knob_wheel {
  int32_t lo, hi, start;
  uint8_t ctrl, alt;
  int32_t notches, want;
};

TEST_F(Pictured, KnobWheelSteps) {
  // A range of 0..64 moves by 1 a notch, with or without Ctrl. A range of 0..255 moves by 4, by 16
  // with Ctrl and by 1 with Alt, and Alt wins when both are down. Sums are clamped: 250 + 3 * 4
  // stops at 255, and 2 - 16 stops at 0.
  const knob_wheel cases[] = {
      {0, 64, 10, 0, 0, 1, 11},   {0, 64, 10, 1, 0, 2, 12},  {0, 255, 10, 0, 0, 1, 14},
      {0, 255, 10, 1, 0, 1, 26},  {0, 255, 10, 0, 1, 1, 11}, {0, 255, 10, 1, 1, -1, 9},
      {0, 255, 250, 0, 0, 3, 255}, {0, 255, 2, 1, 0, -1, 0},
  };
  for (const knob_wheel& c : cases) {
    int32_t v = c.start;
    gui_w_knob k = knob(&v, c.lo, c.hi);
    const auto shown = one(GUI_W_KNOB, &k);
    app_input.left_ctrl = c.ctrl;
    app_input.left_alt = c.alt;
    wheel(11, 11, c.notches);
    EXPECT_EQ(v, c.want) << c.lo << ".." << c.hi << " from " << c.start;
    app_input = input_record{};
  }
}

TEST_F(Pictured, KnobClickJumpsButADragDoesNot) {
  int32_t v = 0;
  gui_w_knob k = knob(&v, 0, 255);
  const auto shown = one(GUI_W_KNOB, &k);
  int32_t x = 0, y = 0;
  // A pixel far round the arc, a long way from the knob's value of 0.
  ASSERT_TRUE(pixel_of_step(195, 215, x, y));
  const int32_t t = gui_knob_angle_map[y][x];
  at(x, y, 1, 0);  // held, not pressed here: too far to jump
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(gui_capture.held);
  at(x, y, 0);
  at(x, y, 1, 1);  // pressed on it
  // The step is scaled from 0..223 to 0..255 in whole numbers: step 200 would give 51000 / 223 =
  // 228.
  EXPECT_EQ(v, t * 255 / 223);
  at(x, y, 0);
  EXPECT_FALSE(gui_capture.held);
}

TEST_F(Pictured, KnobThroughGetterAndSetter) {
  bound_fn::value = 255;
  bound_fn::sets = 0;
  gui_w_knobfn k{"", 0, 255, bound_fn::get, bound_fn::set, -1, "", 0, {}};
  const auto shown = one(GUI_W_KNOBFN, &k);
  wheel(11, 11, 1);  // already at the top: the setter still hears the clamped sum
  EXPECT_EQ(bound_fn::value, 255);
  EXPECT_EQ(bound_fn::sets, 1);
  wheel(11, 11, -1);
  EXPECT_EQ(bound_fn::value, 251);
  frame();
  int n_lit, n_dim, n_black;
  knob_pixels(n_lit, n_dim, n_black);
  // 251 is neither full nor empty, so both colours must appear.
  EXPECT_GT(n_lit, 0);
  EXPECT_GT(n_dim, 0);
}

TEST_F(Pictured, EmptyRangesDrawAndChangeNothing) {
  int32_t v = 5, x = 3, y = 4;
  // With lo equal to hi the span is zero, and scaling by it would divide by zero.
  gui_w_knob k = knob(&v, 5, 5);
  {
    const auto shown = one(GUI_W_KNOB, &k);
    frame();
    wheel(11, 11, 1);
    click(11, 2);
    EXPECT_EQ(v, 5);
    for (int py = 0; py < 24; ++py)
      for (int px = 0; px < 24; ++px) ASSERT_EQ(wpx(px, py), 0u);
  }

  struct pad_row {
    int32_t w, h, x_lo, x_hi, y_lo, y_hi;
  };
  // Each row makes one divisor zero: width - 1, height - 1, the x range and the y range.
  for (const pad_row r : {pad_row{1, 20, 0, 10, 0, 10}, pad_row{20, 1, 0, 10, 0, 10}, pad_row{20, 20, 7, 7, 0, 10},
                          pad_row{20, 20, 0, 10, 3, 3}}) {
    gui_w_xypad p{r.w, r.h, r.x_lo, r.x_hi, r.y_lo, r.y_hi, 1, 1, &x, &y, -1, -1, "", nullptr, 0, {}};
    const auto shown = one(GUI_W_XYPAD, &p);
    frame();
    // Both buttons go down together, so neither the position under the pointer nor the defaults
    // (1, 1) may be stored.
    at(0, 0, 1, 1, 0, 1);
    at(0, 0, 0);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    for (int py = 0; py < 24; ++py)
      for (int px = 0; px < 24; ++px) ASSERT_EQ(wpx(px, py), 0u);
  }

  int32_t off = 9;
  // The zero here is the number of units per row, the divisor for the trace and for the offset.
  gui_w_scope s{2, 2, &v, &off, 0, "", {}};
  const auto shown = one(GUI_W_SCOPE, &s);
  frames(3);
  click(4, 4);
  EXPECT_EQ(off, 9);
  for (int py = 0; py < 16; ++py)
    for (int px = 0; px < 16; ++px) ASSERT_EQ(wpx(px, py), 0u);
}

TEST_F(Pictured, PadDragCrossAndDefaults) {
  int32_t x = 0, y = 0;
  gui_w_xypad p{33, 25, 0, 639, 0, 479, 320, 240, &x, &y, -1, -1, "", nullptr, 0, {}};
  const auto shown = one(GUI_W_XYPAD, &p);
  at(5, 5, 1, 1);
  at(32, 24, 1);
  // The last column is 32 and stands for the full range: 32 * 639 / 32 = 639.
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 479);
  at(60, 60, 1);  // a drag that leaves the pad does not move it
  EXPECT_EQ(x, 639);
  at(60, 60, 0);
  EXPECT_FALSE(gui_capture.held);
  frame();
  EXPECT_EQ(wpx(32, 24), lit);
  // The arms of the cross are dotted: two pixels from the centre is lit, one pixel from it is not.
  EXPECT_EQ(wpx(30, 24), lit);
  EXPECT_EQ(wpx(32, 22), lit);
  EXPECT_EQ(wpx(31, 24), dim);
  EXPECT_EQ(wpx(33, 24), 0u);  // right of the pad
  EXPECT_EQ(wpx(0, 0), dim);
  at(3, 3, 0, 0, 0, 1);  // the right button: the defaults
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 240);
  frame();
  // The default (320, 240) falls on pixel 320 * 32 / 639 = 16 and 240 * 24 / 479 = 12.
  EXPECT_EQ(wpx(16, 12), lit);
  // The old cross must be gone, with its centre back to the pad's colour.
  EXPECT_EQ(wpx(32, 24), dim);
}

struct padfn_state {
  int32_t x, y, sets;
} padfn;
// The getter passes the position through the descriptor's own x and y, and the setter reads it
// from there, so padfn is the only lasting copy.
void padfn_get(gui_w_xypadfn* d) {
  d->x = padfn.x;
  d->y = padfn.y;
}
void padfn_set(gui_w_xypadfn* d) {
  padfn.x = d->x;
  padfn.y = d->y;
  ++padfn.sets;
}

TEST_F(Pictured, PadThroughGetterAndSetter) {
  padfn = {5, 5, 0};
  gui_w_xypadfn p{11, 11, 0, 100, 0, 100, 50, 50, padfn_get, padfn_set, "", nullptr, 0, {}, 0, 0, -1, -1};
  const auto shown = one(GUI_W_XYPADFN, &p);
  at(10, 0, 1, 1);
  EXPECT_EQ(padfn.x, 100);
  EXPECT_EQ(padfn.y, 0);
  at(10, 0, 1, 0, 0, 1);  // right button during a drag: defaults win
  EXPECT_EQ(padfn.x, 50);
  // The count is checked as well as the value, so an extra or missing setter call fails even when
  // the position comes out right.
  EXPECT_EQ(padfn.sets, 3);
  at(10, 0, 0);
}

TEST_F(Pictured, ScopeScrollsItsTrace) {
  int32_t v = 100, off = 0;
  gui_w_scope s{1, 5, &v, &off, 10, "", {}};  // 8 x 40
  const auto shown = one(GUI_W_SCOPE, &s);
  frame();
  // The centre is row 20 of 40, and at 10 units a row a value of 100 reaches 10 rows up, which
  // lights rows 10 to 20 of the newest column.
  for (int y = 0; y < 40; ++y) EXPECT_EQ(wpx(7, y), y >= 10 && y <= 20 ? lit : dim) << y;
  EXPECT_EQ(wpx(0, 20), lit);  // the centre line of the draw
  EXPECT_EQ(wpx(0, 19), dim);
  v = -100;
  frame();
  for (int y = 0; y < 40; ++y) EXPECT_EQ(wpx(7, y), y >= 20 && y <= 30 ? lit : dim) << y;
  // The first sample has moved one column left, unchanged, to make room for the new one.
  for (int y = 0; y < 40; ++y) EXPECT_EQ(wpx(6, y), y >= 10 && y <= 20 ? lit : dim) << y;
  v = 100000;
  frame();
  // 100000 would reach 10000 rows up, so the trace is cut at the top row.
  EXPECT_EQ(wpx(7, 0), lit);
  at(3, 5, 1, 1);
  // Row 5 is 15 rows above the centre, and 15 * 10 = 150; letting go sets the offset back to 0.
  EXPECT_EQ(off, 150);
  at(3, 60, 0);
  EXPECT_EQ(off, 0);
  EXPECT_FALSE(gui_capture.held);
}

TEST_F(Pictured, PalettePicksAndTurnsTheHue) {
  int32_t r = 255, g = 255, b = 0;
  gui_w_palette p{&r, &g, &b, -1, "", 0, {}, 0, 0};
  const auto shown = one(GUI_W_PALETTE, &p);
  EXPECT_EQ(p.index, 41);
  frame();
  EXPECT_EQ(wpx(35, 10), 0xFFFF00u);  // the swatch
  EXPECT_EQ(wpx(31, 0), 0xFEFE00u);    // grey part 0, colour amount 255: scaled by 255 / 256
  EXPECT_EQ(wpx(0, 0), 0xFFFFFFu);     // grey part 255: white
  EXPECT_EQ(wpx(0, 31), 0u);
  for (int x = 0; x < 40; ++x) {
    // The strip's 40 columns span the 256 entries, with column 0 on entry 0 and column 39 on entry
    // 255.
    const mix_rgb c = hue_palette[x * 255 / 39];
    EXPECT_EQ(wpx(x, 35), uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b) << x;
  }
  // Read before the click, while the surface still shows the colour that the click should pick.
  const uint32_t picked = wpx(20, 12);
  click(20, 12);
  EXPECT_EQ(uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b), picked);
  frame();
  EXPECT_EQ(wpx(35, 10), picked);
  wheel(10, 10, 1);
  EXPECT_EQ(p.index, 45);
  // Turning the hue redraws the field of colours but leaves the chosen colour alone until the next
  // click.
  EXPECT_EQ(uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b), picked);
  frame();
  const mix_rgb c45 = hue_palette[45];
  EXPECT_EQ(wpx(31, 0), uint32_t(c45.r * 255 / 256) << 16 | uint32_t(c45.g * 255 / 256) << 8 | uint32_t(c45.b * 255 / 256));
  app_input.left_ctrl = 1;
  wheel(10, 35, -4);  // on the strip: 45 - 64 wraps with period 255
  EXPECT_EQ(p.index, 45 - 64 + 255);
  app_input.left_ctrl = 0;
  app_input.left_alt = 1;
  wheel(10, 35, 1);
  // With Alt the hue moves by one, from 236 to 237.
  EXPECT_EQ(p.index, 237);
  app_input.left_alt = 0;
  click(39, 36);  // the strip's right end
  EXPECT_EQ(p.index, 255);
}

}  // namespace
