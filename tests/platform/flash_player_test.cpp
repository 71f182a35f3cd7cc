// The Flash host on the platform's player (Ruffle in a headless Chromium), with small movies
// written here: exact colours at chosen points, the timeline stopped, stepped and played, the
// background colour, the view's zoom and pan, the header's frame count, a button under the
// pointer, four movies at once, and a browser that dies. One browser serves the whole suite;
// the tests that end it or start browsers of their own come last.
#include <arpa/inet.h>
#include <fcntl.h>
#include <lzma.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <zlib.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "core/globals.h"
#include "core/log.h"
#include "platform/plat_flash.h"
#include "platform/plat_http.h"
#include "sources/media/flash_host.h"
#include "data/gen/gen_swf.h"
#include "tests/test_support.h"

namespace {
constexpr int32_t W = 320, H = 180;
constexpr uint32_t red = 0xFF0000, green = 0x00FF00, yellow = 0xFFFF00, blue = 0x0000FF;
constexpr uint32_t dark = 0x202020, grey = 0x808080;

std::string player_files() { return testsup::build_dir() + "/ruffle"; }

// The movies, on a 320 x 180 stage at 25 frames/s.
swf_movie stage(uint32_t bg) {
  swf_movie m;
  m.width = W;
  m.height = H;
  m.background = bg;
  return m;
}
// A red stage; a green 40 x 20 rectangle at 20, 30 moving 4 pixels right a frame, 50 frames
// (at `rate` frames/s).
swf_movie moving_rect(int rate = 25) {
  swf_movie m = stage(red);
  m.frame_rate = static_cast<uint16_t>(rate << 8);
  m.shapes.push_back(swf_rect_shape(1, 40, 20, green));
  m.frames.push_back({{}, {{1, 1, 20, 30}}});
  for (int32_t f = 1; f < 50; ++f) m.frames.push_back({{}, {{1, 0, 20 + 4 * f, 30}}});
  return m;
}
// One frame with a 40 x 40 rectangle at 100..140 x 60..100.
swf_movie still_rect(uint32_t bg, uint32_t fill) {
  swf_movie m = stage(bg);
  m.shapes.push_back(swf_rect_shape(1, 40, 40, fill));
  m.frames.push_back({{}, {{1, 1, 100, 60}}});
  return m;
}
// A grey stage with a button at 100, 70 (60 x 40): blue, yellow while the pointer is over it.
swf_movie button_movie() {
  swf_movie m = stage(grey);
  m.shapes.push_back(swf_rect_shape(1, 60, 40, blue));
  m.shapes.push_back(swf_rect_shape(2, 60, 40, yellow));
  m.buttons.push_back({3, 1, 2, 2, 1});
  m.frames.push_back({{}, {{1, 3, 100, 70}}});
  return m;
}
// A dark stage whose first frame's script never ends.
swf_movie endless_script() {
  swf_movie m = stage(dark);
  m.frames.push_back({});
  m.frames.push_back({});
  m.scripts.push_back({0, swf_endless_loop_action()});
  return m;
}
// A grey stage that loads `url` into level 1 in its first frame; `frames` frames, looping.
swf_movie loader(const char* url, size_t frames) {
  swf_movie m = stage(grey);
  m.frames.resize(frames);
  m.scripts.push_back({0, swf_get_url_action(url, "_level1")});
  return m;
}
// A loader of "huge.bin" (two frames) that first asks for the same file where the row's earlier
// movies were served (generation 0 comes before the row's first movie) into level 2.
swf_movie greedy_loader() {
  swf_movie m = loader("huge.bin", 2);
  std::vector<uint8_t> earlier = swf_get_url_action("../0/huge.bin", "_level2");
  m.scripts[0].actions.insert(m.scripts[0].actions.begin(), earlier.begin(), earlier.end());
  return m;
}
// The movie `m` packed ('C' zlib, 'Z' LZMA) with `extra` zero bytes unpacked after its end that
// its header does not count.
std::string packed_past_its_length(const swf_movie& m, char kind, size_t extra) {
  const std::vector<uint8_t> plain = swf_write(m);
  std::string body(plain.begin() + 8, plain.end());
  body.append(extra, '\0');
  std::string out = std::string(1, kind) + "WS" + std::string(plain.begin() + 3, plain.begin() + 8);
  if (kind == 'C') {
    uLongf n = compressBound(body.size());
    std::string z(n, '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(body.data()), body.size(), 9);
    z.resize(n);
    return out + z;
  }
  // LZMA's "alone" form is 5 property bytes, 8 bytes of size, then the data; the movie's is
  // the packed length, the 5 property bytes, then the data.
  lzma_stream z = LZMA_STREAM_INIT;
  lzma_options_lzma opt;
  lzma_lzma_preset(&opt, 6);
  if (lzma_alone_encoder(&z, &opt) != LZMA_OK) return std::string();
  std::string alone(body.size() + 4096, '\0');
  z.next_in = reinterpret_cast<const uint8_t*>(body.data());
  z.avail_in = body.size();
  z.next_out = reinterpret_cast<uint8_t*>(alone.data());
  z.avail_out = alone.size();
  const bool done = lzma_code(&z, LZMA_FINISH) == LZMA_STREAM_END;
  alone.resize(alone.size() - z.avail_out);
  lzma_end(&z);
  if (!done || alone.size() < 13) return std::string();
  const uint32_t data = static_cast<uint32_t>(alone.size() - 13);
  for (int k = 0; k < 4; ++k) out += static_cast<char>(data >> (8 * k));
  return out + alone.substr(0, 5) + alone.substr(13);
}

void write_movie(const std::string& path, const swf_movie& m) {
  const std::vector<uint8_t> b = swf_write(m);
  testsup::write_file(path, std::string(b.begin(), b.end()));
}

class FlashPlayer : public ::testing::Test {
 protected:
  static inline std::string movies;
  static inline bool up = false;

  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/sorm-flash-test-XXXXXX";
    movies = ::mkdtemp(tmpl) ? tmpl : "";
    write_movie(movies + "/move.swf", moving_rect());
    write_movie(movies + "/still.swf", still_rect(dark, yellow));
    write_movie(movies + "/button.swf", button_movie());
    write_movie(movies + "/other.swf", still_rect(0x004000, 0xFF00FF));
    write_movie(movies + "/loop.swf", endless_script());
    write_movie(movies + "/main.swf", loader("other.swf", 1));
    write_movie(movies + "/greedy.swf", greedy_loader());
    testsup::run_command("truncate -s 100M '" + movies + "/huge.bin'", nullptr);
  }
  static void TearDownTestSuite() {
    flash_host_shutdown();
    plat_flash_set_player_dir(nullptr);
    up = false;
    testsup::run_command("rm -rf '" + movies + "'", nullptr);
  }

  void SetUp() override { set_up(true); }

  // `shared`: the suite's browser, started when none runs; else none (the test starts its own).
  void set_up(bool shared) {
    SORM_NEED_FLASH_PLAYER();
    flash_set_backend(flash_platform_backend());
    plat_flash_set_player_dir(player_files().c_str());
    plat_flash_set_browser(nullptr);
    if (!shared) {
      flash_host_shutdown();
      up = false;
      return;
    }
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
  // Stops row i's movie and gives the edge of the frame it stopped at. On a loaded machine a
  // picture drawn before the stop may come seconds after it, so no quiet spell tells the stop
  // apart; a step of the page's clock is answered after the stop, and its picture is the frame
  // the movie stopped at. The wall clock comes back at once: a stopped movie stays on it.
  static bool stop_at(int32_t i, int32_t* edge) {
    flash_control(i, 1);
    flash_advance(i, 1);
    flash_render(i);
    *edge = frame_edge(i);
    flash_advance(i, 0);
    return *edge >= 0;
  }
  // The host's picture is bottom-up.
  static uint32_t px(int32_t i, int32_t x, int32_t y) {
    return flash_bits(i)[static_cast<size_t>(H - 1 - y) * W + x] & 0xFFFFFF;
  }
  // Renders until `ok` holds; false after `seconds` (a browser that never delivers: the first
  // pages of a loaded machine's browser take tens of seconds).
  static bool until(int32_t i, const std::function<bool()>& ok, int seconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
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

// For the tests that start browsers of their own.
class FlashPlayerOwnBrowser : public FlashPlayer {
 protected:
  void SetUp() override { set_up(false); }
};

TEST_F(FlashPlayer, FourMoviesAtOnceEachInItsOwnRow) {
  const char* names[4] = {"move.swf", "still.swf", "button.swf", "other.swf"};
  for (int32_t i = 0; i < 4; ++i) ASSERT_EQ(flash_load(i, ("file://" + movies + "/" + names[i]).c_str()), 1);
  for (int32_t i = 0; i < 4; ++i) ASSERT_TRUE(until(i, [i] { return flash_total_frames(i) > 0; })) << names[i];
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
  // Stop holds the picture.
  ASSERT_TRUE(stop_at(0, &edge)) << row(0, 40);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  flash_render(0);
  EXPECT_EQ(frame_edge(0), edge) << row(0, 40);
  if (edge > 200) {
    flash_control(0, 2);
    ASSERT_TRUE(until(0, [&] { return frame_edge(0) == edge - 4; })) << edge << " " << row(0, 40);
    edge -= 4;
  }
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
  // 50: twice the size about the centre (160, 90). Every picture on the way is the old view
  // or the new one, never the old scale at the new place.
  flash_zoom(1, 50);
  bool between = false;
  EXPECT_TRUE(until(1, [&] {
    const bool now = edges(40, 120, 30)();
    between = between || (!now && !edges(100, 140, 60)());
    return now;
  })) << row(1, 80);
  EXPECT_FALSE(between);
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

// Processes whose command line names a browser switch, with this process's browser profile in
// it: the engines of other tests running beside this one have browsers of their own.
std::vector<pid_t> browser_processes(const char* kind) {
  const std::string profile = "sorm-flash-" + std::to_string(::getpid()) + "-";
  std::vector<pid_t> out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process that ends while it is read gives what was read (the stream would throw).
    const std::string cmd = testsup::read_file("/proc/" + name + "/cmdline");
    if (cmd.find(profile) != std::string::npos && cmd.find(kind) != std::string::npos)
      out.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return out;
}

int count_lines(int mark, const std::string& text) {
  int n = 0;
  for (const std::string& l : testsup::log_lines_since(mark))
    if (l.find(text) != std::string::npos) ++n;
  return n;
}

// Stepped by its caller (an export), the player's clock moves only with the steps: each step
// of one movie frame's time shows the movie's next frame, held while the movie loads.
TEST_F(FlashPlayer, SteppedClockShowsOneMovieFrameAStep) {
  ASSERT_EQ(flash_load(0, ("file://" + movies + "/move.swf").c_str()), 1);
  std::vector<int32_t> edges;
  for (int k = 0; k < 12; ++k) {
    flash_advance(0, 40);
    flash_render(0);
    edges.push_back(frame_edge(0));
  }
  // Without steps it stands.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  flash_render(0);
  const int32_t held = frame_edge(0);
  flash_advance(0, 0);
  ASSERT_GE(edges[0], 20) << testing::PrintToString(edges);
  for (size_t k = 1; k < edges.size(); ++k) EXPECT_EQ(edges[k], edges[k - 1] + 4) << testing::PrintToString(edges);
  EXPECT_EQ(held, edges.back());
  // The wall clock again: it moves on by itself.
  EXPECT_TRUE(until(0, [&] { const int32_t e = frame_edge(0); return e >= 0 && e != held; }));
}

// A movie loaded on a stepped clock starts at the first step after its load: that step shows its
// first frame however long the load took, and the k-th step of 40 ms after it the frame due at
// 40 k ms at the movie's own rate (frame f from f / rate seconds on, a frame due at a step shown
// there), whether the clock was stepped before the load (an export choosing a movie) or after.
// Stepped before, the step before the load shows the movie before it (a yellow square on dark
// grey), not black.
TEST_F(FlashPlayer, SteppedClockStartsAMovieAtItsFirstFrameAtItsOwnRate) {
  struct rate_case {
    int rate;
    bool stepped_before;
  };
  for (const rate_case c : {rate_case{25, true}, {25, false}, {12, true}, {30, true}, {8, false}}) {
    const std::string name = "rate" + std::to_string(c.rate) + ".swf";
    write_movie(movies + "/" + name, moving_rect(c.rate));
    if (c.stepped_before) {
      load(0, "still.swf");
      ASSERT_TRUE(until(0, [] { return px(0, 120, 80) == yellow && px(0, 5, 5) == dark; })) << row(0, 80);
      flash_advance(0, 40);
    }
    ASSERT_EQ(flash_load(0, ("file://" + movies + "/" + name).c_str()), 1);
    if (c.stepped_before) {
      flash_render(0);
      EXPECT_TRUE(px(0, 120, 80) == yellow && px(0, 99, 80) == dark && px(0, 5, 5) == dark)
          << c.rate << " frames/s: " << row(0, 80);
    }
    std::vector<int32_t> shown, want;
    for (int k = 0; k < 26; ++k) {
      flash_advance(0, 40);
      flash_render(0);
      const int32_t edge = frame_edge(0);
      shown.push_back(edge < 0 ? -1 : (edge - 20) / 4);
      want.push_back(40 * k * c.rate / 1000 % 50);
    }
    flash_advance(0, 0);
    EXPECT_EQ(shown, want) << c.rate << " frames/s, stepped " << (c.stepped_before ? "before" : "after")
                           << " the load";
  }
}

// One row's movie whose script runs on for ever holds only its own page: the other rows play
// on, the stuck one is named, and the next movie chosen there plays in a fresh player.
TEST_F(FlashPlayer, OneRowsEndlessScriptLeavesTheOtherRowsPlaying) {
  load(1, "move.swf");
  ASSERT_TRUE(until(1, [] { return frame_edge(1) >= 0; })) << row(1, 40);
  const int mark = log_count();
  ASSERT_EQ(flash_load(0, ("file://" + movies + "/loop.swf").c_str()), 1);
  const std::string stuck = "flash: row 0: the player of " + movies + "/loop.swf does not answer";
  std::set<int32_t> edges;
  // Named once its page has been silent longer than a busy machine keeps a healthy one (8 s),
  // after the movie loaded.
  EXPECT_TRUE(until(1, [&] {
    flash_render(1);
    edges.insert(frame_edge(1));
    return testsup::log_has_since(mark, stuck);
  }, 120)) << testing::PrintToString(testsup::log_lines_since(mark));
  // Meanwhile the moving movie showed one frame after another.
  EXPECT_GE(edges.size(), 10u);
  EXPECT_EQ(count_lines(mark, "does not answer"), 1);
  load(0, "still.swf");
  EXPECT_TRUE(until(0, [] { return px(0, 120, 80) == yellow && px(0, 99, 80) == dark; })) << row(0, 80);
}

// A packed movie whose stream unpacks past the length its header gives is refused with one
// line before the player has it, its row black (not the movie before); the row's player still
// plays the next movie.
TEST_F(FlashPlayer, PackedMoviesThatUnpackPastTheirLengthAreRefused) {
  for (const char kind : {'C', 'Z'}) {
    const std::string name = std::string(1, kind) + "ws_past.swf";
    const std::string bytes = packed_past_its_length(still_rect(dark, yellow), kind, 4 << 20);
    ASSERT_FALSE(bytes.empty());
    testsup::write_file(movies + "/" + name, bytes);
    const uint32_t declared = static_cast<uint8_t>(bytes[4]) | static_cast<uint8_t>(bytes[5]) << 8;
    const int mark = log_count();
    ASSERT_EQ(flash_load(2, ("file://" + movies + "/" + name).c_str()), 1);
    const std::string line = "unpacks past the " + std::to_string(declared) + " bytes its header declares";
    EXPECT_TRUE(until(2, [&] { return testsup::log_has_since(mark, line); }))
        << kind << " " << testing::PrintToString(testsup::log_lines_since(mark));
    EXPECT_TRUE(until(2, [] { return px(2, 120, 80) == 0u && px(2, 5, 5) == 0u; })) << kind << " " << row(2, 80);
    load(2, "other.swf");
    EXPECT_TRUE(until(2, [] { return px(2, 120, 80) == 0xFF00FF; })) << kind << " " << row(2, 80);
    EXPECT_EQ(count_lines(mark, "unpacks past"), 1) << kind;
  }
}

// A movie that asks its folder, frame after frame, for a file larger than a row is served is
// refused with one line, and the row plays on; what it asks where the row's earlier movies were
// served is dropped without a line.
TEST_F(FlashPlayer, AMovieThatAsksForTooMuchIsRefusedOnce) {
  const int mark = log_count();
  load(3, "greedy.swf");
  EXPECT_TRUE(until(3, [&] { return testsup::log_has_since(mark, "huge.bin"); }))
      << testing::PrintToString(testsup::log_lines_since(mark));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // it asks again and again
  EXPECT_EQ(count_lines(mark, "refused"), 1) << testing::PrintToString(testsup::log_lines_since(mark));
  EXPECT_TRUE(testsup::log_has_since(mark, "flash: row 3: " + movies + "/greedy.swf: refused"));
  // A file over the bound of one answer is named as such, whatever it would take at once.
  EXPECT_TRUE(testsup::log_has_since(mark, "huge.bin (larger than 64 MB)"))
      << testing::PrintToString(testsup::log_lines_since(mark));
  EXPECT_TRUE(until(3, [] { return px(3, 5, 5) == grey; })) << row(3, 5);
}

// A web server of the test's own on the loopback address: files by path, the paths asked for;
// the answers for the paths in `late` come that many ms after the request.
class web_server {
 public:
  explicit web_server(std::map<std::string, std::string> files, std::map<std::string, int> late = {})
      : files_(std::move(files)), late_(std::move(late)) {
    fd_ = testsup::listen_loopback(&port_);
    if (fd_ < 0) return;
    thread_ = std::thread([this] { serve(); });
  }
  ~web_server() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }
  std::vector<std::string> asked() {
    std::lock_guard<std::mutex> l(m_);
    return asked_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      std::string req;
      char buf[4096];
      while (req.find("\r\n\r\n") == std::string::npos) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 2000) <= 0) break;
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        req.append(buf, static_cast<size_t>(n));
      }
      const size_t a = req.find(' '), b = a == std::string::npos ? a : req.find(' ', a + 1);
      const std::string path = b == std::string::npos ? std::string() : req.substr(a + 1, b - a - 1);
      {
        std::lock_guard<std::mutex> l(m_);
        asked_.push_back(path);
      }
      if (const auto d = late_.find(path); d != late_.end())
        std::this_thread::sleep_for(std::chrono::milliseconds(d->second));
      const auto it = files_.find(path);
      const std::string reply =
          it == files_.end()
              ? std::string("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n")
              : "HTTP/1.0 200 OK\r\nContent-Type: application/x-shockwave-flash\r\nContent-Length: " +
                    std::to_string(it->second.size()) + "\r\n\r\n" + it->second;
      for (size_t off = 0; off < reply.size();) {
        const ssize_t n = ::send(c, reply.data() + off, reply.size() - off, MSG_NOSIGNAL);
        if (n <= 0) break;
        off += static_cast<size_t>(n);
      }
      ::close(c);
    }
  }
  std::map<std::string, std::string> files_;
  std::map<std::string, int> late_;
  int fd_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex m_;
  std::vector<std::string> asked_;
};

