// The output window on a real X server (Xvfb): what the engine presents is what the desktop
// shows. Skipped where Xvfb is not installed.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/disp.h"
#include "app/disp_shrink.h"
#include "app/eng_run.h"
#include "app/engine.h"
#include "app/entry.h"
#include "app/ui.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "console/gui_main.h"
#include "console/src_panels.h"
#include "sources/host/source_host.h"
#include "mixer/mix_frame.h"
#include "platform/plat_audio.h"
#include "platform/plat_file.h"
#include "platform/plat_video.h"
#include "tests/platform/xvfb_server.h"
#include "tests/test_support.h"

extern char** environ;

namespace {
std::vector<uint32_t> pattern(int w, int h) {
  std::vector<uint32_t> f(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      f[static_cast<size_t>(y) * w + x] = uint32_t((x * 3 + y) & 255) << 16 |
                                          uint32_t((y * 7 + x / 5) & 255) << 8 |
                                          uint32_t((x ^ (y * 3)) & 255);
  return f;
}

// Counts pixels whose B, G, R differ.
size_t colour_mismatches(const uint32_t* a, const uint32_t* b, size_t n) {
  size_t bad = 0;
  for (size_t i = 0; i < n; ++i) bad += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
  return bad;
}

// Starts its own X server on a free display and points video at it.
class XvfbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!plat_exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb";
    ASSERT_EQ(x_.start(140 + getpid() % 50, 400, "1920x1080x24"), "");
    ASSERT_EQ(app_video_init(), 1);
    ASSERT_EQ(plat_video_headless(), 0);
    saved_w_ = screen_width;
    saved_h_ = screen_height;
    saved_out_ = frame_pool.frame_output;
  }
  void TearDown() override {
    if (!x_.pid) return;
    disp_gui_windowed_close();
    screen_width = saved_w_;
    screen_height = saved_h_;
    frame_pool.frame_output = saved_out_;
    x_.stop();
  }

  // The root window's pixels under the client area of `window`, as B, G, R, 0.
  std::vector<uint32_t> grab_from_desktop(int window, int w, int h) {
    int32_t x = 0, y = 0;
    EXPECT_EQ(plat_window_position(window, &x, &y), 1);
    testsup::ScratchDir dir;
    int st = -1;
    testsup::run_command("import -display " + x_.name + " -window root -depth 8 rgb:root.rgb", &st);
    std::vector<uint32_t> out;
    if (st != 0) return out;
    const std::string rgb = testsup::read_file("root.rgb");
    if (rgb.size() != 1920u * 1080u * 3u || x < 0 || y < 0 || x + w > 1920 || y + h > 1080)
      return out;
    out.resize(static_cast<size_t>(w) * h);
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        const size_t o = (static_cast<size_t>(y + j) * 1920 + (x + i)) * 3;
        out[static_cast<size_t>(j) * w + i] = uint32_t(uint8_t(rgb[o])) << 16 |
                                              uint32_t(uint8_t(rgb[o + 1])) << 8 |
                                              uint32_t(uint8_t(rgb[o + 2]));
      }
    return out;
  }

  testsup::xvfb_server x_;
  int32_t saved_w_ = 0, saved_h_ = 0;
  uint32_t* saved_out_ = nullptr;
};
}  // namespace

TEST_F(XvfbTest, WindowedOutputShowsTheFrameOnTheDesktop) {
  const int W = 1280, H = 720;
  screen_width = W;
  screen_height = H;
  auto frame = pattern(W, H + 1);
  frame_pool.frame_output = frame.data();
  ASSERT_EQ(disp_gui_windowed_open(), 1);
  ASSERT_GT(gui_window_handle, 0);
  int32_t cw = 0, ch = 0;
  ASSERT_EQ(plat_window_client_size(gui_window_handle, &cw, &ch), 1);
  EXPECT_EQ(cw, W);
  EXPECT_EQ(ch, H);
  disp_window_present();
  app_ui_pump_once();
  std::vector<uint32_t> out(static_cast<size_t>(W) * H);
  ASSERT_EQ(app_ui_window_read(gui_window_handle, out.data(), W, H), 1);
  EXPECT_EQ(colour_mismatches(out.data(), frame.data(), out.size()), 0u);
  // What the X server itself holds for that window.
  auto shown = grab_from_desktop(gui_window_handle, W, H);
  ASSERT_EQ(shown.size(), out.size()) << "could not read the desktop back";
  EXPECT_EQ(colour_mismatches(shown.data(), frame.data(), shown.size()), 0u);
}

