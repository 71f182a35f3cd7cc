// Engine runs driven through the engine's own API, headless: video export timing and file,
// render modes 0, 2 and 4 giving the same frames, the missing frame pool, the log's order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "app/disp.h"
#include "app/eng_run.h"
#include "app/engine.h"
#include "app/entry.h"
#include "app/ui.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "control/timeline.h"
#include "mixer/mixer.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
// Draws a pattern from the row, the engine time and the position only (no random numbers).
void pattern(int32_t row, uint32_t* frame) {
  const int32_t t = eng_time_ms;
  for (int32_t y = 0; y < screen_height; ++y) {
    uint32_t* p = frame + static_cast<size_t>(y) * static_cast<size_t>(screen_width);
    for (int32_t x = 0; x < screen_width; ++x) {
      uint32_t b = static_cast<uint32_t>(x * 7 + y * 13 + t * 3 + row * 63) & 0xFF;
      uint32_t g = static_cast<uint32_t>((x ^ y) + row * 50) & 0xFF;
      uint32_t r = static_cast<uint32_t>(t / 40 + row * 29 + y) & 0xFF;
      p[x] = b | (g << 8) | (r << 16);
    }
  }
}

uint64_t fnv(const void* data, size_t n, uint64_t h = 1469598103934665603ull) {
  const auto* b = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

// The output only: without workers the mixer renders just the rows the faders show, so the
// row buffers of hidden rows differ between the modes while the output must not.
uint64_t frame_hash() {
  size_t n = static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height) * 4;
  return fnv(frame_pool.frame_output, n);
}

class EngineRun : public ::testing::Test {
 protected:
  testsup::VideoKept video;
  void TearDown() override {
    eng_shutdown();
    src_set_test_render(nullptr);
  }
};

TEST_F(EngineRun, ExportedHundredFramesTakeFourSeconds) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini", "saveavi\nfps_video=25\nnosound\ntimeline_play\n"
                                         "render_mth=0\n");
  eng_run_options opt;
  ASSERT_EQ(eng_run_start(opt), 1);
  ASSERT_EQ(screen_width, 1280);
  ASSERT_EQ(screen_height, 720);
  const int32_t t0 = eng_time_ms;
  ASSERT_EQ(eng_run_frames(100), 100);
  EXPECT_EQ(eng_time_ms - t0, 4000);
  EXPECT_EQ(eng_video_frames, 100);
  eng_shutdown();
  int status = -1;
  std::string probe = testsup::run_command(
      "for f in avi/*.avi; do ffprobe -v error -count_frames -select_streams v:0 "
      "-show_entries stream=width,height,nb_read_frames -of csv=p=0 $f; done",
      &status);
  EXPECT_EQ(probe, "1280,720,100\n");
}

TEST_F(EngineRun, ExportValueTwoFinalisesAndSplitStartsNextFile) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini", "saveavi\nfps_video=10\nsaveavi_split_seconds=1\n"
                                         "avi_dir=out/vid\nnosound\ntimeline_play\n"
                                         "res_x=64\nres_y=48\nrender_mth=0\n");
  ASSERT_EQ(eng_run_start(eng_run_options{}), 1);
  ASSERT_EQ(eng_run_frames(25), 25);  // 10 frames a file: files of 10, 10 and 5
  eng_video_export = 2;
  ASSERT_EQ(eng_run_frames(3), 3);    // stopped: no more frames written
  EXPECT_EQ(eng_video_export, 0);
  EXPECT_EQ(eng_video_frames, 25);
  int status = -1;
  std::string probe = testsup::run_command(
      "for f in out/vid/*.avi; do ffprobe -v error -count_frames -select_streams v:0 "
      "-show_entries stream=nb_read_frames -of csv=p=0 $f; done",
      &status);
  EXPECT_EQ(probe, "10\n10\n5\n");
}

TEST_F(EngineRun, RenderModesGiveIdenticalFrames) {
  std::vector<uint64_t> runs[3];
  const int modes[3] = {0, 2, 4};
  for (int m = 0; m < 3; ++m) {
    testsup::ScratchDir dir;
    testsup::write_file("sormandelix.ini",
                        "fps25\nfps_video=25\nnosound\ntimeline_play\nres_x=200\nres_y=120\n"
                        "render_mth=" + std::to_string(modes[m]) + "\n");
    src_set_test_render(pattern);
    ASSERT_EQ(eng_run_start(eng_run_options{}), 1);
    ASSERT_EQ(eng_render_mode, modes[m]);
    mix_state.cross_fade = 100;  // the output frame mixes rows 0, 1 and 2
    mix_state.cross_fade2 = 60;
    for (int f = 0; f < 300; ++f) {
      ASSERT_EQ(eng_run_frames(1), 1);
      runs[m].push_back(frame_hash());
    }
    eng_shutdown();
  }
  ASSERT_EQ(runs[0].size(), 300u);
  EXPECT_NE(runs[0][0], runs[0][1]);  // the pattern moves with the engine time
  for (int f = 0; f < 300; ++f) {
    ASSERT_EQ(runs[1][f], runs[0][f]) << "mode 2, frame " << f;
    ASSERT_EQ(runs[2][f], runs[0][f]) << "mode 4, frame " << f;
  }
}

