// The Flash host on the platform's player (Ruffle in a headless Chromium), with small movies
// written here: exact colours at chosen points, the timeline stopped, stepped and played, the
// background colour, the view's zoom and pan, the header's frame count, a button under the
// pointer, four movies at once, and a browser that dies. One browser serves the whole suite.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "core/log.h"
#include "platform/plat_flash.h"
#include "sources/media/flash_host.h"
#include "tests/platform/swf_movies.h"
#include "tests/test_support.h"

namespace {
constexpr int32_t W = 320, H = 180;
constexpr uint32_t red = 0xFF0000, green = 0x00FF00, yellow = 0xFFFF00, blue = 0x0000FF;
constexpr uint32_t dark = 0x202020, grey = 0x808080;

std::string player_files() { return testsup::build_dir() + "/ruffle"; }

// Empty when the player can run here; else what is missing.
std::string missing() {
  if (::access("/usr/lib/chromium/chromium", X_OK) != 0) return "Debian's chromium";
  if (::access((player_files() + "/ruffle.js").c_str(), R_OK) != 0)
    return "the Flash player's files in " + player_files();
  return std::string();
}

class FlashPlayer : public ::testing::Test {
 protected:
  static inline std::string movies;
  static inline bool up = false;

  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/sorm-flash-test-XXXXXX";
    movies = ::mkdtemp(tmpl) ? tmpl : "";
    testsup::write_file(movies + "/move.swf", swftest::swf_bytes(swftest::moving_rect()));
    testsup::write_file(movies + "/still.swf", swftest::swf_bytes(swftest::still_rect()));
    testsup::write_file(movies + "/button.swf", swftest::swf_bytes(swftest::button_movie()));
    testsup::write_file(movies + "/other.swf",
                        swftest::swf_bytes(swftest::still_rect(0x004000, 0xFF00FF)));
  }
  static void TearDownTestSuite() {
    flash_host_shutdown();
    plat_flash_set_player_dir(nullptr);
    up = false;
    testsup::run_command("rm -rf '" + movies + "'", nullptr);
  }

  void SetUp() override {
    const std::string why = missing();
    if (!why.empty()) GTEST_SKIP() << "needs " << why << " (scripts/install-deps.sh installs it)";
    flash_set_backend(flash_platform_backend());
    plat_flash_set_player_dir(player_files().c_str());
    plat_flash_set_browser(nullptr);
    // One browser for the suite; a test that ended it gets a new one.
    if (!up || plat_flash_browser_pid() == 0) {
      flash_host_shutdown();
      const int mark = log_count();
      up = flash_host_init(0x40000, W, H, nullptr) == 1;
      ASSERT_TRUE(up) << testing::PrintToString(testsup::log_lines_since(mark));
    }
  }

