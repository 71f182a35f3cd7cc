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
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/eng_run.h"
#include "core/eng_settings.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "data/gen/gen_swfplay.h"
#include "mixer/mix_frame.h"
#include "platform/plat_flash.h"
#include "platform/plat_process.h"
#include "sources/host/source_host.h"
#include "sources/media/flash_host.h"
#include "sources/media/swfplay.h"
#include "tests/test_support.h"

namespace {
namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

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
    SORM_NEED_FLASH_PLAYER();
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

// The replay's names of rows 0..3.
constexpr const char* row_names[4] = {"down", "up", "right", "master"};

// What an export plays: each row's key of bank 1 (0: no movie there), the movies the keys A..D
// choose (none: the build's demo movies; else these, under the names the build's list gives),
// the render mode, what fader 1 shows, and how many passes.
struct export_plan {
  char keys[4] = {0, 0, 0, 0};
  std::vector<swf_movie> own;
  int render_mth = 0;
  int cross_fade = -1;
  int passes = 60;
  std::string more_ctl;               // replay lines after the choices
  std::function<void()> after_pass;   // run after every pass (the export's clock stands meanwhile)
};

// One export: its raw frames (ffmpeg's reading), the pass in which the replay chose the movies,
// and for each row given `frames`, the movie frame its picture showed in every pass after that
// (-1: none of them).
struct export_result {
  std::string raw;
  int chosen = -1;
  std::vector<int> shown[4];
  std::vector<int> movie[4];  // the row's list entry after each pass
  std::string lines;  // the player's and the source's log lines
};

// The export's AVI file as raw RGB frames.
std::string raw_frames(const std::string& avi) {
  int status = -1;
  std::string raw = testsup::run_command("ffmpeg -v error -i '" + avi + "' -f rawvideo -pix_fmt rgb24 -", &status);
  return status == 0 ? raw : std::string();
}

// Plays `plan` as an export. `frames`: per row, the movie's frames as its picture must show them
// (empty: not looked at). `keep`: a folder the AVI file is copied to, or empty.
void export_once(const export_plan& plan, const std::vector<std::vector<expected_pixel>> (&frames)[4],
                 export_result* out, const std::string& keep = std::string()) {
  testsup::ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(run_folder(dir));
  if (!plan.own.empty()) {
    fs::remove("dat/swfplay");
    fs::create_directories("dat/swfplay");
    for (size_t k = 0; k < plan.own.size() && k < 4; ++k) {
      const std::vector<uint8_t> b = swf_write(plan.own[k]);
      testsup::write_file(std::string("dat/swfplay/") + gen_swfplay_movies[k].name, std::string(b.begin(), b.end()));
    }
  }
  std::string ctl = "00:00:00.000,start\n";
  if (plan.cross_fade >= 0) ctl += "00:00:00.000,mixer,cross_fade," + std::to_string(plan.cross_fade) + "\n";
  for (int r = 0; r < 4; ++r)
    if (plan.keys[r]) ctl += std::string("00:00:00.040,source,") + row_names[r] + ",swfplay\n";
  for (int r = 0; r < 4; ++r)
    if (plan.keys[r]) ctl += std::string("00:00:00.080,key_down,") + row_names[r] + ",1\n";
  for (int r = 0; r < 4; ++r)
    if (plan.keys[r]) ctl += std::string("00:00:00.120,key_down,") + row_names[r] + "," + plan.keys[r] + "\n";
  testsup::write_file("dat/run.ctl", ctl + plan.more_ctl);
  testsup::write_file("sormandelix.ini", "source_swfplay\nnosound\ntimeline_play\nrender_mth=" +
                                             std::to_string(plan.render_mth) +
                                             "\nres_x=320\nres_y=180\nsaveavi\nfps_video=25\navi_dir=out\nreplay=run.ctl\n");
  const int mark = log_count();
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1) << flash_lines(mark);
  ASSERT_EQ(source_registry[src_registry_find("swfplay")].load_state, 1) << flash_lines(mark);
  const auto chosen = [&plan] {
    for (int r = 0; r < 4; ++r) {
      const auto* p = static_cast<const swfplay_params*>(static_cast<void*>(source_rows[r].params));
      if (plan.keys[r] && (source_rows[r].source != src_registry_find("swfplay") || p->movie < 0)) return false;
    }
    return true;
  };
  // As fast as the passes go: the movies' clocks are the export's.
  for (int n = 0; n < plan.passes; ++n) {
    ASSERT_EQ(eng_run_frames(1), 1);
    if (out->chosen >= 0) {
      for (int r = 0; r < 4; ++r) {
        if (frames[r].empty()) continue;
        const uint32_t* b = mix_row_buffer(r);
        out->shown[r].push_back(which_frame(frames[r], [b](int32_t x, int32_t y) { return b[size_t(y) * 320 + x]; }));
      }
    }
    if (out->chosen < 0 && chosen()) out->chosen = n;
    for (int r = 0; r < 4; ++r) {
      const auto* p = static_cast<const swfplay_params*>(static_cast<void*>(source_rows[r].params));
      out->movie[r].push_back(source_rows[r].source == src_registry_find("swfplay") && p ? p->movie : -1);
    }
    if (plan.after_pass) plan.after_pass();
  }
  EXPECT_EQ(eng_video_frames, plan.passes);
  out->lines = flash_lines(mark);
  EXPECT_FALSE(testsup::log_has_since(mark, "swfplay: can't play")) << flash_lines(mark);
  EXPECT_FALSE(testsup::log_has_since(mark, "did not answer")) << flash_lines(mark);
  eng_shutdown();
  int status = -1;
  const std::string avi = testsup::run_command("ls out/*.avi | head -1", &status);
  ASSERT_FALSE(avi.empty());
  const std::string file = avi.substr(0, avi.find('\n'));
  out->raw = raw_frames(file);
  ASSERT_FALSE(out->raw.empty()) << file;
  if (!keep.empty()) fs::copy_file(file, keep + "/export.avi", fs::copy_options::overwrite_existing);
}