std::string movie_bytes(const swf_movie& m) {
  const std::vector<uint8_t> b = swf_write(m);
  return std::string(b.begin(), b.end());
}

// A movie's own relative addresses resolve against its own location, a file's folder or a web
// address's, and a web movie on the loopback address plays.
TEST_F(FlashPlayer, AMoviesRelativeLoadsResolveAgainstItsOwnLocation) {
  web_server web({{"/dir/main.swf", movie_bytes(loader("other.swf", 1))},
                  {"/dir/other.swf", movie_bytes(still_rect(0x004000, 0xFF00FF))}});
  ASSERT_GT(web.port(), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(web.port()) + "/dir/main.swf";
  ASSERT_EQ(flash_load(0, url.c_str()), 1);
  load(1, "main.swf");
  // Level 1's rectangle over the loader's grey stage.
  for (const int32_t i : {0, 1})
    EXPECT_TRUE(until(i, [i] { return px(i, 120, 80) == 0xFF00FF && px(i, 5, 5) == grey; }))
        << "row " << i << ": " << row(i, 80) << "\n" << testing::PrintToString(web.asked());
  const std::vector<std::string> asked = web.asked();
  EXPECT_NE(std::find(asked.begin(), asked.end(), "/dir/other.swf"), asked.end()) << testing::PrintToString(asked);
}

// On a stepped clock what a movie asks for arrives between two steps: a movie that loads another
// into level 1 in its first frame shows it at the same step whether the answer comes at once or
// a second and a half later (rows 2 and 3, a case each).
TEST_F(FlashPlayer, SteppedClockTakesWhatAMovieAsksForBetweenTwoSteps) {
  int shown_at[2] = {-1, -1};
  for (const int k : {0, 1}) {
    const int32_t i = 2 + k;
    web_server web({{"/dir/main.swf", movie_bytes(loader("other.swf", 1))},
                    {"/dir/other.swf", movie_bytes(still_rect(0x004000, 0xFF00FF))}},
                   {{"/dir/other.swf", k * 1500}});
    ASSERT_GT(web.port(), 0);
    flash_advance(i, 40);
    ASSERT_EQ(flash_load(i, ("http://127.0.0.1:" + std::to_string(web.port()) + "/dir/main.swf").c_str()), 1);
    for (int step = 0; step < 60 && shown_at[k] < 0; ++step) {
      flash_advance(i, 40);
      flash_render(i);
      if (px(i, 120, 80) == 0xFF00FF) shown_at[k] = step;
    }
    flash_advance(i, 0);
  }
  EXPECT_GE(shown_at[0], 1);
  EXPECT_EQ(shown_at[0], shown_at[1]);
}

// A web host of the test's own on the loopback address that answers as hostile hosts do: paths
// that start with "/hang" get no answer (their connections are held open until it ends),
// "/moved" paths a redirect to "/still.swf", any other its file or 404. One thread, which never
// waits on a connection; it stops by itself.
class hostile_web {
 public:
  explicit hostile_web(std::map<std::string, std::string> files) : files_(std::move(files)) {
    fd_ = testsup::listen_loopback(&port_, 64);
    if (fd_ < 0) return;
    thread_ = std::thread([this] { serve(); });
  }
  ~hostile_web() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int count(const std::string& prefix) {
    std::lock_guard<std::mutex> l(m_);
    int n = 0;
    for (const std::string& p : asked_) n += p.rfind(prefix, 0) == 0;
    return n;
  }

 private:
  struct conn {
    int fd;
    std::string req;
  };
  void answer(conn& c) {
    const size_t a = c.req.find(' '), b = a == std::string::npos ? a : c.req.find(' ', a + 1);
    const std::string path = b == std::string::npos ? std::string() : c.req.substr(a + 1, b - a - 1);
    {
      std::lock_guard<std::mutex> l(m_);
      asked_.push_back(path);
    }
    if (path.rfind("/hang", 0) == 0) {
      held_.push_back(c.fd);
      c.fd = -1;
      return;
    }
    std::string reply;
    const auto it = files_.find(path);
    if (path.rfind("/moved", 0) == 0) {
      reply = "HTTP/1.0 302 Found\r\nLocation: /still.swf\r\nContent-Length: 0\r\n\r\n";
    } else if (it == files_.end()) {
      reply = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    } else {
      reply = "HTTP/1.0 200 OK\r\nContent-Type: application/x-shockwave-flash\r\nContent-Length: " +
              std::to_string(it->second.size()) + "\r\n\r\n" + it->second;
    }
    // Small answers: the socket's buffer takes them whole.
    for (size_t off = 0; off < reply.size();) {
      const ssize_t n = ::send(c.fd, reply.data() + off, reply.size() - off, MSG_NOSIGNAL);
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
    ::close(c.fd);
    c.fd = -1;
  }
  void serve() {
    std::vector<conn> open;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (!stop_ && std::chrono::steady_clock::now() < end) {
      std::vector<pollfd> p{{fd_, POLLIN, 0}};
      for (const conn& c : open) p.push_back({c.fd, POLLIN, 0});
      if (::poll(p.data(), p.size(), 20) <= 0) continue;
      if (p[0].revents & POLLIN) {
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) open.push_back({c, std::string()});
      }
      for (size_t k = 1; k < p.size(); ++k) {
        if (!(p[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        conn& c = open[k - 1];
        char buf[4096];
        const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
        if (n <= 0) {
          ::close(c.fd);
          c.fd = -1;
          continue;
        }
        c.req.append(buf, static_cast<size_t>(n));
        if (c.req.find("\r\n\r\n") != std::string::npos) answer(c);
      }
      std::erase_if(open, [](const conn& c) { return c.fd < 0; });
    }
    for (const conn& c : open) ::close(c.fd);
    for (const int fd : held_) ::close(fd);
  }
  std::map<std::string, std::string> files_;
  int fd_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex m_;
  std::vector<std::string> asked_;
  std::vector<int> held_;
};

// A grey stage that asks its own host for `path` four times a frame (into levels 1 to 4), or
// four times once with a single frame.
swf_movie asks_four_times(const char* path, size_t frames = 2) {
  swf_movie m = stage(grey);
  m.frames.resize(frames);
  std::vector<uint8_t> all;
  for (int k = 1; k <= 4; ++k) {
    const std::vector<uint8_t> a = swf_get_url_action(path, ("_level" + std::to_string(k)).c_str());
    all.insert(all.end(), a.begin(), a.end());
  }
  m.scripts.push_back({0, all});
  return m;
}

// A web movie that asks its host, four times a frame, for an address that never answers holds
// neither another row, nor the row's next movie.
TEST_F(FlashPlayer, OneRowsHangingHostHoldsNoOtherRowNorItsNextMovie) {
  hostile_web web({{"/m.swf", movie_bytes(asks_four_times("hang"))}});
  const int mark = log_count();
  ASSERT_EQ(flash_load(0, web.url("/m.swf").c_str()), 1);
  ASSERT_TRUE(until(0, [&] { return web.count("/hang") >= 1; }))
      << web.count("/hang") << "\n" << testing::PrintToString(testsup::log_lines_since(mark));
  ASSERT_EQ(flash_load(1, ("file://" + movies + "/still.swf").c_str()), 1);
  EXPECT_TRUE(until(1, [] { return px(1, 120, 80) == yellow && px(1, 99, 80) == dark; })) << row(1, 80);
  ASSERT_EQ(flash_load(0, ("file://" + movies + "/other.swf").c_str()), 1);
  EXPECT_TRUE(until(0, [] { return px(0, 120, 80) == 0xFF00FF && px(0, 5, 5) == 0x004000; })) << row(0, 80);
}

// A web movie that loads three small movies of its host at once gets all three: what a request
// is counted as is what came.
TEST_F(FlashPlayer, AMovieLoadingThreeSmallFilesAtOnceGetsThemAll) {
  swf_movie three = stage(grey);
  three.frames.resize(1);
  std::vector<uint8_t> all;
  for (const char* name : {"a", "b", "c"}) {
    const std::vector<uint8_t> a =
        swf_get_url_action((std::string(name) + ".swf").c_str(), (std::string("_level") + (name[0] == 'a' ? "1" : name[0] == 'b' ? "2" : "3")).c_str());
    all.insert(all.end(), a.begin(), a.end());
  }
  three.scripts.push_back({0, all});
  const std::string small = movie_bytes(stage(dark));
  hostile_web web({{"/three.swf", movie_bytes(three)}, {"/a.swf", small}, {"/b.swf", small}, {"/c.swf", small}});
  const int mark = log_count();
  ASSERT_EQ(flash_load(2, web.url("/three.swf").c_str()), 1);
  EXPECT_TRUE(until(2, [&] { return web.count("/a.swf") >= 1 && web.count("/b.swf") >= 1 && web.count("/c.swf") >= 1; }))
      << testing::PrintToString(testsup::log_lines_since(mark));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(count_lines(mark, "refused"), 0) << testing::PrintToString(testsup::log_lines_since(mark));
}

// A packed movie whose header declares more than a movie may be (4 GB here, with a small
// stream) is refused with one line, however it comes: as a web movie of the list, or loaded by
// a movie of the folder; a web host's redirect is named as one that is not followed.
TEST_F(FlashPlayer, MoviesThatCannotBeServedAreNamedForWhatTheyAre) {
  std::string big = packed_past_its_length(still_rect(dark, yellow), 'C', 0);
  ASSERT_GE(big.size(), 8u);
  for (int k = 4; k < 8; ++k) big[static_cast<size_t>(k)] = '\xFF';
  testsup::write_file(movies + "/big4g.swf", big);
  write_movie(movies + "/bigloader.swf", loader("big4g.swf", 1));
  hostile_web web({{"/big4g.swf", big}});
  const std::string declares = "(its header declares 4294967295 bytes unpacked, over the 64 MB a movie may be)";
  struct arrival {
    std::string url, line;
  };
  const arrival arrivals[] = {
      {web.url("/big4g.swf"), "refused " + web.url("/big4g.swf") + " " + declares},
      {"file://" + movies + "/bigloader.swf", "refused " + movies + "/big4g.swf " + declares},
      {web.url("/moved.swf"), "refused " + web.url("/moved.swf") +
                                  " (its host answers 302, a redirect to /still.swf, which is not followed)"},
  };
  for (const arrival& a : arrivals) {
    const int mark = log_count();
    ASSERT_EQ(flash_load(2, a.url.c_str()), 1);
    EXPECT_TRUE(until(2, [&] { return testsup::log_has_since(mark, a.line); }))
        << a.url << "\n" << testing::PrintToString(testsup::log_lines_since(mark));
    EXPECT_EQ(count_lines(mark, "refused"), 1) << a.url;
    EXPECT_NE(px(2, 120, 80), yellow) << a.url;
  }
}

// A grey stage of two frames whose second frame loads `url` into level 1.
swf_movie loads_in_its_second_frame(const char* url) {
  swf_movie m = stage(grey);
  m.frames.resize(2);
  m.scripts.push_back({1, swf_get_url_action(url, "_level1")});
  return m;
}

// What one row's page may hold, for a scope (bytes), in a test's browser of its own: the
// browser ends with the scope, before the usual bound is back, so none of its pages is held to
// that bound with what it grew to.
class page_memory_for {
 public:
  explicit page_memory_for(int64_t bytes) { plat_flash_set_page_memory(bytes); }
  ~page_memory_for() {
    flash_host_shutdown();
    plat_flash_set_page_memory(0);
  }
  page_memory_for(const page_memory_for&) = delete;
  page_memory_for& operator=(const page_memory_for&) = delete;
};

// For the tests whose rows' players grow past a gigabyte with what they are served: their pages
// keep it (what a page may hold is tested apart), and the suite's browser ends with the test,
// so no page of a later test starts out holding it under the usual bound.
class FlashPlayerGreedy : public FlashPlayer {
 protected:
  void SetUp() override {
    plat_flash_set_page_memory(int64_t{8} << 30);
    set_up(true);
  }
  void TearDown() override {
    flash_host_shutdown();
    up = false;
    plat_flash_set_page_memory(0);
  }
};

// Three rows whose movies ask their own folders for a 40 MB file four times at once: one such
// file of all rows is on its way at a time (less than two of them in flight at most), what waits
// is served (nothing is refused), and the fourth row's next movie plays meanwhile, as do the
// greedy rows' next ones.
TEST_F(FlashPlayerGreedy, GreedyRowsStayWithinTheAnswersBoundAndTheOtherRowPlaysOn) {
  load(3, "still.swf");
  ASSERT_TRUE(until(3, [] { return px(3, 120, 80) == yellow; })) << row(3, 80);
  const int mark = log_count();
  std::string greedy[3];
  for (int32_t r = 0; r < 3; ++r) {
    const std::string dir = movies + "/greedy" + std::to_string(r);
    std::filesystem::create_directories(dir);
    write_movie(dir + "/g.swf", asks_four_times("big.bin", 1));
    testsup::run_command("truncate -s 40M '" + dir + "/big.bin'", nullptr);
    greedy[r] = dir + "/g.swf";
    ASSERT_EQ(flash_load(r, ("file://" + greedy[r]).c_str()), 1);
  }
  int64_t served[3];
  for (int32_t r = 0; r < 3; ++r) served[r] = plat_flash_served(r);
  // Two of each row's four files at least, one such file of all rows on its way at a time.
  const auto each_served_two = [&] {
    for (int32_t r = 0; r < 3; ++r)
      if (plat_flash_served(r) - served[r] < (80 << 20)) return false;
    return true;
  };
  ASSERT_TRUE(until(3, each_served_two, 240))
      << plat_flash_in_flight_peak() << "\n" << testing::PrintToString(testsup::log_lines_since(mark));
  ASSERT_EQ(flash_load(3, ("file://" + movies + "/other.swf").c_str()), 1);
  EXPECT_TRUE(until(3, [] { return px(3, 120, 80) == 0xFF00FF && px(3, 5, 5) == 0x004000; }, 240)) << row(3, 80);
  EXPECT_LT(plat_flash_in_flight_peak(), 80 << 20);
  EXPECT_EQ(count_lines(mark, "refused"), 0) << testing::PrintToString(testsup::log_lines_since(mark));
  // The greedy rows' next movies play (what was on its way to their pages went first).
  for (int32_t r = 0; r < 3; ++r) ASSERT_EQ(flash_load(r, ("file://" + movies + "/still.swf").c_str()), 1);
  for (int32_t r = 0; r < 3; ++r) EXPECT_TRUE(until(r, [r] { return px(r, 120, 80) == yellow; }, 240)) << row(r, 80);
}

// A movie that asks its folder for a 16 MB file four times a frame is served a largest answer's
// worth at once (64 MB) and then at most 8 MB a second, however fast the browser would take
// more, and is served on: the answers it is refused leave the browser's time to the other
// rows' movies.
TEST_F(FlashPlayerGreedy, AGreedyMovieIsServedItsRowsRateOverTime) {
  const std::string dir = movies + "/rate";
  std::filesystem::create_directories(dir);
  write_movie(dir + "/g.swf", asks_four_times("big.bin"));
  testsup::run_command("truncate -s 16M '" + dir + "/big.bin'", nullptr);
  constexpr int32_t r = 2;
  constexpr int64_t mb = 1 << 20;
  const int mark = log_count();
  const int64_t before = plat_flash_served(r);
  const auto chosen = std::chrono::steady_clock::now();
  ASSERT_EQ(flash_load(r, ("file://" + dir + "/g.swf").c_str()), 1);
  ASSERT_TRUE(until(r, [&] { return plat_flash_served(r) - before >= 64 * mb; }, 240))
      << plat_flash_served(r) - before << "\n" << testing::PrintToString(testsup::log_lines_since(mark));
  // It is served on after its first 64 MB, as its rate gives.
  EXPECT_TRUE(until(r, [&] { return plat_flash_served(r) - before >= 80 * mb; }, 240))
      << (plat_flash_served(r) - before) / mb << " MB\n" << testing::PrintToString(testsup::log_lines_since(mark));
  const int64_t served = plat_flash_served(r) - before;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - chosen).count();
  EXPECT_LE(served, 64 * mb + static_cast<int64_t>(8 * mb * seconds) + mb) << served / mb << " MB in " << seconds << " s";
  // Named once at most (a busy machine's movie may ask slowly enough never to be refused).
  EXPECT_LE(count_lines(mark, dir + "/g.swf: refused " + dir + "/big.bin"), 1)
      << testing::PrintToString(testsup::log_lines_since(mark));
  ASSERT_EQ(flash_load(r, "file://"), 1);
}

// A movie padded with `pad` bytes of binary data nobody reads (a tag before its end), as a
// large part of a show is.
std::string padded_movie(const swf_movie& m, size_t pad) {
  const std::vector<uint8_t> b = swf_write(m);
  std::string out(b.begin(), b.end() - 2);  // up to its End tag
  const uint32_t len = static_cast<uint32_t>(pad + 6);
  const auto put = [&out](uint32_t v, int n) {
    for (int k = 0; k < n; ++k) out += static_cast<char>(v >> (8 * k));
  };
  put(87u << 6 | 0x3F, 2);  // DefineBinaryData, long form
  put(len, 4);
  put(900, 2);  // its character id
  put(0, 4);
  out.append(pad, '\0');
  put(0, 2);  // End
  for (int k = 0; k < 4; ++k) out[4 + k] = static_cast<char>(static_cast<uint32_t>(out.size()) >> (8 * k));
  return out;
}

// A movie whose two parts are 40 MB each, the second asked for half a second after the first
// (while the first is still on its way): together more than a row's burst of 64 MB and, as the
// protocol's text, than its 96 MB at once, but within 96 MB of files. The second waits until
// its row may be served it, and both show.
TEST_F(FlashPlayer, TwoLargePartsAskedHalfASecondApartBothShow) {
  const std::string dir = movies + "/parts";
  std::filesystem::create_directories(dir);
  swf_movie main = stage(grey);
  main.frames.resize(20);
  main.scripts.push_back({0, swf_get_url_action("part1.swf", "_level1")});
  main.scripts.push_back({12, swf_get_url_action("part2.swf", "_level2")});
  main.scripts.push_back({19, swf_stop_action()});
  write_movie(dir + "/main.swf", main);
  swf_movie part1 = stage(grey), part2 = stage(grey);
  part1.shapes.push_back(swf_rect_shape(1, 40, 40, blue));
  part1.frames.push_back({{}, {{1, 1, 20, 20}}});
  part2.shapes.push_back(swf_rect_shape(1, 40, 40, yellow));
  part2.frames.push_back({{}, {{1, 1, 200, 100}}});
  testsup::write_file(dir + "/part1.swf", padded_movie(part1, 40u << 20));
  testsup::write_file(dir + "/part2.swf", padded_movie(part2, 40u << 20));
  const int mark = log_count();
  ASSERT_EQ(flash_load(1, ("file://" + dir + "/main.swf").c_str()), 1);
  EXPECT_TRUE(until(1, [] { return px(1, 40, 40) == blue && px(1, 220, 120) == yellow && px(1, 5, 5) == grey; }, 240))
      << row(1, 40) << "\n" << row(1, 120) << "\n" << testing::PrintToString(testsup::log_lines_since(mark));
  EXPECT_EQ(count_lines(mark, "refused"), 0) << testing::PrintToString(testsup::log_lines_since(mark));
  ASSERT_EQ(flash_load(1, "file://"), 1);
}

// A row's movie chosen while more commands wait for the browser than it is sent at once (it was
// stopped, and a pointer moved over another row meanwhile) is not dropped with them: it plays
// once the browser goes on.
TEST_F(FlashPlayer, ALoadIsNeverDroppedWhateverWaitsForTheBrowser) {
  load(1, "still.swf");
  load(2, "still.swf");
  ASSERT_TRUE(until(1, [] { return px(1, 120, 80) == yellow; })) << row(1, 80);
  const pid_t browser = static_cast<pid_t>(plat_flash_browser_pid());
  ASSERT_GT(browser, 0);
  const int mark = log_count();
  ASSERT_EQ(::kill(-browser, SIGSTOP), 0);
  // Each a command of its own: more than the pipe's buffer and the queue hold together.
  for (int k = 0; k < 6000; ++k) flash_mouse(2, k % W, (k / W) % H, 0);
  ASSERT_EQ(flash_load(1, ("file://" + movies + "/other.swf").c_str()), 1);
  ::kill(-browser, SIGCONT);
  EXPECT_TRUE(testsup::log_has_since(mark, "commands are dropped")) << testing::PrintToString(testsup::log_lines_since(mark));
  EXPECT_TRUE(until(1, [] { return px(1, 120, 80) == 0xFF00FF && px(1, 5, 5) == 0x004000; }, 240)) << row(1, 80);
}

// The browser's threads, those of every process it started included, run at the engine's
// priority or below: none has a lower nice value than this process, nor a real-time policy
// (the browser gives its own threads nice -8, and its players' sound real-time threads, where
// it may: the engine's frames then wait for them on a busy machine). With a movie playing, so
// the page's renderer and its sound's threads are there.
TEST_F(FlashPlayer, TheBrowsersThreadsRunNoHigherThanTheEngine) {
  ASSERT_EQ(flash_load(0, ("file://" + movies + "/move.swf").c_str()), 1);
  // The row's first page on a busy machine takes a minute or two.
  ASSERT_TRUE(until(0, [] { return frame_edge(0) >= 0; }, 240)) << row(0, 40);
  const int own = ::getpriority(PRIO_PROCESS, 0);
  std::vector<pid_t> procs = browser_processes("");
  ASSERT_FALSE(procs.empty());
  std::string above;
  int threads = 0;
  for (const pid_t p : procs) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(p) + "/task", ec)) {
      const std::string stat = testsup::read_file(e.path().string() + "/stat");
      const size_t close = stat.rfind(')');
      if (close == std::string::npos) continue;
      // Fields counted from 1: the state is the 3rd, the nice value the 19th, the policy the 41st.
      std::istringstream in(stat.substr(close + 2));
      std::vector<std::string> f(2);
      for (std::string v; in >> v;) f.push_back(v);
      if (f.size() < 41) continue;
      ++threads;
      const int nice = std::stoi(f[18]), policy = std::stoi(f[40]);
      if (nice < own || (policy != SCHED_OTHER && policy != SCHED_BATCH && policy != SCHED_IDLE))
        above += stat.substr(0, close + 1) + " nice " + std::to_string(nice) + " policy " + std::to_string(policy) + "\n";
    }
  }
  EXPECT_GT(threads, 10);
  EXPECT_EQ(above, "");
}