TEST_F(EngineRun, MissingFramePoolRunsTheOrderedShutdown) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nres_x=64\nres_y=48\n");
  int mark = log_count();
  eng_run_options opt;
  opt.drop_frame_pool = 1;
  EXPECT_EQ(eng_run_start(opt), 0);
  EXPECT_EQ(eng_run_frames(5), 0);
  eng_shutdown();
  auto lines = testsup::log_lines_since(mark);
  int pool = -1, avg = -1;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    if (lines[i].rfind("!! no frame pool", 0) == 0) pool = i;
    if (lines[i].rfind("> core < average fps: ", 0) == 0) avg = i;
  }
  EXPECT_GE(pool, 0);
  EXPECT_GT(avg, pool);
  EXPECT_EQ(eng_loop_active.load(), 0);
  EXPECT_EQ(eng_ready.load(), 0);
}

TEST_F(EngineRun, LogOrderAndRunState) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nfps_nolimit\nres_x=64\nres_y=48\n"
                                         "render_cores=3\n");
  int mark = log_count();
  ASSERT_EQ(eng_run_start(eng_run_options{}), 1);
  EXPECT_EQ(eng_render_mode, 2);
  EXPECT_EQ(eng_ready.load(), 1);
  EXPECT_EQ(eng_loop_active.load(), 1);
  EXPECT_EQ(eng_run_frames(10), 10);
  EXPECT_EQ(eng_frame_count, 10);
  eng_shutdown();
  EXPECT_EQ(eng_loop_active.load(), 0);
  const char* order[] = {"> engine < init 64x48", "> faders < init", "> posteffects < init",
                         "> 3dsystem < init", "> SORMANDELIX < inner loop start",
                         "> core < average fps: "};
  auto lines = testsup::log_lines_since(mark);
  size_t at = 0;
  for (const char* want : order) {
    while (at < lines.size() && lines[at].rfind(want, 0) != 0) ++at;
    EXPECT_LT(at, lines.size()) << "missing or out of order: " << want;
  }
  bool threats = false;
  for (auto& l : lines) threats |= l == "> core < using 2 render threats";
  EXPECT_TRUE(threats);
}

// A start-up with the built-in configuration and the built data finds every file it asks
// for: the only misses are the preset timeline's files, whose editor is not built yet. A
// picture missing from the pack but present under dat/ is logged and read from there.
TEST_F(EngineRun, StartUpFindsEveryDataFile) {
  testsup::ScratchDir dir;
  ASSERT_EQ(symlink((testsup::build_dir() + "/dat").c_str(), "dat"), 0);
  ASSERT_EQ(pack_open((testsup::build_dir() + "/sormandelix.dat").c_str()), 0);
  testsup::write_file("sormandelix.ini", "nosound\n");
  int mark = log_count();
  ASSERT_EQ(eng_run_start(eng_run_options{}), 1);
  EXPECT_EQ(eng_run_frames(2), 2);
  eng_shutdown();
  pack_close();
  for (const std::string& l : testsup::log_lines_since(mark)) {
    if (l.find("timeline") != std::string::npos) continue;
    const std::string loose = "Datapack picture not found: ";
    if (l.rfind(loose, 0) == 0) {
      EXPECT_TRUE(std::filesystem::exists("dat/" + l.substr(loose.size()))) << l;
      continue;
    }
    EXPECT_EQ(l.find("not found"), std::string::npos) << l;
    EXPECT_EQ(l.find("FILEREAD ERROR"), std::string::npos) << l;
    EXPECT_EQ(l.find("access error"), std::string::npos) << l;
  }
}