TEST_F(XvfbTest, EngineRunInAWindowPresentsFrameOutput) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini", "noloader\nres_x=1280\nres_y=720\n");
  eng_run_options opt;
  opt.tokens = "win";
  opt.displays = 1;
  opt.idle = app_ui_pump_once;
  // No sound card here: music plays into the dummy driver.
  const char* had_audio = std::getenv("SDL_AUDIODRIVER");
  const std::string audio = had_audio ? had_audio : "";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const int mark = log_count();
  ASSERT_EQ(eng_run_start(opt), 1);
  EXPECT_EQ(eng_run_frames(3), 3);
  EXPECT_TRUE(testsup::log_has_since(mark, "> display(s) init <"));
  EXPECT_TRUE(testsup::log_has_since(mark, "> gui windowed <"));
  ASSERT_GT(gui_window_handle, 0);
  ASSERT_NE(frame_pool.frame_output, nullptr);
  const int W = screen_width, H = screen_height;
  int32_t cw = 0, ch = 0;
  ASSERT_EQ(plat_window_client_size(gui_window_handle, &cw, &ch), 1);
  EXPECT_EQ(cw, W);
  EXPECT_EQ(ch, H);
  // Between passes the engine is parked: put a test pattern in the output frame and present it
  // through the engine's own output step.
  auto pat = pattern(W, H);
  std::copy(pat.begin(), pat.end(), frame_pool.frame_output);
  disp_present_outputs();
  app_ui_pump_once();
  std::vector<uint32_t> out(static_cast<size_t>(W) * H);
  ASSERT_EQ(app_ui_window_read(gui_window_handle, out.data(), W, H), 1);
  EXPECT_EQ(colour_mismatches(out.data(), frame_pool.frame_output, out.size()), 0u);
  auto shown = grab_from_desktop(gui_window_handle, W, H);
  ASSERT_EQ(shown.size(), out.size());
  EXPECT_EQ(colour_mismatches(shown.data(), pat.data(), shown.size()), 0u);
  eng_shutdown();
  if (had_audio)
    setenv("SDL_AUDIODRIVER", audio.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
}