// A name server as slow as the test likes: host names that start with "slow" are answered only
// once released (and then not found), any other is the loopback address at once.
struct slow_names {
  static inline std::mutex m;
  static inline std::condition_variable cv;
  static inline bool released = false;
  static inline int asked = 0, answered = 0;

  static int resolve(const char* host, const char* port, const addrinfo* hints, addrinfo** out) {
    if (std::strncmp(host, "slow", 4) != 0) {
      addrinfo h = *hints;
      h.ai_flags |= AI_NUMERICHOST;
      return ::getaddrinfo("127.0.0.1", port, &h, out);
    }
    std::unique_lock<std::mutex> l(m);
    ++asked;
    cv.wait(l, [] { return released; });
    ++answered;
    cv.notify_all();
    return EAI_AGAIN;
  }
  static int asked_now() {
    std::lock_guard<std::mutex> l(m);
    return asked;
  }
  // In place for one test; its look-ups all end with it.
  slow_names() {
    std::lock_guard<std::mutex> l(m);
    released = false;
    asked = answered = 0;
    plat_http_set_resolver(resolve);
  }
  ~slow_names() {
    std::unique_lock<std::mutex> l(m);
    released = true;
    cv.notify_all();
    cv.wait_for(l, std::chrono::seconds(30), [] { return answered == asked; });
    plat_http_set_resolver(nullptr);
  }
};

// Rows whose movies name hosts of a name server that never answers hold only their own shares
// of the host-name look-ups: each movie chosen there leaves its look-up behind (three rows, six
// movies each, more than all the look-ups there are), and the fourth row's movie of a named host
// plays. A round of movies waits for each to have asked: a fresh page takes a minute or two on
// two busy cores.
TEST_F(FlashPlayer, RowsWithASlowNameServerHoldNoOtherRowsLookUps) {
  hostile_web web({{"/still.swf", movie_bytes(still_rect(dark, yellow))}});
  const std::string port = web.url("").substr(web.url("").rfind(':') + 1);
  slow_names names;
  const int mark = log_count();
  const char busy[] = "too many host names are being looked up";
  const int32_t slow_rows[] = {0, 2, 3};
  for (int k = 1; k <= 6; ++k) {
    for (const int32_t r : slow_rows) {
      const std::string url = "http://slow" + std::to_string(r) + "-" + std::to_string(k) + ".sorm-test:" + port + "/m.swf";
      ASSERT_EQ(flash_load(r, url.c_str()), 1);
    }
    ASSERT_TRUE(until(0, [&] { return slow_names::asked_now() + count_lines(mark, busy) >= 3 * k; }, 240))
        << k << "\n" << testing::PrintToString(testsup::log_lines_since(mark));
  }
  ASSERT_EQ(flash_load(1, ("http://fast.sorm-test:" + port + "/still.swf").c_str()), 1);
  EXPECT_TRUE(until(1, [] { return px(1, 120, 80) == yellow && px(1, 99, 80) == dark; }, 240))
      << row(1, 80) << "\n" << testing::PrintToString(testsup::log_lines_since(mark));
  // The slow rows were held to their own shares: their later movies' look-ups were refused.
  EXPECT_GE(count_lines(mark, busy), 1);
  EXPECT_EQ(count_lines(mark, "row 1: http://fast.sorm-test:" + port + "/still.swf: refused"), 0)
      << testing::PrintToString(testsup::log_lines_since(mark));
  for (const int32_t r : slow_rows) EXPECT_EQ(flash_load(r, "file://"), 1);
}

// Sprites nested `depth` deep, the deepest placed on a one-frame stage of colour 0x303030.
std::string nested_sprites(int depth) {
  swf_movie m = stage(0x303030);
  m.frames.push_back({});
  std::vector<uint8_t> b = swf_write(m);
  std::vector<uint8_t> tags;
  const auto u16 = [&tags](uint32_t v) {
    tags.push_back(static_cast<uint8_t>(v));
    tags.push_back(static_cast<uint8_t>(v >> 8));
  };
  // A place of character `id` at depth 1 with an empty matrix.
  const auto place = [&](uint32_t id) {
    u16(26 << 6 | 6);
    tags.push_back(0x06);
    u16(1);
    u16(id);
    tags.push_back(0);
  };
  for (int id = 1; id <= depth; ++id) {
    u16(39 << 6 | (id > 1 ? 16 : 8));  // DefineSprite: id, one frame, the inner one, ShowFrame, End
    u16(static_cast<uint32_t>(id));
    u16(1);
    if (id > 1) place(static_cast<uint32_t>(id - 1));
    u16(1 << 6);
    u16(0);
  }
  place(static_cast<uint32_t>(depth));
  b.insert(b.end() - 4, tags.begin(), tags.end());  // before the stage's ShowFrame and End
  const auto n = static_cast<uint32_t>(b.size());
  for (int k = 0; k < 4; ++k) b[static_cast<size_t>(4 + k)] = static_cast<uint8_t>(n >> (8 * k));
  return std::string(b.begin(), b.end());
}

// A movie that breaks its player (sprites nested deeper than its call stack goes: the player's
// compiled part runs out of stack, or its page's renderer crashes) is the one named, and the
// next movie chosen in the row plays.
TEST_F(FlashPlayer, AMovieThatBreaksItsPlayerIsNamedAndTheNextPlays) {
  testsup::write_file(movies + "/deep.swf", nested_sprites(60000));
  const int mark = log_count();
  ASSERT_EQ(flash_load(1, ("file://" + movies + "/deep.swf").c_str()), 1);
  const auto named = [&](const std::string& name) {
    return count_lines(mark, "row 1: the player could not play " + movies + "/" + name) +
           count_lines(mark, "row 1: the player's page crashed playing " + movies + "/" + name);
  };
  // The player reads the whole nest before it breaks: minutes on two busy cores.
  EXPECT_TRUE(until(1, [&] { return named("deep.swf") > 0; }, 240))
      << testing::PrintToString(testsup::log_lines_since(mark));
  load(1, "still.swf");
  EXPECT_TRUE(until(1, [] { return px(1, 120, 80) == yellow && px(1, 99, 80) == dark; })) << row(1, 80);
  EXPECT_EQ(named("deep.swf"), 1) << testing::PrintToString(testsup::log_lines_since(mark));
  EXPECT_EQ(named("still.swf"), 0) << testing::PrintToString(testsup::log_lines_since(mark));
}

// On a stepped clock (an export) the movie that breaks its player in one of its frames is named
// all the same.
TEST_F(FlashPlayer, AMovieThatBreaksItsPlayerOnASteppedClockIsNamed) {
  testsup::write_file(movies + "/deep.swf", nested_sprites(60000));
  const int mark = log_count();
  flash_advance(1, 40);
  ASSERT_EQ(flash_load(1, ("file://" + movies + "/deep.swf").c_str()), 1);
  const auto named = [&] {
    return count_lines(mark, "row 1: the player could not play " + movies + "/deep.swf") +
           count_lines(mark, "row 1: the player's page crashed playing " + movies + "/deep.swf");
  };
  EXPECT_TRUE(until(1, [&] {
    flash_advance(1, 40);
    return named() > 0;
  }, 240)) << testing::PrintToString(testsup::log_lines_since(mark));
  flash_advance(1, 0);
  EXPECT_EQ(named(), 1) << testing::PrintToString(testsup::log_lines_since(mark));
}

// How many movies a row's page plays before the row moves to a fresh one, for a scope.
class page_movies_for {
 public:
  explicit page_movies_for(int32_t n) { plat_flash_set_page_movies(n); }
  ~page_movies_for() { plat_flash_set_page_movies(0); }
  page_movies_for(const page_movies_for&) = delete;
  page_movies_for& operator=(const page_movies_for&) = delete;
};

plat_flash_page_use page_use(int32_t i) {
  plat_flash_page_use u;
  plat_flash_measure_page(i, 60000, &u);
  return u;
}

std::string use_text(const plat_flash_page_use& u) {
  return "movies " + std::to_string(u.movies) + ", nodes " + std::to_string(u.nodes) + ", listeners " +
         std::to_string(u.listeners) + ", sounds " + std::to_string(u.sounds) + ", heap " + std::to_string(u.heap) +
         ", warm players " + std::to_string(u.warm_players) + ", warm pictures " + std::to_string(u.warm_pictures);
}

// A row's player goes whole with the next movie: its page holds the parts of the player of
// now, not of every movie played there, though each player leaves listeners on the page's
// document (its menu, used to stop and play the movie, one more), which would keep it alive.
TEST_F(FlashPlayer, APlayerGoesWholeWithItsMovie) {
  const page_movies_for one_page(1000);
  plat_flash_page_use first;
  for (int k = 0; k < 10; ++k) {
    if (k % 2 == 0) {
      load(2, "move.swf");
      ASSERT_TRUE(until(2, [] { return frame_edge(2) >= 0; })) << k << ": " << row(2, 40);
    } else {
      load(2, "still.swf");
      ASSERT_TRUE(until(2, [] { return px(2, 120, 80) == yellow && px(2, 99, 80) == dark; })) << k << ": " << row(2, 80);
    }
    flash_control(2, 1);
    flash_control(2, 0);
    if (k == 1) first = page_use(2);
  }
  const plat_flash_page_use last = page_use(2);
  ASSERT_GT(first.nodes, 0) << use_text(first);
  EXPECT_EQ(last.movies, first.movies + 8) << use_text(last);
  // Each player's parts are about a hundred nodes.
  EXPECT_LE(last.nodes, first.nodes + 20) << "after 2 movies: " << use_text(first) << "; after 10: " << use_text(last);
}

// After its bound of movies a row moves to a fresh page, made while the old one plays: what the
// player leaves of every movie in its page (its sound's contexts and their buffers, which no
// script frees) goes with the old page, whose process ends. The movie shows there as in the
// old page, on the engine's stepped clock (an export) from its first frame on as well.
TEST_F(FlashPlayer, ARowMovesToAFreshPageAfterItsBoundOfMovies) {
  constexpr int32_t bound = 3;
  const page_movies_for renew(bound);
  const auto renderers = [] { return browser_processes("--type=renderer").size(); };
  const auto shows = [](const char* name) {
    if (name[0] == 's') return until(3, [] { return px(3, 120, 80) == yellow && px(3, 99, 80) == dark; });
    return until(3, [] { return px(3, 120, 80) == 0xFF00FF && px(3, 5, 5) == 0x004000; });
  };
  // The row's page plays up to its bound, and a fresh page is made for its next movie.
  for (int k = 0; page_use(3).movies < bound; ++k) {
    const char* name = k % 2 ? "still.swf" : "other.swf";
    load(3, name);
    ASSERT_TRUE(shows(name)) << name << ": " << row(3, 80);
  }
  ASSERT_TRUE(until(3, [] { return page_use(3).ahead == 1; })) << use_text(page_use(3));
  const size_t before = renderers();
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < bound; ++k) {
      const char* name = k % 2 ? "other.swf" : "still.swf";
      load(3, name);
      ASSERT_TRUE(shows(name)) << "round " << round << ", " << name << ": " << row(3, 80);
      const plat_flash_page_use u = page_use(3);
      // A fresh page: the movie of now and the players its own movie played in first.
      EXPECT_EQ(u.movies, k + 1) << "round " << round << ": " << use_text(u);
      EXPECT_LE(u.sounds, k + 1 + u.warm_players) << "round " << round << ": " << use_text(u);
    }
    ASSERT_TRUE(until(3, [] { return page_use(3).ahead == 1; })) << use_text(page_use(3));
  }
  // The pages left have ended: one page a row and one made ahead, as before.
  EXPECT_TRUE(until(3, [&] { return renderers() <= before; })) << renderers() << " renderers, " << before << " before";
  // On the stepped clock the movie in the fresh page starts at its first frame, one frame a
  // step of 40 ms at its 25 frames a second.
  flash_advance(3, 40);
  ASSERT_EQ(flash_load(3, ("file://" + movies + "/move.swf").c_str()), 1);
  std::vector<int32_t> shown, want;
  for (int k = 0; k < 12; ++k) {
    flash_advance(3, 40);
    flash_render(3);
    const int32_t edge = frame_edge(3);
    shown.push_back(edge < 0 ? -1 : (edge - 20) / 4);
    want.push_back(k);
  }
  flash_advance(3, 0);
  EXPECT_EQ(shown, want);
  EXPECT_EQ(page_use(3).movies, 1);
}