// Driven runs leave out the built-in show (replay, timeline cues, their music) unless asked;
// a file of the user's own under those keys stays either way.
TEST_F(EngineRun, DrivenRunsDropTheShowUnlessAsked) {
  struct show_case {
    int builtin_show;
    const char* ini;
    const char* replay;
    const char* timeline;
    const char* music;
  };
  const show_case cases[] = {
      {0, "", "", "", ""},
      {1, "", "timeline_marvolen.ctl", "timeline-marvolen.ctd", "marvolen.mp3"},
      {0, "timeline=mine.ctd\ntimeline_music=mine.mp3\nreplay=mine.ctl\n", "mine.ctl",
       "mine.ctd", "mine.mp3"},
  };
  for (const show_case& c : cases) {
    testsup::ScratchDir dir;
    testsup::write_file("sormandelix.ini", std::string("nosound\nres_x=64\nres_y=48\n") + c.ini);
    eng_run_options opt;
    opt.builtin_show = c.builtin_show;
    opt.quit_after_step = 3;  // before any source loads: the configuration is all it needs
    EXPECT_EQ(eng_run_start(opt), 0);
    EXPECT_STREQ(cfg_get("replay"), c.replay) << c.ini;
    EXPECT_STREQ(cfg_get("timeline"), c.timeline) << c.ini;
    EXPECT_STREQ(cfg_get("timeline_music"), c.music) << c.ini;
    eng_shutdown();
  }
}

TEST_F(EngineRun, QuitBeforeTheLoopSkipsItAndShutsDown) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini", "nosound\nres_x=64\nres_y=48\n");
  // Without "timeline_play" start-up pauses 2 s before the timeline; a quit cuts it short.
  int mark = log_count();
  eng_state.store(2);
  eng_run_options opt;
  // eng_run_start resets the run state, so the quit is asked from the UI side's idle pump.
  opt.idle = [] { eng_state.store(2); };
  EXPECT_EQ(eng_run_start(opt), 0);
  eng_shutdown();
  EXPECT_TRUE(testsup::log_has_since(mark, "> core < average fps: "));
  EXPECT_EQ(eng_frame_count, 0);
}

// A shutdown's quit reaches the engine thread whenever it comes. The seams yield where the
// quit and the engine thread's wait for the next pass meet: the thread tests for the quit in
// its loop, then again under the run's lock, then sleeps; the shutdown asks for the quit, then
// wakes the waiters. Yielding in that order (the loop's test, the shutdown, the test under the
// lock) lets a quit stored outside the run's lock fall between the thread's last test and its
// sleep, a wake-up it never sees. Each cycle must end; one that has not ended long after any
// shutdown would have is woken from outside and counted.
TEST_F(EngineRun, EveryShutdownEndsTheEngineThreadWhereverItWaits) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini", "nosound\nres_x=32\nres_y=24\n");
  eng_run_seam.store([](eng_run_seam_at at) {
    const int ms = at == eng_run_seam_at::loop_tested ? 5 : at == eng_run_seam_at::quit_asked ? 15 : 30;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  });
  std::mutex m;
  std::condition_variable cv;
  int begun = 0, ended = 0;
  bool stop = false;
  std::atomic<int> woken{0};
  constexpr int cycles = 6;
  // Watches each shutdown only (a start-up's length says nothing of a lost wake-up).
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lk(m);
    while (true) {
      cv.wait(lk, [&] { return stop || begun > ended; });
      if (stop) return;
      if (!cv.wait_for(lk, std::chrono::seconds(60), [&] { return ended == begun; })) {
        ++woken;
        eng_run_ready();  // notifies the run's waiters, as the lost quit should have
      }
    }
  });
  auto count = [&](int& n) {
    {
      std::lock_guard<std::mutex> g(m);
      ++n;
    }
    cv.notify_one();
  };
  for (int i = 0; i < cycles && woken.load() == 0; ++i) {
    eng_run_options opt;
    opt.light = 1;
    const int started = eng_run_start(opt);
    EXPECT_EQ(started, 1);
    if (started) {
      EXPECT_EQ(eng_run_frames(i % 3), i % 3);
    }
    count(begun);
    eng_shutdown();
    count(ended);
  }
  {
    std::lock_guard<std::mutex> g(m);
    stop = true;
  }
  cv.notify_one();
  watchdog.join();
  eng_run_seam.store(nullptr);
  EXPECT_EQ(woken.load(), 0) << "a shutdown's quit never reached the parked engine thread";
  EXPECT_EQ(ended, cycles);
}
}  // namespace