namespace {
// "display_secondary=gui" with "win": one 1600 x 900 desktop window (as the X server reports
// it) showing the GUI with the output in its preview; a click on the test-card icon puts the
// test card into frame_output and the preview.
TEST_F(XvfbTest, EngineRunWithTheGuiRoleShowsTheGuiWindow) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini",
                      "noloader\nnosound\ntimeline_play\nfps25\nres_x=1280\nres_y=720\ndisplay_secondary=gui\n");
  eng_run_options opt;
  opt.tokens = "win";
  opt.displays = 1;
  opt.idle = app_ui_pump_once;
  ASSERT_EQ(eng_run_start(opt), 1);
  ASSERT_EQ(gui_present, 1);
  ASSERT_EQ(eng_run_frames(3), 3);
  int32_t cw = 0, ch = 0;
  ASSERT_EQ(plat_window_client_size(gui_window_handle, &cw, &ch), 1);
  EXPECT_EQ(cw, 1600);
  EXPECT_EQ(ch, 900);
  int st = -1;
  const std::string tree = testsup::run_command("xwininfo -display " + x_.name + " -root -tree", &st);
  EXPECT_NE(tree.find("1600x900"), std::string::npos) << tree;
  app_ui_pump_once();
  // The test-card icon (toolbar column 14), pressed and released through the injector.
  const int ix = 8 * (81 + 14) + 10, iy = 10;
  ASSERT_EQ(plat_inject_pointer(gui_window_handle, ix, iy, 0, 0), 1);
  ASSERT_EQ(plat_inject_pointer(gui_window_handle, ix, iy, 1, 1), 1);
  app_ui_pump_once();
  ASSERT_EQ(eng_run_frames(1), 1);
  ASSERT_EQ(plat_inject_pointer(gui_window_handle, ix, iy, 1, 0), 1);
  app_ui_pump_once();
  ASSERT_EQ(eng_run_frames(2), 2);
  EXPECT_EQ(mix_monoscope, 1);
  app_ui_pump_once();
  auto shown = grab_from_desktop(gui_window_handle, 1600, 900);
  ASSERT_EQ(shown.size(), size_t(1600) * 900) << "could not read the desktop back";
  EXPECT_EQ(colour_mismatches(shown.data(), gui_main_pixels, shown.size()), 0u);
  // The preview holds the output frame (the test card), fitted to 640 x 360 from row 60.
  std::vector<uint32_t> fitted(size_t(640) * 480, 0);
  disp_fit(frame_pool.frame_output, reinterpret_cast<uint8_t*>(fitted.data()), 640, 480, 640 * 4);
  size_t bad = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) bad += (shown[size_t(y) * 1600 + x] & 0xFFFFFF) != (fitted[size_t(y) * 640 + x] & 0xFFFFFF);
  EXPECT_EQ(bad, 0u);
  // The toolbar and the information view are on screen.
  size_t lit = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 648; x < 1024; ++x) lit += (shown[size_t(y) * 1600 + x] & 0xFFFFFF) != 0;
  EXPECT_GT(lit, 100u);
  eng_shutdown();
}
}  // namespace

// Both source-panel columns hosting each media source's panel, read back from the X server:
// the desktop shows the GUI surface, and each column's panel area holds its widgets (or, in
// column 1 for a source with one panel, the EFFECT NO GUI cross), with render workers running.
TEST_F(XvfbTest, SourcePanelsShowTheMediaPanelsInBothColumns) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini",
                      "noloader\nnosound\nfps25\nres_x=320\nres_y=240\nrender_mth=4\ndisplay_secondary=gui\n"
                      "source_render\nsource_geoplay\nsource_picblur\nsource_vectvid\nsource_capture\n"
                      "source_aviplay\nsource_alfapic\nsource_slider\nsource_asd\n");
  eng_run_options opt;
  opt.tokens = "win";
  opt.displays = 1;
  opt.idle = app_ui_pump_once;
  ASSERT_EQ(eng_run_start(opt), 1);
  // The run ends with the test, whichever way it leaves: render workers left waiting would
  // hold the program at exit.
  struct run_end {
    ~run_end() { eng_shutdown(); }
  } end_run;
  ASSERT_EQ(gui_present, 1);
  ASSERT_EQ(eng_run_frames(4), 4);  // the GUI's first two passes only clear the display
  gui_srcpanel_select1(1 + 5);
  auto lit_in = [](const std::vector<uint32_t>& px, int32_t c) {
    int32_t lit = 0;
    const int32_t x0 = 8 * (81 + 48 * c + 1), y0 = 8 * 72;
    for (int32_t y = y0; y < y0 + 8 * 22; ++y)
      for (int32_t x = x0; x < x0 + 8 * 45; ++x) lit += (px[size_t(y) * 1600 + x] & 0xFFFFFF) != 0;
    return lit;
  };
  int32_t hosted = 0;
  for (const char* name :
       {"render", "geoplay", "picblur", "vectvid", "capture", "aviplay", "alfapic", "slider", "asd"}) {
    const int32_t idx = src_registry_find(name);
    ASSERT_GE(idx, 0) << name;
    if (source_registry[idx].load_state == 0) continue;  // data absent here
    ++hosted;
    ASSERT_EQ(src_row_load(0, idx), 1) << name;
    ASSERT_EQ(src_row_load(1, idx), 1) << name;
    ASSERT_EQ(eng_run_frames(3), 3) << name;
    app_ui_pump_once();
    ASSERT_EQ(eng_run_frames(1), 1) << name;
    app_ui_pump_once();
    auto shown = grab_from_desktop(gui_window_handle, 1600, 900);
    ASSERT_EQ(shown.size(), size_t(1600) * 900) << "could not read the desktop back";
    EXPECT_EQ(colour_mismatches(shown.data(), gui_main_pixels, shown.size()), 0u) << name;
    const bool widgets = std::string(name) != "vectvid";
    if (widgets) { EXPECT_GT(lit_in(shown, 0), 200) << name; }
    EXPECT_GT(lit_in(shown, 1), 200) << name;
  }
  // Everything but geoplay (a video list on disk) and capture (a device) is hosted here.
  EXPECT_GE(hosted, 6);
}

