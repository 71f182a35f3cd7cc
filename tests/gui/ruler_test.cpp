// The time ruler: its time window, ticks and labels, cue pictures, hover, click and drag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gui/gui_font.h"
#include "gui/gui_prims.h"
#include "gui/gui_text.h"
#include "tests/gui/widget_harness.h"

namespace {
std::vector<gui_ruler_cue> cues;
std::vector<int32_t> clicked;
std::vector<std::pair<int32_t, int32_t>> moves;
int32_t cue_count() { return static_cast<int32_t>(cues.size()); }
void cue_get(int32_t i, gui_ruler_cue* out) { *out = cues[size_t(i)]; }
void cue_move(int32_t id, int32_t t) { moves.emplace_back(id, t); }
void cue_click(gui_ruler_cue* c) { clicked.push_back(c->id); }

constexpr uint32_t cue_px = 0x00336699;
constexpr int32_t kCells = 194, kStrip = 8 * kCells;
constexpr int32_t kY = 16;       // the ruler's top pixel row (cell row 2)
constexpr int32_t kB = kY + 64;  // the first row below it

class Ruler : public WidgetHarness {
 protected:
  int32_t duration = 300000, scale = 16, position = 0;
  image pic{};
  gui_ruler_desc r{kCells, 8, &duration, &scale, &position, cue_count, cue_get, cue_move, nullptr, cue_click, "",
                   0, 0, 0, -1, 0, 0, 0, {}};
  Ruler() {
    surface_w = 1600;
    surface_h = 160;
  }
  void SetUp() override {
    WidgetHarness::SetUp();
    cues.clear();
    clicked.clear();
    moves.clear();
    img_alloc32(&pic, 8, 8);
    auto* p = reinterpret_cast<uint32_t*>(pic.pixels);
    for (int i = 0; i < 64; ++i) p[i] = cue_px;
    add(0, 2, &r, GUI_W_RULER);
  }
  void TearDown() override {
    gui_window_destroy_widgets(&win);
    WidgetHarness::TearDown();
    img_free(&pic);
  }
  // Some pixel of the label box of a tick at ruler x v equals c.
  bool label_has(int32_t v, uint32_t c) {
    for (int32_t y = kB - 5; y <= kB + 1; ++y)
      for (int32_t x = v + 3; x < v + 55; ++x)
        if (px(x, y) == c) return true;
    return false;
  }
  bool label_blank(int32_t v) {
    for (int32_t y = kB - 5; y <= kB + 1; ++y)
      for (int32_t x = v + 1; x < v + 55; ++x)
        if (px(x, y) != 0) return false;
    return true;
  }
};

struct window_case {
  int32_t width, scale, duration, position;
  int32_t ppm, span, start;
};

TEST_F(Ruler, TimeWindow) {
  const window_case cases[] = {
      {194, 16, 300000, 0, 262, 355419, 0},
      {194, 1000, 300000, 0, 16384, 5683, 0},
      {194, 20, 300000, 0, 327, 284770, 0},
      {194, 21, 300000, 0, 344, 270697, 0},
      {194, 200, 300000, 0, 3276, 28424, 0},
      {194, 201, 300000, 0, 3293, 28278, 0},
      {194, 0, 300000, 0, 1, 93120000, 0},
      {194, 16, 300000, 1024, 262, 355419, 150000},
      // position x duration passes 32 bits from about 17 minutes on
      {194, 16, 4000000, 2048, 262, 355419, 4000000},
      {194, 16, 7200000, 1000, 262, 355419, 3515625},
  };
  for (const auto& k : cases) {
    int32_t d = k.duration, s = k.scale, p = k.position;
    gui_ruler_desc x{k.width, 8, &d, &s, &p, nullptr, nullptr, nullptr, nullptr, nullptr, "", 0, 0, 0, -1, 0, 0, 0, {}};
    EXPECT_EQ(gui_ruler_ppm(&x), k.ppm) << k.scale;
    EXPECT_EQ(gui_ruler_span_ms(&x), k.span) << k.scale;
    EXPECT_EQ(gui_ruler_start_ms(&x), k.start) << k.duration;
  }
}

TEST_F(Ruler, LabelsByScale) {
  scale = 1000;  // 16384 pixels a minute: a labelled tick every 273 pixels
  show();
  const uint32_t white = 0xFFFFFF, orange = 0xFFC000;
  EXPECT_TRUE(label_has(0, orange));
  EXPECT_EQ(px(0, kB - 1), orange);  // the minute tick
  EXPECT_EQ(px(0, kB - 16), orange);
  for (int32_t i = 1; i <= 5; ++i) EXPECT_TRUE(label_has(i * 16384 / 60, white)) << i;
  EXPECT_EQ(px(273, kB - 12), white);  // a second's short tick
  EXPECT_EQ(px(273, kB - 13), 0u);
  EXPECT_EQ(px(273, kB - 7), 0u);
  EXPECT_EQ(px(100, kB - 8), white);  // the base line
  EXPECT_EQ(px(100, kY), 0x202020u);  // the dotted top line: every second pixel
  EXPECT_EQ(px(101, kY), 0u);

  // 10-second labels from scale 21, not at 20; the 30-second one always.
  const struct {
    int32_t scale;
    bool ten;
  } cases[] = {{20, false}, {21, true}};
  for (const auto& k : cases) {
    scale = k.scale;
    frames(2);
    const int32_t p = k.scale * 16384 / 1000;
    EXPECT_EQ(!label_blank(10 * p / 60), k.ten) << k.scale;
    EXPECT_TRUE(label_has(30 * p / 60, white)) << k.scale;
    EXPECT_EQ(px(30 * p / 60, kB - 16), white) << k.scale;
  }
}

// Labels past an hour name the hour: two hours long, position 1060 puts the window's start at
// 7200000 x 1060 / 2048 = 3726562 ms (1:02:06.562); at scale 1000 (16384 pixels a minute, a
// label every second) minute 62 lies at x = (53438 x 16384) / 60000 - 16384 = -1792, so second
// 7 is at 16384 x 7 / 60 - 1792 = 119 and second 8 at 392. Each label is its text written at
// (3, 1) of a 55 x 8 picture, shown in grey at (x, kB - 6).
TEST_F(Ruler, LabelsPastAnHourNameTheHour) {
  duration = 7200000;
  scale = 1000;
  position = 1060;
  show();
  const struct {
    int32_t x;
    const char* text;
  } labels[] = {{119, "01:02:07.000"}, {392, "01:02:08.000"}};
  for (const auto& k : labels) {
    image want{};
    ASSERT_TRUE(img_alloc8(&want, 55, 8));
    std::fill(want.pixels, want.pixels + 55 * 8, uint8_t{0});
    gui_image_print_text(&want, 255, 3, 1, 0, k.text);
    int32_t wrong = 0, lit = 0;
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 55; ++x) {
        const uint32_t v = want.pixels[y * 55 + x];
        lit += v != 0;
        wrong += (px(k.x + x, kB - 6 + y) & 0xFFFFFFu) != v * 0x010101u;
      }
    img_free(&want);
    EXPECT_GT(lit, 40) << k.text;
    EXPECT_EQ(wrong, 0) << k.text;
  }
}

