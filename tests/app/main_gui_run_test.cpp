// The operator GUI in engine runs: the GUI window and what it shows, pointers injected on it,
// an export that the GUI leaves untouched, and the no-GUI window's pointer in frame pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/disp.h"
#include "app/disp_shrink.h"
#include "app/eng_run.h"
#include "app/entry.h"
#include "app/input.h"
#include "app/ui.h"
#include "core/clock.h"
#include "core/eng_settings.h"
#include "core/globals.h"
#include "core/mem.h"
#include "control/midi_in.h"
#include "gui/gui_font.h"
#include "gui/gui.h"
#include "console/gui_main.h"
#include "console/pfx_windows.h"
#include "mixer/mix_frame.h"
#include "mixer/mix_routing.h"
#include "platform/plat_midi.h"
#include "platform/plat_video.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
void stripes(int32_t, uint32_t* frame) {
  for (int32_t y = 0; y < screen_height; ++y)
    for (int32_t x = 0; x < screen_width; ++x)
      frame[int64_t{y} * screen_width + x] = 0xFF000000u | uint32_t(x * 255 / screen_width) << 16 | uint32_t(y & 0xFF);
}

class MainGuiRun : public ::testing::Test {
 protected:
  testsup::VideoKept video;
  void TearDown() override {
    eng_shutdown();
    src_set_test_render(nullptr);
  }
  static void start(const std::string& ini) {
    testsup::write_file("sormandelix.ini", ini + "nosound\ntimeline_play\nfps25\nres_x=160\nres_y=96\nrender_mth=0\n");
    src_set_test_render(stripes);
    eng_run_options opt;
    opt.tokens = "win";
    opt.displays = 1;
    opt.idle = app_ui_pump_once;
    ASSERT_EQ(eng_run_start(opt), 1);
  }
  static void pump(int n = 5) {
    for (int i = 0; i < n; ++i) app_ui_pump_once();
  }
};

TEST_F(MainGuiRun, WindowedStartWithoutGuiRoleShowsTheOutput) {
  testsup::ScratchDir dir;
  start("");
  EXPECT_EQ(gui_present, 0);
  ASSERT_EQ(eng_run_frames(2), 2);
  pump();
  std::vector<uint32_t> shown(size_t(screen_width) * screen_height);
  ASSERT_EQ(app_ui_window_read(gui_window_handle, shown.data(), screen_width, screen_height), 1);
  for (size_t i = 0; i < shown.size(); ++i) ASSERT_EQ(shown[i] & 0xFFFFFF, frame_output[i] & 0xFFFFFF) << i;
}

// "display_secondary=gui" with "win": one 1600 x 900 window showing the GUI, the output in
// its preview; a click on the test-card icon puts the test card into the output and preview.
TEST_F(MainGuiRun, GuiRoleOpensTheGuiWindowAndTheTestCardIconWorks) {
  testsup::ScratchDir dir;
  start("display_secondary=gui\n");
  ASSERT_EQ(gui_present, 1);
  EXPECT_EQ(gui_display_width, 1600);
  EXPECT_EQ(gui_display_height, 900);
  ASSERT_EQ(eng_run_frames(3), 3);
  pump();
  std::vector<uint32_t> shown(size_t(1600) * 900);
  ASSERT_EQ(app_ui_window_read(gui_window_handle, shown.data(), 1600, 900), 1);
  // The window shows the GUI surface; its preview the output frame, fitted.
  std::vector<uint32_t> fitted(size_t(640) * 480, 0);
  auto fit_output = [&] {
    std::fill(fitted.begin(), fitted.end(), 0u);
    disp_fit(frame_output, reinterpret_cast<uint8_t*>(fitted.data()), 640, 480, 640 * 4);
  };
  fit_output();
  for (int32_t y = 0; y < 480; y += 7)
    for (int32_t x = 0; x < 640; x += 5)
      ASSERT_EQ(shown[size_t(y) * 1600 + x] & 0xFFFFFF, fitted[size_t(y) * 640 + x] & 0xFFFFFF) << x << "," << y;
  // The toolbar and the information view draw something.
  int32_t lit_bar = 0, lit_info = 0;
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 648; x < 1024; ++x) lit_bar += (shown[size_t(y) * 1600 + x] & 0xFFFFFF) != 0;
  for (int32_t y = 712; y < 760; ++y)
    for (int32_t x = 488; x < 640; ++x) lit_info += (shown[size_t(y) * 1600 + x] & 0xFFFFFF) != 0;
  EXPECT_GT(lit_bar, 100);
  EXPECT_GT(lit_info, 100);
  // The test-card icon (toolbar column 14) through the pointer injector.
  const int32_t ix = 8 * (81 + 14) + 10, iy = 10;
  ASSERT_EQ(plat_inject_pointer(gui_window_handle, ix, iy, 0, 0), 1);
  ASSERT_EQ(plat_inject_pointer(gui_window_handle, ix, iy, 1, 1), 1);
  pump(2);
  ASSERT_EQ(eng_run_frames(1), 1);
  ASSERT_EQ(plat_inject_pointer(gui_window_handle, ix, iy, 1, 0), 1);
  pump(2);
  ASSERT_EQ(eng_run_frames(2), 2);
  EXPECT_EQ(mix_monoscope, 1);
  pump();
  ASSERT_EQ(app_ui_window_read(gui_window_handle, shown.data(), 1600, 900), 1);
  fit_output();
  int32_t differ = 0;
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; ++x) differ += (shown[size_t(y) * 1600 + x] & 0xFFFFFF) != (fitted[size_t(y) * 640 + x] & 0xFFFFFF);
  EXPECT_EQ(differ, 0);
}

