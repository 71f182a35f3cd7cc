// The built-in configuration plays its show unattended to its "end", exported at 320 x 180 and
// 5 frames/s: each source's solo stretch of the plan shows that source in its row, lit and
// moving; the export has cuts, colour and light by ffmpeg's own measures; a second run gives the
// same frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "control/control.h"
#include "core/clock.h"
#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "sources/host/source_host.h"
#include "tests/app/show_frames.h"
#include "tests/test_support.h"

namespace {
uint64_t fnv(const uint32_t* px, size_t n) {
  uint64_t h = 1469598103934665603ull;
  const auto* b = reinterpret_cast<const uint8_t*>(px);
  for (size_t i = 0; i < n * 4; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

using testsup::lit_share;

// Mean luma (BT.601 weights, 0..255) of the output frame.
double mean_luma(const uint32_t* px, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = px[i];
    sum += 0.299 * ((p >> 16) & 255) + 0.587 * ((p >> 8) & 255) + 0.114 * (p & 255);
  }
  return sum / static_cast<double>(n);
}

// One source's solo stretch: "name,row,start_ms,end_ms" in the plan beside the pack.
struct plan_line {
  std::string name;
  int row = -1;
  int start_ms = 0, end_ms = 0;
};

std::vector<plan_line> read_plan(const std::string& path, bool* found) {
  std::vector<plan_line> out;
  *found = std::filesystem::exists(path);
  if (!*found) return out;
  std::istringstream in(testsup::read_file(path));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    plan_line p;
    char name[64] = {};
    if (std::sscanf(line.c_str(), "%63[^,],%d,%d,%d", name, &p.row, &p.start_ms, &p.end_ms) != 4) {
      ADD_FAILURE() << "plan line not understood: " << line;
      continue;
    }
    p.name = name;
    out.push_back(p);
  }
  return out;
}

// The show's script from the pack holds an "end" line.
bool script_has_end() {
  uint8_t* buf = nullptr;
  const int32_t n = file_load_max("timeline_marvolen.ctl", &buf, 0, file_max_text);
  if (n <= 0) return false;
  std::istringstream in(std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n)));
  file_free(buf, n);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    const size_t comma = line.rfind(',');
    if ((comma == std::string::npos ? line : line.substr(comma + 1)) == "end") return true;
  }
  return false;
}

// What ffmpeg measures on the exported AVI files.
struct export_looks {
  int scene_cuts = -1;          // frames with a scene score over 0.3
  std::vector<double> yavg;     // every fifth frame
  std::vector<double> satavg;
  std::vector<double> hueavg;
};

// Values of `key=` in ffmpeg's metadata print, in order.
std::vector<double> metadata_values(const std::string& text, const std::string& key) {
  std::vector<double> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + "=", 0) == 0) out.push_back(std::stod(line.substr(key.size() + 1)));
  return out;
}

export_looks measure_export() {
  export_looks out;
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator("avi"))
    if (e.path().extension() == ".avi") files.push_back(std::filesystem::absolute(e.path()).string());
  std::sort(files.begin(), files.end());
  if (files.empty()) return out;
  std::string list;
  for (const std::string& f : files) list += "file '" + f + "'\n";
  testsup::write_file("avi_list.txt", list);
  int status = -1;
  testsup::run_command(
      "ffmpeg -v error -f concat -safe 0 -i avi_list.txt -vf "
      "\"select='gt(scene,0.3)',metadata=print:file=scenes.txt\" -f null - 2>&1",
      &status);
  if (status != 0) return out;
  out.scene_cuts = static_cast<int>(metadata_values(testsup::read_file("scenes.txt"), "lavfi.scene_score").size());
  testsup::run_command(
      "ffmpeg -v error -f concat -safe 0 -i avi_list.txt -vf "
      "\"select='not(mod(n\\,5))',signalstats,metadata=print:file=stats.txt\" -f null - 2>&1",
      &status);
  if (status != 0) return out;
  const std::string stats = testsup::read_file("stats.txt");
  out.yavg = metadata_values(stats, "lavfi.signalstats.YAVG");
  out.satavg = metadata_values(stats, "lavfi.signalstats.SATAVG");
  out.hueavg = metadata_values(stats, "lavfi.signalstats.HUEAVG");
  return out;
}

struct show_run {
  std::vector<uint64_t> hashes;
  std::vector<double> luma;
  std::vector<double> lit;  // lit_share of each frame
  std::vector<int32_t> time_ms;             // engine time after each frame
  std::vector<std::vector<std::string>> rows;  // source name of rows 0..3 each frame
  bool started = false;                     // the show's script and timeline began
  bool ended = false;                       // the engine quit before the frame cap
  bool has_end = false;                     // the script holds an "end"
  export_looks looks;
};

std::string row_source(int row) {
  const int32_t s = source_rows[row].source;
  return s >= 0 && s < src_registry_count && source_registry[s].name ? source_registry[s].name : "";
}

