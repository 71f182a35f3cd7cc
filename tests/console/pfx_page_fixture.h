// A post-effect editor page alone on the test surface: four stage blocks set to their defaults,
// the page placed at a cell and drawn, and GUI passes with the stage bracket around them.
#pragma once
#include "core/mem.h"
#include "posteffects/posteffects.h"
#include "sources/host/source_host.h"
#include "tests/gui/gui_fixture.h"

class PfxPageTest : public GuiSurfaceTest {
 protected:
  int32_t keep_w = screen_width, keep_h = screen_height;

  // Stage blocks for a w x h frame, each reset by the chain.
  void stages(int32_t w, int32_t h) {
    // Buffers an earlier test left at another frame size go first.
    pe_release();
    screen_width = w;
    screen_height = h;
    src_pfx_stages_alloc(pe_block_size);
    for (int s = 0; s < 4; ++s) src_pfx_stage_reset(s);
    gui_pfx_stage = 0;
  }
  void TearDown() override {
    gui_capture.held = 0;
    pe_release();
    screen_width = keep_w;
    screen_height = keep_h;
    GuiSurfaceTest::TearDown();
  }
  // The page at cell (col, row) as a stage window's child slot sizes it, listed and drawn.
  void place(gui_window* page, int32_t stage, int32_t col, int32_t row) {
    gui_pfx_stage = stage;
    page->x = col;
    page->y = row;
    page->w = 47;
    page->h = 54;
    gui_window_enlist(page);
    src_pfx_stage_to_live(stage);
    gui_window_draw(page);
    frames(2);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      src_pfx_stage_to_live(gui_pfx_stage);
      gui_cells_redraw(gui_surface.pixels, gui_surface.pitch);
      gui_update_all();
      src_pfx_live_to_stage(gui_pfx_stage);
    }
  }
  static pe_settings& stage(int s) { return *reinterpret_cast<pe_settings*>(stage_blocks[s]); }
};
