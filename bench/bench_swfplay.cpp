// The Flash replay source at 1280x720. On the engine's thread: the newest picture the player
// delivered, taken from the platform's double buffer into the host's bottom-up block and turned
// upright into the row's frame; the pictures are fed to the platform directly (no browser), a
// new one before every render, so every render copies (BM_memcpy_frame_1280x720 is the
// yardstick). In the browser: what the player delivers (scripts/flash_figures.sh prints both).
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_util.h"
#include "core/globals.h"
#include "data/gen/gen_swf.h"
#include "data/gen/gen_swfplay.h"
#include "platform/plat_flash.h"
#include "sources/media/flash_host.h"
#include "sources/media/swfplay.h"

namespace {
// The platform's player, its instances set up by the feed instead of a browser.
flash_backend fed_backend() {
  flash_backend b = *flash_platform_backend();
  b.version = [] { return 0x60000; };
  b.flash_version = [] { return 32 << 16; };
  b.create = [](int32_t i, int32_t w, int32_t h) {
    const std::vector<uint32_t> black(static_cast<size_t>(w) * h, 0u);
    return plat_flash_feed(i, w, h, black.data());
  };
  return b;
}
}  // namespace

static void BM_swfplay_render_1280x720(benchmark::State& state) {
  BenchScreen screen;
  static const flash_backend backend = fed_backend();
  flash_set_backend(&backend);
  if (flash_host_init(0x40000, kBenchW, kBenchH, nullptr) != 1) {
    state.SkipWithError("no instances");
    flash_set_backend(flash_platform_backend());
    return;
  }
  const std::vector<uint32_t> pictures[2] = {bench_frame(kBenchW, kBenchH, 1), bench_frame(kBenchW, kBenchH, 2)};
  source_ctx reset{};
  swfplay_proc(SRC_MSG_RESET, &reset);
  swfplay_params params = swfplay_live;
  params.movie = 0;
  std::vector<uint32_t> frame(static_cast<size_t>(kBenchW) * kBenchH);
  uint32_t* f = frame.data();
  source_ctx c{};
  c.row = 0;
  c.params = &params;
  c.frame = &f;
  int k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    plat_flash_feed(0, kBenchW, kBenchH, pictures[++k & 1].data());
    state.ResumeTiming();
    swfplay_proc(SRC_MSG_RENDER, &c);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
  flash_host_shutdown();
  flash_set_backend(flash_platform_backend());
}
BENCHMARK(BM_swfplay_render_1280x720);

