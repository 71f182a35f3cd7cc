// The Flash replay source on the platform's player (Ruffle in a headless Chromium) in whole
// engine runs over the build's demo movies. A replay script puts the source into the "up" row
// (mixer row 1, the player's instance 1) and chooses a movie there by bank and key; the
// exported frames show that movie's own frames, as worked out from its description, moving
// on. With the source in all four rows on render threads, a browser that is stopped holds
// no pass of the engine.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/eng_run.h"
#include "core/eng_settings.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "data/gen/gen_swfplay.h"
#include "mixer/mix_frame.h"
#include "platform/plat_flash.h"
#include "sources/host/source_host.h"
#include "sources/media/flash_host.h"
#include "sources/media/swfplay.h"
#include "tests/test_support.h"

namespace {
namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// Empty when the player can run here; else what is missing.
std::string player_missing() {
  if (::access("/usr/lib/chromium/chromium", X_OK) != 0) return "Debian's chromium";
  const std::string files = testsup::build_dir() + "/ruffle/ruffle.js";
  if (::access(files.c_str(), R_OK) != 0) return "the Flash player's files (" + files + ")";
  return std::string();
}

// The colour a movie shows at stage point x, y in frame f (0-based), from its description:
// the background, then what the placements up to that frame leave at each depth, the lowest
// depth first (a button shows its up state: no pointer is over it here). Parts are polygons
// filled by the even-odd rule.
class movie_picture {
 public:
  explicit movie_picture(const swf_movie& m) : m_(m) {}

  void go_to(int f) {
    std::map<uint16_t, item> shown;
    for (int k = 0; k <= f && k < static_cast<int>(m_.frames.size()); ++k) {
      const swf_frame& fr = m_.frames[static_cast<size_t>(k)];
      for (const uint16_t d : fr.remove) shown.erase(d);
      for (const swf_place& p : fr.place) {
        item& it = shown[p.depth];
        if (p.character) it.character = p.character;
        it.x = p.x;
        it.y = p.y;
      }
    }
    parts_.clear();
    for (const auto& [depth, it] : shown) {
      uint16_t id = it.character;
      for (const swf_button& b : m_.buttons)
        if (b.id == id) id = b.up;
      for (const swf_shape& s : m_.shapes) {
        if (s.id != id) continue;
        for (const swf_part& p : s.parts) {
          if (p.points.empty()) continue;
          placed q{&p, it.x, it.y, 1e9, -1e9, 1e9, -1e9};
          for (const swf_point& v : p.points) {
            q.x0 = std::min(q.x0, static_cast<double>(v.x + it.x));
            q.x1 = std::max(q.x1, static_cast<double>(v.x + it.x));
            q.y0 = std::min(q.y0, static_cast<double>(v.y + it.y));
            q.y1 = std::max(q.y1, static_cast<double>(v.y + it.y));
          }
          parts_.push_back(q);
        }
      }
    }
  }

  uint32_t at(double x, double y) const {
    uint32_t c = m_.background;
    for (const placed& q : parts_)
      if (x >= q.x0 && x <= q.x1 && y >= q.y0 && y <= q.y1 && inside(q.part->points, x - q.dx, y - q.dy))
        c = q.part->fill;
    return c;
  }

