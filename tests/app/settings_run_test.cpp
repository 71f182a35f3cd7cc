// Engine runs with unusual settings: empty and mixed-case folders, rates of zero, the shutdown's
// average, and a quit that arrives during start-up.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/eng_run.h"
#include "app/engine.h"
#include "control/control.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/log.h"
#include "mixer/kernels/kernel_par.h"
#include "platform/plat_process.h"
#include "posteffects/kernels/warp_maps.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {
const char kBase[] = "nosound\ntimeline_play\nres_x=64\nres_y=48\nrender_mth=0\n";

class SettingsRun : public ::testing::Test {
 protected:
  void TearDown() override { eng_shutdown(); }
};

std::vector<std::string> files_under(const std::string& folder) {
  std::vector<std::string> out;
  if (!fs::exists(folder)) return out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) out.push_back(e.path().string());
  return out;
}

// An empty or blank folder value means the default folder, never the root.
TEST_F(SettingsRun, EmptyExportFolderMeansTheDefault) {
  for (const char* value : {"", "   "}) {
    testsup::ScratchDir dir;
    testsup::write_file("sormandelix.ini",
                        std::string("saveavi\navi_dir=") + value + "\nsnap_dir=\n" + kBase);
    int mark = log_count();
    ASSERT_EQ(eng_run_start(eng_run_options{}), 1);
    EXPECT_STREQ(rec_avi_dir, "avi/");
    EXPECT_STREQ(rec_snap_dir, "snap");
    ASSERT_EQ(eng_run_frames(3), 3);
    eng_shutdown();
    EXPECT_EQ(files_under("avi").size(), 1u) << '"' << value << '"';
    EXPECT_TRUE(testsup::log_has_since(mark, "! avi_dir is empty - using \"avi\" !"));
    EXPECT_TRUE(testsup::log_has_since(mark, "! snap_dir is empty - using \"snap\" !"));
  }
}

// The export folder is the one the user named: its case and its whole length.
TEST_F(SettingsRun, ExportFolderKeepsCaseAndLength) {
  testsup::ScratchDir dir;
  const std::string folder = "MyShow/Exports/" + std::string(70, 'L') + "ong";
  testsup::write_file("sormandelix.ini", "saveavi\navi_dir=" + folder + "\n" + kBase);
  ASSERT_EQ(eng_run_start(eng_run_options{}), 1);
  ASSERT_EQ(eng_run_frames(2), 2);
  eng_shutdown();
  std::vector<std::string> made = files_under("MyShow");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(fs::path(made[0]).parent_path().string(), folder);
  EXPECT_FALSE(fs::exists("myshow"));
}

// Out-of-range rates log the value used; 0 for the limit means no limit, and the export rate
// keeps its default instead of 1 frame a second.
TEST_F(SettingsRun, RatesOutOfRange) {
  struct Case {
    const char* lines;
    int32_t fps_max, nolimit, fps_video;
    const char* logged;
  };
  const Case cases[] = {
      {"fps_max=0\n", 50, 1, 25, "! fps_max=0 out of range - no frame limit !"},
      {"fps_max=-5\n", 50, 1, 25, "! fps_max=-5 out of range - no frame limit !"},
      {"fps_max=500\n", 99, 0, 25, "! fps_max=500 out of range - using 99 !"},
      {"fps_max=30\nfps_video=0\n", 30, 0, 25, "! fps_video=0 out of range - using 25 !"},
      {"fps_max=30\nsaveavi_fps=0\n", 30, 0, 25, "! saveavi_fps=0 out of range - using 25 !"},
      {"fps_max=30\nfps_video=5000\n", 30, 0, 1000, "! fps_video=5000 out of range - using 1000 !"},
      {"fps_max=30\nfps_video=30\n", 30, 0, 30, nullptr},
  };
  for (const Case& c : cases) {
    testsup::ScratchDir dir;
    testsup::write_file("sormandelix.ini", std::string(c.lines) + kBase);
    int mark = log_count();
    ASSERT_EQ(eng_run_start(eng_run_options{}), 1) << c.lines;
    EXPECT_EQ(eng_fps_max, c.fps_max) << c.lines;
    EXPECT_EQ(eng_fps_nolimit, c.nolimit) << c.lines;
    EXPECT_EQ(eng_fps_video, c.fps_video) << c.lines;
    if (c.logged) EXPECT_TRUE(testsup::log_has_since(mark, c.logged)) << c.lines;
    else EXPECT_FALSE(testsup::log_has_since(mark, "out of range")) << c.lines;
    eng_shutdown();
  }
}