namespace {
// Calls fn(its folder, its parent, its process group) for each process /proc lists.
template <class F>
void each_process(F&& fn) {
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(e.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    int64_t parent = 0, pgrp = 0;
    if (rest >> state >> parent >> pgrp) fn(e.path(), parent, pgrp);
  }
}

// Proportional memory of the browser's processes (its process group), in MB.
double browser_pss_mb(int64_t group) {
  double kb = 0;
  each_process([&kb, group](const std::filesystem::path& dir, int64_t, int64_t pgrp) {
    if (pgrp != group) return;
    std::ifstream rollup(dir / "smaps_rollup");
    std::string line;
    while (std::getline(rollup, line))
      if (line.rfind("Pss:", 0) == 0) kb += std::atof(line.c_str() + 4);
  });
  return kb / 1024.0;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// A stage colour of its own for each of the changes' movies.
uint32_t change_colour(int k) { return static_cast<uint32_t>(0x200000 + k * 0x030507); }

void write_swf(const std::string& path, const swf_movie& m) {
  const std::vector<uint8_t> bytes = swf_write(m);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A temporary folder for a benchmark's movies, gone with it.
struct bench_folder {
  std::string path;
  bench_folder() {
    char t[] = "/tmp/sorm-bench-swf-XXXXXX";
    if (::mkdtemp(t)) path = t;
  }
  ~bench_folder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

// Empty when the player can run; else why not.
std::string player_missing(const std::string& player) {
  if (::access("/usr/lib/chromium/chromium", X_OK) != 0 || ::access((player + "/ruffle.js").c_str(), R_OK) != 0)
    return "needs Debian's chromium and the player's files (scripts/install-deps.sh)";
  return std::string();
}

// False, the benchmark skipped with the reason, without the player or a folder to work in.
bool player_ready(benchmark::State& state, const std::string& player, const bench_folder& dir) {
  if (player_missing(player).empty() && !dir.path.empty()) return true;
  state.SkipWithError(player_missing(player).c_str());
  return false;
}
}  // namespace

// The player itself: Ruffle in the headless browser, range(0) instances at 1280x720 each playing
// the bars demo movie at range(1) frames/s (25 is its own rate; a faster one finds what the
// read-back delivers at most). Counters: pictures/s delivered per instance (the mean and the
// slowest), the browser's start-up and the first picture in seconds, the browser's memory.
static void BM_swfplay_browser_1280x720(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), rate = static_cast<int>(state.range(1));
  const std::string player = std::string(SORM_BUILD_DIR) + "/ruffle";
  if (const std::string why = player_missing(player); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  bench_folder dir;
  if (dir.path.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string folder = dir.path;
  swf_movie movie = gen_swfplay_movie(3);
  movie.frame_rate = static_cast<uint16_t>(rate << 8);
  const std::string file = folder + "/bars.swf";
  write_swf(file, movie);
  flash_set_backend(flash_platform_backend());
  plat_flash_set_player_dir(player.c_str());
  auto t = std::chrono::steady_clock::now();
  if (flash_host_init(0x40000, kBenchW, kBenchH, nullptr) != 1) {
    state.SkipWithError("the player did not start");
  } else {
    const double start_s = seconds_since(t);
    t = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) flash_load(i, ("file://" + file).c_str());
    // A picture of the movie: its light grey stage in the top row (a bar covers 80 pixels
    // of it at most).
    std::vector<uint32_t> picture(static_cast<size_t>(kBenchW) * kBenchH);
    const auto all_shown = [n, &picture] {
      for (int i = 0; i < n; ++i) {
        plat_flash_draw(i, picture.data(), kBenchW, kBenchH);
        if (std::none_of(picture.begin(), picture.begin() + kBenchW,
                         [](uint32_t p) { return (p & 0xFFFFFFu) == 0xF0F0F0u; }))
          return false;
      }
      return true;
    };
    while (!all_shown() && seconds_since(t) < 60) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double first_s = seconds_since(t);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    double mean = 0, slowest = 1e9;
    for (auto _ : state) {
      std::vector<int32_t> before(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) before[static_cast<size_t>(i)] = plat_flash_current_frame(i);
      const auto t0 = std::chrono::steady_clock::now();
      // The engine takes the newest picture of each row about 60 times a second.
      while (seconds_since(t0) < 5) {
        for (int i = 0; i < n; ++i) plat_flash_draw(i, picture.data(), kBenchW, kBenchH);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
      }
      const double s = seconds_since(t0);
      for (int i = 0; i < n; ++i) {
        const double per_s = (plat_flash_current_frame(i) - before[static_cast<size_t>(i)]) / s;
        mean += per_s / n;
        slowest = std::min(slowest, per_s);
      }
    }
    state.counters["pictures_per_s"] = mean;
    state.counters["slowest_per_s"] = slowest;
    state.counters["start_s"] = start_s;
    state.counters["first_picture_s"] = first_s;
    state.counters["browser_pss_mb"] = browser_pss_mb(plat_flash_browser_pid());
    flash_host_shutdown();
  }
  plat_flash_set_player_dir(nullptr);
}
BENCHMARK(BM_swfplay_browser_1280x720)
    ->ArgNames({"instances", "rate"})
    ->Args({1, 25})
    ->Args({4, 25})
    ->Args({1, 120})
    ->Args({4, 120})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

namespace {
// Movie k of the changes: a green 40 x 20 rectangle moving over a stage of a colour of its own,
// 50 frames at 25 frames/s, 320 x 180.
swf_movie change_movie(int k) {
  swf_movie m;
  m.width = 320;
  m.height = 180;
  m.background = change_colour(k);
  m.shapes.push_back(swf_rect_shape(1, 40, 20, 0x00FF00));
  m.frames.push_back({{}, {{1, 1, 20, 30}}});
  for (int32_t f = 1; f < 50; ++f) m.frames.push_back({{}, {{1, 0, 20 + 4 * f, 30}}});
  return m;
}
}  // namespace

// One row at 320x180 whose movie changes every 0.4 s on the wall clock, range(0) times (each a
// movie of its own, the stage a colour of its own): the time from each choice to the first
// picture of the new movie the engine's draw gives. Counters: the median and the slowest change,
// the first change in the fresh page the row moves to after its page's 32 movies, the slowest of
// the three after it (the page left goes meanwhile), and the pictures drawn between a choice and
// its movie's first that showed neither movie (black ones among them).
static void BM_swfplay_browser_changes(benchmark::State& state) {
  const int changes = static_cast<int>(state.range(0));
  constexpr int32_t w = 320, h = 180;
  const std::string player = std::string(SORM_BUILD_DIR) + "/ruffle";
  if (const std::string why = player_missing(player); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  bench_folder dir;
  if (dir.path.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string folder = dir.path;
  for (int k = 0; k <= changes; ++k) write_swf(folder + "/m" + std::to_string(k) + ".swf", change_movie(k));
  flash_set_backend(flash_platform_backend());
  plat_flash_set_player_dir(player.c_str());
  if (flash_host_init(0x40000, w, h, nullptr) != 1) {
    state.SkipWithError("the player did not start");
  } else {
    std::vector<uint32_t> picture(static_cast<size_t>(w) * h);
    const auto corner = [&picture] {
      plat_flash_draw(0, picture.data(), w, h);
      return picture[2] & 0xFFFFFFu;
    };
    // The seconds until the row shows movie k; pictures of neither k nor k - 1 are counted.
    int others = 0;
    const auto change = [&](int k) {
      const auto t = std::chrono::steady_clock::now();
      flash_load(0, ("file://" + folder + "/m" + std::to_string(k) + ".swf").c_str());
      for (uint32_t c; (c = corner()) != change_colour(k) && seconds_since(t) < 60;) {
        if (k > 0 && c != change_colour(k - 1)) ++others;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      return seconds_since(t);
    };
    change(0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::vector<double> took;
    int fresh = -1;
    for (auto _ : state) {
      for (int k = 1; k <= changes; ++k) {
        const auto t = std::chrono::steady_clock::now();
        took.push_back(change(k));
        if (fresh < 0 && plat_flash_movies_in_page(0) == 1) fresh = k - 1;
        std::this_thread::sleep_until(t + std::chrono::milliseconds(400));
      }
    }
    std::vector<double> sorted = took;
    std::sort(sorted.begin(), sorted.end());
    state.counters["median_s"] = sorted[sorted.size() / 2];
    state.counters["slowest_s"] = sorted.back();
    state.counters["fresh_page_s"] = fresh >= 0 ? took[static_cast<size_t>(fresh)] : -1;
    double after = -1;
    for (int k = fresh + 1; fresh >= 0 && k <= fresh + 3 && k < static_cast<int>(took.size()); ++k)
      after = std::max(after, took[static_cast<size_t>(k)]);
    state.counters["after_fresh_s"] = after;
    state.counters["neither_pictures"] = others;
    flash_host_shutdown();
  }
  plat_flash_set_player_dir(nullptr);
}
BENCHMARK(BM_swfplay_browser_changes)
    ->ArgNames({"changes"})
    ->Arg(56)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

namespace {
// A movie of one frame whose whole stage is `colour`, at 1280x720 like the output (or w x h).
swf_movie plain_stage(uint32_t colour, int32_t w = kBenchW, int32_t h = kBenchH) {
  swf_movie m;
  m.width = w;
  m.height = h;
  m.background = colour;
  m.shapes.push_back(swf_rect_shape(1, w, h, colour));
  m.frames.push_back({{}, {{1, 1, 0, 0}}});
  return m;
}

// Seconds until row i (of w x h pictures) shows `colour` in the middle of its picture (at most
// `limit`).
double seconds_to_show(int i, uint32_t colour, double limit, int32_t w = kBenchW, int32_t h = kBenchH) {
  std::vector<uint32_t> picture(static_cast<size_t>(w) * h);
  const auto t = std::chrono::steady_clock::now();
  while (seconds_since(t) < limit) {
    plat_flash_draw(i, picture.data(), w, h);
    if ((picture[static_cast<size_t>(h / 2) * w + w / 2] & 0xFFFFFFu) == colour) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return seconds_since(t);
}

// The engine's own peak resident memory, in MB.
double own_peak_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

// In `folder`: "greedy.swf", w x h, asks for "big.bin" (of `mb` MB) four times a frame at 60
// frames/s (two loadMovieNum, two loadVariables).
void write_greedy(const std::string& folder, int32_t w, int32_t h, int mb) {
  swf_movie asks = plain_stage(0x808080, w, h);
  asks.frame_rate = 60 << 8;
  asks.frames.push_back({});
  std::vector<uint8_t> all;
  for (int k = 1; k <= 4; ++k) {
    const std::string level = "_level" + std::to_string(k);
    const std::vector<uint8_t> a = k <= 2 ? swf_get_url_action("big.bin", level.c_str())
                                          : swf_load_variables_action("big.bin", level.c_str());
    all.insert(all.end(), a.begin(), a.end());
  }
  asks.scripts.push_back({0, all});
  asks.scripts.push_back({1, all});
  write_swf(folder + "/greedy.swf", asks);
  std::ofstream(folder + "/big.bin").close();
  std::filesystem::resize_file(folder + "/big.bin", static_cast<uintmax_t>(mb) << 20);
}

// A w x h stage of `colour` after `mb` MB of data nobody reads: it shows once it is whole.
void write_large_stage(const std::string& path, uint32_t colour, int32_t w, int32_t h, int mb) {
  const std::vector<uint8_t> bytes = swf_write_padded(plain_stage(colour, w, h), static_cast<size_t>(mb) << 20);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// Seconds until each of `rows` shows its colour in the middle of its picture, from `t` (at most
// `limit`; `limit` for one that does not).
std::vector<double> seconds_until_shown(const std::vector<int>& rows, const std::vector<uint32_t>& colours,
                                        std::chrono::steady_clock::time_point t, double limit, int32_t w,
                                        int32_t h) {
  std::vector<uint32_t> picture(static_cast<size_t>(w) * h);
  std::vector<double> took(rows.size(), -1);
  size_t left = rows.size();
  while (left > 0 && seconds_since(t) < limit) {
    for (size_t k = 0; k < rows.size(); ++k) {
      if (took[k] >= 0) continue;
      plat_flash_draw(rows[k], picture.data(), w, h);
      if ((picture[static_cast<size_t>(h / 2) * w + w / 2] & 0xFFFFFFu) == colours[k]) {
        took[k] = seconds_since(t);
        --left;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (double& s : took)
    if (s < 0) s = limit;
  return took;
}

// The fastest, the median and the slowest of `v` as counters named `name`_fastest_s ... .
void spread_counters(benchmark::State& state, const std::string& name, std::vector<double> v) {
  if (v.empty()) return;
  std::sort(v.begin(), v.end());
  state.counters[name + "_fastest_s"] = v.front();
  state.counters[name + "_median_s"] = v[v.size() / 2];
  state.counters[name + "_slowest_s"] = v.back();
}

// The module's lines, kept while a benchmark runs (the engine's log is not set up here).
std::mutex g_lines_mutex;
std::vector<std::string> g_lines;
void keep_line(const char* line) {
  std::lock_guard<std::mutex> l(g_lines_mutex);
  g_lines.emplace_back(line);
}
int lines_with(const char* text) {
  std::lock_guard<std::mutex> l(g_lines_mutex);
  return static_cast<int>(std::count_if(g_lines.begin(), g_lines.end(),
                                        [text](const std::string& s) { return s.find(text) != std::string::npos; }));
}

// The processes of browser `group` still there, zombies too, and this process's children.
int processes_left(int64_t group) {
  int n = 0;
  each_process([&n, group](const std::filesystem::path&, int64_t parent, int64_t pgrp) {
    if (pgrp == group || parent == ::getpid()) ++n;
  });
  return n;
}

}  // namespace

// A row that has not played yet, in a browser just started: one movie chosen (switches 0), or a
// new one chosen every 2 s, range(0) times after the first, while its player starts. Counter:
// seconds from the latest choice to its first picture.
static void BM_swfplay_fresh_row_switched(benchmark::State& state) {
  const int switches = static_cast<int>(state.range(0));
  const std::string player = std::string(SORM_BUILD_DIR) + "/ruffle";
  bench_folder dir;
  if (!player_ready(state, player, dir)) return;
  const uint32_t colours[] = {0xC02020, 0x20C020, 0x2020C0, 0xC0C020, 0x20C0C0, 0xC020C0, 0x808080, 0xE07010};
  for (int k = 0; k < 8; ++k) write_swf(dir.path + "/m" + std::to_string(k) + ".swf", plain_stage(colours[k]));
  flash_set_backend(flash_platform_backend());
  plat_flash_set_player_dir(player.c_str());
  for (auto _ : state) {
    if (flash_host_init(0x40000, kBenchW, kBenchH, nullptr) != 1) {
      state.SkipWithError("the player did not start");
      break;
    }
    int last = 0;
    for (int k = 0; k <= switches; ++k) {
      if (k > 0) std::this_thread::sleep_for(std::chrono::seconds(2));
      last = k % 8;
      flash_load(1, ("file://" + dir.path + "/m" + std::to_string(last) + ".swf").c_str());
    }
    state.counters["latest_first_picture_s"] = seconds_to_show(1, colours[last], 180);
    state.counters["browser_pss_mb"] = browser_pss_mb(plat_flash_browser_pid());
    flash_host_shutdown();
  }
  plat_flash_set_player_dir(nullptr);
}
BENCHMARK(BM_swfplay_fresh_row_switched)
    ->ArgNames({"switches"})
    ->Arg(0)
    ->Arg(6)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// At 640x360, beside range(0) rows whose movies ask their folders for a 60 MB file four times a
// frame at 60 frames/s (two loadMovieNum, two loadVariables), a movie newly chosen in the one
// row left 40 s after they started; five runs, each in a browser of its own. Counters: seconds
// to its first picture (at most 120; the fastest, the median and the slowest run), the
// browser's memory at its most (its processes' PSS summed, the largest of the runs), the
// engine's own.
static void BM_swfplay_beside_greedy_rows(benchmark::State& state) {
  const int greedy = static_cast<int>(state.range(0));
  constexpr int32_t w = 640, h = 360;
  const std::string player = std::string(SORM_BUILD_DIR) + "/ruffle";
  bench_folder dir;
  if (!player_ready(state, player, dir)) return;
  write_greedy(dir.path, w, h, 60);
  write_swf(dir.path + "/new.swf", plain_stage(0x20C020, w, h));
  write_swf(dir.path + "/first.swf", plain_stage(0xC02020, w, h));
  flash_set_backend(flash_platform_backend());
  plat_flash_set_player_dir(player.c_str());
  std::vector<double> took;
  double peak = 0;
  for (auto _ : state) {
    if (flash_host_init(0x40000, w, h, nullptr) != 1) {
      state.SkipWithError("the player did not start");
      break;
    }
    // The free row has a player already: only the new movie is timed.
    flash_load(0, ("file://" + dir.path + "/first.swf").c_str());
    seconds_to_show(0, 0xC02020, 180, w, h);
    const int64_t pid = plat_flash_browser_pid();
    peak = std::max(peak, browser_pss_mb(pid));
    for (int r = 1; r <= greedy; ++r) flash_load(r, ("file://" + dir.path + "/greedy.swf").c_str());
    for (int k = 0; k < 80; ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      peak = std::max(peak, browser_pss_mb(pid));
    }
    flash_load(0, ("file://" + dir.path + "/new.swf").c_str());
    std::atomic<bool> shown{false};
    std::thread sampler([&] {
      while (!shown.load()) {
        peak = std::max(peak, browser_pss_mb(pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
      }
    });
    took.push_back(seconds_to_show(0, 0x20C020, 120, w, h));
    // The greedy rows go on a while after it, as a show does.
    std::this_thread::sleep_for(std::chrono::seconds(10));
    shown.store(true);
    sampler.join();
    flash_host_shutdown();
  }
  spread_counters(state, "new_movie", took);
  state.counters["browser_pss_peak_mb"] = peak;
  state.counters["engine_peak_mb"] = own_peak_mb();
  plat_flash_set_player_dir(nullptr);
}
BENCHMARK(BM_swfplay_beside_greedy_rows)
    ->ArgNames({"greedy_rows"})
    ->Arg(0)
    ->Arg(3)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// At 640x360, rows 1 and 2 play stopped movies that each load their next 8 MB file (a stage of
// a colour of its own in its last bytes) into level 1 as they play, both at once, four times a
// run; row 0 plays a movie that asks for a range(0) MB file four times a frame at 60 frames/s
// (0: a movie that asks for nothing), from 10 s before the first. Five runs, each in a browser
// of its own. Counters: seconds from a play to its file's picture (at most 90; the fastest, the
// median and the slowest of the 40), and how many took 90 s or more.
static void BM_swfplay_large_files_in_turn(benchmark::State& state) {
  const int master_mb = static_cast<int>(state.range(0));
  constexpr int32_t w = 640, h = 360;
  constexpr int rounds = 4;
  constexpr double limit = 90;
  const std::string player = std::string(SORM_BUILD_DIR) + "/ruffle";
  bench_folder dir;
  if (!player_ready(state, player, dir)) return;
  if (master_mb > 0) {
    write_greedy(dir.path, w, h, master_mb);
  } else {
    write_swf(dir.path + "/greedy.swf", plain_stage(0xC02020, w, h));
  }
  const auto colour = [](int r, int k) { return static_cast<uint32_t>(0x204000 + r * 0x40 + k * 0x100010); };
  for (const int r : {1, 2}) {
    swf_movie m = plain_stage(0x808080, w, h);
    m.frames.resize(rounds + 1);
    m.scripts.push_back({0, swf_stop_action()});
    for (int k = 1; k <= rounds; ++k) {
      const std::string name = "r" + std::to_string(r) + "_" + std::to_string(k) + ".bin";
      std::vector<uint8_t> a = swf_get_url_action(name.c_str(), "_level1");
      const std::vector<uint8_t> stop = swf_stop_action();
      a.insert(a.end(), stop.begin(), stop.end());
      m.scripts.push_back({static_cast<size_t>(k), a});
      write_large_stage(dir.path + "/" + name, colour(r, k), w, h, 8);
    }
    write_swf(dir.path + "/r" + std::to_string(r) + ".swf", m);
  }
  flash_set_backend(flash_platform_backend());
  plat_flash_set_player_dir(player.c_str());
  std::vector<double> took;
  int late = 0;
  for (auto _ : state) {
    if (flash_host_init(0x40000, w, h, nullptr) != 1) {
      state.SkipWithError("the player did not start");
      break;
    }
    for (const int r : {1, 2}) flash_load(r, ("file://" + dir.path + "/r" + std::to_string(r) + ".swf").c_str());
    seconds_until_shown({1, 2}, {0x808080, 0x808080}, std::chrono::steady_clock::now(), 180, w, h);
    flash_load(0, ("file://" + dir.path + "/greedy.swf").c_str());
    std::this_thread::sleep_for(std::chrono::seconds(10));
    for (int k = 1; k <= rounds; ++k) {
      const auto t = std::chrono::steady_clock::now();
      flash_control(1, 0);
      flash_control(2, 0);
      for (const double s : seconds_until_shown({1, 2}, {colour(1, k), colour(2, k)}, t, limit, w, h)) {
        took.push_back(s);
        late += s >= limit;
      }
    }
    flash_host_shutdown();
  }
  spread_counters(state, "file", took);
  state.counters["files_over_90s"] = late;
  plat_flash_set_player_dir(nullptr);
}
BENCHMARK(BM_swfplay_large_files_in_turn)
    ->ArgNames({"master_mb"})
    ->Arg(0)
    ->Arg(8)
    ->Arg(60)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// At 640x360, range(0) rows (one or two) whose players play a first movie are given 30 MB movies
// (a stage of a colour of its own after 30 MB of data nobody reads) in the same instant; five
// runs, each in a browser of its own. Counters: seconds from the choice to the first of them
// shown and to the last (the fastest, the median and the slowest run).
static void BM_swfplay_new_large_movies(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  constexpr int32_t w = 640, h = 360;
  const std::string player = std::string(SORM_BUILD_DIR) + "/ruffle";
  bench_folder dir;
  if (!player_ready(state, player, dir)) return;
  std::vector<int> which;
  std::vector<uint32_t> colours, firsts;
  for (int r = 1; r <= rows; ++r) {
    which.push_back(r);
    colours.push_back(0x20C020u + static_cast<uint32_t>(r) * 0x40);
    firsts.push_back(0xC02020);
    write_large_stage(dir.path + "/large" + std::to_string(r) + ".swf", colours.back(), w, h, 30);
  }
  write_swf(dir.path + "/first.swf", plain_stage(0xC02020, w, h));
  flash_set_backend(flash_platform_backend());
  plat_flash_set_player_dir(player.c_str());
  std::vector<double> first, last;
  for (auto _ : state) {
    if (flash_host_init(0x40000, w, h, nullptr) != 1) {
      state.SkipWithError("the player did not start");
      break;
    }
    // The rows have players already: only the new movies are timed.
    for (const int r : which) flash_load(r, ("file://" + dir.path + "/first.swf").c_str());
    seconds_until_shown(which, firsts, std::chrono::steady_clock::now(), 180, w, h);
    const auto t = std::chrono::steady_clock::now();
    for (const int r : which) flash_load(r, ("file://" + dir.path + "/large" + std::to_string(r) + ".swf").c_str());
    const std::vector<double> took = seconds_until_shown(which, colours, t, 120, w, h);
    first.push_back(*std::min_element(took.begin(), took.end()));
    last.push_back(*std::max_element(took.begin(), took.end()));
    flash_host_shutdown();
  }
  spread_counters(state, "first_shown", first);
  spread_counters(state, "last_shown", last);
  plat_flash_set_player_dir(nullptr);
}
BENCHMARK(BM_swfplay_new_large_movies)
    ->ArgNames({"rows"})
    ->Arg(1)
    ->Arg(2)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// Another row's page reaches its bound of movies with range(0) (a page is made ahead then, and
// plays a movie of its own in eight players before the row moves to it; 0: the bound is far
// off), and with range(1), 0.3 s later, a row that has not played yet is given its first movie.
// The bound is the other row's second movie here, the warm-up as after 32. Counters: seconds
// from the fresh row's choice to its first picture; seconds from the other row's choice until
// the page made ahead is ready (its warm-up, asked of the other row's page every 250 ms).
static void BM_swfplay_fresh_row_beside_warm_up(benchmark::State& state) {
  const bool warm = state.range(0) != 0, fresh = state.range(1) != 0;
  const std::string player = std::string(SORM_BUILD_DIR) + "/ruffle";
  bench_folder dir;
  if (!player_ready(state, player, dir)) return;
  const uint32_t colours[] = {0xC02020, 0x20C020, 0x2020C0};
  for (int k = 0; k < 3; ++k) write_swf(dir.path + "/m" + std::to_string(k) + ".swf", plain_stage(colours[k]));
  const auto movie = [&dir](int k) { return "file://" + dir.path + "/m" + std::to_string(k) + ".swf"; };
  flash_set_backend(flash_platform_backend());
  plat_flash_set_player_dir(player.c_str());
  plat_flash_set_page_movies(warm ? 2 : 1000);
  for (auto _ : state) {
    if (flash_host_init(0x40000, kBenchW, kBenchH, nullptr) != 1) {
      state.SkipWithError("the player did not start");
      break;
    }
    flash_load(2, movie(0).c_str());
    seconds_to_show(2, colours[0], 180);
    const auto chosen = std::chrono::steady_clock::now();
    flash_load(2, movie(1).c_str());
    // The page made ahead, asked of the other row's page beside the fresh row's wait.
    double warm_up = -1;
    std::thread ahead([&] {
      plat_flash_page_use u;
      while (warm && seconds_since(chosen) < 180) {
        if (plat_flash_measure_page(2, 60000, &u) && u.ahead == 1) {
          warm_up = seconds_since(chosen);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
      }
    });
    if (fresh) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      flash_load(1, movie(2).c_str());
      state.counters["fresh_first_picture_s"] = seconds_to_show(1, colours[2], 180);
    }
    ahead.join();
    if (warm) state.counters["warm_up_s"] = warm_up;
    flash_host_shutdown();
  }
  plat_flash_set_page_movies(0);
  plat_flash_set_player_dir(nullptr);
}
BENCHMARK(BM_swfplay_fresh_row_beside_warm_up)
    ->ArgNames({"warm_up", "fresh_row"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);


namespace {
// The player set up for the greedy rows' benchmarks, their movie written into `dir`; false
// (the benchmark skipped) without the player.
bool greedy_set_up(benchmark::State& state, const bench_folder& dir) {
  const std::string player = std::string(SORM_BUILD_DIR) + "/ruffle";
  if (!player_ready(state, player, dir)) return false;
  write_greedy(dir.path, 640, 360, 60);
  flash_set_backend(flash_platform_backend());
  plat_flash_set_player_dir(player.c_str());
  return true;
}

// A browser started, its lines kept, and rows 1 to 3 given the greedy movie: the browser's
// process id; 0 (the benchmark failed) when it did not start.
int64_t start_greedy_rows(benchmark::State& state, const bench_folder& dir) {
  if (flash_host_init(0x40000, 640, 360, nullptr) != 1) {
    state.SkipWithError("the player did not start");
    return 0;
  }
  plat_flash_set_log(keep_line);
  for (int r = 1; r <= 3; ++r) flash_load(r, ("file://" + dir.path + "/greedy.swf").c_str());
  return plat_flash_browser_pid();
}
}  // namespace

// Three rows whose movies ask for a 60 MB file four times a frame (see write_greedy) for
// range(0) seconds at 640x360, once. A row whose page went (past its bound, or crashed) is given
// its greedy movie again, as a looped show would choose it, so the rows stay greedy throughout.
// Counters: the browser's memory at its most (its processes' PSS summed, sampled every second),
// the pages that passed their bound of memory and were replaced (log lines), and the times a
// row's movie was chosen again.
static void BM_swfplay_greedy_rows_memory(benchmark::State& state) {
  bench_folder dir;
  if (!greedy_set_up(state, dir)) return;
  double peak = 0;
  int chosen_again = 0;
  for (auto _ : state) {
    const int64_t pid = start_greedy_rows(state, dir);
    if (pid == 0) break;
    int gone[4] = {};
    const auto t = std::chrono::steady_clock::now();
    while (seconds_since(t) < static_cast<double>(state.range(0))) {
      peak = std::max(peak, browser_pss_mb(pid));
      for (int r = 1; r <= 3; ++r) {
        const int n = lines_with(("flash: row " + std::to_string(r) + ": the player's page").c_str());
        if (n == gone[r]) continue;
        gone[r] = n;
        flash_load(r, ("file://" + dir.path + "/greedy.swf").c_str());
        ++chosen_again;
      }
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    flash_host_shutdown();
  }
  state.counters["browser_pss_peak_mb"] = peak;
  state.counters["pages_past_bound"] = lines_with("past its bound");
  state.counters["chosen_again"] = chosen_again;
  plat_flash_set_player_dir(nullptr);
}
BENCHMARK(BM_swfplay_greedy_rows_memory)
    ->ArgNames({"seconds"})
    ->Arg(600)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// A quit after three greedy rows (see write_greedy) played 40 s: the engine's flag, then the
// module's end at once, as the engine's own end comes; five runs. Counters: seconds from the
// flag until the module's end returned (the fastest, the median and the slowest run), and the
// browser's processes (zombies too) left right after it, in all runs.
static void BM_swfplay_quit_after_greedy_rows(benchmark::State& state) {
  bench_folder dir;
  if (!greedy_set_up(state, dir)) return;
  std::vector<double> took;
  int left = 0;
  for (auto _ : state) {
    const int64_t pid = start_greedy_rows(state, dir);
    if (pid == 0) break;
    std::this_thread::sleep_for(std::chrono::seconds(40));
    const auto t = std::chrono::steady_clock::now();
    eng_state.store(2);
    flash_host_shutdown();
    took.push_back(seconds_since(t));
    left += processes_left(pid);
    eng_state.store(0);
  }
  if (!took.empty()) {
    std::sort(took.begin(), took.end());
    state.counters["quit_fastest_s"] = took.front();
    state.counters["quit_median_s"] = took[took.size() / 2];
    state.counters["quit_slowest_s"] = took.back();
  }
  state.counters["processes_left"] = left;
  // What the slowest ends waited for, as their lines name it.
  state.counters["ends_named"] = lines_with("the player's end took");
  std::string named;
  {
    std::lock_guard<std::mutex> l(g_lines_mutex);
    for (const std::string& line : g_lines)
      if (line.find("the player's end took") != std::string::npos) named += "[" + line + "] ";
  }
  state.SetLabel(named);
  plat_flash_set_player_dir(nullptr);
}
BENCHMARK(BM_swfplay_quit_after_greedy_rows)->Iterations(5)->UseRealTime()->Unit(benchmark::kSecond);