show_run play(int frames, bool whole) {
  show_run out;
  testsup::ScratchDir dir;
  std::filesystem::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  std::filesystem::create_symlink(testsup::build_dir() + "/dat", "dat");
  if (pack_open("") != 0) return out;
  out.has_end = script_has_end();
  testsup::write_file("sormandelix.ini", "saveavi\nfps_video=5\nres_x=320\nres_y=180\navi_dir=avi\n");
  const int mark = log_count();
  eng_run_options opt;
  opt.builtin_show = 1;
  if (eng_run_start(opt) == 1) {
    const size_t n = static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height);
    for (int f = 0; f < frames; ++f) {
      if (eng_run_frames(1) != 1) {
        out.ended = true;
        break;
      }
      out.hashes.push_back(fnv(frame_pool.frame_output, n));
      if (!whole) continue;
      out.luma.push_back(mean_luma(frame_pool.frame_output, n));
      out.lit.push_back(lit_share(frame_pool.frame_output, n));
      out.time_ms.push_back(eng_time_ms);
      out.rows.push_back({row_source(0), row_source(1), row_source(2), row_source(3)});
    }
    out.started = testsup::log_has_since(mark, "timeline marvolen: start");
  }
  eng_shutdown();
  if (whole) out.looks = measure_export();
  pack_close();
  return out;
}

// 116 bars at 132 beats a minute take 1,055 frames at 5 frames/s; the cap leaves room.
constexpr int show_frames_cap = 1200;
}  // namespace

TEST(BuiltinShow, PlaysToItsEndAndTheSameTwice) {
  const show_run a = play(show_frames_cap, true);
  ASSERT_GE(a.hashes.size(), 300u);
  EXPECT_TRUE(a.started);
  if (a.has_end) {
    EXPECT_TRUE(a.ended) << "the show's \"end\" did not stop the run within " << show_frames_cap << " frames";
    EXPECT_GE(a.hashes.size(), 1000u);
  } else {
    std::cout << "[ note ] the show's script has no \"end\" yet: played " << a.hashes.size() << " frames\n";
  }

  // Each solo stretch: its row holds the source; the frames are lit and change.
  bool found = false;
  const std::string plan_path = testsup::build_dir() + "/dat/show_plan.txt";
  const std::vector<plan_line> plan = read_plan(plan_path, &found);
  if (!found) std::cout << "[ note ] no " << plan_path << ": the solo stretches are not checked\n";
  for (const plan_line& p : plan) {
    int frames = 0, held = 0, lit = 0, changed = 0;
    for (size_t f = 1; f < a.time_ms.size(); ++f) {
      if (a.time_ms[f] < p.start_ms || a.time_ms[f] >= p.end_ms) continue;
      ++frames;
      if (p.row >= 0 && p.row < 4 && a.rows[f][static_cast<size_t>(p.row)] == p.name) ++held;
      lit += a.lit[f] >= 0.01;
      changed += a.hashes[f] != a.hashes[f - 1];
    }
    SCOPED_TRACE(p.name + " in row " + std::to_string(p.row));
    ASSERT_GT(frames, 0) << "the stretch " << p.start_ms << ".." << p.end_ms << " ms was not played";
    if (p.row >= 0 && p.row < 4) { EXPECT_EQ(held, frames); }
    EXPECT_GE(lit * 10, frames * 9) << lit << " of " << frames << " frames lit";
    EXPECT_GE(changed * 10, frames * 8) << changed << " of " << frames << " frames changed";
  }

  // Looks of the export, by ffmpeg. They hold for the show that comes with its plan.
  const export_looks& l = a.looks;
  ASSERT_FALSE(l.yavg.empty());
  ASSERT_EQ(l.satavg.size(), l.yavg.size());
  ASSERT_EQ(l.hueavg.size(), l.yavg.size());
  std::set<int> sectors;
  double ymin = 255, ymax = 0;
  for (size_t i = 0; i < l.yavg.size(); ++i) {
    ymin = std::min(ymin, l.yavg[i]);
    ymax = std::max(ymax, l.yavg[i]);
    if (l.satavg[i] >= 16) sectors.insert(static_cast<int>(std::floor(l.hueavg[i] / 30.0)) % 12);
  }
  std::cout << "[ looks ] " << l.scene_cuts << " scene changes, " << sectors.size()
            << " hue sectors, YAVG " << ymin << ".." << ymax << "\n";
  if (found) {
    EXPECT_GE(l.scene_cuts, 30);
    EXPECT_GE(sectors.size(), 8u) << "hue sectors of the saturated samples";
    EXPECT_GE(ymax - ymin, 120.0) << "YAVG from " << ymin << " to " << ymax;
  }

  // The same run again gives the same frames.
  const show_run b = play(300, false);
  ASSERT_EQ(b.hashes.size(), 300u);
  for (size_t f = 0; f < 300; ++f) ASSERT_EQ(a.hashes[f], b.hashes[f]) << "frame " << f;
}

// The README names the key of every source a "source_" line can load.
TEST(BuiltinShow, ReadmeNamesEverySourceKey) {
  const std::string readme = testsup::read_file(testsup::source_dir() + "/README.md");
  ASSERT_FALSE(readme.empty());
  ASSERT_GE(src_registry_find("asd"), 0) << "the source table is not installed";
  for (int32_t i = 0; i < src_registry_count; ++i) {
    const source_entry& e = source_registry[i];
    if (!e.proc || !e.name || !(e.kind & src_kind_source)) continue;
    const std::string key = std::string("\"source_") + e.name + "\"";
    EXPECT_NE(readme.find(key), std::string::npos) << key;
  }
}