// The plans by name, for the export made again in a process of its own.
export_plan one_row_plan() {
  export_plan p;
  p.keys[1] = 'a';
  p.cross_fade = 255;  // fader 1 shows row 1 alone
  return p;
}

// Eight squares in a row on a stage of 320 x 180, square b lit in frame f when bit b of f is
// set: each of its 256 frames is one of its own. At `rate` frames/s.
swf_movie counter_movie(int rate, uint32_t background, uint32_t lit) {
  swf_movie m;
  m.width = 320;
  m.height = 180;
  m.background = background;
  m.frame_rate = static_cast<uint16_t>(rate << 8);
  m.shapes.push_back(swf_rect_shape(1, 30, 30, lit));
  m.frames.resize(256);
  for (int f = 0; f < 256; ++f)
    for (int b = 0; b < 8; ++b) {
      const bool now = (f >> b & 1) != 0, before = f > 0 && ((f - 1) >> b & 1) != 0;
      const uint16_t depth = static_cast<uint16_t>(1 + b);
      if (now && !before) m.frames[static_cast<size_t>(f)].place.push_back({depth, 1, 12 + 38 * b, 75});
      if (!now && before) m.frames[static_cast<size_t>(f)].remove.push_back(depth);
    }
  return m;
}

// The four rows' rates (frames/s).
constexpr int four_rates[4] = {25, 12, 30, 8};

export_plan four_rows_plan() {
  export_plan p;
  static const uint32_t colours[4][2] = {
      {0x10204A, 0xE03C28}, {0x202020, 0xF0C020}, {0x000000, 0x60E060}, {0xF0F0F0, 0x2878C0}};
  for (int r = 0; r < 4; ++r) {
    p.keys[r] = static_cast<char>('a' + r);
    p.own.push_back(counter_movie(four_rates[r], colours[r][0], colours[r][1]));
  }
  p.render_mth = 4;  // a row a thread
  p.passes = 100;
  return p;
}