  // Loads and waits until the player has read the new movie's header (the old picture may
  // still show until then).
  static void load(int32_t i, const char* name) {
    ASSERT_EQ(flash_load(i, ("file://" + movies + "/" + name).c_str()), 1);
    ASSERT_TRUE(until(i, [i] { return flash_total_frames(i) > 0; })) << name;
  }
  // Waits until no picture came for 600 ms.
  static bool settled(int32_t i) {
    int32_t seen = -1;
    auto quiet_since = std::chrono::steady_clock::now();
    return until(i, [&] {
      const int32_t now = plat_flash_current_frame(i);
      const auto t = std::chrono::steady_clock::now();
      if (now != seen) {
        seen = now;
        quiet_since = t;
      }
      return t - quiet_since > std::chrono::milliseconds(600);
    });
  }
  // The host's picture is bottom-up.
  static uint32_t px(int32_t i, int32_t x, int32_t y) {
    return flash_bits(i)[static_cast<size_t>(H - 1 - y) * W + x] & 0xFFFFFF;
  }
  // Renders until `ok` holds; false after 30 s (a browser that never delivers).
  static bool until(int32_t i, const std::function<bool()>& ok) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      flash_render(i);
      if (ok()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // First x on row y with colour c, -1 if none.
  static int32_t first(int32_t i, int32_t y, uint32_t c) {
    for (int32_t x = 0; x < W; ++x)
      if (px(i, x, y) == c) return x;
    return -1;
  }
  // Left edge of the moving rectangle when the whole picture is one of the movie's frames:
  // a green 40 x 20 block at 20 + 4k, 30 on red, nothing else.
  static int32_t frame_edge(int32_t i) {
    const int32_t x0 = first(i, 40, green);
    if (x0 < 20 || (x0 - 20) % 4 != 0 || x0 + 40 > W) return -1;
    for (const int32_t y : {0, 29, 30, 49, 50, H - 1})
      for (int32_t x = 0; x < W; ++x) {
        const bool inside = y >= 30 && y < 50 && x >= x0 && x < x0 + 40;
        if (px(i, x, y) != (inside ? green : red)) return -1;
      }
    return x0;
  }
  static std::string row(int32_t i, int32_t y) {
    std::string s;
    for (int32_t x = 0; x < W; x += 8) s += std::to_string(px(i, x, y)) + " ";
    return s;
  }
};

TEST_F(FlashPlayer, FourMoviesAtOnceEachInItsOwnRow) {
  load(0, "move.swf");
  load(1, "still.swf");
  load(2, "button.swf");
  load(3, "other.swf");
  struct want {
    int32_t x, y;
    uint32_t colour;
  };
  const std::vector<want> wants[4] = {
      {{5, 5, red}, {310, 175, red}},
      {{99, 80, dark}, {100, 60, yellow}, {139, 99, yellow}, {140, 80, dark}, {120, 100, dark}},
      {{5, 5, grey}, {100, 70, blue}, {159, 109, blue}, {160, 90, grey}},
      {{5, 5, 0x004000}, {100, 60, 0xFF00FF}, {139, 99, 0xFF00FF}, {99, 60, 0x004000}}};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(until(i, [&] {
      for (const want& w : wants[i])
        if (px(i, w.x, w.y) != w.colour) return false;
      return true;
    })) << "row " << i << ": " << row(i, 80);
  }
  // The moving movie shows whole frames of its own, and its header's frame count.
  EXPECT_TRUE(until(0, [] { return frame_edge(0) >= 0; })) << row(0, 40);
  EXPECT_TRUE(until(0, [] { return flash_total_frames(0) == 50; })) << flash_total_frames(0);
  EXPECT_TRUE(until(1, [] { return flash_total_frames(1) == 1; })) << flash_total_frames(1);
}

