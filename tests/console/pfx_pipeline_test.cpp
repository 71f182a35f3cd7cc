// The PIPELINE page: the labels' default layout, the order the chains run in, and the label
// drags on the diagram with their refusals and limits, on a small GUI surface.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "core/mem.h"
#include "gfx/coltab.h"
#include "console/pfx_pipeline.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/posteffects.h"
#include "sources/host/source_host.h"
#include "tests/console/pfx_page_fixture.h"

namespace {
pe_settings laid_out() {
  pe_settings b;
  std::memset(&b, 0, sizeof b);
  pe_settings_defaults(&b);
  gui_pfx_layout_labels(&b);
  return b;
}

TEST(PfxPipelineLayout, DefaultPositionsZigZagOverFiveColumns) {
  const pe_settings b = laid_out();
  auto w = gui_pfx_label_width;
  struct c {
    int32_t e, x, y;
  };
  const c cases[] = {
      {0, 178 - w(0) / 2, 0},  {1, 252 - w(1) / 2, 5}, {2, 360 - w(2), 11}, {3, 0, 17},
      {4, 104 - w(4) / 2, 23}, {58, 0, 347},             {59, 104 - w(59) / 2, 353},
  };
  for (const c& k : cases) {
    EXPECT_EQ(b.pos[k.e].x, k.x) << k.e;
    EXPECT_EQ(b.pos[k.e].y, k.y) << k.e;
  }
  std::set<int32_t> rows;
  for (int32_t e = 0; e < pe_effect_count; ++e) {
    rows.insert(b.pos[e].y);
    EXPECT_GE(b.pos[e].x, 0) << e;
    EXPECT_LE(b.pos[e].x + w(e), gui_pfx_pipe_w) << e;
  }
  EXPECT_EQ(rows.size(), size_t(pe_effect_count));  // no two labels share a row
}

// Equal heights (only settings lines make them) fall back on the effect number, whatever the
// order was before; a label moved up runs earlier.
TEST(PfxPipelineLayout, SortByHeightThenEffectNumber) {
  pe_settings b;
  std::memset(&b, 0, sizeof b);
  for (int32_t i = 0; i < pe_effect_count; ++i) {
    b.order[i] = pe_effect_count - 1 - i;
    b.pos[i] = {0, 100};
  }
  b.pos[40].y = 5;
  b.pos[7].y = 300;
  gui_pfx_sort_order(0, &b);
  EXPECT_EQ(b.order[0], 40);
  EXPECT_EQ(b.order[1], 0);
  EXPECT_EQ(b.order[2], 1);
  EXPECT_EQ(b.order[7], 6);
  EXPECT_EQ(b.order[8], 8);
  EXPECT_EQ(b.order[58], 59);
  EXPECT_EQ(b.order[59], 7);
}

class PfxPipelinePage : public PfxPageTest {
 protected:
  static constexpr int32_t kCol = 2, kRow = 2, X = 8 * kCol, Y = 8 * kRow;
  gui_window* page = nullptr;

  void SetUp() override {
    GuiSurfaceTest::SetUp();
    stages(64, 32);
    page = gui_pfx_pipeline_page();
    place(page, 0, kCol, kRow);
  }
  void TearDown() override {
    gui_pfx_pipeline_release();
    gui_pfx_pipeline_dirty = 0;
    PfxPageTest::TearDown();
  }
  void pointer(int32_t x, int32_t y, int32_t held, int32_t pressed) {
    gui_input = gui_input_t{};
    gui_input.x = x;
    gui_input.y = y;
    gui_input.left_held = held;
    gui_input.left_pressed = pressed;
    gui_dispatch_input();
  }
  // Picks effect e 2 pixels inside its corner and lets go at (dx, dy) from there.
  void drag(int32_t e, int32_t dx, int32_t dy) {
    const pe_pos p = stage(gui_pfx_stage).pos[e];
    const int32_t x = X + 8 + p.x + 2, y = Y + 31 + p.y + 2;
    pointer(x, y, 1, 1);
    pointer(x + dx, y + dy, 1, 0);
    pointer(x + dx, y + dy, 0, 0);
  }
};

TEST_F(PfxPipelinePage, BuildingLaysOutStagesStartedWithoutGui) {
  const pe_settings b = laid_out();
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(std::memcmp(stage(s).pos, b.pos, sizeof b.pos), 0) << s;
    EXPECT_EQ(stage(s).order[0], 0) << s;
    EXPECT_EQ(stage(s).order[59], 59) << s;
  }
}

// Effect 3 sits at x 0, y 17 in the left column; effect 8 below it at y 47 and effect 4's row
// is 23. A label may come no nearer than one free pixel row.
TEST_F(PfxPipelinePage, MovesOntoARowOrTouchingAnotherAreRefused) {
  struct c {
    int32_t dy;
    int32_t y_after;
  };
  const c cases[] = {{23 - 17, 17}, {38 - 17, 17}, {37 - 17, 37}};
  for (const c& k : cases) {
    const pe_pos before = stage(0).pos[3];
    drag(3, 0, k.dy);
    EXPECT_EQ(stage(0).pos[3].y, k.y_after) << k.dy;
    EXPECT_EQ(stage(0).pos[3].x, 0) << k.dy;
    EXPECT_EQ(stage(1).pos[3].y, 17) << "another stage moved";
    if (stage(0).pos[3].y != before.y) drag(3, 0, before.y - stage(0).pos[3].y);
  }
  EXPECT_EQ(gui_capture.held, 0);
}