// The browser behind a pipe of a test's own: the script runs it with the engine's arguments, its
// DevTools pipe on descriptors down_r (to it) and up_w (from it), and relays between them;
// messages() hands each message that comes on a descriptor to a function.
constexpr char pipe_prelude[] = R"PY(#!/usr/bin/python3
import os, re, sys, threading, time
here = os.path.dirname(os.path.abspath(sys.argv[0]))
down_r, down_w = os.pipe()
up_r, up_w = os.pipe()
pid = os.fork()
if pid == 0:
    os.dup2(down_r, 3)
    os.dup2(up_w, 4)
    os.closerange(5, 65536)
    os.execv("/usr/lib/chromium/chromium", ["/usr/lib/chromium/chromium"] + sys.argv[1:])
os.close(down_r)
os.close(up_w)

def write_all(fd, data):
    view = memoryview(data)
    while view:
        view = view[os.write(fd, view):]

def messages(fd, each):
    buf, scan = bytearray(), 0
    while True:
        chunk = os.read(fd, 1 << 20)
        if not chunk:
            return
        buf += chunk
        while True:
            z = buf.find(b"\0", scan)
            if z < 0:
                scan = len(buf)
                break
            msg = bytes(buf[:z + 1])
            del buf[:z + 1]
            scan = 0
            each(msg)
)PY";

// Between the engine and the browser, on its pipe: every message goes on, but the answers to a
// movie's requests for Flash files over 1 MB are held, as a browser holds what it read until its
// page takes it, until the file "release" beside the script exists ("held" tells the bytes of
// files held now and at most).
constexpr char holding_pipe[] = R"PY(
status, release = os.path.join(here, "held"), os.path.join(here, "release")
lock = threading.Lock()
held, now, most, released = [], 0, 0, False

def report():
    with open(status + ".tmp", "w") as f:
        f.write("%d %d\n" % (now, most))
    os.replace(status + ".tmp", status)

def down_one(msg):
    global now, most
    head = msg[:4096]
    at = msg.find(b'"body":"')
    with lock:
        if (not released and len(msg) > (1 << 20) and b'"Fetch.fulfillRequest"' in head
                and b"application/x-shockwave-flash" in head and at > 0):
            body = msg[at + 8:len(msg) - 4]
            held.append(msg)
            now += len(body) * 3 // 4 - body[-2:].count(b"=")
            most = max(most, now)
            report()
        else:
            write_all(down_w, msg)

def down():
    messages(3, down_one)
    os.close(down_w)

def up():
    while True:
        chunk = os.read(up_r, 1 << 20)
        if not chunk:
            break
        write_all(4, chunk)

report()
threading.Thread(target=down, daemon=True).start()
threading.Thread(target=up, daemon=True).start()
while os.waitpid(pid, os.WNOHANG) == (0, 0):
    if not released and os.path.exists(release):
        with lock:
            released = True
            for m in held:
                write_all(down_w, m)
            held, now = [], 0
            report()
    time.sleep(0.05)
)PY";

// A movie that asks its folder for a 16 MB file four times a frame, in a browser whose pipe holds
// the answers as if its page had not taken them yet: the file's first part is sent, and while
// the browser holds it nothing more is served (the file is in flight until its page has it
// whole), however long its rate would give it more; once the page has it the row is served on.
TEST_F(FlashPlayerOwnBrowser, AnswersThePageHasNotTakenCountAgainstTheRowsBound) {
  if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "needs python3 (scripts/install-deps.sh)";
  testsup::ScratchDir dir;
  const std::string script = dir.path() + "/browser.py";
  testsup::write_file(script, std::string(pipe_prelude) + holding_pipe);
  ::chmod(script.c_str(), 0755);
  const std::string greedy = dir.path() + "/greedy";
  std::filesystem::create_directories(greedy);
  write_movie(greedy + "/g.swf", asks_four_times("big.bin"));
  testsup::run_command("truncate -s 16M '" + greedy + "/big.bin'", nullptr);
  constexpr int64_t mb = 1 << 20;
  // Bytes of files held now (0) and at most (1).
  const auto held = [&](int k) {
    std::istringstream in(testsup::read_file(dir.path() + "/held"));
    int64_t v[2] = {-1, -1};
    in >> v[0] >> v[1];
    return v[k];
  };
  plat_flash_set_browser(script.c_str());
  const int mark = log_count();
  const bool started = flash_host_init(0x40000, W, H, nullptr) == 1;
  plat_flash_set_browser(nullptr);
  ASSERT_TRUE(started) << testing::PrintToString(testsup::log_lines_since(mark));
  ASSERT_EQ(flash_load(0, ("file://" + greedy + "/g.swf").c_str()), 1);
  ASSERT_TRUE(until(0, [&] { return held(0) >= mb; }, 240))
      << held(0) << "\n" << testing::PrintToString(testsup::log_lines_since(mark));
  // One file and the movie itself.
  const int64_t sent = plat_flash_served(0);
  EXPECT_EQ(sent / 4096, 16 * mb / 4096);
  // 20 s more at 8 MB a second would be 160 MB more.
  const auto t = std::chrono::steady_clock::now();
  until(0, [&] {
    return held(1) > mb || plat_flash_served(0) != sent || std::chrono::steady_clock::now() - t > std::chrono::seconds(20);
  });
  EXPECT_EQ(held(1), mb) << held(1) / mb << " MB";
  EXPECT_EQ(plat_flash_served(0), sent) << (plat_flash_served(0) - sent) / mb << " MB more";
  testsup::write_file(dir.path() + "/release", "");
  EXPECT_TRUE(until(0, [&] { return plat_flash_served(0) >= sent + 32 * mb; }, 240))
      << (plat_flash_served(0) - sent) / mb << " MB more\n" << testing::PrintToString(testsup::log_lines_since(mark));
  flash_host_shutdown();
}

// Between the engine and the browser, on its pipe: every message goes on, but while the file
// "hold" beside the script exists the pages' requests it names (a pattern; empty: those for the
// next part of a file, as a page that has not asked yet) are held; "seen" tells how many answers
// to a movie's requests for its folder's files over 1 MB the engine sent, the largest of them,
// the part requests seen and the requests held now; "order" has a line for each request passed
// on whole ("ask <file name>") and each such answer ("large <file name>"), in their order. While
// the file "mute" exists the pages' word that they took an answer is held.
constexpr char steering_pipe[] = R"PY(
status, hold, mute = os.path.join(here, "seen"), os.path.join(here, "hold"), os.path.join(here, "mute")
lock = threading.Lock()
large, most, parts, held, names, muted = 0, 0, 0, [], {}, []
order = os.open(os.path.join(here, "order"), os.O_WRONLY | os.O_CREAT | os.O_APPEND | os.O_TRUNC, 0o644)
part = re.compile(rb"sormmovie=[0-9]+\.[0-9]+\.[0-9]+")
request_id = re.compile(rb'"requestId":"([^"]+)"')
file_name = re.compile(rb'"url":"[^"?]*/([^"/?]+)')

def report():
    with open(status + ".tmp", "w") as f:
        f.write("%d %d %d %d\n" % (large, most, parts, len(held)))
    os.replace(status + ".tmp", status)

def log(line):
    os.write(order, (line + "\n").encode("latin-1"))

def down_one(msg):
    global large, most
    if b'"Fetch.fulfillRequest"' in msg[:4096] and b"application/x-shockwave-flash" in msg[:4096]:
        with lock:
            most = max(most, len(msg))
            if len(msg) > (1 << 20):
                large += 1
                rid = request_id.search(msg, 0, 4096)
                log("large " + names.get(rid.group(1) if rid else b"", "?"))
            report()
    write_all(down_w, msg)

def holding():
    try:
        with open(hold, "rb") as f:
            return f.read().strip()
    except FileNotFoundError:
        return None

def up_one(msg):
    global parts
    if b'"sormTaken"' in msg and b'"Runtime.bindingCalled"' in msg and os.path.exists(mute):
        with lock:
            muted.append(msg)
        return
    if b'"Fetch.requestPaused"' in msg:
        is_part, want = part.search(msg) is not None, holding()
        with lock:
            parts += is_part
            if want is not None and (re.search(want, msg) if want else is_part):
                held.append(msg)
                report()
                return
            if is_part:
                report()
            rid, name = request_id.search(msg), file_name.search(msg)
            if not is_part and rid and name:
                names[rid.group(1)] = name.group(1).decode("latin-1")
                log("ask " + names[rid.group(1)])
    write_all(4, msg)

def down():
    messages(3, down_one)
    os.close(down_w)

report()
threading.Thread(target=down, daemon=True).start()
threading.Thread(target=lambda: messages(up_r, up_one), daemon=True).start()
while os.waitpid(pid, os.WNOHANG) == (0, 0):
    if held and not os.path.exists(hold):
        with lock:
            for m in held:
                write_all(4, m)
            held = []
            report()
    if muted and not os.path.exists(mute):
        with lock:
            for m in muted:
                write_all(4, m)
            muted = []
    time.sleep(0.05)
)PY";

// A browser started through the steering pipe in `dir` (parts held from the start).
class steered_browser {
 public:
  explicit steered_browser(const std::string& dir) : dir_(dir) {
    const std::string script = dir + "/browser.py";
    testsup::write_file(script, std::string(pipe_prelude) + steering_pipe);
    ::chmod(script.c_str(), 0755);
    testsup::write_file(dir + "/hold", "");
    plat_flash_set_browser(script.c_str());
    started_ = flash_host_init(0x40000, W, H, nullptr) == 1;
    plat_flash_set_browser(nullptr);
  }
  ~steered_browser() { flash_host_shutdown(); }
  bool started() const { return started_; }
  void release() const { std::filesystem::remove(dir_ + "/hold"); }
  // Holds the pages' word that they took an answer until unmute.
  void mute() const { testsup::write_file(dir_ + "/mute", ""); }
  void unmute() const { std::filesystem::remove(dir_ + "/mute"); }
  // Holds the pages' requests that `pattern` (a Python regex) finds, instead of part requests.
  void hold(const std::string& pattern) const { testsup::write_file(dir_ + "/hold", pattern); }
  // Answers of a movie's folder over 1 MB sent (0), the largest (1), part requests seen (2) and
  // requests held now (3).
  int64_t seen(int k) const {
    std::istringstream in(testsup::read_file(dir_ + "/seen"));
    int64_t v[4] = {-1, -1, -1, -1};
    in >> v[0] >> v[1] >> v[2] >> v[3];
    return v[k];
  }
  // The whole lines of "order" so far.
  std::vector<std::string> order() const {
    const std::string text = testsup::read_file(dir_ + "/order");
    std::vector<std::string> out;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
      out.push_back(text.substr(at, end - at));
    return out;
  }

 private:
  std::string dir_;
  bool started_ = false;
};

// For the tests in a steered browser of their own.
class FlashPlayerSteered : public FlashPlayerOwnBrowser {
 protected:
  void SetUp() override {
    FlashPlayerOwnBrowser::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "needs python3 (scripts/install-deps.sh)";
    mark = log_count();
    browser.emplace(dir.path());
    ASSERT_TRUE(browser->started()) << testing::PrintToString(testsup::log_lines_since(mark));
  }
  void TearDown() override { browser.reset(); }
  testsup::ScratchDir dir;
  int mark = 0;
  std::optional<steered_browser> browser;
};

// A request a movie makes just before the row's next movie is chosen reaches the engine after
// that choice (its page's request held on the way until then): it is still the earlier movie's,
// and is dropped however late it comes. On a stepped clock the step whose frame makes the
// request goes to the page before the next load, and the load is the engine's at once.
TEST_F(FlashPlayerSteered, AnEarlierMoviesRequestThatCrossesTheNextLoadIsDropped) {
  hostile_web web({{"/a.swf", movie_bytes(loads_in_its_second_frame("late.swf"))},
                   {"/late.swf", movie_bytes(still_rect(dark, yellow))},
                   {"/b.swf", movie_bytes(loader("b2.swf", 1))},
                   {"/b2.swf", movie_bytes(still_rect(0x004000, 0xFF00FF))}});
  browser->hold("late\\.swf");
  const int32_t i = 2;
  flash_advance(i, 40);
  ASSERT_EQ(flash_load(i, web.url("/a.swf").c_str()), 1);
  flash_advance(i, 40);
  flash_render(i);
  EXPECT_EQ(px(i, 5, 5), grey) << testing::PrintToString(testsup::log_lines_since(mark));
  // The second frame asks for late.swf; the next movie is chosen before the engine hears of it.
  flash_advance(i, 40);
  ASSERT_TRUE(until(i, [&] { return browser->seen(3) == 1; })) << testing::PrintToString(testsup::log_lines_since(mark));
  ASSERT_EQ(flash_load(i, web.url("/b.swf").c_str()), 1);
  browser->release();
  bool shown = false;
  for (int step = 0; step < 100 && !shown; ++step) {
    flash_advance(i, 40);
    flash_render(i);
    shown = px(i, 120, 80) == 0xFF00FF;
  }
  flash_advance(i, 0);
  EXPECT_TRUE(shown) << row(i, 80) << "\n" << testing::PrintToString(testsup::log_lines_since(mark));
  EXPECT_EQ(browser->seen(3), 0);
  EXPECT_EQ(web.count("/late.swf"), 0);
  EXPECT_EQ(web.count("/b2.swf"), 1);
}

// The movie `m` with `pad` bytes of binary data nobody reads ahead of its first tag: its shapes
// and frames come in the file's last bytes.
std::string padded_ahead(const swf_movie& m, size_t pad) {
  const std::vector<uint8_t> b = swf_write_padded(m, pad);
  return std::string(b.begin(), b.end());
}

// Three rows whose movies ask their own folders for an 8 MB file four times at once, while their
// pages ask for no next part: one such file of all rows is on its way, its first part sent, and
// no other row's is sent beside it. Once the pages ask, every row is served.
TEST_F(FlashPlayerSteered, OneLargeAnswerOfAllRowsIsInFlightAtOnce) {
  constexpr int64_t mb = 1 << 20;
  for (int32_t r = 0; r < 3; ++r) {
    const std::string folder = dir.path() + "/g" + std::to_string(r);
    std::filesystem::create_directories(folder);
    write_movie(folder + "/g.swf", asks_four_times("big.bin", 1));
    testsup::run_command("truncate -s 8M '" + folder + "/big.bin'", nullptr);
    ASSERT_EQ(flash_load(r, ("file://" + folder + "/g.swf").c_str()), 1);
  }
  ASSERT_TRUE(until(0, [&] { return browser->seen(3) >= 1; }, 240))
      << browser->seen(2) << "\n" << testing::PrintToString(testsup::log_lines_since(mark));
  const auto t = std::chrono::steady_clock::now();
  until(0, [&] { return browser->seen(0) > 1 || std::chrono::steady_clock::now() - t > std::chrono::seconds(10); });
  EXPECT_EQ(browser->seen(0), 1);
  // One file and the three movies.
  EXPECT_EQ((plat_flash_served(0) + plat_flash_served(1) + plat_flash_served(2)) / 4096, 8 * mb / 4096);
  browser->release();
  for (int32_t r = 0; r < 3; ++r)
    EXPECT_TRUE(until(r, [r] { return plat_flash_served(r) >= 16 * mb; }, 240))
        << r << ": " << plat_flash_served(r) / mb << " MB\n" << testing::PrintToString(testsup::log_lines_since(mark));
  EXPECT_EQ(count_lines(mark, "refused"), 0) << testing::PrintToString(testsup::log_lines_since(mark));
}

// A file over 1 MB goes as parts of 1 MB that its page asks for one after another, and comes
// whole: a movie whose shapes come after 3 MB of other data shows. While a row's large file is
// on its way, another row's newly chosen movie shows and another row's large file waits; once
// the first row's movie changes, what was kept of its file goes (its page's next part request
// tells, whether or not the page says it let the file go) and the waiting file is served.
TEST_F(FlashPlayerSteered, ALargeFileGoesInPartsAndANewMovieShowsBetweenThem) {
  constexpr int64_t mb = 1 << 20;
  const std::string folder = dir.path() + "/m";
  std::filesystem::create_directories(folder);
  write_movie(folder + "/g.swf", asks_four_times("big.bin", 1));
  testsup::run_command("truncate -s 40M '" + folder + "/big.bin'", nullptr);
  write_movie(folder + "/g2.swf", asks_four_times("big2.bin", 1));
  testsup::run_command("truncate -s 16M '" + folder + "/big2.bin'", nullptr);
  write_movie(folder + "/still.swf", still_rect(dark, yellow));
  write_movie(folder + "/main.swf", loader("part.swf", 1));
  swf_movie part = stage(grey);
  part.shapes.push_back(swf_rect_shape(1, 40, 40, blue));
  part.frames.push_back({{}, {{1, 1, 200, 100}}});
  testsup::write_file(folder + "/part.swf", padded_ahead(part, 3u << 20));
  ASSERT_EQ(flash_load(0, ("file://" + folder + "/g.swf").c_str()), 1);
  ASSERT_TRUE(until(0, [&] { return browser->seen(3) >= 1; }, 240))
      << browser->seen(2) << "\n" << testing::PrintToString(testsup::log_lines_since(mark));
  // Its first part alone, with the request's head.
  EXPECT_GT(browser->seen(1), mb * 4 / 3);
  EXPECT_LT(browser->seen(1), mb * 4 / 3 + 4096);
  ASSERT_EQ(flash_load(2, ("file://" + folder + "/g2.swf").c_str()), 1);
  ASSERT_EQ(flash_load(1, ("file://" + folder + "/still.swf").c_str()), 1);
  EXPECT_TRUE(until(1, [] { return px(1, 120, 80) == yellow && px(1, 5, 5) == dark; }, 240)) << row(1, 80);
  EXPECT_LT(plat_flash_served(2), 4096);  // its movie alone
  // Row 0 leaves its movie: what was kept of its file goes once its page asks for the next part
  // (refused), though the page does not say it let the file go (held), and row 2's file goes.
  browser->mute();
  ASSERT_EQ(flash_load(0, ("file://" + folder + "/still.swf").c_str()), 1);
  EXPECT_TRUE(until(0, [] { return px(0, 120, 80) == yellow; }, 240)) << row(0, 80);
  browser->release();
  EXPECT_TRUE(until(2, [] { return plat_flash_served(2) >= 16 * mb; }, 240))
      << plat_flash_served(2) / mb << " MB\n" << testing::PrintToString(testsup::log_lines_since(mark));
  browser->unmute();
  EXPECT_TRUE(until(2, [] { return plat_flash_served(2) >= 32 * mb; }, 240))
      << plat_flash_served(2) / mb << " MB\n" << testing::PrintToString(testsup::log_lines_since(mark));
  // A movie in the file's last part shows once its page has all of them.
  ASSERT_EQ(flash_load(3, ("file://" + folder + "/main.swf").c_str()), 1);
  EXPECT_TRUE(until(3, [] { return px(3, 220, 120) == blue && px(3, 5, 5) == grey; }, 240))
      << row(3, 120) << "\n" << testing::PrintToString(testsup::log_lines_since(mark));
  EXPECT_EQ(count_lines(mark, "refused"), 0) << testing::PrintToString(testsup::log_lines_since(mark));
}

