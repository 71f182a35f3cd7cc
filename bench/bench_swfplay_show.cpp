// A looped show with a Flash row beside the same show without it: the engine runs in real time
// (1280x720, a row a render thread), its script choosing another of the build's demo movies in
// the "up" row every 5 s and going back to its start every 20 s; without the Flash row that row
// shows vector videos instead. Counters: the longest frame and the frames of a second or more
// (scripts/flash_figures.sh runs both at once on two busy cores).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/eng_run.h"
#include "bench/bench_util.h"
#include "core/pack.h"
#include "platform/plat_flash.h"
#include "sources/media/flash_host.h"
#include "sources/media/swfplay.h"

namespace {
namespace fs = std::filesystem;

void write_text(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
}  // namespace

// range(0): 1 with the Flash row, 0 without; range(1): seconds the show plays.
static void BM_swfplay_looped_show(benchmark::State& state) {
  const bool flash = state.range(0) != 0;
  const int seconds = static_cast<int>(state.range(1));
  const std::string build = SORM_BUILD_DIR;
  if (flash && (::access("/usr/lib/chromium/chromium", X_OK) != 0 || ::access((build + "/ruffle/ruffle.js").c_str(), R_OK) != 0)) {
    state.SkipWithError("needs Debian's chromium and the player's files (scripts/install-deps.sh)");
    return;
  }
  char tmpl[] = "/tmp/sorm-bench-show-XXXXXX";
  if (!::mkdtemp(tmpl)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string dir = tmpl;
  std::error_code ec;
  const fs::path was = fs::current_path(ec);
  fs::current_path(dir, ec);
  fs::create_symlink(build + "/sormandelix.dat", "sormandelix.dat", ec);
  fs::create_directories("dat", ec);
  for (const fs::directory_entry& e : fs::directory_iterator(build + "/dat", ec))
    fs::create_symlink(e.path(), "dat" / e.path().filename(), ec);
  pack_open("");
  swfplay_set_start_dir(dir.c_str());
  flash_set_backend(flash_platform_backend());
  plat_flash_set_player_dir((build + "/ruffle").c_str());
  const std::string up = flash ? "swfplay" : "vectvid";
  std::string ctl = "00:00:00.000,source,down,picblur\n00:00:00.000,source,right,vectvid\n"
                    "00:00:00.000,source,up," + up + "\n00:00:00.040,key_down,up,1\n";
  const char keys[] = "abcd";
  for (int k = 0; k < 4; ++k)
    ctl += "00:00:" + std::string(k < 2 ? "0" : "1") + std::to_string((k * 5) % 10) + ".100,key_down,up," + keys[k] + "\n";
  ctl += "00:00:20.000,goto,00:00:00.050\n";
  write_text("dat/show.ctl", ctl);
  write_text("sormandelix.ini", std::string("nosound\nres_x=1280\nres_y=720\nrender_mth=4\nsource_picblur\nsource_vectvid\n") +
                                    (flash ? "source_swfplay\n" : "") + "replay=show.ctl\n");
  for (auto _ : state) {
    if (eng_run_start(eng_run_options{.light = 1}) != 1) {
      state.SkipWithError("the engine did not start");
      break;
    }
    double longest = 0;
    int64_t frames = 0, long_frames = 0;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) {
      const auto t = std::chrono::steady_clock::now();
      if (eng_run_frames(1) != 1) break;
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
      // The first passes start the rows' sources (and the player's browser).
      if (++frames <= 10) continue;
      longest = std::max(longest, ms);
      long_frames += ms >= 1000;
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["longest_frame_ms"] = longest;
    state.counters["frames_of_1s_or_more"] = static_cast<double>(long_frames);
    eng_shutdown();
  }
  pack_close();
  swfplay_set_start_dir(nullptr);
  plat_flash_set_player_dir(nullptr);
  fs::current_path(was, ec);
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_swfplay_looped_show)
    ->ArgNames({"flash", "seconds"})
    ->Args({1, 600})
    ->Args({0, 600})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