// The GUI composes into its own surface: an export is the same byte for byte.
TEST_F(MainGuiRun, ExportIsTheSameWithTheGuiComposed) {
  auto run = [](const std::string& extra) {
    start("saveavi\nfps_video=25\navi_dir=out\n" + extra);
    EXPECT_EQ(gui_present, extra.empty() ? 0 : 1);
    EXPECT_EQ(eng_run_frames(20), 20);
    eng_shutdown();
    int status = -1;
    const std::string name = testsup::run_command("ls out/*.avi | head -1", &status);
    return testsup::read_file(name.substr(0, name.find('\n')));
  };
  std::string plain, with_gui;
  {
    testsup::ScratchDir dir;
    plain = run("");
  }
  {
    testsup::ScratchDir dir;
    with_gui = run("display_secondary=gui\n");
  }
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(plain, with_gui);
}

// Two clicks on the record button start and stop an export: the file is finalised with the
// frames the counter counted.
TEST_F(MainGuiRun, RecordButtonTwiceWritesAFinishedFile) {
  testsup::ScratchDir dir;
  start("display_secondary=gui\navi_dir=out\n");
  ASSERT_EQ(gui_present, 1);
  ASSERT_EQ(eng_run_frames(2), 2);
  const uint32_t at = 4u << 16 | uint32_t(8 * (81 + 21) + 4);
  auto click = [&] {
    app_queue_win_event(win_event{gui_window_handle.load(), wm_lbuttondown, 1, at});
    ASSERT_EQ(eng_run_frames(1), 1);
    app_queue_win_event(win_event{gui_window_handle.load(), wm_lbuttonup, 0, at});
    ASSERT_EQ(eng_run_frames(1), 1);
  };
  click();
  EXPECT_EQ(eng_video_export, 1);
  ASSERT_EQ(eng_run_frames(5), 5);
  click();
  EXPECT_EQ(eng_video_export, 0);
  const int32_t counted = eng_video_frames;
  EXPECT_GE(counted, 6);
  const int32_t t0 = eng_time_ms;
  ASSERT_EQ(eng_run_frames(2), 2);
  EXPECT_GT(eng_time_ms, t0);
  int status = -1;
  const std::string name = testsup::run_command("ls out/*.avi | head -1", &status);
  const std::string probe = testsup::run_command(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 '" +
          name.substr(0, name.find('\n')) + "'",
      &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::atoi(probe.c_str()), counted) << probe;
}

// A click takes the widget under the pointer at the press, however the frames fall: the
// pointer arriving, the press and the release all within one frame (a frame slower than the
// click) select the tab as surely as a press and release a frame apart. The post-effect
// editor's page tabs of stage 0 lie on row 5 from pixel 780 (SET 1 over 780..819, COMBO over
// 976..1019).
TEST_F(MainGuiRun, AClickWithinOneFrameTakesTheWidgetUnderThePointer) {
  testsup::ScratchDir dir;
  start("display_secondary=gui\n");
  ASSERT_EQ(gui_present, 1);
  ASSERT_EQ(eng_run_frames(3), 3);
  struct c {
    int32_t x;
    int32_t tab;
    bool release_next_frame;
  };
  const c cases[] = {{1000, 4, false}, {790, 0, false}, {1000, 4, true}, {790, 0, true}};
  const int32_t handle = gui_window_handle.load();
  auto at = [](int32_t x, int32_t y) { return uint32_t(y) << 16 | uint32_t(x); };
  for (const c& k : cases) {
    // The pointer comes from elsewhere on the GUI.
    app_queue_win_event(win_event{handle, wm_mousemove, 0, at(300, 700)});
    ASSERT_EQ(eng_run_frames(1), 1);
    app_queue_win_event(win_event{handle, wm_mousemove, 0, at(k.x, 44)});
    app_queue_win_event(win_event{handle, wm_lbuttondown, 1, at(k.x, 44)});
    if (k.release_next_frame) {
      ASSERT_EQ(eng_run_frames(1), 1);
    }
    app_queue_win_event(win_event{handle, wm_lbuttonup, 0, at(k.x, 44)});
    ASSERT_EQ(eng_run_frames(1), 1);
    EXPECT_EQ(gui_pfx_tab[0], k.tab) << k.x << " " << k.release_next_frame;
    EXPECT_EQ(app_raw_mouse.left, 0);
  }
}