 private:
  struct item {
    uint16_t character = 0;
    int32_t x = 0, y = 0;
  };
  struct placed {
    const swf_part* part;
    int32_t dx, dy;
    double x0, x1, y0, y1;  // bounds on the stage
  };
  static bool inside(const std::vector<swf_point>& pts, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      const double xi = pts[i].x, yi = pts[i].y, xj = pts[j].x, yj = pts[j].y;
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
  }
  const swf_movie& m_;
  std::vector<placed> parts_;
};

struct expected_pixel {
  int32_t x, y;
  uint32_t rgb;
};

// For every frame of the movie shown whole in a w x h picture: the pixels of rows `rows`
// whose colour is the same over a pixel and a half around their centre (edges, where the
// player blends, are left out).
std::vector<std::vector<expected_pixel>> expected_frames(const swf_movie& m, int32_t w,
                                                         const std::vector<int32_t>& rows) {
  const double scale = static_cast<double>(w) / m.width;  // the movies fill the picture
  std::vector<std::vector<expected_pixel>> all;
  movie_picture pic(m);
  for (int f = 0; f < static_cast<int>(m.frames.size()); ++f) {
    pic.go_to(f);
    std::vector<expected_pixel> px;
    for (const int32_t y : rows)
      for (int32_t x = 0; x < w; ++x) {
        const double cx = (x + 0.5) / scale, cy = (y + 0.5) / scale, d = 1.5 / scale;
        const uint32_t c = pic.at(cx, cy);
        bool plain = true;
        for (const double dx : {-d, 0.0, d})
          for (const double dy : {-d, 0.0, d}) plain = plain && pic.at(cx + dx, cy + dy) == c;
        if (plain) px.push_back({x, y, c});
      }
    all.push_back(std::move(px));
  }
  return all;
}

// The movie frame a picture shows exactly, -1 when none.
int which_frame(const std::vector<std::vector<expected_pixel>>& frames,
                const std::function<uint32_t(int32_t, int32_t)>& px) {
  for (size_t f = 0; f < frames.size(); ++f) {
    bool all = true;
    for (const expected_pixel& e : frames[f])
      if ((px(e.x, e.y) & 0xFFFFFFu) != e.rgb) {
        all = false;
        break;
      }
    if (all) return static_cast<int>(f);
  }
  return -1;
}

// For a failure's message: the movie frame a picture comes nearest to and where it differs.
std::string nearest_frame(const std::vector<std::vector<expected_pixel>>& frames,
                          const std::function<uint32_t(int32_t, int32_t)>& px) {
  size_t best = 0, best_wrong = SIZE_MAX;
  for (size_t f = 0; f < frames.size(); ++f) {
    size_t wrong = 0;
    for (const expected_pixel& e : frames[f]) wrong += (px(e.x, e.y) & 0xFFFFFFu) != e.rgb;
    if (wrong < best_wrong) {
      best_wrong = wrong;
      best = f;
    }
  }
  std::string s = "nearest frame " + std::to_string(best) + ", " + std::to_string(best_wrong) + " pixels differ";
  char buf[96];
  int shown = 0;
  for (const expected_pixel& e : frames[best])
    if ((px(e.x, e.y) & 0xFFFFFFu) != e.rgb && shown++ < 8) {
      std::snprintf(buf, sizeof buf, "; %d,%d is %06x, not %06x", e.x, e.y, px(e.x, e.y) & 0xFFFFFFu, e.rgb);
      s += buf;
    }
  return s;
}

// The run folder: the build's pack and what its dat/ holds, in a dat/ of its own for the
// replay script.
void run_folder(const testsup::ScratchDir& dir) {
  fs::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  fs::create_directories("dat");
  for (const fs::directory_entry& e : fs::directory_iterator(testsup::build_dir() + "/dat"))
    fs::create_symlink(e.path(), "dat" / e.path().filename());
  ASSERT_EQ(pack_open(""), 0);
  swfplay_set_start_dir(dir.path().c_str());
}

// The log lines of the player and the source since the mark.
std::string flash_lines(int mark) {
  std::string s;
  for (const std::string& l : testsup::log_lines_since(mark))
    if (l.find("flash") != std::string::npos || l.find("swfplay") != std::string::npos) s += l + "\n";
  return s;
}

class SwfplayPlayerRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = player_missing();
    if (!why.empty()) GTEST_SKIP() << "needs " << why << " (scripts/install-deps.sh installs it)";
    flash_set_backend(flash_platform_backend());
    // The engine finds them beside itself; a test program is elsewhere.
    plat_flash_set_player_dir((testsup::build_dir() + "/ruffle").c_str());
  }
  void TearDown() override {
    eng_shutdown();
    pack_close();
    swfplay_set_start_dir(nullptr);
    plat_flash_set_player_dir(nullptr);
  }
};

// One export of the run below: its raw frames (ffmpeg's reading) and the pass in which the
// replay chose the movie.
struct export_result {
  std::string raw;
  int chosen = -1;
};

