// The panels of the colours, generators and painter tools on the test surface: built on
// message 11, drawn, and edited with pointer events; and the level that scales generators.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/mem.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/fader_maps.h"
#include "posteffects/chain/pe_chain.h"
#include "sources/host/source_host.h"
#include "tests/gui/gui_fixture.h"
#include "tools/colours.h"
#include "tools/gentool.h"
#include "tools/launchpad_tool.h"
#include "tools/shaders_tool.h"
#include "glout/glout.h"
#include "tools/painter.h"

namespace {
class PaintToolPanels : public GuiSurfaceTest {
 protected:
  gui_window* shown = nullptr;
  void TearDown() override {
    gui_capture.held = 0;
    gui_pfx_stage = 0;
    colours_reset();
    GuiSurfaceTest::TearDown();
  }
  // Answers of message 11: both panels, placed at cell (col, row) and the first one shown.
  source_ctx build(source_proc proc, int32_t col = 2, int32_t row = 2) {
    source_ctx ctx{};
    proc(SRC_MSG_BUILD_PANEL, &ctx);
    for (gui_window* w : {ctx.panel1, ctx.panel2})
      if (w) {
        // As the panel host places and sizes them.
        w->x = col;
        w->y = row;
        w->w = 46;
        w->h = 23;
      }
    return ctx;
  }
  void show(gui_window* w) {
    gui_windows_reset();
    shown = w;
    gui_window_enlist(w);
    gui_window_draw(w);
    frame();
  }
  void frame() {
    gui_cells_redraw(gui_surface.pixels, gui_surface.pitch);
    gui_update_all();
    gui_cells_redraw(gui_surface.pixels, gui_surface.pitch);
  }
  std::string text(int32_t c, int32_t r, int32_t n) const {
    return std::string(reinterpret_cast<const char*>(gui_cell.chr + (shown->y + r) * gui_cols + shown->x + c), size_t(n));
  }
  void click_cell(int32_t c, int32_t r) {
    for (int held : {1, 0}) {
      gui_input = gui_input_t{};
      gui_input.kind = 0;
      gui_input.x = 8 * (shown->x + c) + 2;
      gui_input.y = 8 * (shown->y + r) + 3;
      gui_input.left_held = held;
      gui_input.left_pressed = held;
      gui_dispatch_input();
    }
  }
};

// Every message gets the one-byte block; both panels edit the same shared values.
TEST_F(PaintToolPanels, ColoursAnswerEveryMessageAndShareValues) {
  for (int32_t msg = 0; msg < src_msg_count; ++msg) {
    source_ctx ctx{};
    if (msg == SRC_MSG_BUILD_PANEL) continue;
    colors_proc(msg, &ctx);
    EXPECT_EQ(ctx.block_size, 1) << msg;
    EXPECT_NE(ctx.live_block, nullptr) << msg;
    EXPECT_EQ(ctx.panel1, nullptr) << msg;
  }
  EXPECT_EQ(tool_colours[0].r, 255);
  EXPECT_EQ(dot_set[2].size, 8);
  EXPECT_EQ(dot_set[1].sin, 5000);
  const source_ctx ctx = build(colors_proc);
  ASSERT_NE(ctx.panel1, nullptr);
  ASSERT_NE(ctx.panel2, nullptr);
  EXPECT_STREQ(ctx.panel1->title, "ZQ-COLORS");
  // The size-wrap switch of group 2 (cell 15, 15) from the second panel.
  show(ctx.panel2);
  click_cell(15, 15);
  EXPECT_EQ(dot_set[1].size_wrap, 1);
  EXPECT_EQ(dot_set[0].size_wrap, 0);
  show(ctx.panel1);
  EXPECT_EQ(text(15, 15, 9), "size wrap");
  click_cell(15, 15);
  EXPECT_EQ(dot_set[1].size_wrap, 0);
}

TEST_F(PaintToolPanels, GeneratorsTitleFollowsTheStageAndSwitchesEditTheGenerators) {
  const source_ctx ctx = build(generators_proc);
  EXPECT_EQ(ctx.block_size, 1);
  ASSERT_NE(ctx.panel2, nullptr);
  EXPECT_STREQ(ctx.panel1->title, "GENERATORS");
  show(ctx.panel1);
  gui_pfx_stage = 3;  // the editor on the master chain
  frame();
  EXPECT_EQ(text(1, 10, 24), "POSTEFFECTS 4 generators");
  EXPECT_EQ(text(1, 1, 16), "MIXER generators");
  gui_pfx_stage = 1;
  frame();
  EXPECT_EQ(text(1, 10, 24), "POSTEFFECTS 2 generators");
  // Cross-fade 3's inversion (column 15, row 5) and post-effect generator 6's negation.
  const uint8_t inv = mix_state.cross_fade3_gen.inv, neg = pe_live_block.pe_gen_set[5].neg;
  click_cell(15, 5);
  EXPECT_EQ(mix_state.cross_fade3_gen.inv, inv ? 0 : 1);
  click_cell(36, 16);
  EXPECT_EQ(pe_live_block.pe_gen_set[5].neg, neg ? 0 : 1);
  click_cell(15, 5);
  click_cell(36, 16);
  EXPECT_EQ(mix_state.cross_fade3_gen.inv, inv);
}

// The level at 0 makes the first output of every generator 0, mixer and post-effects alike.
TEST_F(PaintToolPanels, LevelZeroSilencesEveryGenerator) {
  const int32_t keep = mix_state.mix_gen_master_level;
  param_gen* gens[11] = {&mix_state.cross_fade_gen, &mix_state.cross_fade2_gen, &mix_state.cross_fade3_gen,
                         &mix_state.mix_gen, &mix_state.mouse_gen};
  for (int i = 0; i < 6; ++i) gens[5 + i] = &pe_live_block.pe_gen_set[i];
  param_gen saved[11];
  for (int i = 0; i < 11; ++i) saved[i] = *gens[i];
  for (int32_t level : {127, 0}) {
    mix_state.mix_gen_master_level = level;
    for (int i = 0; i < 11; ++i) {
      gen_init(gens[i]);
      gens[i]->rand = 0;
      gens[i]->sin = 0;
      gens[i]->offset = 50;
      gen_step(gens[i], 1, 1);
      if (level == 0) EXPECT_EQ(gens[i]->out1, 0) << i;
      else EXPECT_NE(gens[i]->out1, 0) << i;
    }
  }
  for (int i = 0; i < 11; ++i) *gens[i] = saved[i];
  mix_state.mix_gen_master_level = keep;
}

TEST_F(PaintToolPanels, PainterPanelButtonsAndMapWheel) {
  fader_map_count = 3;
  source_ctx ctx = build(painter_proc);
  ASSERT_NE(ctx.panel1, nullptr);
  EXPECT_EQ(ctx.block_size, 64);
  EXPECT_STREQ(ctx.panel1->title, "ZQ-COLORS");
  show(ctx.panel1);
  painter_live = painter_params{};
  click_cell(35, 8);  // ">put<"
  EXPECT_EQ(painter_live.put, 1);
  click_cell(35, 10);  // ">save<"
  EXPECT_EQ(painter_live.save, 1);
  click_cell(35, 9);  // ">add<" only sets its byte
  EXPECT_EQ(painter_live.add, 1);
  click_cell(20, 7);
  EXPECT_EQ(painter_live.clear, 1);
  // The wheel over the thumbnail at map 0 going down selects the last map.
  gui_input = gui_input_t{};
  gui_input.kind = 0;
  gui_input.x = 8 * (shown->x + 30) + 4;
  gui_input.y = 8 * (shown->y + 7) + 4;
  gui_input.wheel = -1;
  gui_dispatch_input();
  EXPECT_EQ(painter_live.map, 2);
  gui_input.wheel = 2;
  gui_dispatch_input();
  EXPECT_EQ(painter_live.map, 1);
  gui_windows_reset();
  fader_map_count = 0;
  painter_live = painter_params{};
}
// A put, save or live write draws the shown map's thumbnail anew in place (the map index stays
// the same): the panel's thumbnail at cell (30, 7) shows the new picture at its next passes,
// grey 20 (0x141414) becoming grey 77 (0x4D4D4D).
TEST_F(PaintToolPanels, PainterThumbnailFollowsTheMapWrittenAnew) {
  const int32_t sw = screen_width, sh = screen_height;
  screen_width = 64;
  screen_height = 48;
  fader_map_entry& e = fader_maps[0];
  const fader_map_entry keep = e;
  const int32_t keep_count = fader_map_count;
  e = fader_map_entry{};
  ASSERT_EQ(img_alloc8(&e.picture, 64, 48), 1);
  ASSERT_EQ(img_alloc8(&e.thumb, 32, 24), 1);
  std::memset(e.picture.pixels, 20, 64 * 48);
  fader_map_thumb_redraw(e);
  fader_map_count = 1;
  source_ctx ctx = build(painter_proc);
  ASSERT_NE(ctx.panel1, nullptr);
  painter_live = painter_params{};
  painter_live.shown_map = -1;
  show(ctx.panel1);
  frame();
  const int32_t x = 8 * (shown->x + 30), y = 8 * (shown->y + 7);
  EXPECT_EQ(px(x + 3, y + 4) & 0xFFFFFF, 0x141414u);
  // What the painter's render does with a put, save or live request.
  std::memset(e.picture.pixels, 77, 64 * 48);
  fader_map_thumb_redraw(e);
  frame();
  frame();
  EXPECT_EQ(px(x + 3, y + 4) & 0xFFFFFF, 0x4D4D4Du);
  EXPECT_EQ(px(x + 31, y + 23) & 0xFFFFFF, 0x4D4D4Du);
  gui_windows_reset();
  img_free(&e.picture);
  img_free(&e.thumb);
  e = keep;
  fader_map_count = keep_count;
  painter_live = painter_params{};
  screen_width = sw;
  screen_height = sh;
}

// The launchpad's one panel and the shaders' two draw and edit their bound values.
TEST_F(PaintToolPanels, LaunchpadAndShadersPanelsEditTheirValues) {
  const launchpad_params keep_lp = launchpad_live;
  source_ctx lp = build(launchpad_proc);
  ASSERT_NE(lp.panel1, nullptr);
  EXPECT_EQ(lp.panel2, nullptr);
  EXPECT_STREQ(lp.panel1->title, "LAUNCHPAD");
  launchpad_live.randomize = 0;
  launchpad_live.fft = 0;
  show(lp.panel1);
  EXPECT_EQ(text(1, 1, 9), "randomize");
  click_cell(1, 1);
  EXPECT_EQ(launchpad_live.randomize, 1);
  click_cell(30, 1);
  EXPECT_EQ(launchpad_live.fft, 1);
  launchpad_live = keep_lp;

  const glout_state_t keep_gl = glout_state;
  glout_state.glout_shader_on = 0;
  source_ctx sh = build(shaders_proc);
  ASSERT_NE(sh.panel2, nullptr);
  EXPECT_STREQ(sh.panel2->title, "SHADERS");
  EXPECT_EQ(sh.block_size, 1);
  show(sh.panel2);
  EXPECT_EQ(text(36, 3, 7), "shaders");
  click_cell(36, 3);
  EXPECT_EQ(glout_state.glout_shader_on, 1);
  gui_windows_reset();
  glout_state = keep_gl;
}
}  // namespace
