// The README's all-night loop of the built-in show, its commands run as written in a folder laid
// out as the build lays out `demo-run`, then exported headless for two passes at 160 x 90 and
// 2 frames/s: the show jumps back to its start where its `end` stood, nothing ends the engine,
// the music plays every pass in step with the clock, and the second pass shows what the first
// showed (the plan's solo stretches, the rows' sources and the spectrum at each time, the whole
// setting at a few times).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "control/control.h"
#include "control/state_write.h"
#include "control/timeline.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "core/sound.h"
#include "core/spectrum.h"
#include "data/gen/gen_timeline.h"
#include "sources/host/source_host.h"
#include "tests/app/show_frames.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {
// 116 bars at 132 beats a minute, where the show's `end` line stands.
constexpr int32_t loop_show_end_ms = 116 * 4 * 60000 / 132;
constexpr int loop_fps = 2;
constexpr int32_t loop_step_ms = 1000 / loop_fps;
// In the intro before the first cue, in the first solo, in a mixing section, in the outro.
constexpr int32_t loop_setting_times[] = {3000, 9000, 60000, 209000};

// The indented block of the README's section `heading` that holds `needle`, one command a line.
std::vector<std::string> loop_readme_block(const std::string& heading, const std::string& needle) {
  std::istringstream in(testsup::read_file(testsup::source_dir() + "/README.md"));
  std::vector<std::string> block, found;
  bool inside = false;
  std::string line;
  auto close = [&] {
    for (const std::string& l : block)
      if (l.find(needle) != std::string::npos && found.empty()) found = block;
    block.clear();
  };
  while (std::getline(in, line)) {
    if (line.rfind("#", 0) == 0) {
      close();
      inside = line.find(heading) != std::string::npos;
      continue;
    }
    if (!inside) continue;
    if (line.rfind("    ", 0) == 0) block.push_back(line.substr(4));
    else if (!line.empty()) close();
  }
  close();
  return found;
}

std::string loop_row_source(int row) {
  const int32_t s = source_rows[row].source;
  return s >= 0 && s < src_registry_count && source_registry[s].name ? source_registry[s].name : "";
}

struct loop_frame {
  int32_t time = 0;
  double music_s = 0;      // the music's position
  bool music_playing = false;
  std::vector<float> spectrum;  // the spectrum the frame was made with
  bool loud = false;       // the spectrum holds sound
  double lit = 0;
  std::vector<std::string> rows;
};

// One source's solo stretch of the plan: "name,row,start_ms,end_ms".
struct loop_plan_line {
  std::string name;
  int row = -1;
  int start_ms = 0, end_ms = 0;
};

std::vector<loop_plan_line> loop_read_plan(const std::string& path) {
  std::vector<loop_plan_line> out;
  std::istringstream in(testsup::read_file(path));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    loop_plan_line p;
    char name[64] = {};
    if (std::sscanf(line.c_str(), "%63[^,],%d,%d,%d", name, &p.row, &p.start_ms, &p.end_ms) != 4) continue;
    p.name = name;
    out.push_back(p);
  }
  return out;
}

// A folder as the build lays it out: the pack, `dat/` (the build's files, each a link, so what
// the recipe writes there stays here), the show's script where the build writes it beside the
// pack's other files (as this source's generator writes it), and `demo-run` linking to both.
void loop_lay_out_build() {
  const std::string build = testsup::build_dir();
  fs::create_symlink(build + "/sormandelix.dat", "sormandelix.dat");
  fs::create_directory("dat");
  for (const auto& e : fs::directory_iterator(build + "/dat"))
    fs::create_symlink(e.path(), fs::path("dat") / e.path().filename());
  fs::create_directories("data_gen/pack");
  testsup::write_file("data_gen/pack/timeline_marvolen.ctl", gen_timeline_text());
  fs::create_directory("demo-run");
  fs::create_symlink("../sormandelix.dat", "demo-run/sormandelix.dat");
  fs::create_symlink("../dat", "demo-run/dat");
}