// The export of `plan` made again by this program in a process of its own (the test below run
// alone): its frames and the pass of its choice.
void export_in_another_process(const std::string& plan, export_result* out) {
  testsup::ScratchDir dir;
  std::error_code ec;
  const std::string exe = fs::read_symlink("/proc/self/exe", ec).string();
  ASSERT_FALSE(exe.empty());
  int status = -1;
  const std::string log = testsup::run_command(
      "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX -u GTEST_OUTPUT -u GTEST_FILTER SORM_EXPORT_PLAN=" + plan +
          " SORM_EXPORT_TO='" + dir.path() + "' '" + exe +
          "' --gtest_also_run_disabled_tests --gtest_filter=SwfplayPlayerRun.DISABLED_ExportForAnotherProcess 2>&1",
      &status);
  ASSERT_EQ(status, 0) << log;
  const std::string chosen = testsup::read_file(dir.path() + "/chosen");
  ASSERT_FALSE(chosen.empty()) << log;
  out->chosen = std::atoi(chosen.c_str());
  out->raw = raw_frames(dir.path() + "/export.avi");
  out->lines = testsup::read_file(dir.path() + "/lines");
  std::istringstream shown(testsup::read_file(dir.path() + "/shown"));
  std::string row;
  for (int r = 0; r < 4 && std::getline(shown, row); ++r) {
    std::istringstream in(row);
    for (int f; in >> f;) out->shown[r].push_back(f);
  }
}

// The first exported frame that differs between two exports, -1 when none does.
int first_difference(const std::string& a, const std::string& b, size_t frame_bytes) {
  const size_t n = std::max(a.size(), b.size()) / frame_bytes;
  for (size_t k = 0; k < n; ++k)
    if (a.compare(k * frame_bytes, frame_bytes, b, k * frame_bytes, frame_bytes) != 0) return static_cast<int>(k);
  return -1;
}

// The export made by export_in_another_process.
TEST_F(SwfplayPlayerRun, DISABLED_ExportForAnotherProcess) {
  const char* plan = std::getenv("SORM_EXPORT_PLAN");
  const char* to = std::getenv("SORM_EXPORT_TO");
  if (!plan || !to) GTEST_SKIP() << "made by another test";
  const bool four = std::string(plan) == "four";
  const export_plan p = four ? four_rows_plan() : one_row_plan();
  std::vector<std::vector<expected_pixel>> frames[4];
  if (four)
    for (int r = 0; r < 4; ++r) frames[r] = expected_frames(p.own[static_cast<size_t>(r)], 320, {90});
  export_result r;
  ASSERT_NO_FATAL_FAILURE(export_once(p, frames, &r, to));
  testsup::write_file(std::string(to) + "/chosen", std::to_string(r.chosen));
  testsup::write_file(std::string(to) + "/lines", r.lines);
  std::string shown;
  for (const std::vector<int>& row : r.shown) {
    for (const int f : row) shown += std::to_string(f) + " ";
    shown += "\n";
  }
  testsup::write_file(std::string(to) + "/shown", shown);
}

// shapes.swf, key A of bank 1: a red square, a triangle and a hexagon moving over a dark blue
// stage, a diamond in the middle frames; 50 frames at 25 frames/s. Exported at 25 frames/s,
// the movie's clock is the export's: the exported frame after the one that chose it shows the
// movie's first frame, and every one after it the movie's next frame. The same export made
// twice in this process and once in another is the same, frame for frame.
TEST_F(SwfplayPlayerRun, AnExportShowsTheMovieAtItsOwnRateTheSameEachTime) {
  constexpr int32_t w = 320, h = 180;
  const export_plan plan = one_row_plan();
  const int passes = plan.passes;
  const swf_movie shapes = gen_swfplay_movie(0);
  ASSERT_EQ(shapes.frames.size(), 50u);
  const int count = static_cast<int>(shapes.frames.size());
  // Rows through the triangle, the square, the diamond and the hexagon's paths.
  const auto frames = expected_frames(shapes, w, {10, 45, 90, 125, 150});
  const std::vector<std::vector<expected_pixel>> none[4];
  export_result runs[3];
  for (int k = 0; k < 2; ++k) {
    ASSERT_NO_FATAL_FAILURE(export_once(plan, none, &runs[k]));
    TearDown();
    SetUp();
  }
  ASSERT_NO_FATAL_FAILURE(export_in_another_process("one", &runs[2]));
  const size_t frame_bytes = size_t{w} * h * 3;
  std::vector<int> shown[3];
  for (int k = 0; k < 3; ++k) {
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
  std::printf("first movie frame shown: %d (run 1), %d (run 2), %d (another process), after pass %d\n",
              shown[0].empty() ? -1 : shown[0][0], shown[1].empty() ? -1 : shown[1][0],
              shown[2].empty() ? -1 : shown[2][0], runs[0].chosen);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(runs[k].chosen, runs[0].chosen) << "run " << k;
    // The movie's first frame right after the choice, then one movie frame an exported frame,
    // the frames wrapping round.
    ASSERT_FALSE(shown[k].empty()) << "run " << k;
    EXPECT_EQ(shown[k][0], 0) << "run " << k << ": " << testing::PrintToString(shown[k]);
    for (size_t n = 1; n < shown[k].size(); ++n)
      EXPECT_EQ(shown[k][n], (shown[k][n - 1] + 1) % count) << "run " << k << ", frame " << n << ": "
                                                             << testing::PrintToString(shown[k]);
    EXPECT_EQ(first_difference(runs[0].raw, runs[k].raw, frame_bytes), -1)
        << "run " << k << " differs from run 0; its player's lines:\n" << runs[k].lines;
  }
}