void export_once(export_result* out, int passes) {
  testsup::ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(run_folder(dir));
  testsup::write_file("dat/run.ctl",
                      "00:00:00.000,start\n"
                      "00:00:00.000,mixer,cross_fade,255\n"  // fader 1 shows row 1 alone
                      "00:00:00.040,source,up,swfplay\n"
                      "00:00:00.080,key_down,up,1\n"
                      "00:00:00.120,key_down,up,a\n");
  testsup::write_file("sormandelix.ini",
                      "source_swfplay\nnosound\ntimeline_play\nrender_mth=0\nres_x=320\nres_y=180\n"
                      "saveavi\nfps_video=25\navi_dir=out\nreplay=run.ctl\n");
  const int mark = log_count();
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1) << flash_lines(mark);
  ASSERT_EQ(source_registry[src_registry_find("swfplay")].load_state, 1) << flash_lines(mark);
  // As fast as the passes go: the movie's clock is the export's.
  for (int n = 0; n < passes; ++n) {
    ASSERT_EQ(eng_run_frames(1), 1);
    const auto* p = static_cast<const swfplay_params*>(static_cast<void*>(source_rows[1].params));
    if (out->chosen < 0 && source_rows[1].source == src_registry_find("swfplay") && p->movie == 0) out->chosen = n;
  }
  EXPECT_EQ(flash_total_frames(1), 50);  // the header's count, in the row's own instance
  EXPECT_EQ(eng_video_frames, passes);
  EXPECT_FALSE(testsup::log_has_since(mark, "swfplay: can't play")) << flash_lines(mark);
  EXPECT_FALSE(testsup::log_has_since(mark, "did not answer")) << flash_lines(mark);
  eng_shutdown();
  int status = -1;
  out->raw = testsup::run_command(
      "ffmpeg -v error -i \"$(ls out/*.avi | head -1)\" -f rawvideo -pix_fmt rgb24 -", &status);
  ASSERT_EQ(status, 0);
}

// shapes.swf, key A of bank 1: a red square, a triangle and a hexagon moving over a dark blue
// stage, a diamond in the middle frames; 50 frames at 25 frames/s. Exported at 25 frames/s,
// the movie's clock is the export's: every exported frame after the choice is the movie's next
// frame, and the same export made twice is the same, frame for frame.
TEST_F(SwfplayPlayerRun, AnExportShowsTheMovieAtItsOwnRateTheSameEachTime) {
  constexpr int32_t w = 320, h = 180;
  constexpr int passes = 60;
  const swf_movie shapes = gen_swfplay_movie(0);
  ASSERT_EQ(shapes.frames.size(), 50u);
  const int count = static_cast<int>(shapes.frames.size());
  // Rows through the triangle, the square, the diamond and the hexagon's paths.
  const auto frames = expected_frames(shapes, w, {10, 45, 90, 125, 150});
  export_result runs[2];
  for (export_result& r : runs) {
    ASSERT_NO_FATAL_FAILURE(export_once(&r, passes));
    TearDown();
    SetUp();
  }
  const size_t frame_bytes = size_t{w} * h * 3;
  std::vector<int> shown[2];
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(runs[k].raw.size(), frame_bytes * passes) << "run " << k;
    ASSERT_GE(runs[k].chosen, 2) << "run " << k;  // the replay's key came a few passes in
    for (int n = 0; n < passes; ++n) {
      const auto* p = reinterpret_cast<const uint8_t*>(runs[k].raw.data()) + frame_bytes * static_cast<size_t>(n);
      const auto px = [p](int32_t x, int32_t y) {
        const uint8_t* q = p + (size_t(y) * w + x) * 3;
        return uint32_t{q[0]} << 16 | uint32_t{q[1]} << 8 | q[2];
      };
      if (n <= runs[k].chosen) continue;
      const int f = which_frame(frames, px);
      EXPECT_GE(f, 0) << "run " << k << ", exported frame " << n << " is none of the movie's frames: "
                      << nearest_frame(frames, px);
      shown[k].push_back(f);
    }
  }
  EXPECT_EQ(runs[0].chosen, runs[1].chosen);
  // One movie frame an exported frame, the frames wrapping round.
  for (int k = 0; k < 2; ++k)
    for (size_t n = 1; n < shown[k].size(); ++n)
      EXPECT_EQ(shown[k][n], (shown[k][n - 1] + 1) % count) << "run " << k << ", frame " << n << ": "
                                                             << testing::PrintToString(shown[k]);
  EXPECT_EQ(shown[0], shown[1]);
  EXPECT_TRUE(runs[0].raw == runs[1].raw) << "the two exports differ";
  std::printf("first movie frame shown: %d (run 1), %d (run 2), after pass %d\n", shown[0].empty() ? -1 : shown[0][0],
              shown[1].empty() ? -1 : shown[1][0], runs[0].chosen);
}

// The browser's processes stopped for a scope, and let go again however the scope ends.
class browser_stopped {
 public:
  explicit browser_stopped(int64_t pid) : pid_(static_cast<pid_t>(pid)) { ::kill(-pid_, SIGSTOP); }
  ~browser_stopped() { ::kill(-pid_, SIGCONT); }
  browser_stopped(const browser_stopped&) = delete;
  browser_stopped& operator=(const browser_stopped&) = delete;