namespace {
// The engine's clock as the start-up read it once the inner-loop line was out (eng_ready set):
// its first and newest readings, and the reading that asked for the quit. The clock is the
// wall clock in milliseconds; what the test measures is what the engine read, however late a
// busy machine lets the test look.
struct startup_stamps {
  std::atomic<bool> quit_in_pause{false};
  std::atomic<bool> any{false};
  std::atomic<uint32_t> first{0}, newest{0}, quit{0};
  std::atomic<bool> quit_asked{false};
};
startup_stamps stamps;

uint32_t stamping_timer() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  const uint32_t now = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
  if (eng_ready.load(std::memory_order_acquire) != 1) return now;
  bool none = false;
  if (stamps.any.compare_exchange_strong(none, true)) stamps.first.store(now);
  stamps.newest.store(now);
  // The quit comes with the engine's first reading after the line: during the pause.
  bool asked = false;
  if (stamps.quit_in_pause.load() && stamps.quit_asked.compare_exchange_strong(asked, true)) {
    stamps.quit.store(now);
    eng_state.store(2);
  }
  return now;
}

struct StampingTimer {
  StampingTimer() { clock_set_timer(stamping_timer); }
  ~StampingTimer() { clock_set_timer(nullptr); }
};

// With "timeline_play" the timeline starts at once, and in every case once more after a
// 2-second pause; that second start takes a playing timeline back to its start, so the first
// frame shows the start time whichever way it began. The pause is measured on the engine's
// clock: from its first reading after the line to the timeline's last start.
TEST_F(EngineRun, TimelineStartsAtOnceWithPlayAndAgainAfterThePause) {
  const struct {
    const char* keys;
    bool quit_in_pause;
    bool playing_in_pause;
  } rows[] = {
      {"timeline_play\n", false, true},
      {"", false, false},
      {"timeline_play\n", true, true},
      {"", true, false},
  };
  const StampingTimer timer;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.keys[0] ? "timeline_play" : "no timeline_play");
    SCOPED_TRACE(r.quit_in_pause ? "quit in the pause" : "no quit");
    testsup::ScratchDir dir;
    testsup::write_file("sormandelix.ini", std::string("nosound\nres_x=64\nres_y=48\nrender_mth=0\n"
                                                       "timeline_time=5000\n") + r.keys);
    stamps.any.store(false);
    stamps.quit_asked.store(false);
    stamps.quit_in_pause.store(r.quit_in_pause);
    const int mark = log_count();
    eng_run_options opt;
    opt.play_pause = 1;
    const int started = eng_run_start(opt);
    EXPECT_TRUE(testsup::log_has_since(mark, "> SORMANDELIX < inner loop start"));
    ASSERT_TRUE(stamps.any.load());
    if (r.quit_in_pause) {
      // The engine ended in the pause, without waiting it out: what had started by then still
      // plays.
      EXPECT_EQ(started, 0);
      EXPECT_EQ(timeline_state.playing, r.playing_in_pause ? 1 : 0);
      ASSERT_TRUE(stamps.quit_asked.load());
      EXPECT_LT(stamps.newest.load() - stamps.quit.load(), 2000u);
    } else {
      ASSERT_EQ(started, 1);
      // The timeline's last start (its seek's stamp) came 2 s on the engine's clock after the line.
      const uint32_t started_at = clock_base_tick;
      EXPECT_GE(started_at - stamps.first.load(), 2000u);
      ASSERT_EQ(eng_run_frames(1), 1);
      // The first frame counts from that start: the show time no further on than the clock.
      EXPECT_GE(eng_time_ms, 5000);
      EXPECT_LE(static_cast<uint32_t>(eng_time_ms - 5000), stamps.newest.load() - started_at);
    }
    eng_shutdown();
  }
}
}  // namespace

namespace {
// The windowed start ("win") through the engine's API with the UI side pumped by the test:
// the window's client area shows frame_output.
TEST_F(EngineRun, WindowShowsTheOutputFrame) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nfps25\nres_x=160\nres_y=96\n"
                                         "render_mth=4\n");
  src_set_test_render(pattern);
  eng_run_options opt;
  opt.tokens = "win";
  opt.displays = 1;
  opt.idle = app_ui_pump_once;
  ASSERT_EQ(eng_run_start(opt), 1);
  ASSERT_EQ(gui_windowed_on, 1);
  ASSERT_EQ(eng_run_frames(3), 3);
  for (int i = 0; i < 5; ++i) app_ui_pump_once();
  std::vector<uint32_t> shown(static_cast<size_t>(screen_width) * screen_height);
  ASSERT_EQ(app_ui_window_read(gui_window_handle, shown.data(), screen_width, screen_height), 1);
  size_t same = 0;
  for (size_t i = 0; i < shown.size(); ++i)
    same += (shown[i] & 0xFFFFFF) == (frame_pool.frame_output[i] & 0xFFFFFF);
  EXPECT_EQ(same, shown.size());
}
}  // namespace