// A grey stage whose 40 x 40 square of `fill` at 200, 100 comes after `pad` bytes of other data.
std::string square_after(uint32_t fill, size_t pad) {
  swf_movie m = stage(grey);
  m.shapes.push_back(swf_rect_shape(1, 40, 40, fill));
  m.frames.push_back({{}, {{1, 1, 200, 100}}});
  return padded_ahead(m, pad);
}

// Stopped at its first frame; each time it plays it asks its own host for "<name><k>.bin" into
// level 1 (k from 1, a frame each) and stops.
swf_movie asks_as_it_plays(const std::string& name, int times) {
  swf_movie m = stage(grey);
  m.frames.resize(static_cast<size_t>(times) + 1);
  m.scripts.push_back({0, swf_stop_action()});
  for (int k = 1; k <= times; ++k) {
    std::vector<uint8_t> a = swf_get_url_action((name + std::to_string(k) + ".bin").c_str(), "_level1");
    const std::vector<uint8_t> stop = swf_stop_action();
    a.insert(a.end(), stop.begin(), stop.end());
    m.scripts.push_back({static_cast<uint16_t>(k), a});
  }
  return m;
}

// The number of lines `what` in `lines` between the first `from` and the first `to` after it;
// -1 when either is missing.
int lines_between(const std::vector<std::string>& lines, const std::string& from, const std::string& to,
                  const std::string& what) {
  const auto a = std::find(lines.begin(), lines.end(), from);
  const auto b = a == lines.end() ? a : std::find(a, lines.end(), to);
  if (b == lines.end()) return -1;
  return static_cast<int>(std::count(a, b, what));
}

// Row 0's movie asks for an 8 MB file four times a frame without pause; rows 1 and 2 play
// stopped movies that each ask for their next 8 MB file at the same moment, three times. Each
// time, the large file on its way is held (its page asks for no next part) until both have
// asked. Waiting large files are served in the order they were asked for across rows, and a
// row holds one place in line however many of its files wait: between a modest row's request
// and its file at most one of the greedy row's goes.
TEST_F(FlashPlayerSteered, LargeFilesAreServedInTheOrderTheyWereAskedFor) {
  const page_memory_for roomy(int64_t{8} << 30);  // the greedy row's page keeps what it asks for
  constexpr int rounds = 3;
  const uint32_t colours[rounds] = {blue, yellow, 0xFF00FF};
  const std::string folder = dir.path() + "/m";
  std::filesystem::create_directories(folder);
  write_movie(folder + "/g.swf", asks_four_times("big.bin"));
  testsup::run_command("truncate -s 8M '" + folder + "/big.bin'", nullptr);
  for (const int32_t r : {1, 2}) {
    const std::string name = "r" + std::to_string(r) + "_";
    write_movie(folder + "/" + name + ".swf", asks_as_it_plays(name, rounds));
    for (int k = 1; k <= rounds; ++k)
      testsup::write_file(folder + "/" + name + std::to_string(k) + ".bin", square_after(colours[k - 1], 8u << 20));
    ASSERT_EQ(flash_load(r, ("file://" + folder + "/" + name + ".swf").c_str()), 1);
    ASSERT_TRUE(until(r, [r] { return flash_total_frames(r) == rounds + 1; }, 240)) << r;
  }
  ASSERT_EQ(flash_load(0, ("file://" + folder + "/g.swf").c_str()), 1);
  for (int k = 1; k <= rounds; ++k) {
    const std::string file = std::to_string(k) + ".bin";
    browser->hold("");
    ASSERT_TRUE(until(0, [&] { return browser->seen(3) >= 1; }, 240))
        << k << "\n" << testing::PrintToString(testsup::log_lines_since(mark));
    const size_t from = browser->order().size();
    flash_control(1, 0);
    flash_control(2, 0);
    ASSERT_TRUE(until(1, [&] {
      const std::vector<std::string> o = browser->order();
      const auto asked = [&](const std::string& line) {
        return std::find(o.begin() + static_cast<std::ptrdiff_t>(from), o.end(), line) != o.end();
      };
      return asked("ask r1_" + file) && asked("ask r2_" + file);
    }, 240)) << k;
    browser->release();
    for (const int32_t r : {1, 2})
      EXPECT_TRUE(until(r, [&] { return px(r, 220, 120) == colours[k - 1]; }, 240))
          << "row " << r << ", file " << k << ": " << row(r, 120) << "\n"
          << testing::PrintToString(testsup::log_lines_since(mark));
  }
  const std::vector<std::string> o = browser->order();
  for (int k = 1; k <= rounds; ++k)
    for (const int32_t r : {1, 2}) {
      const std::string file = "r" + std::to_string(r) + "_" + std::to_string(k) + ".bin";
      const int greedy = lines_between(o, "ask " + file, "large " + file, "large big.bin");
      EXPECT_GE(greedy, 0) << file;
      EXPECT_LE(greedy, 1) << file;
    }
}

// A movie newly chosen goes first, its own large files waiting for no other row's: two rows
// given movies over 1 MB in the same step are each sent the first part of theirs at once, and
// so is a row given one while another row's large file is on its way, though every page's next
// part request is held meanwhile (a large file is on its way until its page has all of it).
TEST_F(FlashPlayerSteered, NewlyChosenLargeMoviesWaitForNoOtherRowsLargeFile) {
  const page_memory_for roomy(int64_t{8} << 30);  // the greedy row's page keeps what it asks for
  const std::string folder = dir.path() + "/m";
  std::filesystem::create_directories(folder);
  write_movie(folder + "/g.swf", asks_four_times("big.bin", 1));
  testsup::run_command("truncate -s 8M '" + folder + "/big.bin'", nullptr);
  const uint32_t colours[] = {blue, yellow, 0xFF00FF};
  for (int k = 0; k < 3; ++k)
    testsup::write_file(folder + "/new" + std::to_string(k) + ".swf", square_after(colours[k], 2u << 20));
  // The rows' players are up: a movie chosen goes first for 10 s, which a row's first start
  // takes on a busy machine.
  write_movie(folder + "/still.swf", still_rect(dark, grey));
  for (const int32_t r : {0, 1, 2}) {
    ASSERT_EQ(flash_load(r, ("file://" + folder + "/still.swf").c_str()), 1);
    ASSERT_TRUE(until(r, [r] { return px(r, 120, 80) == grey && px(r, 5, 5) == dark; }, 240)) << row(r, 80);
  }
  struct new_case {
    std::vector<int32_t> rows;  // given their movies in one step
    int32_t holder;             // a row whose large file is on its way first (-1: none)
  };
  for (const new_case& c : {new_case{{0, 1}, -1}, new_case{{2}, 3}}) {
    browser->hold("");
    if (c.holder >= 0) {
      const int64_t sent = browser->seen(0);
      ASSERT_EQ(flash_load(c.holder, ("file://" + folder + "/g.swf").c_str()), 1);
      ASSERT_TRUE(until(c.holder, [&] { return browser->seen(3) >= 1 && browser->seen(0) == sent + 1; }, 240))
          << testing::PrintToString(testsup::log_lines_since(mark));
    }
    const int64_t sent = browser->seen(0);
    for (const int32_t r : c.rows)
      ASSERT_EQ(flash_load(r, ("file://" + folder + "/new" + std::to_string(r) + ".swf").c_str()), 1);
    EXPECT_TRUE(until(c.rows[0], [&] { return browser->seen(0) >= sent + static_cast<int64_t>(c.rows.size()); }, 120))
        << c.rows.size() << " rows: " << browser->seen(0) - sent << " sent\n"
        << testing::PrintToString(testsup::log_lines_since(mark));
    browser->release();
    for (const int32_t r : c.rows)
      EXPECT_TRUE(until(r, [&] { return px(r, 220, 120) == colours[r]; }, 240))
          << r << ": " << row(r, 120) << "\n" << testing::PrintToString(testsup::log_lines_since(mark));
  }
  EXPECT_EQ(count_lines(mark, "refused"), 0) << testing::PrintToString(testsup::log_lines_since(mark));
}

// The renderers of this process's browser and their proportional memory, in MB.
std::string renderers_pss() {
  std::string out;
  for (const pid_t p : browser_processes("--type=renderer")) {
    const std::string text = testsup::read_file("/proc/" + std::to_string(p) + "/smaps_rollup");
    const size_t at = text.find("\nPss:");
    if (at != std::string::npos) out += std::to_string(std::strtoll(text.c_str() + at + 5, nullptr, 10) >> 10) + " ";
  }
  return out;
}

// A movie that makes its player grow past what a page may hold (lowered here to 300 MB: a page
// playing a small movie holds about 100 MB, one whose movie loads a 24 MB file as a movie, which
// it is not, grows by most of a gigabyte) loses its page, with one line naming its row and its
// movie; the row's next movie plays in a fresh page, and the other row plays on meanwhile.
TEST_F(FlashPlayerOwnBrowser, APageThatGrowsPastItsBoundOfMemoryGoesAndTheNextMoviePlays) {
  const page_memory_for bound(300 << 20);
  write_movie(movies + "/grows.swf", loader("large.bin", 1));
  testsup::run_command("truncate -s 24M '" + movies + "/large.bin'", nullptr);
  const int mark = log_count();
  // A browser of its own: the suite's pages may hold more than the bound from earlier movies.
  ASSERT_EQ(flash_host_init(0x40000, W, H, nullptr), 1) << testing::PrintToString(testsup::log_lines_since(mark));
  load(0, "still.swf");
  ASSERT_TRUE(until(0, [] { return px(0, 120, 80) == yellow; })) << row(0, 80);
  ASSERT_EQ(flash_load(1, ("file://" + movies + "/grows.swf").c_str()), 1);
  const auto named = [mark] { return count_lines(mark, "past its bound of 300 MB, playing " + movies + "/grows.swf"); };
  EXPECT_TRUE(until(0, [&] { return named() >= 1; }, 180))
      << "renderers (MB): " << renderers_pss() << testing::PrintToString(testsup::log_lines_since(mark));
  EXPECT_EQ(px(0, 120, 80), yellow) << row(0, 80);
  load(1, "still.swf");
  EXPECT_TRUE(until(1, [] { return px(1, 120, 80) == yellow && px(1, 99, 80) == dark; })) << row(1, 80);
  EXPECT_EQ(count_lines(mark, "past its bound"), 1) << testing::PrintToString(testsup::log_lines_since(mark));
  flash_host_shutdown();
}

// A row's first movie in a fresh page shows as soon as its movies did in the page it left: the
// page, made while the old one plays, has started several players one after another and read
// and sent their pictures as a row's are (over a second's worth at 25 frames a second) before
// the row moves to it, so what a movie runs there is no longer new to it. A row's first page,
// made for its first movie, plays nothing first.
TEST_F(FlashPlayerOwnBrowser, AFreshPageHasPlayedMoviesOfItsOwnBeforeTheRowMovesToIt) {
  const page_movies_for renew(2);
  const int mark = log_count();
  ASSERT_EQ(flash_host_init(0x40000, W, H, nullptr), 1) << testing::PrintToString(testsup::log_lines_since(mark));
  load(2, "still.swf");
  ASSERT_TRUE(until(2, [] { return px(2, 120, 80) == yellow && px(2, 99, 80) == dark; })) << row(2, 80);
  const plat_flash_page_use first = page_use(2);
  EXPECT_EQ(first.warm_players, 0) << use_text(first);
  EXPECT_EQ(first.warm_pictures, 0) << use_text(first);
  load(2, "other.swf");
  ASSERT_TRUE(until(2, [] { return px(2, 120, 80) == 0xFF00FF && px(2, 5, 5) == 0x004000; })) << row(2, 80);
  ASSERT_TRUE(until(2, [] { return page_use(2).ahead == 1; })) << use_text(page_use(2));
  load(2, "still.swf");
  ASSERT_TRUE(until(2, [] { return px(2, 120, 80) == yellow && px(2, 99, 80) == dark; })) << row(2, 80);
  const plat_flash_page_use fresh = page_use(2);
  ASSERT_EQ(fresh.movies, 1) << use_text(fresh);
  EXPECT_GE(fresh.warm_players, 4) << use_text(fresh);
  EXPECT_GE(fresh.warm_pictures, 25) << use_text(fresh);
  flash_host_shutdown();
}

// Stops the renderers of this process's browser that are not in `known` as they come, until
// one has come (a minute at most) and a second after it (a page's come in a pair, within a
// second): those stopped.
std::vector<pid_t> stop_new_renderers(const std::set<pid_t>& known) {
  std::vector<pid_t> stopped;
  const auto stop_new = [&] {
    for (const pid_t p : browser_processes("--type=renderer"))
      if (!known.count(p) && std::find(stopped.begin(), stopped.end(), p) == stopped.end()) {
        ::kill(p, SIGSTOP);
        stopped.push_back(p);
      }
  };
  for (int k = 0; k < 6000 && stopped.empty(); ++k) {
    stop_new();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!stopped.empty() && std::chrono::steady_clock::now() < end) stop_new();
  return stopped;
}