 private:
  pid_t pid_;
};

using SwfplayThreads = SwfplayPlayerRun;

// The four rows render on their threads (render mode 4), each its own movie. While the browser
// is stopped the passes go on as before: every render copies the newest picture it has, no
// call waits for the browser (the pointer moves every pass, so commands pile up for it), and
// the rows keep whole pictures of their movies. Let go, the movies move on.
TEST_F(SwfplayThreads, RowsRenderOnWhileTheBrowserIsStopped) {
  constexpr int32_t w = 160, h = 90;
  testsup::ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(run_folder(dir));
  testsup::write_file("dat/run.ctl",
                      "00:00:00.000,start\n"
                      "00:00:00.040,source,down,swfplay\n00:00:00.040,source,up,swfplay\n"
                      "00:00:00.040,source,right,swfplay\n00:00:00.040,source,master,swfplay\n"
                      "00:00:00.080,key_down,down,a\n00:00:00.080,key_down,up,b\n"
                      "00:00:00.080,key_down,right,c\n00:00:00.080,key_down,master,d\n");
  testsup::write_file("sormandelix.ini",
                      "source_swfplay\nnosound\ntimeline_play\nfps25\nrender_mth=4\nres_x=160\n"
                      "res_y=90\nreplay=run.ctl\n");
  const int mark = log_count();
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1) << flash_lines(mark);
  ASSERT_EQ(eng_render_mode, 4);
  ASSERT_EQ(source_registry[src_registry_find("swfplay")].load_state, 1) << flash_lines(mark);
  std::vector<std::vector<expected_pixel>> frames[4];
  for (int r = 0; r < 4; ++r)
    frames[r] = expected_frames(gen_swfplay_movie(r), w, {15, 30, 45, 60, 75});
  const auto row_frame = [&](int r) {
    const uint32_t* b = mix_row_buffer(r);
    return which_frame(frames[r], [b](int32_t x, int32_t y) { return b[size_t(y) * w + x]; });
  };
  const auto all_rows_show = [&] {
    for (int r = 0; r < 4; ++r)
      if (row_frame(r) < 0) return false;
    return true;
  };
  const auto deadline = clock_type::now() + std::chrono::seconds(60);
  while (!all_rows_show()) {
    ASSERT_LT(clock_type::now(), deadline) << "the rows show no movie frames in 60 s\n" << flash_lines(mark);
    ASSERT_EQ(eng_run_frames(1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  const int64_t pid = plat_flash_browser_pid();
  ASSERT_GT(pid, 0);
  double slowest = 0;
  {
    browser_stopped stopped(pid);
    for (int pass = 0; pass < 100; ++pass) {
      // Each row's pointer moves along the top edge (over no button): a command a row a pass.
      for (int r = 0; r < 4; ++r) {
        auto* p = reinterpret_cast<swfplay_params*>(source_rows[r].params);
        p->mouse_x = pass % w;
        p->mouse_y = 0;
      }
      const auto t = clock_type::now();
      ASSERT_EQ(eng_run_frames(1), 1);
      slowest = std::max(slowest, std::chrono::duration<double>(clock_type::now() - t).count());
      // A hang detector, not a speed test: a pass takes milliseconds.
      ASSERT_LT(slowest, 10.0) << "pass " << pass;
      for (int r = 0; r < 4; ++r) ASSERT_GE(row_frame(r), 0) << "row " << r << ", pass " << pass;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // Going again, the moving movies move on to other frames of theirs.
  std::vector<uint32_t> before[4];
  for (int r = 0; r < 4; ++r) before[r].assign(mix_row_buffer(r), mix_row_buffer(r) + w * h);
  const auto moved = [&] {
    for (const int r : {0, 2, 3})
      if (std::equal(before[r].begin(), before[r].end(), mix_row_buffer(r)) || row_frame(r) < 0) return false;
    return true;
  };
  const auto again = clock_type::now() + std::chrono::seconds(60);
  while (!moved()) {
    ASSERT_LT(clock_type::now(), again) << "the movies stand still after the browser went on\n" << flash_lines(mark);
    ASSERT_EQ(eng_run_frames(1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  EXPECT_EQ(row_frame(1), 0);  // the button's movie, its pointer away from the button
}
}  // namespace