namespace {
// Mean of B, G and R over the pixels (0..255).
double mean_level(const std::vector<uint32_t>& px) {
  double sum = 0;
  for (uint32_t p : px) sum += ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255);
  return px.empty() ? 0 : sum / (3.0 * static_cast<double>(px.size()));
}

// Pixels with a channel of 24 or more.
size_t lit_pixels(const std::vector<uint32_t>& px) {
  size_t n = 0;
  for (uint32_t p : px) n += ((p >> 16) & 255) >= 24 || ((p >> 8) & 255) >= 24 || (p & 255) >= 24;
  return n;
}

// "win" with the built-in show in real time at 320 x 180: the desktop shows the window lit at
// 5 s and again 5 s or more later, with a different picture. The shots go by the show's own
// time, not the test's: a loaded machine may spend seconds on one frame, and two shots taken
// on the wall clock would then both show that frame.
TEST_F(XvfbTest, WindowedShowPlaysOnTheDesktop) {
  testsup::ScratchDir dir;
  std::filesystem::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  std::filesystem::create_symlink(testsup::build_dir() + "/dat", "dat");
  ASSERT_EQ(pack_open(""), 0);
  struct pack_end {
    ~pack_end() { pack_close(); }
  } end_pack;
  testsup::write_file("sormandelix.ini", "res_x=320\nres_y=180\n");
  const char* had_audio = std::getenv("SDL_AUDIODRIVER");
  const std::string audio = had_audio ? had_audio : "";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  eng_run_options opt;
  opt.tokens = "win";
  opt.displays = 1;
  opt.idle = app_ui_pump_once;
  opt.builtin_show = 1;
  ASSERT_EQ(eng_run_start(opt), 1);
  struct run_end {
    ~run_end() { eng_shutdown(); }
  } end_run;
  ASSERT_GT(gui_window_handle, 0);
  const int W = screen_width, H = screen_height;
  ASSERT_EQ(W, 320);
  ASSERT_EQ(H, 180);
  std::vector<std::vector<uint32_t>> shots;
  int32_t shot_at = 0;
  for (int32_t want = 5000; shots.size() < 2; want = shot_at + 5000) {
    do {
      ASSERT_EQ(eng_run_frames(1), 1);
      app_ui_pump_once();
    } while (eng_time_ms < want);
    shot_at = eng_time_ms;
    shots.push_back(grab_from_desktop(gui_window_handle, W, H));
    ASSERT_EQ(shots.back().size(), static_cast<size_t>(W) * H) << "could not read the desktop back";
  }
  // Not black: a hundredth of the window or more holds light (at 5 s the show still fades in).
  for (const auto& shot : shots) EXPECT_GE(lit_pixels(shot) * 100, shot.size()) << "mean " << mean_level(shot);
  EXPECT_GT(colour_mismatches(shots[0].data(), shots[1].data(), shots[0].size()), shots[0].size() / 10);
  if (had_audio)
    setenv("SDL_AUDIODRIVER", audio.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
}
}  // namespace