// A row's first page comes while a page made ahead for another row warms: the fresh page's
// start and its own movie in eight players hold neither the making of other rows' pages nor
// the hand-over of their loads. Here the warm-up cannot end (the fresh page's renderers are
// stopped until the other row's movie shows); the module's end or a quit while it goes on
// ends the browser at once.
TEST_F(FlashPlayerOwnBrowser, ARowsFirstPageComesWhileAPageMadeAheadWarms) {
  const page_movies_for renew(2);
  for (const bool quit : {false, true}) {
    int mark = log_count();
    ASSERT_EQ(flash_host_init(0x40000, W, H, nullptr), 1) << testing::PrintToString(testsup::log_lines_since(mark));
    load(2, "still.swf");
    ASSERT_TRUE(until(2, [] { return px(2, 120, 80) == yellow && px(2, 99, 80) == dark; })) << row(2, 80);
    const std::vector<pid_t> had = browser_processes("--type=renderer");
    const std::set<pid_t> known(had.begin(), had.end());
    // Row 2's second movie is its page's bound: a page is made ahead. Its renderers are stopped
    // as they come (a page's come in a pair, within a second).
    mark = log_count();
    load(2, "other.swf");
    const std::vector<pid_t> stopped = stop_new_renderers(known);
    ASSERT_FALSE(stopped.empty()) << "no page was made ahead";
    // Row 0's first movie gets its page and shows while the warm-up is held.
    ASSERT_EQ(flash_load(0, ("file://" + movies + "/still.swf").c_str()), 1);
    const bool shown = until(0, [] { return px(0, 120, 80) == yellow && px(0, 99, 80) == dark; }, 120);
    const int64_t ahead = page_use(2).ahead;
    const int gave_up = count_lines(mark, "no fresh page");
    ASSERT_TRUE(shown) << row(0, 80);
    ASSERT_EQ(gave_up, 0) << "row 0's movie waited for the warm-up to give up: "
                          << testing::PrintToString(testsup::log_lines_since(mark));
    ASSERT_EQ(ahead, 0) << "the fresh page's renderers were not the ones stopped";
    // The module's end, or a quit, while the warm-up goes on ends the browser at once.
    for (const pid_t p : stopped) ::kill(p, SIGCONT);
    const auto t = std::chrono::steady_clock::now();
    if (quit) eng_state.store(2);
    if (!quit) flash_host_shutdown();
    for (int k = 0; k < 6000 && plat_flash_browser_pid() != 0; ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    eng_state.store(0);
    flash_host_shutdown();
    EXPECT_LT(took, 10.0) << (quit ? "quit" : "end");  // a hang detector: the warm-up would hold it a minute
  }
}

// A page made ahead waits while a row's movie chosen in the last 20 s loads (its warm-up would
// take the machine's time from it), and starts 20 s after it came due whatever the rows load.
// Here row 0 is given a movie whose host never answers, again every 2 s.
TEST_F(FlashPlayerOwnBrowser, APageMadeAheadWaitsWhileARowsMovieLoads) {
  const page_movies_for renew(2);
  hostile_web web({});
  const int mark = log_count();
  ASSERT_EQ(flash_host_init(0x40000, W, H, nullptr), 1) << testing::PrintToString(testsup::log_lines_since(mark));
  load(0, "still.swf");
  load(2, "still.swf");
  ASSERT_TRUE(until(0, [] { return px(0, 120, 80) == yellow; })) << row(0, 80);
  ASSERT_TRUE(until(2, [] { return px(2, 120, 80) == yellow; })) << row(2, 80);
  const std::vector<pid_t> had = browser_processes("--type=renderer");
  const std::set<pid_t> known(had.begin(), had.end());
  const auto made = [&known] {
    for (const pid_t p : browser_processes("--type=renderer"))
      if (!known.count(p)) return true;
    return false;
  };
  auto chosen = std::chrono::steady_clock::now();
  ASSERT_EQ(flash_load(0, web.url("/hang.swf").c_str()), 1);
  const auto choose_again = [&] {
    if (std::chrono::steady_clock::now() - chosen < std::chrono::seconds(2)) return;
    chosen = std::chrono::steady_clock::now();
    flash_load(0, web.url("/hang.swf").c_str());
  };
  // Row 2's second movie is its page's bound.
  const auto due = std::chrono::steady_clock::now();
  load(2, "other.swf");
  bool early = false;
  while (!early && std::chrono::steady_clock::now() - due < std::chrono::seconds(15)) {
    early = made();
    choose_again();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(early) << "a page was made ahead while row 0's movie loaded";
  EXPECT_TRUE(until(2, [&] {
    choose_again();
    return page_use(2).ahead == 1;
  }, 120)) << testing::PrintToString(testsup::log_lines_since(mark));
  EXPECT_GE(web.count("/hang"), 1);
  flash_host_shutdown();
}

// A page made ahead gives way to a row's first page that starts while it warms: its warm-up
// ends without a word and its page goes (here its renderers are stopped until the row's movie
// shows: only the page's end lets them go then).
TEST_F(FlashPlayerOwnBrowser, APageMadeAheadGivesWayToARowsFirstPage) {
  const page_movies_for renew(2);
  const int mark = log_count();
  ASSERT_EQ(flash_host_init(0x40000, W, H, nullptr), 1) << testing::PrintToString(testsup::log_lines_since(mark));
  load(2, "still.swf");
  ASSERT_TRUE(until(2, [] { return px(2, 120, 80) == yellow && px(2, 99, 80) == dark; })) << row(2, 80);
  const std::vector<pid_t> had = browser_processes("--type=renderer");
  const std::set<pid_t> known(had.begin(), had.end());
  // Row 2's second movie is its page's bound: a page is made ahead, its renderers stopped as
  // they come (a page's come in a pair, within a second).
  load(2, "other.swf");
  const std::vector<pid_t> stopped = stop_new_renderers(known);
  ASSERT_FALSE(stopped.empty()) << "no page was made ahead";
  ASSERT_EQ(flash_load(0, ("file://" + movies + "/still.swf").c_str()), 1);
  const bool shown = until(0, [] { return px(0, 120, 80) == yellow && px(0, 99, 80) == dark; }, 120);
  for (const pid_t p : stopped) ::kill(p, SIGCONT);
  ASSERT_TRUE(shown) << row(0, 80);
  bool gone = false;
  for (int k = 0; k < 12000 && !gone; ++k) {
    gone = std::all_of(stopped.begin(), stopped.end(), [](pid_t p) { return ::kill(p, 0) != 0; });
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone) << "the page made ahead warmed on beside row 0's first page";
  EXPECT_EQ(count_lines(mark, "no fresh page"), 0) << testing::PrintToString(testsup::log_lines_since(mark));
  flash_host_shutdown();
}

// On the wall clock a change shows the movie before until the new one's first picture, never
// black nor the new movie's stage without its picture: every picture the row gives from the
// choice on is one of the two movies' whole pictures (a yellow square on dark grey, a magenta
// one on dark green), in a page of the row's own and in a fresh one (after every two movies).
TEST_F(FlashPlayer, AChangeOnTheWallClockShowsTheMovieBeforeUntilTheNewOnesFirstPicture) {
  const page_movies_for renew(2);
  struct look {
    const char* name;
    uint32_t bg, fill;
  };
  const look looks[2] = {{"still.swf", dark, yellow}, {"other.swf", 0x004000, 0xFF00FF}};
  // 0 or 1: the whole picture is that movie's (its square at 100..140 x 60..100); -1 neither.
  const auto shown = [&looks] {
    for (int m = 0; m < 2; ++m) {
      bool all = true;
      for (int32_t y = 0; y < H && all; ++y)
        for (int32_t x = 0; x < W && all; ++x)
          all = px(1, x, y) == (x >= 100 && x < 140 && y >= 60 && y < 100 ? looks[m].fill : looks[m].bg);
      if (all) return m;
    }
    return -1;
  };
  load(1, looks[0].name);
  ASSERT_TRUE(until(1, [&] { return shown() == 0; })) << row(1, 80);
  int moves = 0;
  for (int k = 1; k <= 6; ++k) {
    const int m = k % 2;
    const plat_flash_page_use before = page_use(1);
    // A change that moves to a fresh page finds it made.
    if (before.movies >= 2) {
      ASSERT_TRUE(until(1, [] { return page_use(1).ahead == 1; })) << use_text(page_use(1));
    }
    ASSERT_EQ(flash_load(1, ("file://" + movies + "/" + looks[m].name).c_str()), 1);
    std::vector<int> seen;
    std::string neither;  // the first picture of neither movie: its rows 5 and 80
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int s = -2; s != m && std::chrono::steady_clock::now() < end;) {
      flash_render(1);
      s = shown();
      if (s < 0 && neither.empty()) neither = row(1, 5) + "/ " + row(1, 80);
      if (seen.empty() || seen.back() != s) seen.push_back(s);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(seen, (seen.size() > 1 ? std::vector<int>{1 - m, m} : std::vector<int>{m}))
        << "change " << k << " (-1: neither movie's picture, rows 5 and 80: " << neither << ")";
    moves += page_use(1).movies < before.movies;
  }
  EXPECT_GE(moves, 2);
}

// Last of the suite's own: it ends the suite's browser.
TEST_F(FlashPlayer, ABrowserThatDiesIsReapedAndTheNextMovieStartsANewOne) {
  load(3, "other.swf");
  ASSERT_TRUE(until(3, [] { return px(3, 5, 5) == 0x004000; }));
  const int64_t pid = plat_flash_browser_pid();
  ASSERT_GT(pid, 0);
  int mark = log_count();
  ::kill(static_cast<pid_t>(-pid), SIGKILL);
  EXPECT_TRUE(until(3, [] { return px(3, 5, 5) == 0 && px(3, 120, 80) == 0; }));
  // Reaped at once: no zombie of it stays (a zombie still takes signal 0).
  EXPECT_TRUE(until(3, [&] { return ::kill(static_cast<pid_t>(pid), 0) != 0; }));
  EXPECT_EQ(count_lines(mark, "flash: the player's browser ended"), 1);
  EXPECT_EQ(count_lines(mark, "flash: the player's browser ended (its pipe closed); its rows show black until a "
                              "movie is chosen again"),
            1)
      << testing::PrintToString(testsup::log_lines_since(mark));
  // The next movie chosen starts a new browser, with one line, and plays.
  mark = log_count();
  load(3, "still.swf");
  EXPECT_TRUE(until(3, [] { return px(3, 120, 80) == yellow && px(3, 99, 80) == dark; })) << row(3, 80);
  const int64_t again = plat_flash_browser_pid();
  EXPECT_GT(again, 0);
  EXPECT_NE(again, pid);
  EXPECT_EQ(count_lines(mark, "flash: a new browser plays the Flash rows"), 1)
      << testing::PrintToString(testsup::log_lines_since(mark));
  // Only the pages' renderers die: the row's next movie plays in a fresh page.
  const std::vector<pid_t> renderers = browser_processes("--type=renderer");
  ASSERT_FALSE(renderers.empty());
  mark = log_count();
  for (const pid_t r : renderers) ::kill(r, SIGKILL);
  EXPECT_TRUE(until(3, [] { return px(3, 120, 80) == 0; }));
  EXPECT_EQ(count_lines(mark, "flash: row 3: the player's page crashed playing " + movies + "/still.swf"), 1)
      << testing::PrintToString(testsup::log_lines_since(mark));
  load(3, "other.swf");
  EXPECT_TRUE(until(3, [] { return px(3, 5, 5) == 0x004000; })) << row(3, 5);
  EXPECT_EQ(plat_flash_browser_pid(), again);
  flash_host_shutdown();
  up = false;
  // No process of the browser's group is left.
  EXPECT_TRUE(until(3, [&] { return ::kill(static_cast<pid_t>(-again), 0) != 0; }));
}

// A player file that is cut or damaged is named in one line: a cut script when the browser
// starts, a damaged compiled part when a movie would need it.
TEST_F(FlashPlayerOwnBrowser, ACutOrDamagedPlayerFileIsNamed) {
  testsup::ScratchDir dir;
  const std::string cut = dir.path() + "/cut", damaged = dir.path() + "/damaged";
  for (const std::string& d : {cut, damaged}) {
    std::filesystem::create_directories(d);
    for (const auto& e : std::filesystem::directory_iterator(player_files()))
      std::filesystem::copy_file(e.path(), d + "/" + e.path().filename().string());
  }
  std::filesystem::resize_file(cut + "/ruffle.js", std::filesystem::file_size(cut + "/ruffle.js") / 2);
  for (const auto& e : std::filesystem::directory_iterator(damaged))
    if (e.path().extension() == ".wasm") testsup::write_file(e.path().string(), std::string("\0asm\1\0\0\0", 8) + std::string(64, 'x'));
  plat_flash_set_player_dir(cut.c_str());
  int mark = log_count();
  EXPECT_EQ(flash_host_init(0x40000, W, H, nullptr), 0);
  EXPECT_EQ(count_lines(mark, "flash: the player's file ruffle.js in " + cut + " does not run"), 1)
      << testing::PrintToString(testsup::log_lines_since(mark));
  flash_host_shutdown();
  plat_flash_set_player_dir(damaged.c_str());
  mark = log_count();
  ASSERT_EQ(flash_host_init(0x40000, W, H, nullptr), 1) << testing::PrintToString(testsup::log_lines_since(mark));
  ASSERT_EQ(flash_load(0, ("file://" + movies + "/still.swf").c_str()), 1);
  EXPECT_TRUE(until(0, [&] { return testsup::log_has_since(mark, ".wasm in " + damaged + " is damaged"); }))
      << testing::PrintToString(testsup::log_lines_since(mark));
  flash_host_shutdown();
  plat_flash_set_player_dir(player_files().c_str());
}

// Movies chosen in a row while its player starts (the first in its page, which compiles the
// player meanwhile) do not start a player each: the latest plays once the player is up, and
// those chosen in between are never asked for (a player taken away as it started came up
// unseen and played its movie on in the page). The first chosen may have started already.
TEST_F(FlashPlayerOwnBrowser, ChoicesWhileARowsPlayerStartsPlayOnlyTheLatest) {
  const uint32_t fills[] = {yellow, blue, green, red, 0xFF00FF};
  std::map<std::string, std::string> files;
  for (int k = 0; k < 5; ++k)
    files["/m" + std::to_string(k) + ".swf"] = movie_bytes(still_rect(k == 4 ? 0x004000 : dark, fills[k]));
  hostile_web web(files);
  const int mark = log_count();
  ASSERT_EQ(flash_host_init(0x40000, W, H, nullptr), 1) << testing::PrintToString(testsup::log_lines_since(mark));
  constexpr int32_t i = 1;
  ASSERT_EQ(flash_load(i, web.url("/m0.swf").c_str()), 1);
  plat_flash_page_use use;
  ASSERT_TRUE(until(i, [&] { return plat_flash_measure_page(i, 1000, &use); }, 240));
  for (int k = 1; k < 5; ++k) ASSERT_EQ(flash_load(i, web.url("/m" + std::to_string(k) + ".swf").c_str()), 1);
  EXPECT_TRUE(until(i, [] { return px(i, 120, 80) == 0xFF00FF && px(i, 5, 5) == 0x004000; }, 240))
      << row(i, 80) << "\n" << testing::PrintToString(testsup::log_lines_since(mark));
  // What a player left behind would ask for comes beside the latest movie's own requests.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_LE(web.count("/m0.swf"), 1);
  for (int k = 1; k < 4; ++k) EXPECT_EQ(web.count("/m" + std::to_string(k) + ".swf"), 0) << k;
  EXPECT_EQ(web.count("/m4.swf"), 1);
  flash_host_shutdown();
}

// A page that is silent while its movie loads (its renderer given no time, as a player starting
// on a busy machine is) takes the row's next movie itself once it runs again: a fresh page for
// it would start the player all over again.
TEST_F(FlashPlayerOwnBrowser, APageSilentWhileItsMovieLoadsTakesTheNextChoice) {
  hostile_web web({});
  const int mark = log_count();
  ASSERT_EQ(flash_host_init(0x40000, W, H, nullptr), 1) << testing::PrintToString(testsup::log_lines_since(mark));
  constexpr int32_t i = 1;
  ASSERT_EQ(flash_load(i, web.url("/hang.swf").c_str()), 1);
  // Its player is up and asks for the movie, which never comes.
  ASSERT_TRUE(until(i, [&] { return web.count("/hang") >= 1; }, 240));
  const std::vector<pid_t> renderers = browser_processes("--type=renderer");
  ASSERT_FALSE(renderers.empty());
  struct stopped {
    const std::vector<pid_t>& pids;
    explicit stopped(const std::vector<pid_t>& p) : pids(p) {
      for (const pid_t r : pids) ::kill(r, SIGSTOP);
    }
    ~stopped() {
      for (const pid_t r : pids) ::kill(r, SIGCONT);
    }
  };
  {
    stopped hold(renderers);
    // Past the 3 s after which a silent page counts as stuck, while the browser answers.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    ASSERT_EQ(flash_load(i, ("file://" + movies + "/still.swf").c_str()), 1);
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  EXPECT_TRUE(until(i, [] { return px(i, 120, 80) == yellow && px(i, 99, 80) == dark; }, 240))
      << row(i, 80) << "\n" << testing::PrintToString(testsup::log_lines_since(mark));
  // Both movies went to the page that was silent.
  plat_flash_page_use use;
  ASSERT_TRUE(plat_flash_measure_page(i, 30000, &use));
  EXPECT_EQ(use.movies, 2);
  flash_host_shutdown();
}

// The browser resolves no name and leaves nothing in its home or temporary folder: a run with
// HOME and TMPDIR set to empty folders leaves both empty, and no process of the browser's tree
// (traced whole) sends to a name server (a browser that looks up its services' hosts does so
// as it starts) nor connects to a message bus, the session's or the system's. A TMPDIR too long
// for the browser's socket still starts it.
TEST_F(FlashPlayerOwnBrowser, LeavesNoTraceAndLooksUpNoName) {
  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "needs strace (scripts/install-deps.sh)";
  testsup::ScratchDir dir;
  const std::string home = dir.path() + "/home", tmp = dir.path() + "/t", trace = dir.path() + "/trace.log";
  const std::string long_tmp = dir.path() + "/" + std::string(70, 'x');
  for (const std::string& d : {home, tmp, long_tmp}) std::filesystem::create_directories(d);
  const std::string wrapper = dir.path() + "/browser.sh";
  testsup::write_file(wrapper, "#!/bin/sh\nexec strace -f --seccomp-bpf -qq -e trace=connect,sendto,sendmsg -o '" +
                                   trace + "' /usr/lib/chromium/chromium \"$@\"\n");
  ::chmod(wrapper.c_str(), 0755);
  const char* old_home = std::getenv("HOME");
  const char* old_tmp = std::getenv("TMPDIR");
  const char* old_bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string keep_home = old_home ? old_home : "", keep_tmp = old_tmp ? old_tmp : "";
  const std::string keep_bus = old_bus ? old_bus : "";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir.path() + "/session-bus").c_str(), 1);
  for (const std::string& t : {tmp, long_tmp}) {
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("TMPDIR", t.c_str(), 1);
    plat_flash_set_browser(t == tmp ? wrapper.c_str() : nullptr);
    const int mark = log_count();
    // The browser's start-up is where its services would look names up; it runs a while.
    const bool started = flash_host_init(0x40000, W, H, nullptr) == 1;
    if (started) std::this_thread::sleep_for(std::chrono::seconds(2));
    flash_host_shutdown();
    keep_home.empty() ? ::unsetenv("HOME") : ::setenv("HOME", keep_home.c_str(), 1);
    keep_tmp.empty() ? ::unsetenv("TMPDIR") : ::setenv("TMPDIR", keep_tmp.c_str(), 1);
    plat_flash_set_browser(nullptr);
    EXPECT_TRUE(started) << t.size() << " " << testing::PrintToString(testsup::log_lines_since(mark));
    for (const std::string& d : {home, t}) {
      std::string left;
      for (const auto& e : std::filesystem::recursive_directory_iterator(d)) left += e.path().string() + "\n";
      EXPECT_EQ(left, "") << d;
    }
  }
  keep_bus.empty() ? ::unsetenv("DBUS_SESSION_BUS_ADDRESS") : ::setenv("DBUS_SESSION_BUS_ADDRESS", keep_bus.c_str(), 1);
  std::ifstream in(trace);
  std::string line, lookups, buses;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    if (line.find("htons(53)") != std::string::npos || line.find("nscd") != std::string::npos) lookups += line + "\n";
    if (line.find("session-bus") != std::string::npos || line.find("/run/dbus/") != std::string::npos)
      buses += line + "\n";
  }
  EXPECT_GT(lines, 0) << "the trace caught nothing";
  EXPECT_EQ(lookups, "");
  EXPECT_EQ(buses, "");
}