TEST_F(Ruler, LabelNearTheRightEndIsLeftOutItsTickIsNot) {
  scale = 1000;
  position = 2048;
  duration = 54434;  // the next minute falls at (60000 - 54434) x 16384 / 60000 = 1519
  show();
  EXPECT_EQ(px(1519, kB - 16), 0xFFC000u);
  EXPECT_EQ(px(1519, kB - 1), 0xFFC000u);
  for (int32_t y = kB - 5; y <= kB + 1; ++y)
    for (int32_t x = 1520; x < kStrip; ++x) ASSERT_EQ(px(x, y), 0u) << x << "," << y;
  EXPECT_TRUE(label_has(1245, 0xFFFFFF));  // second 59 of the minute before
}

TEST_F(Ruler, CuesAtTheirTimesIn64Bits) {
  duration = 4800000;  // 80 minutes; the view starts at 40
  position = 1024;
  const int32_t start = 2400000, span = 355419;
  const int32_t late = start + 200000;
  cues = {{7, start, &pic}, {8, start + span, &pic}, {9, late, &pic}, {10, start + 1000, nullptr}};
  show();
  EXPECT_EQ(px(0, kY + 16), cue_px);  // at the view start: the left edge
  const int32_t x = static_cast<int32_t>((int64_t{late} * kStrip - int64_t{start} * kStrip) / span);
  EXPECT_EQ(x, 873);
  EXPECT_EQ(px(x, kY + 16), cue_px);
  EXPECT_EQ(px(x + 7, kY + 23), cue_px);
  EXPECT_NE(px(x - 1, kY + 16), cue_px);
  EXPECT_NE(px(x + 8, kY + 16), cue_px);
  // The cue at start + span is neither drawn nor hit.
  EXPECT_NE(px(kStrip + 1, kY + 16), cue_px);
  pointer(kStrip + 1, kY + 18);
  EXPECT_EQ(r.hovered_id, -1);
}