// Four rows on their threads (render mode 4), each a movie of its own rate: 25, 12, 30 and
// 8 frames/s. Each movie's clock starts at the exported frame after the one that chose them
// all: its picture there shows its first frame, and the k-th after it the frame due at k / 25 s
// at the movie's own rate (frame f from f / rate seconds on). The same export made twice in
// this process and once in another is the same, frame for frame.
TEST_F(SwfplayPlayerRun, FourRowsOfDifferentRatesExportTheSameEachTime) {
  constexpr int32_t w = 320, h = 180;
  const export_plan plan = four_rows_plan();
  std::vector<std::vector<expected_pixel>> frames[4];
  for (int r = 0; r < 4; ++r) frames[r] = expected_frames(plan.own[static_cast<size_t>(r)], w, {90});
  export_result runs[3];
  for (int k = 0; k < 2; ++k) {
    ASSERT_NO_FATAL_FAILURE(export_once(plan, frames, &runs[k]));
    TearDown();
    SetUp();
  }
  ASSERT_NO_FATAL_FAILURE(export_in_another_process("four", &runs[2]));
  const size_t frame_bytes = size_t{w} * h * 3;
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(runs[k].raw.size(), frame_bytes * plan.passes) << "run " << k;
    EXPECT_EQ(runs[k].chosen, runs[0].chosen) << "run " << k;
    EXPECT_EQ(first_difference(runs[0].raw, runs[k].raw, frame_bytes), -1)
        << "run " << k << " differs from run 0; its player's lines:\n" << runs[k].lines;
  }
  ASSERT_GE(runs[0].chosen, 2);
  for (int k = 0; k < 3; ++k)
    for (int r = 0; r < 4; ++r) {
      std::vector<int> want;
      for (size_t n = 0; n < runs[k].shown[r].size(); ++n)
        want.push_back(static_cast<int>(40 * n * four_rates[r] / 1000 % 256));
      EXPECT_EQ(runs[k].shown[r], want) << "run " << k << ", row " << r << " (" << four_rates[r] << " frames/s)";
    }
}

// How many movies a row's page plays before the row moves to a fresh one, for a scope.
class fresh_page_after {
 public:
  explicit fresh_page_after(int32_t n) { plat_flash_set_page_movies(n); }
  ~fresh_page_after() { plat_flash_set_page_movies(0); }
  fresh_page_after(const fresh_page_after&) = delete;
  fresh_page_after& operator=(const fresh_page_after&) = delete;
};

