// The "scratch" source: strokes and lines spawned in the documented order of random draws,
// their ageing and respawn, and their soft profiles on a small frame.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/random.h"
#include "gui/gui_window.h"
#include "gui/gui_widgets.h"
#include "gui/src_panel.h"
#include "sources/generative/scratch.h"
#include "tests/generative/gen_test_frame.h"

namespace {
using gentest::SmallScreen;

// Only stroke 0, straight down column 20 from row 2 (y = 2 + 2 t), opacity 223.
scratch_state one_stroke() {
  scratch_state s{};
  scratch_stroke& k = s.strokes[0];
  k.segments = 5.0f;
  k.life = 100;
  k.opacity = 223;
  // Eleven points serve five segments, two per segment plus the start: t = 2 falls on point 4 at y
  // = 6, the row the profile test reads.
  for (int i = 0; i < 11; ++i) k.points[i] = {20.0f, 2.0f + static_cast<float>(i)};
  return s;
}

TEST(Scratch, SpawnsFollowTheirDraws) {
  SmallScreen sc(64, 48);
  gfx_srand(11);
  scratch_stroke k{};
  scratch_spawn_stroke(&k);
  // Seeding again replays the draws the spawn just used, so every call below must keep the spawn's
  // order and count.
  gfx_srand(11);
  int x = gfx_rand() % 64, y = gfx_rand() % 48;
  const int h = gfx_rand() % 128 + 32;
  float px[8], py[8];
  // The checks reach only px[6], but the eighth corner's draws must still be taken, or life and
  // opacity below would read the wrong ones.
  for (int i = 0; i < 8; ++i) {
    px[i] = static_cast<float>(x), py[i] = static_cast<float>(y);
    if (gfx_rand() % 8 != 1) {
      // With h = 32 a step is -16..15 across but -8..23 down, so strokes tend to run downwards.
      x += gfx_rand() % h - h / 2;
      y += gfx_rand() % h - h / 4;
    }
    if (gfx_rand() % 4 == 1) y += gfx_rand() % h - h / 2;
  }
  EXPECT_EQ(k.points[0].x, px[0]);
  EXPECT_EQ(k.points[0].y, py[0]);
  // Odd points hold the corners themselves, even ones the midpoint between neighbouring corners;
  // point 10 is halfway between corners 5 and 6.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(k.points[2 * i + 1].x, px[i + 1]);
    EXPECT_EQ(k.points[2 * i + 2].x, (px[i + 1] + px[i + 2]) * 0.5f);
    EXPECT_EQ(k.points[2 * i + 2].y, (py[i + 1] + py[i + 2]) * 0.5f);
  }
  // These checks draw as they compare, life (50..449) before opacity (32..223), so they can't be
  // swapped.
  EXPECT_EQ(k.life, gfx_rand() % 400 + 50);
  EXPECT_EQ(k.opacity, gfx_rand() % 192 + 32);
  EXPECT_EQ(k.segments, 5.0f);

  scratch_line l{};
  // The line's replay starts from the generator's present state, since the stroke has already used
  // up part of the sequence.
  const uint32_t state = gfx_rand_state();
  scratch_spawn_line(&l);
  gfx_srand(state);
  const float s = static_cast<float>(gfx_rand() % 128) * 0.0009765625f - 0.0625f;
  float speed = s;
  // One remainder in three costs an extra draw, which shifts those for x, life and opacity; it
  // widens the speed from about ±0.06 to about ±0.19.
  if (gfx_rand() % 3 == 1) speed = static_cast<float>(s - 0.125 + static_cast<float>(gfx_rand() % 128) * 0.001953125f);
  EXPECT_EQ(l.speed, speed);
  EXPECT_EQ(l.x, static_cast<float>(gfx_rand() % 64));
  EXPECT_EQ(l.life, gfx_rand() % 400 + 200);
  EXPECT_EQ(l.opacity, gfx_rand() % 128 + 32);
}

TEST(Scratch, AgesAndRespawns) {
  SmallScreen sc(64, 48);
  gfx_srand(5);
  const source_ctx c = sc.send(scratch_proc, SRC_MSG_RESET, nullptr);
  scratch_state s;
  std::memcpy(&s, c.live_block, sizeof s);
  for (const scratch_stroke& k : s.strokes) EXPECT_EQ(k.segments, 5.0f);
  const scratch_state keep = s;
  scratch_tick(&s, 0);
  EXPECT_EQ(std::memcmp(&s, &keep, sizeof s), 0);

  // Three ticks of 20 take this life through 30 and 10 to below zero, so only the third may
  // replace the points.
  s.strokes[3].life = 50;
  // The fields are x, speed, opacity and life; 599 is the longest life a spawn gives, so 60 units
  // of ticks cannot end this line.
  s.lines[2] = {10.0f, 0.0615f, 100, 599};
  const scratch_stroke old = s.strokes[3];
  scratch_tick(&s, 20);
  scratch_tick(&s, 20);
  EXPECT_EQ(s.strokes[3].life, 10);
  EXPECT_EQ(std::memcmp(&s.strokes[3].points, &old.points, sizeof old.points), 0);
  scratch_tick(&s, 20);
  EXPECT_NE(std::memcmp(&s.strokes[3].points, &old.points, sizeof old.points), 0);
  EXPECT_GE(s.strokes[3].life, 50);
  EXPECT_NEAR(s.lines[2].x, 10.0f + 60 * 0.0615f, 1e-4f);
  EXPECT_EQ(s.lines[2].life, 539);
  // A life of exactly 0 is not yet over.
  s.strokes[4].life = 20;
  scratch_tick(&s, 20);
  // A respawned stroke would have at least 50 here, so 0 shows that the old one is still running.
  EXPECT_EQ(s.strokes[4].life, 0);
}