TEST_F(Ruler, HoverPrefersTheLowerIndexClickAndDrag) {
  cues = {{3, 60000, &pic}, {4, 60500, &pic}};  // 262 pixels a minute: x 262 and 264
  show();
  const int32_t x0 = gui_ruler_x(&r, 60000);
  ASSERT_EQ(x0, 262);
  pointer(x0 + 5, kY + 16 + 8);  // one row below the picture still hits
  EXPECT_EQ(r.hovered_id, 3);
  EXPECT_EQ(r.countdown, redraw_count);
  frames(2);
  EXPECT_EQ(px(x0 + 2, kY + 18), cue_px);
  EXPECT_EQ(px(x0 + 39, kY + 16 + 20), 0xFFFFFFu);  // the white outline of the hovered cue
  EXPECT_EQ(px(x0 + 38, kY + 16 + 20), 0u);         // and the black one inside it
  pointer(x0 + 9, kY + 16 + 4);  // only the second one here
  EXPECT_EQ(r.hovered_id, 4);
  pointer(x0 + 5, kY + 16 + 9);  // below both
  EXPECT_EQ(r.hovered_id, -1);

  pointer(x0 + 5, kY + 20, 1, 1);
  EXPECT_EQ(clicked, std::vector<int32_t>{3});
  EXPECT_TRUE(gui_capture.held);
  pointer(x0 + 5 + 131, kY + 20, 1);  // half a minute to the right
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves.back(), (std::pair<int32_t, int32_t>{3, 60000 + 131 * 60000 / 262}));
  pointer(-40, kY + 20, 1);  // past the left end: the view start
  EXPECT_EQ(moves.back(), (std::pair<int32_t, int32_t>{3, 60000 - 262 * 60000 / 262}));
  pointer(kStrip + 40, kY + 20, 1);  // past the right end: 8 pixels short of it
  EXPECT_EQ(moves.back(), (std::pair<int32_t, int32_t>{3, 60000 + (kStrip - 262 - 8) * 60000 / 262}));
  EXPECT_EQ(clicked.size(), 1u);
  pointer(kStrip + 40, kY + 20, 0);
  EXPECT_FALSE(gui_capture.held);
}

TEST_F(Ruler, HideKeepsTheLabelPictureDestroyFreesIt) {
  show();
  ASSERT_NE(r.label.pixels, nullptr);
  gui_widget_hide(&win, &r);
  EXPECT_NE(r.label.pixels, nullptr);
  gui_widget_show(&win, &r);
  frames(1);
  gui_window_destroy_widgets(&win);
  EXPECT_EQ(r.label.pixels, nullptr);
}
}  // namespace