TEST_F(PfxPipelinePage, TheLastLabelDraggedToTheTopRunsFirst) {
  drag(0, 0, 2);  // effect 0 leaves row 0 free
  ASSERT_EQ(stage(0).pos[0].y, 2);
  ASSERT_EQ(stage(0).order[59], 59);
  const pe_pos p = stage(0).pos[59];
  drag(59, -p.x, -400);  // to the left edge, stopped at the top
  EXPECT_EQ(stage(0).pos[59].x, 0);
  EXPECT_EQ(stage(0).pos[59].y, 0);
  EXPECT_EQ(stage(0).order[0], 59);
  EXPECT_EQ(stage(0).order[1], 0);
  // The chain's own sort keeps that order.
  pe_settings copy = stage(0);
  gui_pfx_sort_order(0, &copy);
  EXPECT_EQ(std::memcmp(copy.order, stage(0).order, sizeof copy.order), 0);
}

// Labels two columns apart, ten rows apart within a column: the drag stops at the right and
// bottom edges.
// FLIP (7) runs before MIRROR (8) in the default layout; MIRROR dragged above FLIP makes the
// chain mirror first, which gives another picture.
TEST_F(PfxPipelinePage, TheChainRendersInTheDraggedOrder) {
  if (!coltab) gfx_init();
  frame_alloc_all();
  pe_proc(SRC_MSG_INIT, nullptr);
  auto render = [](pe_settings b, std::vector<uint32_t> in) {
    std::memcpy(frame_pool.frame_main, in.data(), in.size() * 4);
    source_ctx r{};
    r.row = 0;
    r.params = &b;
    r.frame = &frame_pool.frame_main;
    r.chain_next = -1;
    pe_proc(SRC_MSG_RENDER, &r);
    return std::vector<uint32_t>(frame_pool.frame_main, frame_pool.frame_main + in.size());
  };
  std::vector<uint32_t> in(size_t(64) * 32);
  for (size_t i = 0; i < in.size(); ++i) in[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
  pe_settings only_flip = stage(0), only_mirror = stage(0);
  only_flip.flip_hor = 1;
  only_mirror.mirror_hor = 1;
  const std::vector<uint32_t> flip_first = render(only_mirror, render(only_flip, in));
  const std::vector<uint32_t> mirror_first = render(only_flip, render(only_mirror, in));
  ASSERT_NE(flip_first, mirror_first);
  stage(0).flip_hor = stage(0).mirror_hor = 1;
  EXPECT_EQ(render(stage(0), in), flip_first);
  drag(8, 0, 30 - 47);
  ASSERT_EQ(stage(0).pos[8].y, 30);
  EXPECT_EQ(render(stage(0), in), mirror_first);
  pe_release();
  frame_free_all();
}

TEST_F(PfxPipelinePage, DragsStopAtTheRightAndBottomEdges) {
  pe_settings& b = stage(0);
  for (int32_t e = 0; e < pe_effect_count; ++e) b.pos[e] = {e % 2 ? 200 : 0, e * 5};
  gui_pfx_sort_order(0, &b);
  drag(0, 1000, 1000);
  EXPECT_EQ(b.pos[0].x, gui_pfx_pipe_w - gui_pfx_label_width(0));
  EXPECT_EQ(b.pos[0].y, gui_pfx_pipe_bottom);
  EXPECT_EQ(b.order[59], 0);
}

TEST_F(PfxPipelinePage, APressPicksTheLowerNumberOrNothing) {
  pe_settings& b = stage(0);
  for (int32_t e = 0; e < pe_effect_count; ++e) b.pos[e] = {e % 2 ? 200 : 0, e * 5};
  b.pos[9] = {0, 300};
  b.pos[4] = {4, 302};  // 4 and 9 overlap around (10, 305)
  gui_pfx_sort_order(0, &b);
  // Between labels: nothing is picked up, nothing moves.
  pointer(X + 8 + 150, Y + 31 + 100, 1, 1);
  EXPECT_EQ(gui_capture.held, 0);
  pointer(X + 8 + 150, Y + 31 + 100, 0, 0);
  // Where 4 and 9 both hold the pointer, 4 moves.
  pointer(X + 8 + 10, Y + 31 + 305, 1, 1);
  EXPECT_EQ(gui_capture.held, 1);
  pointer(X + 8 + 10, Y + 31 + 305 + 30, 1, 0);
  pointer(X + 8 + 10, Y + 31 + 305 + 30, 0, 0);
  EXPECT_EQ(b.pos[4].y, 332);
  EXPECT_EQ(b.pos[9].y, 300);
}

// An active effect's label is an orange box, the others grey with a light frame.
TEST_F(PfxPipelinePage, ActiveLabelsOrangeOthersGrey) {
  stage(0).gray = 1;  // effect 17
  gui_window_draw(page);
  frames(2);
  const pe_pos g = stage(0).pos[17], n = stage(0).pos[18];
  EXPECT_EQ(px(X + 8 + g.x, Y + 31 + g.y) & 0xFFFFFF, 0xFFA000u);
  EXPECT_EQ(px(X + 8 + n.x, Y + 31 + n.y) & 0xFFFFFF, 0xC8C8C8u);
  EXPECT_EQ(px(X + 8 + n.x + 1, Y + 31 + n.y + 1) & 0xFFFFFF, 0x000000u);
  // Switched off elsewhere: the next diagram shows it grey.
  stage(0).gray = 0;
  gui_pfx_pipeline_dirty = 1;
  frames(3);
  EXPECT_EQ(px(X + 8 + g.x, Y + 31 + g.y) & 0xFFFFFF, 0xC8C8C8u);
  EXPECT_EQ(gui_pfx_pipeline_dirty, 0);
}
}  // namespace
