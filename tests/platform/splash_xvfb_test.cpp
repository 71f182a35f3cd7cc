// The start-up splash on a real X server (Xvfb): its window shows the composed picture after
// the first pass and is gone once the frame loop runs; pictures too small are refused without
// reading past them. Skipped where Xvfb is not installed.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/eng_run.h"
#include "app/splash.h"
#include "app/ui.h"
#include "core/cfg.h"
#include "core/log.h"
#include "core/pack.h"
#include "gfx/picture.h"
#include "platform/plat_audio.h"
#include "platform/plat_file.h"
#include "platform/plat_video.h"
#include "tests/platform/xvfb_server.h"
#include "tests/test_support.h"

extern char** environ;

namespace {
// What the first pass's hook saw.
std::atomic<int> seen_window{0};
std::atomic<int> seen_passes{0};
std::vector<uint32_t> seen_pixels;
std::atomic<int> seen_read{0};

void on_pass(int window, int pass) {
  seen_passes.store(pass);
  if (pass != 1) return;
  seen_window.store(window);
  seen_pixels.assign(static_cast<size_t>(splash_pixels), 0);
  seen_read.store(app_ui_window_read(window, seen_pixels.data(), splash_width, splash_height));
}

// An uncompressed TGA of w x h: 32-bit B, G, R, A or 8-bit grey, top-down.
std::string tga(int w, int h, int bytes_per_pixel, uint8_t fill) {
  std::string t(18, '\0');
  t[2] = bytes_per_pixel == 1 ? 3 : 2;
  t[12] = static_cast<char>(w & 255);
  t[13] = static_cast<char>(w >> 8);
  t[14] = static_cast<char>(h & 255);
  t[15] = static_cast<char>(h >> 8);
  t[16] = static_cast<char>(bytes_per_pixel * 8);
  t[17] = static_cast<char>(0x20 | (bytes_per_pixel == 4 ? 8 : 0));  // top-down
  t.append(static_cast<size_t>(w) * h * bytes_per_pixel, static_cast<char>(fill));
  return t;
}

class SplashXvfb : public ::testing::Test {
 protected:
  testsup::xvfb_server x_;
  void SetUp() override {
    if (!plat_exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb";
    pack_close();  // the pictures come from the scratch folder's "dat/"
    ASSERT_EQ(x_.start(240 + getpid() % 50, 500, "1280x800x24"), "");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(app_video_init(), 1);
    seen_window.store(0);
    seen_passes.store(0);
    seen_read.store(0);
    app_splash_pass_hook.store(on_pass);
    app_splash_min_passes.store(1);
  }
  void TearDown() override {
    app_splash_pass_hook.store(nullptr);
    app_splash_min_passes.store(0);
    if (!x_.pid) return;
    eng_shutdown();
    unsetenv("SDL_AUDIODRIVER");
    x_.stop();
  }
  static eng_run_options options() {
    eng_run_options opt;
    opt.tokens = "win";
    opt.displays = 1;
    opt.idle = app_ui_pump_once;
    return opt;
  }
};
}  // namespace

TEST_F(SplashXvfb, WindowShowsThePassUntilTheLoopRuns) {
  testsup::ScratchDir dir;
  const std::string gen = testsup::build_dir() + "/data_gen/pack/sormandelix/";
  testsup::write_file("dat/sormandelix/splash.tga", testsup::read_file(gen + "splash.tga"));
  testsup::write_file("dat/sormandelix/splash_mask.tga", testsup::read_file(gen + "splash_mask.tga"));
  testsup::write_file("sormandelix.ini", "timeline_play\nres_x=640\nres_y=360\n");
  ASSERT_EQ(eng_run_start(options()), 1);
  ASSERT_GE(seen_passes.load(), 1);
  ASSERT_EQ(seen_read.load(), 1) << "the splash window was not there after its first pass";
  // The first pass over a black background, composed here from the same pictures.
  image pic{}, mask{};
  ASSERT_EQ(img_load("sormandelix/splash.tga", &pic, -1, -1), 0);
  ASSERT_EQ(img_load("sormandelix/splash_mask.tga", &mask, -1, -1), 0);
  std::vector<uint8_t> background(splash_pixels * 3, 0), overlay(splash_pixels, 0), block(splash_pixels * 3);
  splash_compose(background.data(), reinterpret_cast<const uint32_t*>(pic.pixels), mask.pixels,
                 overlay.data(), block.data());
  int mismatches = 0;
  for (int i = 0; i < splash_pixels; ++i) {
    const uint32_t want = uint32_t(block[i * 3 + 2]) << 16 | uint32_t(block[i * 3 + 1]) << 8 | block[i * 3];
    mismatches += (seen_pixels[static_cast<size_t>(i)] & 0xFFFFFF) != want;
  }
  EXPECT_EQ(mismatches, 0);
  img_free(&pic);
  img_free(&mask);
  // Stopped before the displays came up: no splash window in the frame loop.
  ASSERT_EQ(eng_run_frames(2), 2);
  EXPECT_EQ(splash_running.load(), 0);
  EXPECT_EQ(app_splash_window.load(), 0);
  int32_t w = 0, h = 0;
  const int id = seen_window.load();
  if (plat_window_valid(id)) {  // the id may be taken again by the output window
    ASSERT_EQ(plat_window_client_size(id, &w, &h), 1);
    EXPECT_FALSE(w == splash_width && h == splash_height);
  }
  const int passes = seen_passes.load();
  ASSERT_EQ(eng_run_frames(2), 2);
  EXPECT_EQ(seen_passes.load(), passes);  // no pass after the stop
}

TEST_F(SplashXvfb, SmallPicturesAreRefused) {
  struct {
    int pw, ph, mw, mh;
  } cases[] = {{100, 100, 100, 100}, {384, 256, 383, 256}, {384, 255, 384, 256}};
  for (const auto& c : cases) {
    testsup::ScratchDir dir;
    testsup::write_file("dat/sormandelix/splash.tga", tga(c.pw, c.ph, 4, 0x80));
    testsup::write_file("dat/sormandelix/splash_mask.tga", tga(c.mw, c.mh, 1, 0xFF));
    testsup::write_file("sormandelix.ini", "timeline_play\nres_x=640\nres_y=360\n");
    const int mark = log_count();
    ASSERT_EQ(eng_run_start(options()), 1);
    EXPECT_TRUE(testsup::log_has_since(mark, ". splash: pictures must be 384x256 - no splash"));
    EXPECT_EQ(seen_passes.load(), 0);
    EXPECT_EQ(eng_run_frames(1), 1);
    eng_shutdown();
  }
}