// A browser that dies while no row shows a movie is reaped with a line that has no black rows
// to tell of.
TEST_F(FlashPlayerOwnBrowser, ABrowserThatDiesShowingNoMovieSaysTheNextMovieStartsANewOne) {
  int mark = log_count();
  ASSERT_EQ(flash_host_init(0x40000, W, H, nullptr), 1) << testing::PrintToString(testsup::log_lines_since(mark));
  const int64_t pid = plat_flash_browser_pid();
  ASSERT_GT(pid, 0);
  mark = log_count();
  ::kill(static_cast<pid_t>(-pid), SIGKILL);
  EXPECT_TRUE(until(0, [&] { return ::kill(static_cast<pid_t>(pid), 0) != 0; }));
  EXPECT_EQ(count_lines(mark, "flash: the player's browser ended (its pipe closed); a new one starts when a movie "
                              "is chosen"),
            1)
      << testing::PrintToString(testsup::log_lines_since(mark));
  EXPECT_EQ(count_lines(mark, "show black"), 0);
  flash_host_shutdown();
}

// Renderers that end while the browser starts (killed, or out of memory on a loaded machine)
// hold no start: the player's page loads again in a fresh one, and the movies play.
TEST_F(FlashPlayerOwnBrowser, RenderersThatEndWhileTheBrowserStartsHoldNoStart) {
  int mark = 0;
  std::atomic<int> started{-1};
  std::set<pid_t> killed;
  // A start over before the scan of the processes saw a renderer (a loaded machine) tried
  // nothing: it goes again.
  for (int attempt = 0; attempt < 5 && killed.empty(); ++attempt) {
    flash_host_shutdown();
    mark = log_count();
    started.store(-1);
    std::thread start([&] { started.store(flash_host_init(0x40000, W, H, nullptr)); });
    // Every renderer of the browser ends as it comes, for two seconds from the first.
    std::chrono::steady_clock::time_point first{};
    while (started.load() < 0 &&
           (killed.empty() || std::chrono::steady_clock::now() - first < std::chrono::seconds(2))) {
      for (const pid_t r : browser_processes("--type=renderer")) {
        if (killed.empty()) first = std::chrono::steady_clock::now();
        ::kill(r, SIGKILL);
        killed.insert(r);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    start.join();
  }
  ASSERT_FALSE(killed.empty());
  ASSERT_EQ(started.load(), 1) << testing::PrintToString(testsup::log_lines_since(mark));
  up = true;
  load(2, "still.swf");
  EXPECT_TRUE(until(2, [] { return px(2, 120, 80) == yellow && px(2, 99, 80) == dark; })) << row(2, 80);
  flash_host_shutdown();
  up = false;
}

// A process the browser started that left its process group and session (as its crash
// handler does) goes when the module stops; one that only names the browser's profile, which
// the engine never started, stays.
TEST_F(FlashPlayerOwnBrowser, AProcessNamingTheProfileOutsideTheBrowsersGroupGoesWithIt) {
  testsup::ScratchDir dir;
  const std::string wrapper = dir.path() + "/browser.sh", pid_file = dir.path() + "/stray.pid";
  // The browser's own stray: started by the browser's process before it becomes the browser,
  // with the browser's arguments (its profile among them).
  testsup::write_file(wrapper, "#!/bin/sh\nsetsid sh -c 'while :; do sleep 1; done' handler \"$@\" >/dev/null 2>&1 &\n"
                               "echo $! > '" + pid_file + "'\nexec /usr/lib/chromium/chromium \"$@\"\n");
  ::chmod(wrapper.c_str(), 0755);
  plat_flash_set_browser(wrapper.c_str());
  const int mark = log_count();
  ASSERT_EQ(flash_host_init(0x40000, W, H, nullptr), 1) << testing::PrintToString(testsup::log_lines_since(mark));
  plat_flash_set_browser(nullptr);
  std::string text;
  ASSERT_TRUE(until(0, [&] {
    std::ifstream in(pid_file);
    text.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !text.empty() && text.back() == '\n';
  }));
  const pid_t browsers = static_cast<pid_t>(std::strtol(text.c_str(), nullptr, 10));
  std::ifstream cmdline("/proc/" + std::to_string(plat_flash_browser_pid()) + "/cmdline");
  const std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
  const std::string key = "--user-data-dir=";
  const size_t at = args.find(key);
  ASSERT_NE(at, std::string::npos);
  const std::string data_dir = args.substr(at + key.size(), args.find('\0', at) - at - key.size());
  int status = -1;
  const std::string out = testsup::run_command(
      "setsid sh -c 'while :; do sleep 1; done' '" + data_dir + "/handler' >/dev/null 2>&1 & echo $!", &status);
  const pid_t others = static_cast<pid_t>(std::strtol(out.c_str(), nullptr, 10));
  ASSERT_GT(browsers, 1) << text;
  ASSERT_GT(others, 1) << out;
  flash_host_shutdown();
  // Gone: no process, or a zombie left to this process as the tree's reaper.
  const auto gone = [](pid_t p) {
    if (::waitpid(p, nullptr, WNOHANG) == p || ::kill(p, 0) != 0) return true;
    const std::string text = testsup::read_file("/proc/" + std::to_string(p) + "/stat");
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
  };
  bool went = false;
  for (int k = 0; k < 200 && !went; ++k) {
    went = gone(browsers);
    if (!went) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(went);
  EXPECT_FALSE(gone(others));
  for (const pid_t p : {browsers, others}) {
    ::kill(p, SIGKILL);
    ::waitpid(p, nullptr, WNOHANG);
  }
}

// Quitting ends the module within about a second, whatever the browser and its fetches are
// doing: a movie's fetch that never answers, or a browser stopped after a movie was chosen (the
// stop is named as the browser's, not the movie's).
TEST_F(FlashPlayerOwnBrowser, QuittingEndsWithinASecondWhateverTheBrowserDoes) {
  for (const bool stopped : {false, true}) {
    hostile_web web({{"/m.swf", movie_bytes(asks_four_times("hang"))}});
    const int mark = log_count();
    ASSERT_EQ(flash_host_init(0x40000, W, H, nullptr), 1) << testing::PrintToString(testsup::log_lines_since(mark));
    const int64_t pid = plat_flash_browser_pid();
    if (!stopped) {
      ASSERT_EQ(flash_load(0, web.url("/m.swf").c_str()), 1);
      ASSERT_TRUE(until(0, [&] { return web.count("/hang") >= 1; }))
          << testing::PrintToString(testsup::log_lines_since(mark));
    } else {
      load(0, "still.swf");
      ASSERT_TRUE(until(0, [] { return px(0, 120, 80) == yellow; })) << row(0, 80);
      ::kill(static_cast<pid_t>(-pid), SIGSTOP);
      EXPECT_TRUE(until(0, [&] { return testsup::log_has_since(mark, "flash: the player's browser does not answer"); }))
          << testing::PrintToString(testsup::log_lines_since(mark));
      EXPECT_EQ(count_lines(mark, "runs on"), 0) << testing::PrintToString(testsup::log_lines_since(mark));
      // A movie chosen in a row with no page yet: its page waits for the browser.
      ASSERT_EQ(flash_load(3, ("file://" + movies + "/other.swf").c_str()), 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    const auto t = std::chrono::steady_clock::now();
    flash_host_shutdown();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    ::kill(static_cast<pid_t>(-pid), SIGCONT);
    EXPECT_LT(took, 10.0) << (stopped ? "stopped" : "fetching");  // a hang detector: it was 15 s and more
    EXPECT_EQ(plat_flash_browser_pid(), 0);
  }
}

// A browser that ends as it starts is named with its last log line that says something: not
// its complaints that it finds no message bus, which it has none of by design.
TEST_F(FlashPlayerOwnBrowser, ABrowserThatEndsAsItStartsIsNamedWithItsReason) {
  testsup::ScratchDir dir;
  const std::string wrapper = dir.path() + "/browser.sh";
  testsup::write_file(wrapper,
                      "#!/bin/sh\n"
                      "echo '[9:9:1216/000000.000001:ERROR:dbus/bus.cc:405] Failed to connect to the bus' >&2\n"
                      "echo '[9:9:1216/000000.000002:FATAL:zygote_host_impl_linux.cc:127] No usable sandbox!' >&2\n"
                      "echo '[9:9:1216/000000.000003:ERROR:dbus/bus.cc:405] Failed to connect to the bus' >&2\n"
                      "echo >&2\n"
                      "exit 1\n");
  ::chmod(wrapper.c_str(), 0755);
  plat_flash_set_browser(wrapper.c_str());
  const int mark = log_count();
  EXPECT_EQ(flash_host_init(0x40000, W, H, nullptr), 0);
  plat_flash_set_browser(nullptr);
  EXPECT_EQ(count_lines(mark, "flash: the browser ended while starting: "
                              "[9:9:1216/000000.000002:FATAL:zygote_host_impl_linux.cc:127] No usable sandbox!"),
            1)
      << testing::PrintToString(testsup::log_lines_since(mark));
  flash_host_shutdown();
}

// A load whose page is silent for seconds (its renderer given no time, as on a busy machine)
// while the browser answers is no fault: nothing is said of it until the load is slow, and
// then once, as that. Here the movie's host never answers and the renderers stand still; the
// bound is shortened for the test.
TEST_F(FlashPlayerOwnBrowser, ASilentPageThatLoadsIsNamedOnlyAsASlowLoadOnce) {
  constexpr int32_t bound_ms = 20000;
  hostile_web web({});
  int mark = log_count();
  ASSERT_EQ(flash_host_init(0x40000, W, H, nullptr), 1) << testing::PrintToString(testsup::log_lines_since(mark));
  plat_flash_set_slow_load(bound_ms);
  mark = log_count();
  const auto chosen = std::chrono::steady_clock::now();
  ASSERT_EQ(flash_load(0, web.url("/hang.swf").c_str()), 1);
  ASSERT_TRUE(until(0, [&] { return web.count("/hang") >= 1; })) << testing::PrintToString(testsup::log_lines_since(mark));
  std::vector<pid_t> renderers = browser_processes("--type=renderer");
  for (const pid_t r : renderers) ::kill(r, SIGSTOP);
  const std::string slow = "flash: row 0: " + web.url("/hang.swf") + " is slow to load";
  const bool said = until(0, [&] { return testsup::log_has_since(mark, slow); }, 120);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - chosen).count();
  for (const pid_t r : renderers) ::kill(r, SIGCONT);
  EXPECT_TRUE(said) << testing::PrintToString(testsup::log_lines_since(mark));
  EXPECT_GE(took, bound_ms / 1000.0);
  // The row's next movie plays; its page's silence was never a fault to take back.
  load(0, "still.swf");
  EXPECT_TRUE(until(0, [] { return px(0, 120, 80) == yellow; })) << row(0, 80);
  plat_flash_set_slow_load(0);
  EXPECT_EQ(count_lines(mark, slow), 1) << testing::PrintToString(testsup::log_lines_since(mark));
  EXPECT_EQ(count_lines(mark, "does not answer"), 0) << testing::PrintToString(testsup::log_lines_since(mark));
  EXPECT_EQ(count_lines(mark, "answers again"), 0) << testing::PrintToString(testsup::log_lines_since(mark));
  flash_host_shutdown();
}

// A browser that does not answer is named once it has been silent longer than a busy machine
// keeps it (healthy loads on two busy cores: up to 12 s), and again once it answers.
TEST_F(FlashPlayerOwnBrowser, AStoppedBrowserIsNamedOnlyPastWhatABusyMachineGives) {
  int mark = log_count();
  ASSERT_EQ(flash_host_init(0x40000, W, H, nullptr), 1) << testing::PrintToString(testsup::log_lines_since(mark));
  load(0, "still.swf");
  ASSERT_TRUE(until(0, [] { return px(0, 120, 80) == yellow; })) << row(0, 80);
  const int64_t pid = plat_flash_browser_pid();
  ASSERT_GT(pid, 0);
  mark = log_count();
  const auto stopped = std::chrono::steady_clock::now();
  ::kill(static_cast<pid_t>(-pid), SIGSTOP);
  const bool said =
      until(0, [&] { return testsup::log_has_since(mark, "flash: the player's browser does not answer"); }, 120);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
  ::kill(static_cast<pid_t>(-pid), SIGCONT);
  EXPECT_TRUE(said) << testing::PrintToString(testsup::log_lines_since(mark));
  EXPECT_GE(took, 24.0);  // twice the longest silence of a healthy run
  EXPECT_TRUE(until(0, [&] { return testsup::log_has_since(mark, "flash: the player's browser answers again"); }))
      << testing::PrintToString(testsup::log_lines_since(mark));
  EXPECT_EQ(count_lines(mark, "does not answer"), 1) << testing::PrintToString(testsup::log_lines_since(mark));
  EXPECT_EQ(count_lines(mark, "answers again"), 1) << testing::PrintToString(testsup::log_lines_since(mark));
  EXPECT_EQ(count_lines(mark, "row 0"), 0) << testing::PrintToString(testsup::log_lines_since(mark));
  flash_host_shutdown();
}

// What `body` says, run in a process of its own (forked from this one; `seconds` at most).
std::string said_in_child(const std::function<std::string()>& body, int seconds = 60) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    ::close(out[0]);
    const std::string said = body();
    for (size_t off = 0; off < said.size();) {
      const ssize_t n = ::write(out[1], said.data() + off, said.size() - off);
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(out[1]);
  std::string said;
  char buf[4096];
  for (;;) {
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, seconds * 1000) <= 0) break;  // a hang detector
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    said.append(buf, static_cast<size_t>(n));
  }
  ::close(out[0]);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  return said;
}

// A browser that cannot start under the engine's address-space limit ("ulimit -v") is named
// with the limit in one line. In a process of its own: the sanitizers' reservations take
// terabytes, so that process's limit is its reservations and 1 GB more, and the browser starts
// under 2 GB of its own, far less than it reserves.
TEST_F(FlashPlayerOwnBrowser, AnAddressSpaceLimitTheBrowserCannotStartUnderIsNamed) {
  testsup::ScratchDir dir;
  const std::string wrapper = dir.path() + "/browser.sh";
  testsup::write_file(wrapper, "#!/bin/sh\nulimit -v 2097152\nexec /usr/lib/chromium/chromium \"$@\"\n");
  ::chmod(wrapper.c_str(), 0755);
  const std::string said = said_in_child([&] {
    std::ifstream status("/proc/self/status");
    std::string line;
    unsigned long long vm_kb = 0;
    while (std::getline(status, line))
      if (line.rfind("VmSize:", 0) == 0) vm_kb = std::strtoull(line.c_str() + 7, nullptr, 10);
    rlimit rl{};
    ::getrlimit(RLIMIT_AS, &rl);
    rl.rlim_cur = vm_kb * 1024 + (1ull << 30);
    std::string text = ::setrlimit(RLIMIT_AS, &rl) == 0 ? "" : "no limit\n";
    plat_flash_set_browser(wrapper.c_str());
    const int mark = log_count();
    text += std::to_string(flash_host_init(0x40000, W, H, nullptr)) + "\n" + std::to_string(rl.rlim_cur >> 20) + "\n";
    for (const std::string& l : testsup::log_lines_since(mark)) text += l + "\n";
    return text;
  });
  std::istringstream lines(said);
  std::string ok, mb;
  std::getline(lines, ok);
  std::getline(lines, mb);
  EXPECT_EQ(ok, "0") << said;
  const std::string want = "flash: the browser can't start under the address-space limit of " + mb + " MB (ulimit -v)";
  int named = 0;
  for (std::string l; std::getline(lines, l);) named += l.find(want) != std::string::npos;
  EXPECT_EQ(named, 1) << said;
  // Its start names it: no line before that puts it down to a browser that ended.
  EXPECT_EQ(said.find("the player's browser ended"), std::string::npos) << said;
}

// A descriptor limit ("ulimit -n") under what the browser needs is named in one line before
// any browser starts: the limit, what the player needs and how to give it that. With a hard
// limit of what the line names and a soft one of 64, the browser gets what it needs and four
// movies play at once. Each in a process of its own.
TEST_F(FlashPlayerOwnBrowser, ADescriptorLimitUnderWhatThePlayerNeedsIsNamedInOneLine) {
  // In the child: the limit set, the host set up, and with `play`, a movie shown in every row;
  // what it says is the set-up's result, then the log's lines.
  const auto under_limit = [](rlim_t soft, rlim_t hard, bool play) {
    return said_in_child([=] {
      rlimit rl{soft, hard};
      if (::setrlimit(RLIMIT_NOFILE, &rl) != 0) return std::string("no limit\n");
      const int mark = log_count();
      const int32_t up = flash_host_init(0x40000, W, H, nullptr);
      std::string text = std::to_string(up) + "\n";
      if (up == 1 && play) {
        const char* names[4] = {"move.swf", "still.swf", "button.swf", "other.swf"};
        const uint32_t colours[4] = {red, dark, grey, 0x004000};
        for (int32_t i = 0; i < 4; ++i) flash_load(i, ("file://" + movies + "/" + names[i]).c_str());
        for (int32_t i = 0; i < 4; ++i)
          text += until(i, [i, &colours] { return px(i, 5, 5) == colours[i]; }, 120) ? "shown\n" : "not shown\n";
      }
      for (const std::string& l : testsup::log_lines_since(mark)) text += l + "\n";
      flash_host_shutdown();
      return text;
    }, play ? 600 : 60);
  };
  const std::string said = under_limit(64, 64, false);
  std::istringstream lines(said);
  std::string ok, line;
  std::getline(lines, ok);
  EXPECT_EQ(ok, "0") << said;
  int flash_lines = 0;
  std::string named;
  for (std::string l; std::getline(lines, l);) {
    flash_lines += l.find("flash:") != std::string::npos;
    if (l.find("the limit here is 64 (ulimit -n)") != std::string::npos) named = l;
  }
  EXPECT_EQ(flash_lines, 1) << said;
  ASSERT_NE(named, "") << said;
  // "... needs N open files ... (ulimit -n N)"
  const size_t needs = named.find("needs "), raise = named.rfind("(ulimit -n ");
  ASSERT_NE(needs, std::string::npos) << named;
  ASSERT_NE(raise, std::string::npos) << named;
  const rlim_t need = std::strtoull(named.c_str() + needs + 6, nullptr, 10);
  EXPECT_EQ(std::strtoull(named.c_str() + raise + 11, nullptr, 10), need) << named;
  ASSERT_GT(need, 64u) << named;
  const std::string played = under_limit(64, need, true);
  EXPECT_EQ(played.rfind("1\nshown\nshown\nshown\nshown\n", 0), 0u) << played;
}

// The module's end waits for nothing it does not name: here a process of the browser's, held
// past its kill by a tracer that lets it go a second and a half later, holds it, and one line
// says so; it is reaped before the end returns.
TEST_F(FlashPlayerOwnBrowser, TheEndNamesWhatItWaitedForPastASecond) {
  testsup::ScratchDir dir;
  const std::string wrapper = dir.path() + "/browser.sh", pid_file = dir.path() + "/held.pid";
  testsup::write_file(wrapper, "#!/bin/sh\nsleep 1000 &\necho $! > '" + pid_file +
                                   "'\nexec /usr/lib/chromium/chromium \"$@\"\n");
  ::chmod(wrapper.c_str(), 0755);
  plat_flash_set_browser(wrapper.c_str());
  const int mark = log_count();
  const bool started = flash_host_init(0x40000, W, H, nullptr) == 1;
  plat_flash_set_browser(nullptr);
  ASSERT_TRUE(started) << testing::PrintToString(testsup::log_lines_since(mark));
  const pid_t held = static_cast<pid_t>(std::strtol(testsup::read_file(pid_file).c_str(), nullptr, 10));
  ASSERT_GT(held, 1);
  const std::string stat_path = "/proc/" + std::to_string(held) + "/stat";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t tracer = ::fork();
  if (tracer == 0) {
    ::close(ready[0]);
    const char ok = ::ptrace(PTRACE_SEIZE, held, nullptr, nullptr) == 0 ? 1 : 0;
    if (::write(ready[1], &ok, 1) != 1 || !ok) ::_exit(1);
    // Holds it from its kill (a zombie only the tracer may take) for a second and a half.
    for (;;) {
      char text[512] = {};
      const int fd = ::open(stat_path.c_str(), O_RDONLY);
      const ssize_t n = fd >= 0 ? ::read(fd, text, sizeof text - 1) : -1;
      if (fd >= 0) ::close(fd);
      const char* close = n > 0 ? std::strrchr(text, ')') : nullptr;
      if (!close || close[1] == '\0' || close[2] == 'Z') break;
      ::usleep(5000);
    }
    ::usleep(1500000);
    ::_exit(0);
  }
  ASSERT_GT(tracer, 0);
  ::close(ready[1]);
  char ok = 0;
  const bool traced = ::read(ready[0], &ok, 1) == 1 && ok == 1;
  ::close(ready[0]);
  if (traced) flash_host_shutdown();
  const bool left = ::kill(held, 0) == 0;
  ::kill(tracer, SIGKILL);
  ::waitpid(tracer, nullptr, 0);
  if (!traced) GTEST_SKIP() << "this machine lets no process trace another";
  EXPECT_FALSE(left) << "the held process outlived the end";
  EXPECT_EQ(count_lines(mark, "flash: the player's end took"), 1) << testing::PrintToString(testsup::log_lines_since(mark));
  EXPECT_EQ(count_lines(mark, "its other processes' exits after their kill"), 1)
      << testing::PrintToString(testsup::log_lines_since(mark));
}

// A quit (the engine's flag) while the browser starts ends the start at once, and no line puts
// the failed start down to the browser: here a browser that never answers, which the start
// would otherwise wait a minute for.
TEST_F(FlashPlayerOwnBrowser, AQuitWhileTheBrowserStartsEndsTheStartAtOnce) {
  testsup::ScratchDir dir;
  const std::string wrapper = dir.path() + "/browser.sh", started = dir.path() + "/started";
  testsup::write_file(wrapper, "#!/bin/sh\n: > '" + started + "'\nexec sleep 600\n");
  ::chmod(wrapper.c_str(), 0755);
  plat_flash_set_browser(wrapper.c_str());
  const int mark = log_count();
  std::atomic<bool> done{false};
  std::thread quit([&] {
    while (!done.load() && !std::filesystem::exists(started)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    eng_state.store(2);
  });
  const auto t = std::chrono::steady_clock::now();
  const int32_t up = flash_host_init(0x40000, W, H, nullptr);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
  done.store(true);
  quit.join();
  eng_state.store(0);
  flash_host_shutdown();
  plat_flash_set_browser(nullptr);
  EXPECT_EQ(up, 0);
  EXPECT_LT(took, 10.0);  // a hang detector: the start waited a minute
  EXPECT_EQ(count_lines(mark, "flash:"), 0) << testing::PrintToString(testsup::log_lines_since(mark));
  EXPECT_EQ(plat_flash_browser_pid(), 0);
}

// A quit (the engine's flag) ends the browser, reaps it and removes its profile at once, while
// the engine ends its export and the rest: not only when the module's own end comes, last. Here
// the browser is stopped, as one given no time is.
TEST_F(FlashPlayerOwnBrowser, AQuitEndsTheBrowserAtOnceBeforeTheModuleEnds) {
  const int mark = log_count();
  ASSERT_EQ(flash_host_init(0x40000, W, H, nullptr), 1) << testing::PrintToString(testsup::log_lines_since(mark));
  load(0, "still.swf");
  ASSERT_TRUE(until(0, [] { return px(0, 120, 80) == yellow; })) << row(0, 80);
  const pid_t pid = static_cast<pid_t>(plat_flash_browser_pid());
  ASSERT_GT(pid, 0);
  std::string cmdline = testsup::read_file("/proc/" + std::to_string(pid) + "/cmdline");
  std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
  const size_t at = cmdline.find("--user-data-dir=");
  ASSERT_NE(at, std::string::npos) << cmdline;
  const std::string data = cmdline.substr(at + 16, cmdline.find(' ', at) - at - 16);
  ASSERT_TRUE(std::filesystem::exists(data)) << data;
  ::kill(-pid, SIGSTOP);
  eng_state.store(2);
  // Reaped by the module (a process not reaped still answers a signal) and its profile gone.
  bool gone = false;
  for (int k = 0; k < 6000 && !gone; ++k) {
    gone = ::kill(pid, 0) != 0 && !std::filesystem::exists(data);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  eng_state.store(0);
  ::kill(-pid, SIGCONT);
  EXPECT_TRUE(gone) << "the browser or its profile " << data << " outlived the quit by a minute";
  EXPECT_EQ(plat_flash_browser_pid(), 0);
  flash_host_shutdown();
}

// The children of process `parent` as /proc lists them: "pid (name) state" each.
std::map<pid_t, std::string> children_of(pid_t parent) {
  std::map<pid_t, std::string> out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = testsup::read_file("/proc/" + name + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 4 > stat.size()) continue;
    if (std::strtol(stat.c_str() + close + 4, nullptr, 10) == parent)
      out[static_cast<pid_t>(std::stol(name))] = stat.substr(0, close + 3);
  }
  return out;
}

// A quit (the engine's flag, as SIGINT sets it) while movies play, then the module's end right
// after: every process of the browser's tree is reaped before that end returns, so the engine's
// process, which ends then, leaves none behind, not even a zombie. The engine is a process of
// its own here, forked from this one, which takes what it leaves behind (as the reaper of its
// orphans) and looks at once after its end.
TEST_F(FlashPlayerOwnBrowser, AQuitReapsTheBrowsersProcessesBeforeTheEngineEnds) {
  int was = 0;
  ::prctl(PR_GET_CHILD_SUBREAPER, &was);
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  testsup::ScratchDir dir;
  const std::string lines = dir.path() + "/lines";
  const std::map<pid_t, std::string> before = children_of(::getpid());
  const pid_t engine = ::fork();
  if (engine == 0) {
    int code = 2;
    const int mark = log_count();
    if (flash_host_init(0x40000, W, H, nullptr) == 1) {
      flash_load(0, ("file://" + movies + "/still.swf").c_str());
      flash_load(1, ("file://" + movies + "/other.swf").c_str());
      code = until(0, [] { return px(0, 120, 80) == yellow; }, 120) &&
                     until(1, [] { return px(1, 120, 80) == 0xFF00FF; }, 120)
                 ? 0
                 : 3;
      eng_state.store(2);
      flash_host_shutdown();
    }
    std::string said;
    for (const std::string& l : testsup::log_lines_since(mark)) said += l + "\n";
    testsup::write_file(lines, said);
    ::_exit(code);
  }
  ASSERT_GT(engine, 0);
  int status = -1;
  pid_t ended = 0;
  for (int k = 0; k < 30000 && ended == 0; ++k) {  // a hang detector: 5 minutes
    ended = ::waitpid(engine, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended == 0) {
    ::kill(engine, SIGKILL);
    ::waitpid(engine, &status, 0);
  }
  std::map<pid_t, std::string> left = children_of(::getpid());
  for (const auto& [pid, what] : before) left.erase(pid);
  ::prctl(PR_SET_CHILD_SUBREAPER, was);
  for (const auto& [pid, what] : left) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  ASSERT_EQ(ended, engine) << "the engine did not end";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << " (2: no player, 3: no movie)";
  EXPECT_TRUE(left.empty()) << left.size() << " processes outlived the engine: " << testing::PrintToString(left)
                            << "; its lines:\n" << testsup::read_file(lines);
}

// A process of the browser's that ends only after the bound the browser's end waits for its
// processes (a tracer holds it, killed, until it lets go: only the tracer may take it until
// then) is reaped once it ends, not left a zombie of the engine for the rest of its run; the
// module's end names it once, waiting for it only a few seconds; and so again in the same run.
TEST_F(FlashPlayerOwnBrowser, AProcessThatEndsPastTheBoundIsReapedNotLeftAZombie) {
  // Twice in one run: the reaper reaps again after its first reap.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    testsup::ScratchDir dir;
    const std::string wrapper = dir.path() + "/browser.sh", pid_file = dir.path() + "/held.pid";
    testsup::write_file(wrapper, "#!/bin/sh\nsleep 1000 &\necho $! > '" + pid_file +
                                     "'\nexec /usr/lib/chromium/chromium \"$@\"\n");
    ::chmod(wrapper.c_str(), 0755);
    plat_flash_set_browser(wrapper.c_str());
    const int mark = log_count();
    const bool started = flash_host_init(0x40000, W, H, nullptr) == 1;
    plat_flash_set_browser(nullptr);
    ASSERT_TRUE(started) << testing::PrintToString(testsup::log_lines_since(mark));
    const std::string text = testsup::read_file(pid_file);
    const pid_t held = static_cast<pid_t>(std::strtol(text.c_str(), nullptr, 10));
    ASSERT_GT(held, 1) << text;
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t tracer = ::fork();
    if (tracer == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      const char ok = ::ptrace(PTRACE_SEIZE, held, nullptr, nullptr) == 0 ? 1 : 0;
      if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
      char c;
      while (::read(go[0], &c, 1) < 0 && errno == EINTR) {
      }
      ::_exit(0);  // lets go of it
    }
    ASSERT_GT(tracer, 0);
    ::close(ready[1]);
    ::close(go[0]);
    char ok = 0;
    const bool traced = ::read(ready[0], &ok, 1) == 1 && ok == 1;
    ::close(ready[0]);
    const auto state = [held] {
      const std::string stat = testsup::read_file("/proc/" + std::to_string(held) + "/stat");
      const size_t close = stat.rfind(')');
      return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '-';
    };
    const auto t = std::chrono::steady_clock::now();
    if (traced) flash_host_shutdown();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    const char after_end = state();
    ::close(go[1]);
    ::waitpid(tracer, nullptr, 0);
    if (!traced) GTEST_SKIP() << "this machine lets no process trace another";
    EXPECT_EQ(after_end, 'Z') << "it was not held past its kill";
    // Gone: no such process any more (a zombie still takes a signal).
    bool gone = false;
    for (int k = 0; k < 3000 && !gone; ++k) {
      gone = ::kill(held, 0) != 0 && errno == ESRCH;
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << "left as " << state();
    if (!gone) ::waitpid(held, nullptr, WNOHANG);
    EXPECT_EQ(count_lines(mark, "reaped when they end"), 1) << testing::PrintToString(testsup::log_lines_since(mark));
    EXPECT_LT(took, 20.0);  // a hang detector: the bound and the end's own wait are seconds

  }
}

// Set-up fails, naming what is missing, and the host stays without instances. The player's
// folders are the test's own (a stand-in holds the files the version is read from), so the
// cases hold whether the build has the player or not.
TEST(FlashPlayerMissing, InitFailsWithOneLineNamingIt) {
  flash_host_shutdown();
  flash_set_backend(flash_platform_backend());
  testsup::ScratchDir dir;
  const std::string stand_in = dir.path() + "/player", nameless = dir.path() + "/nameless",
                    missing = dir.path() + "/missing";
  for (const std::string& d : {stand_in, nameless}) std::filesystem::create_directories(d);
  testsup::write_file(stand_in + "/ruffle.js", "// stand-in\n");
  testsup::write_file(stand_in + "/package.json", "{\"name\": \"ruffle\", \"version\": \"0.6.0\"}\n");
  testsup::write_file(nameless + "/ruffle.js", "// stand-in\n");
  testsup::write_file(nameless + "/package.json", "{\"name\": \"ruffle\"}\n");
  struct missing_case {
    const char* browser;
    std::string player;
    std::string line;
  };
  const missing_case cases[] = {
      {"/nonexistent/chromium", stand_in, "flash: no browser to play Flash movies: /nonexistent/chromium"},
      {nullptr, missing, "flash: the Flash player's files are missing in " + missing},
      {nullptr, nameless, "flash: the Flash player's package.json in " + nameless + " names no version"},
  };
  for (const missing_case& c : cases) {
    plat_flash_set_browser(c.browser);
    plat_flash_set_player_dir(c.player.c_str());
    const int mark = log_count();
    EXPECT_EQ(flash_host_init(0x40000, W, H, nullptr), 0) << c.line;
    EXPECT_TRUE(testsup::log_has_since(mark, c.line.c_str()))
        << c.line << "\n" << testing::PrintToString(testsup::log_lines_since(mark));
    EXPECT_EQ(plat_flash_browser_pid(), 0);
    flash_host_shutdown();
  }
  plat_flash_set_browser(nullptr);
  plat_flash_set_player_dir(nullptr);
}

// What the answers to the pages may hold at once, as the protocol's text: 96 MB a row, 160 MB in
// all (the player's files too), of which each row keeps 16 MB whatever the others ask.
TEST(FlashAnswers, EachRowKeepsItsShareOfWhatIsInFlight) {
  constexpr int64_t MB = 1 << 20;
  struct fits_case {
    int32_t row;
    int64_t wire;
    int64_t held[4];
    int64_t player;  // the player's files in flight
    bool fits;
    const char* why;
  };
  const fits_case cases[] = {
      {0, 96 * MB, {0, 0, 0, 0}, 0, true, ""},
      {0, 96 * MB + 1, {0, 0, 0, 0}, 0, false, "more at once than a row is served"},
      {2, 1, {0, 0, 96 * MB, 0}, 0, false, "more at once than a row is served"},
      {1, 48 * MB, {80 * MB, 0, 0, 0}, 0, true, ""},  // 80 + 48 and two rows' 16
      {1, 48 * MB + 1, {80 * MB, 0, 0, 0}, 0, false, "more at once than the rows are served"},
      {2, 16 * MB, {64 * MB, 64 * MB, 0, 0}, 0, true, ""},  // its own 16 MB, whatever the others hold
      {3, 16 * MB, {64 * MB, 64 * MB, 8 * MB, 0}, 0, true, ""},
      {0, 1, {64 * MB, 64 * MB, 0, 0}, 0, false, "more at once than the rows are served"},
      {0, 1, {64 * MB, 64 * MB, 16 * MB, 16 * MB}, 0, false, "more at once than the rows are served"},
      {3, 8 * MB, {64 * MB, 64 * MB, 0, 20 * MB}, 0, false, "more at once than the rows are served"},
      {0, 1, {0, 0, 0, 0}, 96 * MB, true, ""},
      {0, 1, {0, 0, 0, 0}, 96 * MB + 1, false, "more at once than the rows are served"},
  };
  for (const fits_case& c : cases) {
    const int64_t all = c.held[0] + c.held[1] + c.held[2] + c.held[3] + c.player;
    const std::string why = plat_flash_fits(c.row, c.wire, c.held, all);
    EXPECT_EQ(why.empty(), c.fits) << "row " << c.row << " + " << c.wire << ": " << why;
    EXPECT_EQ(why, c.why) << "row " << c.row << " + " << c.wire;
  }
}

// What a row's movie may be served at once: 64 MB as it starts, and 8 MB a second earned back
// after what it was served, up to 64 MB.
TEST(FlashAnswers, ARowsMovieEarnsEightMegabytesASecondUpToSixtyFour) {
  constexpr int64_t mb = 1 << 20;
  const struct {
    int64_t left, ms, allowed;
  } cases[] = {
      {-1, 0, 64 * mb},          // a new movie
      {0, 0, 0},                 // all taken just now
      {0, 500, 4 * mb},          // half a second later
      {0, 1000, 8 * mb},         // a second later
      {4 * mb, 7000, 60 * mb},   // a 60 MB file again after 7 s
      {0, 8000, 64 * mb},        // eight seconds bring it back whole
      {10 * mb, 60000, 64 * mb},  // and no more however long it rests
      {3 * mb, -5, 3 * mb},      // a clock that went back earns nothing
  };
  for (const auto& c : cases)
    EXPECT_EQ(plat_flash_allowance(c.left, c.ms), c.allowed) << c.left << " left " << c.ms << " ms ago";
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