TEST(Scratch, StrokeProfileAndLineProfile) {
  SmallScreen sc(64, 48);
  scratch_state s = one_stroke();
  sc.send(scratch_proc, SRC_MSG_RENDER, &s);
  // Row 6 lies inside the stroke: columns 19..22 at a/2, a, a/2, a/4 of white.
  const uint32_t want_row[4] = {0x6F6F6Fu, 0xDFDFDFu, 0x6F6F6Fu, 0x373737u};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sc.at(19 + i, 6), want_row[i]) << i;
  EXPECT_EQ(sc.at(18, 6), 0u);
  EXPECT_EQ(sc.at(23, 6), 0u);
  EXPECT_EQ(sc.at(20, 1), 0u);

  scratch_state v{};
  v.lines[0] = {30.5f, 0.0f, 159, 300};
  sc.send(scratch_proc, SRC_MSG_RENDER, &v);
  // Around column 30, where x = 30.5 is cut to, opacity 159 falls to 19, 39, 159, 79 and 39: an
  // eighth, a quarter, all, a half and a quarter.
  const uint32_t want_cols[5] = {0x131313u, 0x272727u, 0x9F9F9Fu, 0x4F4F4Fu, 0x272727u};
  for (int y : {0, 20, 46})
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sc.at(28 + i, y), want_cols[i]) << i << " " << y;
  EXPECT_EQ(sc.at(27, 20), 0u);
  EXPECT_EQ(sc.at(33, 20), 0u);
  // The count covers the whole frame, so it also shows that the earlier stroke is gone and that
  // the eleven zeroed lines light nothing; 47 of the 48 rows are lit.
  EXPECT_EQ(sc.lit(), 5 * 47);
}

TEST(Scratch, ResetDrawsEverythingAndLinesDoNothing) {
  SmallScreen sc(64, 48);
  // The saved lines are shared between tests, so they are emptied before checking that a save adds
  // none.
  gentest::saved_lines().clear();
  gfx_srand(9);
  source_ctx c = sc.send(scratch_proc, SRC_MSG_RESET, nullptr);
  scratch_state s;
  std::memcpy(&s, c.live_block, sizeof s);
  const scratch_state keep = s;
  sc.send(scratch_proc, SRC_MSG_LOAD_LINE, &s, 0, "life,1");
  sc.send(scratch_proc, SRC_MSG_SAVE, &s);
  EXPECT_EQ(std::memcmp(&s, &keep, sizeof s), 0);
  EXPECT_TRUE(gentest::saved_lines().empty());
  sc.send(scratch_proc, SRC_MSG_RENDER, &s);
  EXPECT_GT(sc.lit(), 100);
  scratch_state none{};
  sc.send(scratch_proc, SRC_MSG_RENDER, &none);
  // Twelve zero lines at column 0 over black; no stroke.
  EXPECT_EQ(sc.at(10, 10), 0u);
  // Without a new seed the generator runs on, so this reset must give a different block from the
  // first.
  c = sc.send(scratch_proc, SRC_MSG_RESET, nullptr);
  EXPECT_NE(std::memcmp(&s, c.live_block, sizeof s), 0);
  EXPECT_EQ(c.block_size, static_cast<int32_t>(sizeof(scratch_state)));
}

// One panel, "BLACK", holding only the panel frame: the source has no controls, and the second
// column shows its "no panel" picture rather than a second empty one.
TEST(Scratch, OnePanelWithTheFrameOnly) {
  source_ctx c{};
  scratch_proc(SRC_MSG_BUILD_PANEL, &c);
  ASSERT_NE(c.panel1, nullptr);
  EXPECT_STREQ(c.panel1->title, "BLACK");
  EXPECT_EQ(c.panel2, nullptr);
  int widgets = 0;
  for (const gui_widget* w = c.panel1->widgets; w; w = w->next) ++widgets;
  EXPECT_EQ(widgets, 1);
  ASSERT_NE(c.panel1->widgets, nullptr);
  EXPECT_EQ(c.panel1->widgets->type, GUI_W_CUSTOM);
  EXPECT_NE(c.live_block, nullptr);
  src_panel_release(c.panel1);
}
}  // namespace
