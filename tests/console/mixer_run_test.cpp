// The mixer panel in an engine run with the GUI: a click on fader 2's "lum" button, injected
// through the platform layer on the GUI window, sets fader 2's mode to lumakey and leaves the
// played "fader2" line in the record list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/disp.h"
#include "app/eng_run.h"
#include "app/ui.h"
#include "control/control.h"
#include "core/globals.h"
#include "gui/gui.h"
#include "console/mixer_panel.h"
#include "mixer/mixer_state.h"
#include "platform/plat_video.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
TEST(MixerPanelRun, LumButtonOfFaderTwoSetsLumakey) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini",
                      "display_secondary=gui\nnosound\ntimeline_play\nfps25\nres_x=160\nres_y=96\nrender_mth=0\n");
  eng_run_options opt;
  opt.tokens = "win";
  opt.displays = 1;
  opt.idle = app_ui_pump_once;
  ASSERT_EQ(eng_run_start(opt), 1);
  ASSERT_EQ(gui_present, 1);
  ASSERT_EQ(eng_run_frames(3), 3);
  ASSERT_STREQ(mix_state.fader_state[1].name, "cross");
  // "lum": the radio of fader 2's window (column 20 of "MIXER ALL" at row 62) at cell (1, 11),
  // its second button one row down.
  const int32_t x = 8 * (20 + 1) + 3, y = 8 * (62 + 12) + 3;
  auto pump = [] {
    for (int i = 0; i < 3; ++i) app_ui_pump_once();
  };
  ASSERT_EQ(plat_inject_pointer(gui_window_handle, x, y, 0, 0), 1);
  ASSERT_EQ(plat_inject_pointer(gui_window_handle, x, y, 1, 1), 1);
  pump();
  ASSERT_EQ(eng_run_frames(1), 1);
  ASSERT_EQ(plat_inject_pointer(gui_window_handle, x, y, 1, 0), 1);
  pump();
  ASSERT_EQ(eng_run_frames(2), 2);
  EXPECT_STREQ(mix_state.fader_state[1].name, "lumakey");
  bool found = false;
  for (rec_event* e = &rec_list.head; e && e != rec_list.tail; e = e->next)
    if (e->name && std::strcmp(e->name, "fader2") == 0) {
      found = true;
      EXPECT_STREQ(e->value, "lumakey,luma");
      EXPECT_EQ(e->played, 1);
    }
  EXPECT_TRUE(found);
  eng_shutdown();
}
}  // namespace