// Two movies that count their frames in squares (as above) in colours of their own, chosen in
// turn in row 1 every 0.4 s of an export (ten exported frames), the row moving to a fresh page
// after every three movies. The exported frame that chose a movie shows the movie before at its
// frame due there, never black, and the frame after it the new movie's first frame, then one
// frame of its own an exported frame, whether it plays in the page of the movie before or in a
// fresh one.
TEST_F(SwfplayPlayerRun, AChangeInAnExportShowsTheMovieBeforeUntilTheNewOnesFirstFrame) {
  constexpr int32_t w = 320, h = 180;
  constexpr int changes = 9, gap = 10, bound = 3;
  const fresh_page_after renew(bound);
  export_plan plan;
  plan.keys[1] = 'a';
  plan.cross_fade = 255;  // fader 1 shows row 1 alone
  plan.own = {counter_movie(25, 0x10204A, 0xE03C28), counter_movie(25, 0x4A3010, 0x28C0E0)};
  for (int k = 1; k < changes; ++k) {
    const int ms = 120 + 1000 * gap / 25 * k;
    char line[64];
    std::snprintf(line, sizeof line, "00:00:%02d.%03d,key_down,up,%c\n", ms / 1000, ms % 1000, k % 2 ? 'b' : 'a');
    plan.more_ctl += line;
  }
  plan.passes = 3 + changes * gap + 6;
  // Before a change that moves the row to a fresh page, the page is made (the export's clock
  // stands meanwhile, so its frames do not depend on it); the moves are counted.
  int moves = 0;
  int64_t played = 0;
  plan.after_pass = [&] {
    plat_flash_page_use u;
    if (!plat_flash_measure_page(1, 60000, &u)) return;
    if (u.movies < played) ++moves;
    played = u.movies;
    const auto until = clock_type::now() + std::chrono::seconds(120);
    while (u.movies >= bound && u.ahead != 1 && clock_type::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      plat_flash_measure_page(1, 60000, &u);
    }
  };
  const std::vector<std::vector<expected_pixel>> own[2] = {expected_frames(plan.own[0], w, {10, 90, 170}),
                                                           expected_frames(plan.own[1], w, {10, 90, 170})};
  const std::vector<std::vector<expected_pixel>> none[4];
  export_result run;
  ASSERT_NO_FATAL_FAILURE(export_once(plan, none, &run));
  const size_t frame_bytes = size_t{w} * h * 3;
  ASSERT_EQ(run.raw.size(), frame_bytes * plan.passes);
  ASSERT_EQ(run.movie[1].size(), static_cast<size_t>(plan.passes));
  EXPECT_EQ(moves, (changes - 1) / bound) << run.lines;
  // The passes that chose a movie, and the movie (0: the first, 1: the second).
  std::vector<int> chose, which;
  for (int n = 0; n < plan.passes; ++n) {
    const int m = run.movie[1][static_cast<size_t>(n)];
    if (m < 0 || (n > 0 && m == run.movie[1][static_cast<size_t>(n) - 1])) continue;
    chose.push_back(n);
    which.push_back(swfplay_movies[m].key - 'A');
  }
  ASSERT_EQ(chose.size(), static_cast<size_t>(changes)) << testing::PrintToString(chose);
  for (int k = 0; k < changes; ++k) ASSERT_EQ(which[static_cast<size_t>(k)], k % 2) << "change " << k;
  // Each exported frame after the first choice: the movie of the last choice before it, at its
  // frame due there (its first in the frame after its choice).
  size_t last = 0;
  for (int n = chose[0] + 1; n < plan.passes; ++n) {
    while (last + 1 < chose.size() && chose[last + 1] < n) ++last;
    const int m = which[last], want = n - chose[last] - 1;
    const auto* p = reinterpret_cast<const uint8_t*>(run.raw.data()) + frame_bytes * static_cast<size_t>(n);
    const auto px = [p](int32_t x, int32_t y) {
      const uint8_t* q = p + (size_t(y) * w + x) * 3;
      return uint32_t{q[0]} << 16 | uint32_t{q[1]} << 8 | q[2];
    };
    const int f = which_frame(own[m], px);
    EXPECT_EQ(f, want) << "exported frame " << n << " (movie " << m << " chosen in frame " << chose[last]
                       << ") is not its frame " << want << ": " << nearest_frame(own[m], px) << "; the other movie: "
                       << nearest_frame(own[1 - m], px);
  }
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

// Every row on swfplay, each with its own movie of bank 1.
constexpr const char* four_rows_ctl =
    "00:00:00.000,start\n"
    "00:00:00.040,source,down,swfplay\n00:00:00.040,source,up,swfplay\n"
    "00:00:00.040,source,right,swfplay\n00:00:00.040,source,master,swfplay\n"
    "00:00:00.080,key_down,down,a\n00:00:00.080,key_down,up,b\n"
    "00:00:00.080,key_down,right,c\n00:00:00.080,key_down,master,d\n";

// The four rows render on their threads (render mode 4), each its own movie. While the browser
// is stopped the passes go on as before: every render copies the newest picture it has, no
// call waits for the browser (the pointer moves every pass, so commands pile up for it), and
// the rows keep whole pictures of their movies. Let go, the movies move on.
TEST_F(SwfplayThreads, RowsRenderOnWhileTheBrowserIsStopped) {
  constexpr int32_t w = 160, h = 90;
  testsup::ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(run_folder(dir));
  testsup::write_file("dat/run.ctl", four_rows_ctl);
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
  // Playing, not loading: each row shows its movie and its player has read the movie's header.
  const auto all_rows_play = [&] {
    for (int r = 0; r < 4; ++r)
      if (flash_total_frames(r) <= 0) return false;
    return all_rows_show();
  };
  const auto deadline = clock_type::now() + std::chrono::seconds(60);
  while (!all_rows_play()) {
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

// An export with the source in all four rows: each exported frame waits for the rows' pictures
// of its step. With the browser stopped, the frames keep coming: the frame that finds it stopped
// waits one bound for all four rows together (not one a row, though render mode 2 draws two
// rows one after the other on each of its two threads), each row is named once, and the frames
// after it do not wait for the rows that did not answer.
TEST_F(SwfplayThreads, AnExportWaitsOnceForAllRowsOfAStoppedBrowser) {
  constexpr int32_t w = 160, bound_ms = 4000;
  for (const int mode : {2, 4}) {
    SCOPED_TRACE("render mode " + std::to_string(mode));
    testsup::ScratchDir dir;
    ASSERT_NO_FATAL_FAILURE(run_folder(dir));
    testsup::write_file("dat/run.ctl", four_rows_ctl);
    testsup::write_file("sormandelix.ini", "source_swfplay\nnosound\ntimeline_play\nrender_mth=" + std::to_string(mode) +
                                               "\nres_x=160\nres_y=90\nsaveavi\nfps_video=25\navi_dir=out\n"
                                               "replay=run.ctl\n");
    const int mark = log_count();
    ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1) << flash_lines(mark);
    ASSERT_EQ(eng_render_mode, mode);
    std::vector<std::vector<expected_pixel>> frames[4];
    for (int r = 0; r < 4; ++r) frames[r] = expected_frames(gen_swfplay_movie(r), w, {15, 30, 45, 60, 75});
    const auto all_rows_show = [&] {
      for (int r = 0; r < 4; ++r) {
        const uint32_t* b = mix_row_buffer(r);
        if (which_frame(frames[r], [b](int32_t x, int32_t y) { return b[size_t(y) * w + x]; }) < 0) return false;
      }
      return true;
    };
    // The export waits for the loads: a few dozen frames show all four movies.
    for (int pass = 0; !all_rows_show(); ++pass) {
      ASSERT_LT(pass, 50) << flash_lines(mark);
      ASSERT_EQ(eng_run_frames(1), 1);
    }
    const int64_t pid = plat_flash_browser_pid();
    ASSERT_GT(pid, 0);
    const int32_t before = eng_video_frames;
    plat_flash_set_step_wait(bound_ms);
    std::vector<double> took;  // ms a frame
    {
      browser_stopped stopped(pid);
      for (int pass = 0; pass < 10; ++pass) {
        const auto t = clock_type::now();
        ASSERT_EQ(eng_run_frames(1), 1);
        took.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - t).count());
      }
    }
    plat_flash_set_step_wait(0);
    std::printf("render mode %d: the frames with the browser stopped took (ms) %s\n", mode,
                testing::PrintToString(took).c_str());
    EXPECT_EQ(eng_video_frames, before + 10);
    // The first frame waited for the pictures, once (not once a row, nor twice on a thread);
    // the frames after it wait for none (a hang detector, not a speed test).
    EXPECT_GE(took[0], bound_ms - 10);
    EXPECT_LT(took[0], bound_ms * 3 / 2);
    for (size_t k = 1; k < took.size(); ++k) EXPECT_LT(took[k], bound_ms) << "frame " << k;
    // Each row named once.
    int named[4] = {0, 0, 0, 0};
    for (const std::string& l : testsup::log_lines_since(mark))
      for (int r = 0; r < 4; ++r)
        if (l.find("did not answer") != std::string::npos && l.find("row " + std::to_string(r) + ":") != std::string::npos)
          ++named[r];
    for (int r = 0; r < 4; ++r) EXPECT_EQ(named[r], 1) << "row " << r << "\n" << flash_lines(mark);
    eng_shutdown();
    pack_close();
  }
}

