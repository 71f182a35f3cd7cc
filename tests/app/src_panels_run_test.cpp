// The source-panel columns in engine runs with the GUI composed: sources chosen with the
// pointer on the GUI window, row operations carried out by the frame after the mixer frame, and
// the media sources' panels hosted in both columns while render workers run the rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/disp.h"
#include "app/eng_run.h"
#include "app/ui.h"
#include "control/control.h"
#include "core/eng_settings.h"
#include "core/globals.h"
#include "core/mem.h"
#include "gui/gui.h"
#include "console/gui_main.h"
#include "console/src_panels.h"
#include "platform/plat_video.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
class SrcPanelsRun : public ::testing::Test {
 protected:
  testsup::VideoKept video;
  void TearDown() override { eng_shutdown(); }
  static void start(const std::string& ini) {
    testsup::write_file("sormandelix.ini", "display_secondary=gui\nnosound\nfps25\nres_x=160\nres_y=96\n" + ini);
    eng_run_options opt;
    opt.tokens = "win";
    opt.displays = 1;
    opt.idle = app_ui_pump_once;
    ASSERT_EQ(eng_run_start(opt), 1);
    ASSERT_EQ(gui_present, 1);
  }
  static void pump(int n = 4) {
    for (int i = 0; i < n; ++i) app_ui_pump_once();
  }
  // A left click at GUI pixel (x, y), a frame between press and release.
  static void click(int32_t x, int32_t y) {
    ASSERT_EQ(plat_inject_pointer(gui_window_handle, x, y, 0, 0), 1);
    ASSERT_EQ(plat_inject_pointer(gui_window_handle, x, y, 1, 1), 1);
    pump(2);
    ASSERT_EQ(eng_run_frames(1), 1);
    ASSERT_EQ(plat_inject_pointer(gui_window_handle, x, y, 1, 0), 1);
    pump(2);
    ASSERT_EQ(eng_run_frames(1), 1);
  }
  static std::vector<std::string> lines(const char* name) {
    std::vector<std::string> out;
    for (rec_event* e = &rec_list.head; e && e != rec_list.tail; e = e->next)
      if (e->name && std::strcmp(e->name, name) == 0) out.push_back(e->value ? e->value : "");
    return out;
  }
};

// Source 2 through the strip and the list; then a copy with +p carried out by the frame.
TEST_F(SrcPanelsRun, ChooseWithThePointerAndCopyAfterTheMixerFrame) {
  testsup::ScratchDir dir;
  start("source_render\nsource_geoplay\nrender_mth=4\n");
  ASSERT_EQ(eng_run_frames(4), 4);  // the GUI's first two passes only clear the display
  const int32_t render = src_registry_find("render");
  ASSERT_GE(render, 0);
  ASSERT_NE(source_registry[render].panel1, nullptr);
  click(8 * 81 + 70, 8 * 61 + 3);  // the "SOURCE 2" tab of column 0
  ASSERT_EQ(gui_srcpanel_columns[0].row, 1);
  // The list holds the loaded sources in table order, five to a line of nine cells each.
  int32_t k = 0;
  while (gui_source_list[k] >= 0 && gui_source_list[k] != render) ++k;
  ASSERT_EQ(gui_source_list[k], render);
  click(8 * (81 + 2 + 9 * (k % 5)) + 2, 8 * (63 + k / 5) + 3);
  EXPECT_EQ(source_rows[1].source, render);
  EXPECT_EQ(lines("source"), std::vector<std::string>({"up,render"}));
  ASSERT_EQ(eng_run_frames(2), 2);
  EXPECT_EQ(gui_srcpanel_columns[0].child.child, source_registry[render].panel1);
  // Copy s2 -> s3 with +p: queued by the button, done by the next frame, stage block too.
  source_panel_column& c = gui_srcpanel_columns[0];
  c.copy_source = 1;
  c.copy_target = 2;
  c.plus_p = 1;
  ASSERT_NE(stage_blocks[1], nullptr);
  ASSERT_GT(stage_block_size, 0);
  stage_blocks[1][0] ^= 0x5A;
  const std::vector<uint8_t> stage1(stage_blocks[1], stage_blocks[1] + stage_block_size);
  click(8 * (81 + 26) + 2, 8 * (62 + 6) + 3);
  EXPECT_EQ(source_rows[2].source, render);
  EXPECT_EQ(eng_row_ops[0].op, 0);
  EXPECT_EQ(stage_blocks[2][0], stage1[0]);  // the marked byte came along with +p
  // Copy onto itself queues nothing; roll always does.
  c.copy_target = 1;
  click(8 * (81 + 26) + 2, 8 * (62 + 6) + 3);
  EXPECT_EQ(source_rows[0].source, -1);
  EXPECT_EQ(source_rows[1].source, render);
  click(8 * (81 + 26 + 14) + 2, 8 * (62 + 6) + 3);
  EXPECT_EQ(source_rows[0].source, render);  // rows 0..2 rolled by one place
  EXPECT_EQ(eng_row_ops[0].op, 0);
}

// Every media source's panel hosted in both columns while render workers run the rows.
TEST_F(SrcPanelsRun, MediaPanelsHostedInBothColumnsUnderRenderWorkers) {
  testsup::ScratchDir dir;
  start("source_render\nsource_geoplay\nsource_picblur\nsource_vectvid\nsource_capture\nrender_mth=4\n");
  ASSERT_EQ(eng_run_frames(2), 2);
  gui_srcpanel_select1(1 + 5);
  for (const char* name : {"render", "geoplay", "picblur", "vectvid", "capture"}) {
    const int32_t idx = src_registry_find(name);
    ASSERT_GE(idx, 0) << name;
    if (source_registry[idx].load_state == 0) continue;  // a source whose data is absent here
    ASSERT_EQ(src_row_load(0, idx), 1) << name;
    ASSERT_EQ(src_row_load(1, idx), 1) << name;
    ASSERT_EQ(eng_run_frames(3), 3) << name;
    EXPECT_EQ(gui_srcpanel_columns[0].child.child, source_registry[idx].panel1) << name;
    gui_window* right = source_registry[idx].panel2 ? source_registry[idx].panel2 : &gui_srcpanel_columns[1].nogui_window;
    EXPECT_EQ(gui_srcpanel_columns[1].child.child, right) << name;
  }
}
}  // namespace
