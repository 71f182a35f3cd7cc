// The clip player's, the slide show's and the two-picture overlay's panels in engine runs with
// the GUI composed and render workers running the rows: both columns host them, the renders
// store the served row's preview, and an edit through the hosted panel lands in its row.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/eng_run.h"
#include "app/ui.h"
#include "core/globals.h"
#include "gui/gui.h"
#include "console/src_panels.h"
#include "sources/host/source_host.h"
#include "sources/media/alfapic.h"
#include "sources/media/aviplay.h"
#include "sources/media/aviplay_panel.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {
class PlayerPanelsGuiRun : public ::testing::Test {
 protected:
  testsup::VideoKept video;
  testsup::ScratchDir dir;
  void SetUp() override {
    fs::create_directories("dat/aviplay");
    fs::create_symlink(testsup::build_dir() + "/dat/aviplay/clip_mjpeg_320.avi", "dat/aviplay/clip_mjpeg_320.avi");
    testsup::write_file("dat/aviplay/test.txt", "0 q clip_mjpeg_320.avi name=m\n");
    testsup::write_file("sormandelix.ini", "display_secondary=gui\nnosound\nfps25\nres_x=160\nres_y=96\nrender_mth=4\n"
                                           "source_aviplay\naviplay_list=test.txt\nsource_slider\nsource_alfapic\n");
    eng_run_options opt;
    opt.tokens = "win";
    opt.displays = 1;
    opt.idle = app_ui_pump_once;
    ASSERT_EQ(eng_run_start(opt), 1);
    ASSERT_EQ(gui_present, 1);
  }
  void TearDown() override { eng_shutdown(); }
};

TEST_F(PlayerPanelsGuiRun, HostedInBothColumnsUnderRenderWorkers) {
  ASSERT_EQ(eng_run_frames(2), 2);
  gui_srcpanel_select1(1 + 5);  // column 1 on Source 2
  for (const char* name : {"aviplay", "slider", "alfapic"}) {
    const int32_t idx = src_registry_find(name);
    ASSERT_GE(idx, 0) << name;
    ASSERT_EQ(source_registry[idx].load_state, 1) << name;
    ASSERT_NE(source_registry[idx].panel1, nullptr) << name;
    ASSERT_NE(source_registry[idx].panel2, nullptr) << name;
    ASSERT_EQ(src_row_load(0, idx), 1) << name;
    ASSERT_EQ(src_row_load(1, idx), 1) << name;
    ASSERT_EQ(eng_run_frames(3), 3) << name;
    EXPECT_EQ(gui_srcpanel_columns[0].child.child, source_registry[idx].panel1) << name;
    EXPECT_EQ(gui_srcpanel_columns[1].child.child, source_registry[idx].panel2) << name;
  }
  // The clip player playing in row 1: the render of the served row fills its preview.
  const int32_t clip = src_registry_find("aviplay");
  ASSERT_EQ(src_row_load(1, clip), 1);
  ASSERT_EQ(src_row_load(0, clip), 1);
  source_ctx c{};
  c.line = "file,m";
  src_row_send(1, SRC_MSG_LOAD_LINE, &c);
  ASSERT_EQ(eng_run_frames(4), 4);
  ASSERT_EQ(reinterpret_cast<const aviplay_params*>(source_rows[1].params)->clip, 0);
  const image& pv = avi_row_previews.pic[1];
  ASSERT_NE(pv.pixels, nullptr);
  int lit = 0;
  for (int32_t i = 0; i < 80 * 60; ++i) lit += (reinterpret_cast<const uint32_t*>(pv.pixels)[i] & 0xFFFFFF) != 0;
  EXPECT_GT(lit, 100);
  src_row_close(0);
  src_row_close(1);
  ASSERT_EQ(eng_run_frames(1), 1);
}
}  // namespace