TEST_F(FlashPlayer, TimelineStopsStepsPlaysOverItsBackground) {
  load(0, "move.swf");
  int32_t edge = -1;
  ASSERT_TRUE(until(0, [&] { return (edge = frame_edge(0)) >= 0; })) << row(0, 40);
  // A later picture shows the rectangle moved on by whole steps.
  ASSERT_TRUE(until(0, [&] { const int32_t e = frame_edge(0); return e >= 0 && e != edge; }));
  // Stop holds the picture (a frame on its way may still come).
  flash_control(0, 1);
  ASSERT_TRUE(settled(0));
  ASSERT_TRUE(until(0, [&] { return (edge = frame_edge(0)) >= 0; }));
  if (edge > 200) {
    flash_control(0, 2);
    ASSERT_TRUE(until(0, [&] { return frame_edge(0) == edge - 4; })) << edge << " " << row(0, 40);
    edge -= 4;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  flash_render(0);
  EXPECT_EQ(frame_edge(0), edge);
  // Next frame and previous frame: one step each way, stopped there.
  flash_control(0, 3);
  EXPECT_TRUE(until(0, [&] { return frame_edge(0) == edge + 4; })) << edge << " " << row(0, 40);
  flash_control(0, 2);
  EXPECT_TRUE(until(0, [&] { return frame_edge(0) == edge; })) << edge << " " << row(0, 40);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  flash_render(0);
  EXPECT_EQ(frame_edge(0), edge);
  // The background colour replaces the stage's; negative gives the movie's own back.
  flash_bgcolor(0, 0x0000FF);
  EXPECT_TRUE(until(0, [&] {
    return px(0, 5, 5) == blue && px(0, 5, 175) == blue && px(0, edge, 30) == green &&
           px(0, edge + 39, 49) == green;
  })) << row(0, 5);
  flash_bgcolor(0, -1);
  EXPECT_TRUE(until(0, [&] { return frame_edge(0) == edge; })) << row(0, 5);
  // Play moves on.
  flash_control(0, 0);
  EXPECT_TRUE(until(0, [&] { const int32_t e = frame_edge(0); return e >= 0 && e != edge; }));
}

TEST_F(FlashPlayer, ZoomAndPanMoveTheEdgesByTheirPixels) {
  load(1, "still.swf");
  // The rectangle spans 100..140 x 60..100 of a 320 x 180 stage shown whole.
  const auto edges = [](int32_t left, int32_t right, int32_t top) {
    return [=] {
      const int32_t mid = (left + right) / 2;
      return px(1, left - 1, 80) == dark && px(1, left, 80) == yellow && px(1, right - 1, 80) == yellow &&
             px(1, right, 80) == dark && px(1, mid, top - 1) == dark && px(1, mid, top) == yellow;
    };
  };
  ASSERT_TRUE(until(1, edges(100, 140, 60))) << row(1, 80);
  // The whole movie is in view: a pan has nowhere to go.
  flash_pan(1, 10, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(until(1, edges(100, 140, 60))) << row(1, 80);
  // 50: twice the size about the centre (160, 90).
  flash_zoom(1, 50);
  EXPECT_TRUE(until(1, edges(40, 120, 30))) << row(1, 80);
  // The view moves 20 pixels right: the picture 20 left.
  flash_pan(1, 20, 0);
  EXPECT_TRUE(until(1, edges(20, 100, 30))) << row(1, 80);
  flash_pan(1, 0, -10);
  EXPECT_TRUE(until(1, edges(20, 100, 40))) << row(1, 80);
  // 200: half the size, the stage's own background around it.
  flash_zoom(1, 200);
  EXPECT_TRUE(until(1, edges(130, 150, 75))) << row(1, 80);
  EXPECT_EQ(px(1, 2, 2), dark);
  // 0: the whole movie again.
  flash_zoom(1, 0);
  flash_zoom(1, 100);
  EXPECT_TRUE(until(1, edges(100, 140, 60))) << row(1, 80);
}

TEST_F(FlashPlayer, ButtonTakesItsOverStateUnderThePointer) {
  load(2, "button.swf");
  ASSERT_TRUE(until(2, [] { return px(2, 130, 90) == blue && px(2, 5, 5) == grey; })) << row(2, 90);
  flash_mouse(2, 130, 90, 0);
  EXPECT_TRUE(until(2, [] { return px(2, 130, 90) == yellow && px(2, 100, 70) == yellow; })) << row(2, 90);
  flash_mouse(2, 5, 5, 0);
  EXPECT_TRUE(until(2, [] { return px(2, 130, 90) == blue; })) << row(2, 90);
}

TEST_F(FlashPlayer, ABrowserThatDiesLeavesBlackRowsAndOneLine) {
  load(3, "other.swf");
  ASSERT_TRUE(until(3, [] { return px(3, 5, 5) == 0x004000; }));
  const int64_t pid = plat_flash_browser_pid();
  ASSERT_GT(pid, 0);
  const int mark = log_count();
  ::kill(static_cast<pid_t>(-pid), SIGKILL);
  EXPECT_TRUE(until(3, [] { return px(3, 5, 5) == 0 && px(3, 120, 80) == 0; }));
  // The host goes on without waiting: loads, renders and controls do nothing.
  load(3, "still.swf");
  flash_control(3, 0);
  flash_render(3);
  EXPECT_EQ(px(3, 120, 80), 0u);
  int lines = 0;
  for (const std::string& l : testsup::log_lines_since(mark))
    if (l.find("flash: the player's browser ended") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(plat_flash_browser_pid(), 0);
  flash_host_shutdown();
  up = false;
  // No process of the browser's group is left.
  EXPECT_TRUE(until(3, [&] { return ::kill(static_cast<pid_t>(-pid), 0) != 0; }));
}

// Set-up fails, naming what is missing, and the host stays without instances.
TEST(FlashPlayerMissing, InitFailsWithOneLineNamingIt) {
  flash_host_shutdown();
  flash_set_backend(flash_platform_backend());
  struct missing_case {
    const char* browser;
    const char* player;
    const char* line;
  };
  const std::string files = player_files();
  const missing_case cases[] = {
      {"/nonexistent/chromium", files.c_str(), "flash: no browser to play Flash movies: /nonexistent/chromium"},
      {nullptr, "/nonexistent/ruffle", "flash: the Flash player's files are missing in /nonexistent/ruffle"},
  };
  for (const missing_case& c : cases) {
    plat_flash_set_browser(c.browser);
    plat_flash_set_player_dir(c.player);
    const int mark = log_count();
    EXPECT_EQ(flash_host_init(0x40000, W, H, nullptr), 0) << c.line;
    EXPECT_TRUE(testsup::log_has_since(mark, c.line))
        << testing::PrintToString(testsup::log_lines_since(mark));
    EXPECT_EQ(flash_bits(0) == nullptr || plat_flash_browser_pid() == 0, true);
    flash_host_shutdown();
  }
  plat_flash_set_browser(nullptr);
  plat_flash_set_player_dir(nullptr);
}

TEST(FlashPlayerView, ZoomAndPanPlaceTheElement) {
  struct step {
    int32_t zoom;  // 0 none
    int32_t dx, dy;
    plat_flash_place want;
  };
  // 320 x 180 output; the element is the movie shown whole at magnification m.
  const step steps[] = {
      {0, 0, 0, {0, 0, 320, 180}},         // reset
      {0, -4, -4, {0, 0, 320, 180}},       // the whole movie in view: nowhere to pan
      {50, 0, 0, {-160, -90, 640, 360}},   // twice the size about the centre
      {50, 0, 0, {-480, -270, 1280, 720}}, // relative: four times
      {0, 600, 0, {-960, -270, 1280, 720}},  // the pan stops at the movie's right edge
      {200, 0, 0, {-320, -90, 640, 360}},  // half of that: the view kept inside the movie
      {200, 0, 0, {0, 0, 320, 180}},
      {400, 0, 0, {120, 68, 80, 45}},      // a quarter size, centred
      {0, -200, 0, {240, 68, 80, 45}},     // moves within the output, no further
  };
  plat_flash_view v = plat_flash_view_reset(W, H);
  for (const step& s : steps) {
    if (s.zoom) plat_flash_view_zoom(&v, W, H, s.zoom);
    if (s.dx || s.dy) plat_flash_view_pan(&v, W, H, s.dx, s.dy);
    const plat_flash_place p = plat_flash_view_place(v, W, H);
    EXPECT_EQ(p.ox, s.want.ox) << s.zoom << " " << s.dx;
    EXPECT_EQ(p.oy, s.want.oy) << s.zoom << " " << s.dx;
    EXPECT_EQ(p.ew, s.want.ew) << s.zoom << " " << s.dx;
    EXPECT_EQ(p.eh, s.want.eh) << s.zoom << " " << s.dx;
  }
  // Enlarging stops at the largest magnification; 0 starts over.
  for (int k = 0; k < 10; ++k) plat_flash_view_zoom(&v, W, H, 10);
  EXPECT_EQ(plat_flash_view_place(v, W, H).ew, static_cast<int32_t>(W * plat_flash_max_zoom));
  plat_flash_view_zoom(&v, W, H, 0);
  EXPECT_EQ(plat_flash_view_place(v, W, H).ew, W);
}

}  // namespace