// The live setting as a state file holds it, without the mixer's histories of past choices and
// the output shader's lines: a state holds those while the shader pass is on, and once a line
// has switched it on it stays on (at level 0, which leaves the frame as it is, between the
// show's shader stretches).
std::multiset<std::string> loop_setting(const std::string& path) {
  std::multiset<std::string> out;
  if (state_write(frame_pool.frame_output, path.c_str()) != 0) return out;
  std::istringstream in(testsup::read_file(path));
  std::string line;
  while (std::getline(in, line))
    if (line.find("_seq,") == std::string::npos && line.rfind("shader,", 0) != 0) out.insert(line);
  return out;
}

// The lines of `a` that `b` lacks, one a line.
std::string loop_lacking(const std::multiset<std::string>& a, const std::multiset<std::string>& b) {
  std::vector<std::string> d;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(d));
  std::string out;
  for (const std::string& l : d) out += l + "\n";
  return out;
}
}  // namespace

TEST(ShowAllNight, TheReadmeRecipeLoopsTheShowWithItsMusicAndNothingEndsIt) {
  const std::vector<std::string> recipe = loop_readme_block("A show that loops", "allnight.ctl");
  ASSERT_FALSE(recipe.empty()) << "no recipe naming allnight.ctl under \"A show that loops\"";
  testsup::ScratchDir dir;
  loop_lay_out_build();
  // Every line but the engine's start, run in `demo-run` as written.
  std::string script = "set -e\ncd demo-run\n";
  for (const std::string& l : recipe)
    if (l.find("../sormandelix") == std::string::npos) script += l + "\n";
  testsup::write_file("recipe.sh", script);
  int status = -1;
  const std::string said = testsup::run_command("bash recipe.sh 2>&1", &status);
  ASSERT_EQ(status, 0) << said;
  const std::string loop_script = testsup::read_file("dat/allnight.ctl");
  ASSERT_FALSE(loop_script.empty());

  // Headless, exported at a small size and a coarse step.
  fs::current_path("demo-run");
  fs::create_directory("state");
  const std::string ini = testsup::read_file("sormandelix.ini");
  testsup::write_file("sormandelix.ini", ini + "\nsaveavi\nfps_video=" + std::to_string(loop_fps) +
                                             "\nres_x=160\nres_y=90\navi_dir=avi\n");
  const int mark = log_count();
  eng_run_options opt;
  opt.builtin_show = 1;
  std::vector<loop_frame> seen;
  std::vector<size_t> jumps;  // index of each frame the clock went back in
  std::map<int32_t, std::multiset<std::string>> settings[2];
  bool ended = false;
  // Two passes and a little of the third.
  const int cap = 2 * (loop_show_end_ms / loop_step_ms + 1) + 40;
  ASSERT_EQ(pack_open(""), 0);
  if (eng_run_start(opt) == 1) {
    const size_t n = static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height);
    int32_t before = eng_time_ms;
    for (int f = 0; f < cap; ++f) {
      if (eng_run_frames(1) != 1) {
        ended = true;
        break;
      }
      loop_frame s;
      s.time = eng_time_ms;
      s.music_s = snd_position(timeline_music_slot);
      s.music_playing = snd_playing(timeline_music_slot);
      s.spectrum.assign(sound_spectrum, sound_spectrum + spectrum_bins);
      for (int i = 0; i < spectrum_bins && !s.loud; ++i) s.loud = sound_spectrum[i] > 0.0f;
      s.lit = testsup::lit_share(frame_pool.frame_output, n);
      for (int r = 0; r < 4; ++r) s.rows.push_back(loop_row_source(r));
      if (eng_time_ms < before) jumps.push_back(seen.size());
      // The whole setting at a few times of each pass.
      const size_t pass = jumps.size();
      for (int32_t at : loop_setting_times)
        if (eng_time_ms == at && pass < 2)
          settings[pass][at] = loop_setting("state/" + std::to_string(pass) + "-" + std::to_string(at) + ".crs");
      before = eng_time_ms;
      seen.push_back(s);
    }
  }
  eng_shutdown();
  pack_close();
  const std::vector<std::string> log = testsup::log_lines_since(mark);
  int starts = 0, ends = 0;
  for (const std::string& l : log) {
    starts += l.find("timeline marvolen: start") != std::string::npos;
    ends += l.find("timeline marvolen: end") != std::string::npos;
  }
  int avi_frames = -1;
  const std::string probe = testsup::run_command(
      "for f in avi/*.avi; do ffprobe -v error -count_packets -select_streams v:0 -show_entries "
      "stream=nb_read_packets -of csv=p=0 \"$f\"; done | awk '{ s += $1 } END { print s }'",
      &status);
  if (status == 0) avi_frames = std::atoi(probe.c_str());
  fs::current_path("..");

  ASSERT_FALSE(ended) << "the engine ended after " << seen.size() << " frames";
  ASSERT_EQ(static_cast<int>(seen.size()), cap);
  EXPECT_EQ(starts, 3);
  EXPECT_EQ(ends, 2);
  EXPECT_GE(avi_frames, cap - 1) << "frames in the export";
  // It goes back to 0 where the `end` stood: in the frame that reaches 3:30.909.
  ASSERT_EQ(jumps.size(), 2u);
  for (size_t j : jumps) {
    ASSERT_GT(j, 0u);
    EXPECT_EQ(seen[j].time, 0);
    EXPECT_LT(seen[j - 1].time, loop_show_end_ms);
    EXPECT_GE(seen[j - 1].time + loop_step_ms, loop_show_end_ms);
  }

  // The music plays with the clock on every frame of every pass.
  int loud[3] = {};
  for (size_t i = 0; i < seen.size(); ++i) {
    const loop_frame& s = seen[i];
    const int pass = i < jumps[0] ? 0 : i < jumps[1] ? 1 : 2;
    ASSERT_TRUE(s.music_playing) << "frame " << i;
    ASSERT_NEAR(s.music_s * 1000.0, s.time, 1.0) << "frame " << i << ", pass " << pass + 1;
    loud[pass] += s.loud;
  }
  EXPECT_GE(loud[0] * 10, static_cast<int>(jumps[0]) * 9);
  EXPECT_GE(loud[1] * 10, static_cast<int>(jumps[1] - jumps[0]) * 9);

  // The second pass at each time as the first: the same sound, the same sources in the rows.
  std::map<int32_t, const loop_frame*> first;
  for (size_t i = 0; i < jumps[0]; ++i) first[seen[i].time] = &seen[i];
  int compared = 0;
  for (size_t i = jumps[0] + 1; i < jumps[1]; ++i) {
    const auto it = first.find(seen[i].time);
    if (it == first.end()) continue;
    ++compared;
    EXPECT_TRUE(seen[i].spectrum == it->second->spectrum) << "the spectrum at " << seen[i].time << " ms";
    EXPECT_EQ(seen[i].rows, it->second->rows) << "at " << seen[i].time << " ms";
  }
  EXPECT_GE(compared, loop_show_end_ms / loop_step_ms - 2);
  for (int32_t at : loop_setting_times) {
    ASSERT_FALSE(settings[0][at].empty()) << "no setting at " << at << " ms";
    EXPECT_EQ(loop_lacking(settings[0][at], settings[1][at]), "") << "only the first pass's, at " << at << " ms";
    EXPECT_EQ(loop_lacking(settings[1][at], settings[0][at]), "") << "only the second pass's, at " << at << " ms";
  }

  // Each solo stretch of the plan, in each pass: its row holds its source, the frames are lit.
  const std::vector<loop_plan_line> plan = loop_read_plan(testsup::build_dir() + "/dat/show_plan.txt");
  ASSERT_FALSE(plan.empty());
  for (int pass = 0; pass < 2; ++pass) {
    const size_t from = pass == 0 ? 0 : jumps[0] + 1, to = jumps[static_cast<size_t>(pass)];
    for (const loop_plan_line& p : plan) {
      SCOPED_TRACE(p.name + " in pass " + std::to_string(pass + 1));
      int frames = 0, held = 0, lit = 0;
      for (size_t i = from; i < to; ++i) {
        if (seen[i].time < p.start_ms || seen[i].time >= p.end_ms) continue;
        ++frames;
        if (p.row >= 0 && p.row < 4 && seen[i].rows[static_cast<size_t>(p.row)] == p.name) ++held;
        lit += seen[i].lit >= 0.01;
      }
      ASSERT_GT(frames, 0);
      if (p.row >= 0 && p.row < 4) { EXPECT_EQ(held, frames); }
      EXPECT_GE(lit * 10, frames * 9) << lit << " of " << frames << " frames lit";
    }
  }
}