// The information view's MIDI page in a run with a test port: the injected controller's line.
TEST_F(MainGuiRun, MidiPageShowsTheInjectedController) {
  testsup::ScratchDir dir;
  plat_midi_test_clear_ports();
  plat_midi_test_add_port("Test Keys");
  start("display_secondary=gui\ninteractive\nmidi_control_device=test keys\n");
  ASSERT_EQ(gui_present, 1);
  ASSERT_EQ(midi_in_count, 1);
  gui_infoview_select(4);
  const uint8_t change[] = {0xB0, 7, 64};
  ASSERT_EQ(plat_midi_inject(0, change, 3, 100), 1);
  ASSERT_EQ(eng_run_frames(4), 4);  // the GUI's first two passes only clear the display
  const midi_monitor_line& l = midi_monitor.lines[midi_monitor_lines - 1];
  EXPECT_STREQ(l.value, "64");
  image expect{};
  img_alloc8(&expect, 152, 35);
  gui_image_print_text(&expect, 200, 18 - 12, 28, 1, "64");
  gui_image_print_text(&expect, 200, 24, 28, 0, l.name);
  for (int32_t y = 28; y < 35; ++y)
    EXPECT_EQ(std::memcmp(expect.pixels + y * 152, gui_infoview_text.pixels + y * 152, 152), 0) << y;
  img_free(&expect);
  eng_shutdown();
  plat_midi_test_clear_ports();
}

// Without a GUI the window shows the frame: a click at (320, 240) in a 1280 x 720 window is
// the current view's mouse at (320, 240), not a point of a 640 x 480 preview.
TEST(MainGuiPointer, NoGuiWindowPointerIsFramePixels) {
  const int32_t sw = screen_width, sh = screen_height, mode = gui_view_mode, handle = gui_window_handle;
  const uint8_t has_gui = disp_has_gui, present = gui_present;
  screen_width = 1280;
  screen_height = 720;
  disp_has_gui = 0;
  gui_present = 0;
  gui_window_handle = 9;  // a window id no slot has: its size is the frame's
  struct c {
    int32_t mode, view, x, y;
  };
  const c cases[] = {{0, 0, 320, 240}, {1, 3, 320, 240}, {2, 4, 1279, 719}, {7, 0, 5, 6}};
  for (const c& k : cases) {
    gui_view_mode = k.mode;
    app_input_record_reset(0, 0);
    app_handle_window_event(9, wm_lbuttondown, 1, uint32_t(k.y) << 16 | uint32_t(k.x));
    app_mouse_frame();
    EXPECT_EQ(app_input.view_x[k.view], k.x) << k.mode;
    EXPECT_EQ(app_input.view_y[k.view], k.y) << k.mode;
    EXPECT_EQ(app_input.view_left[k.view], 1) << k.mode;
    app_handle_window_event(9, wm_lbuttonup, 0, uint32_t(k.y) << 16 | uint32_t(k.x));
    app_mouse_frame();
  }
  screen_width = sw;
  screen_height = sh;
  gui_view_mode = mode;
  disp_has_gui = has_gui;
  gui_present = present;
  gui_window_handle = handle;
  app_input_record_reset(320, 240);
}

// With the GUI the mouse step maps the preview (offset by the preview column), marks the
// pointer's target and leaves the preview alone while a page lies over it.
TEST(MainGuiPointer, GuiPointerOverThePreview) {
  const int32_t sw = screen_width, sh = screen_height, mode = gui_view_mode;
  const uint8_t has_gui = disp_has_gui;
  screen_width = 1280;
  screen_height = 720;
  disp_has_gui = 1;
  gui_view_mode = 1;
  app_input_record_reset(0, 0);
  app_raw_mouse.x = 320;
  app_raw_mouse.y = 240;
  app_raw_mouse.left = 1;
  app_mouse_frame();
  EXPECT_EQ(app_input.view_x[3], 640);
  EXPECT_EQ(app_input.view_y[3], 360);
  EXPECT_EQ(gui_preview_mouse_mode, 1);
  EXPECT_EQ(gui_preview_mouse_target, 3);
  app_raw_mouse.left = 0;
  app_mouse_frame();
  gui_structure_open = 1;
  app_input_record_reset(0, 0);
  app_raw_mouse.x = 100;
  app_raw_mouse.y = 100;
  app_raw_mouse.left = 1;
  app_mouse_frame();
  EXPECT_EQ(app_input.view_x[3], 0);
  EXPECT_EQ(gui_preview_mouse_mode, 0);
  gui_structure_open = 0;
  app_raw_mouse.left = 0;
  app_mouse_frame();
  screen_width = sw;
  screen_height = sh;
  gui_view_mode = mode;
  disp_has_gui = has_gui;
  gui_preview_mouse_mode = 0;
  gui_preview_mouse_target = -1;
  app_input_record_reset(320, 240);
}
}  // namespace