// "render_cores" (and "render_mth") take 0 to 8 threads: another value is taken into that
// range with one line naming what it became; "auto" and values in range say nothing.
TEST_F(SettingsRun, RenderCoresOutOfRangeOrNotANumber) {
  constexpr uint8_t kByMachine = 0xFE;  // "auto": as many as the machine has
  const struct {
    const char* lines;
    uint8_t mode;
    const char* logged;
  } cases[] = {
      {"render_cores=12\n", 4, "! render_cores=12 out of range - using 8 !"},
      {"render_cores=99999999999\n", 4, "! render_cores=99999999999 out of range - using 8 !"},
      {"render_cores=-2\n", 0, "! render_cores=-2 out of range - using 0 !"},
      {"render_cores=four\n", 0, "! render_cores=four is not a number - using 0 !"},
      {"render_cores=2x\n", 2, "! render_cores=2x is not a number - using 2 !"},
      {"render_cores=\n", 0, "! render_cores= is not a number - using 0 !"},
      {"render_mth=9\n", 4, "! render_mth=9 out of range - using 8 !"},
      {"render_cores=3\n", 2, nullptr},
      {"render_cores=auto\n", kByMachine, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    testsup::ScratchDir dir;
    testsup::write_file("sormandelix.ini", std::string(c.lines) + "nosound\ntimeline_play\nres_x=64\nres_y=48\n");
    const int mark = log_count();
    // The render mode is settled by step 5 of the start-up: the rest is not needed here.
    eng_run_options opt;
    opt.quit_after_step = 5;
    EXPECT_EQ(eng_run_start(opt), 0);
    if (c.mode != kByMachine) { EXPECT_EQ(eng_render_mode, c.mode); }
    int said = 0;
    for (const std::string& l : testsup::log_lines_since(mark)) said += l.find("render_") != std::string::npos;
    EXPECT_EQ(said, c.logged ? 1 : 0);
    if (c.logged) { EXPECT_TRUE(testsup::log_has_since(mark, c.logged)); }
    eng_shutdown();
  }
}

// "auto" counts the processors the engine may run on, not the machine's: under a mask of k
// processors (taskset), or a cgroup's CPU limit of k, four or more give three render workers,
// two or three give one, one gives none; the whole-frame kernels' threads follow the same count.
TEST_F(SettingsRun, RenderCoresAutoCountsTheProcessorsTheEngineMayUse) {
  const int all = testsup::cpus_in_mask();
  auto mode_for = [](int k) { return k >= 4 ? 4 : k >= 2 ? 2 : 0; };
  auto start_auto = [](int* mode, bool* said) {
    testsup::ScratchDir dir;
    testsup::write_file("sormandelix.ini", "render_cores=auto\nnosound\ntimeline_play\nres_x=64\nres_y=48\n");
    const int mark = log_count();
    eng_run_options opt;
    opt.quit_after_step = 5;
    EXPECT_EQ(eng_run_start(opt), 0);
    *mode = eng_render_mode;
    *said = testsup::log_has_since(mark, "> core < using " + std::to_string(eng_render_mode) + " render threats");
    eng_shutdown();
  };
  for (int k = 1; k <= 4 && k <= all; ++k) {
    SCOPED_TRACE(k);
    testsup::CpuMask mask(k);
    ASSERT_TRUE(mask.ok());
    int mode = -1;
    bool said = false;
    start_auto(&mode, &said);
    EXPECT_EQ(mode, mode_for(k));
    EXPECT_EQ(said, k >= 2);
    EXPECT_EQ(mix_kernel_threads_for_process(), k);
    EXPECT_EQ(pe_build_threads(), k);
  }
  // A CPU limit of one and a half processors in the process's cgroup (v2) under the whole mask.
  static const char* const cgroup_files[][2] = {
      {"/proc/self/cgroup", "0::/run\n"},
      {"/proc/self/mountinfo", "30 23 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"},
      {"/sys/fs/cgroup/run/cpu.max", "150000 100000\n"}};
  plat_cpu_files_reader([](const char* path, std::string* text) {
    for (const auto& f : cgroup_files)
      if (std::string(path) == f[0]) {
        *text = f[1];
        return true;
      }
    return false;
  });
  int mode = -1;
  bool said = false;
  start_auto(&mode, &said);
  const int limited = all < 2 ? all : 2;
  EXPECT_EQ(mode, mode_for(limited));
  EXPECT_EQ(mix_kernel_threads_for_process(), limited);
  EXPECT_EQ(pe_build_threads(), limited);
  plat_cpu_files_reader(nullptr);
}

// The average counts the loop's frames over its wall time: with the limiter at 20 frames a
// second it can never pass about 20 (the first frame's 1,000 fps no longer counts).
TEST_F(SettingsRun, AverageFpsIsFramesOverLoopTime) {
  testsup::ScratchDir dir;
  // append: gcc 12 takes `string + text` here for a write past the string
  testsup::write_file("sormandelix.ini", std::string("fps_max=20\n").append(kBase));
  int mark = log_count();
  ASSERT_EQ(eng_run_start(eng_run_options{}), 1);
  ASSERT_EQ(eng_run_frames(20), 20);
  eng_shutdown();
  double avg = -1;
  const std::string head = "> core < average fps: ";
  for (const std::string& l : testsup::log_lines_since(mark))
    if (l.rfind(head, 0) == 0) avg = std::atof(l.c_str() + head.size());
  EXPECT_GT(avg, 0.0);
  // 20 frames span at least 19 periods, each at most a millisecond short (the limiter's clock
  // counts whole milliseconds).
  EXPECT_LE(avg, 20.0 * 1000 / (19 * 49));
}

// A quit during start-up stops it between steps and runs the ordered shutdown from there.
TEST_F(SettingsRun, QuitDuringStartUpStopsBetweenSteps) {
  struct Case {
    int step;
    const char* last_step_line;
    const char* not_reached;
  };
  const Case cases[] = {
      {3, "> core < quit during start-up", "> engine < init"},
      {5, "> engine < init 64x48", "> posteffects < init"},
      {7, "> 3dsystem < init", "> SORMANDELIX < inner loop start"},
  };
  for (const Case& c : cases) {
    testsup::ScratchDir dir;
    testsup::write_file("sormandelix.ini", kBase);
    int mark = log_count();
    eng_run_options opt;
    opt.quit_after_step = c.step;
    EXPECT_EQ(eng_run_start(opt), 0) << c.step;
    EXPECT_EQ(eng_run_frames(3), 0) << c.step;
    eng_shutdown();
    EXPECT_TRUE(testsup::log_has_since(mark, c.last_step_line)) << c.step;
    EXPECT_TRUE(testsup::log_has_since(mark, "> core < quit during start-up")) << c.step;
    EXPECT_FALSE(testsup::log_has_since(mark, c.not_reached)) << c.step;
    EXPECT_TRUE(testsup::log_has_since(mark, "> core < average fps: ")) << c.step;
    EXPECT_EQ(eng_loop_active.load(), 0);
    EXPECT_EQ(eng_ready.load(), 0);
    // The logo screen, initialised in every run whatever the configuration, keeps that mark
    // though this run never reached the sources.
    const int32_t logo = src_registry_find("tolvek");
    ASSERT_GE(logo, 0);
    EXPECT_EQ(source_registry[logo].load_state, 4) << c.step;
  }
}

// SIGINT while the sources load (a start-up step that can take long) ends the start-up before
// the next source: the ordered shutdown runs from there, the loaded source is shut down and
// the take is saved, as a quit leaves them.
TEST_F(SettingsRun, SigintWhileSourcesLoadEndsTheStartUp) {
  testsup::ScratchDir dir;
  int32_t first = src_registry_find("noise"), second = src_registry_find("picplasma");
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  if (first > second) std::swap(first, second);
  static std::vector<int32_t> first_got, second_got;
  first_got.clear();
  second_got.clear();
  const source_entry keep_first = source_registry[first], keep_second = source_registry[second];
  source_registry[first].proc = [](int32_t msg, source_ctx*) -> int {
    first_got.push_back(msg & 0xFF);
    if ((msg & 0xFF) == SRC_MSG_INIT) std::raise(SIGINT);
    return 0;
  };
  source_registry[second].proc = [](int32_t msg, source_ctx*) -> int {
    second_got.push_back(msg & 0xFF);
    return 0;
  };
  fs::create_directory("dat");
  testsup::write_file("sormandelix.ini", std::string("record=take.ctl\nsource_") + keep_first.name +
                                             "\nsource_" + keep_second.name + "\n" + kBase);
  plat_quit_signals(&eng_state, 2);
  const int mark = log_count();
  const int started = eng_run_start(eng_run_options{.light = 1});
  eng_shutdown();
  plat_quit_signals(nullptr, 0);
  source_registry[first] = keep_first;
  source_registry[second] = keep_second;
  EXPECT_EQ(started, 0);
  ASSERT_FALSE(first_got.empty());
  EXPECT_EQ(first_got.front(), SRC_MSG_INIT);
  EXPECT_EQ(first_got.back(), SRC_MSG_SHUTDOWN);
  EXPECT_TRUE(second_got.empty());
  EXPECT_TRUE(testsup::log_has_since(mark, "> core < quit during start-up"));
  EXPECT_FALSE(testsup::log_has_since(mark, "> posteffects < init"));
  EXPECT_TRUE(testsup::log_has_since(mark, "> core < average fps: "));
  EXPECT_TRUE(testsup::log_has_since(mark, "> records < the take is saved as dat/take.ctl"));
  EXPECT_TRUE(fs::exists("dat/take.ctl"));
}
}  // namespace