// SIGINT once all four rows have chosen their movies: raised on the engine thread at the start
// of a pass, before the rows step and wait for their pictures; when, on the steady clock.
std::atomic<int64_t> g_sigint_ns{0};
void sigint_once_all_rows_chose(float*, int32_t, int64_t) {
  if (g_sigint_ns.load() != 0) return;
  for (int r = 0; r < 4; ++r) {
    const auto* p = static_cast<const swfplay_params*>(static_cast<void*>(source_rows[r].params));
    if (source_rows[r].source != src_registry_find("swfplay") || !p || p->movie < 0) return;
  }
  g_sigint_ns.store(clock_type::now().time_since_epoch().count());
  std::raise(SIGINT);
}

// SIGINT during an export whose four Flash rows wait for their movies, the browser stopped
// while it makes their pages (a loading row's step may be waited for minutes): the engine ends
// at once, as on the wall clock, and the export's file is closed whole (ffprobe reads the
// frames the export counted).
TEST_F(SwfplayThreads, AQuitEndsAnExportWaitingForItsLoadingRowsAtOnce) {
  testsup::ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(run_folder(dir));
  testsup::write_file("dat/run.ctl", four_rows_ctl);
  testsup::write_file("sormandelix.ini", "source_swfplay\nnosound\ntimeline_play\nrender_mth=4\nres_x=160\nres_y=90\n"
                                         "saveavi\nfps_video=25\navi_dir=out\nreplay=run.ctl\n");
  g_sigint_ns.store(0);
  plat_quit_signals(&eng_state, 2);
  const int mark = log_count();
  ASSERT_EQ(eng_run_start(eng_run_options{.spectrum = sigint_once_all_rows_chose, .light = 1}), 1)
      << flash_lines(mark);
  ASSERT_EQ(source_registry[src_registry_find("swfplay")].load_state, 1) << flash_lines(mark);
  const int64_t pid = plat_flash_browser_pid();
  ASSERT_GT(pid, 0);
  int ran = 0;
  clock_type::time_point ended;
  {
    browser_stopped stopped(pid);
    ran = eng_run_frames(1000);  // the quit ends them
    ended = clock_type::now();
  }
  plat_quit_signals(nullptr, 0);
  const int64_t sigint = g_sigint_ns.load();
  ASSERT_NE(sigint, 0) << "the rows chose no movies in " << ran << " passes\n" << flash_lines(mark);
  const double took = std::chrono::duration<double>(ended - clock_type::time_point(clock_type::duration(sigint))).count();
  std::printf("the engine ended %.2f s after SIGINT\n", took);
  EXPECT_LT(ran, 1000);
  // A hang detector: the rows' wait held it a minute (the engine's own ordered end takes seconds
  // on two busy cores under the sanitizers).
  EXPECT_LT(took, 30.0) << flash_lines(mark);
  const int32_t exported = eng_video_frames;
  EXPECT_GT(exported, 0);
  eng_shutdown();
  pack_close();
  int status = -1;
  const std::string counted = testsup::run_command(
      "for f in out/*.avi; do ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
      "-of csv=p=0 \"$f\"; done",
      &status);
  EXPECT_EQ(status, 0) << counted;
  EXPECT_EQ(std::atoi(counted.c_str()), exported) << counted;
}
}  // namespace
