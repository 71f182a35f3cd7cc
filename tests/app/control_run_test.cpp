// Engine runs driven by their replay: start and end events, start and restart times, clock
// jumps, inserted states, the replay loop under export, a recorded take that replays to the
// same frames, screenshots, export stopped by the operator, and launcher presets coming due.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "app/engine.h"
#include "app/input.h"
#include "app/ui.h"
#include "control/control.h"
#include "control/requests.h"
#include "core/midi_controls.h"
#include "control/launcher.h"
#include "control/lp_grid.h"
#include "control/midi_in.h"
#include "core/clock.h"
#include "core/eng_settings.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/mem.h"
#include "mixer/mixer_state.h"
#include "platform/plat_midi.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
// Rows drawn from the row, the engine time and the place only.
void pattern(int32_t row, uint32_t* frame) {
  const int32_t t = eng_time_ms;
  for (int32_t y = 0; y < screen_height; ++y)
    for (int32_t x = 0; x < screen_width; ++x)
      frame[y * screen_width + x] = static_cast<uint32_t>((x * 5 + y * 3 + t / 8 + row * 60) & 0xFF) |
                                    static_cast<uint32_t>(((x ^ y) + row * 90) & 0xFF) << 8 |
                                    static_cast<uint32_t>((t / 20 + y + row * 30) & 0xFF) << 16;
}

uint64_t frame_hash() {
  const auto* b = reinterpret_cast<const uint8_t*>(frame_pool.frame_output);
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < static_cast<size_t>(screen_width) * screen_height * 4; ++i)
    h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

// How often each text was logged since the mark, as whole lines.
int logged(int mark, const std::string& line) {
  int n = 0;
  for (const std::string& l : testsup::log_lines_since(mark)) n += l == line;
  return n;
}

const char* const kBase = "nosound\ntimeline_play\nres_x=64\nres_y=48\nrender_mth=0\n";

class ControlRun : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories("dat"); }
  void TearDown() override {
    eng_shutdown();
    rec_list_max = rec_list_max_default;
    src_set_test_render(nullptr);
  }
  // Starts a run with the base keys, the extra keys and the replay text as dat/run.ctl.
  static bool start(const std::string& keys, const std::string& replay) {
    testsup::write_file("dat/run.ctl", replay);
    testsup::write_file("sormandelix.ini", std::string(kBase) + "replay=run.ctl\n" + keys);
    return eng_run_start(eng_run_options{.light = 1}) == 1;
  }
  testsup::ScratchDir dir;
};

TEST_F(ControlRun, StartLogEnd) {
  const int mark = log_count();
  ASSERT_TRUE(start("fps25\nfps_video=25\n",
                    "00:00:00.000,start\n00:00:01.000,log,hello\n00:00:02.000,end\n"));
  int frames = 0, hello_at = -1;
  while (eng_run_frames(1) == 1) {
    ++frames;
    if (hello_at < 0 && logged(mark, "hello") == 1) hello_at = eng_time_ms;
    ASSERT_LT(frames, 200);
  }
  eng_shutdown();
  EXPECT_EQ(hello_at, 1000);
  EXPECT_EQ(logged(mark, "hello"), 1);
  EXPECT_EQ(frames, 50);
  EXPECT_TRUE(testsup::log_has_since(mark, "> core < average fps: "));
  EXPECT_TRUE(testsup::log_has_since(mark, "> REPLAY < run.ctl"));
}

TEST_F(ControlRun, StartAndRestartTimes) {
  const std::string show =
      "00:00:10.000,log,ten\n00:00:30.000,log,thirty\n00:01:05.000,start\n"
      "00:01:05.000,log,at start\n00:01:05.500,log,later\n";
  const struct {
    const char* keys;
    int32_t first;  // the first frame's time: the timeline's start plus one step
    std::vector<const char*> once, never;
    const char* line;
  } rows[] = {
      {"timeline_time=65000\n", 65040, {"at start"}, {"ten", "thirty"}, "> REPLAY < run.ctl"},
      {"restart\nrestart_time=30000\ntimeline_time=30000\n", 30040, {"thirty"}, {"ten"},
       ">> RESTART = 30000"},
  };
  for (const auto& r : rows) {
    const int mark = log_count();
    ASSERT_TRUE(start(std::string("fps25\nfps_video=25\n") + r.keys, show));
    ASSERT_EQ(eng_run_frames(1), 1);
    EXPECT_EQ(eng_time_ms, r.first) << r.keys;
    for (const char* l : r.once) EXPECT_EQ(logged(mark, l), 1) << l;
    ASSERT_EQ(eng_run_frames(20), 20);
    for (const char* l : r.never) EXPECT_EQ(logged(mark, l), 0) << l;
    EXPECT_TRUE(testsup::log_has_since(mark, r.line)) << r.line;
    eng_shutdown();
  }
}

TEST_F(ControlRun, GotoReplaysBackAndSkipsForwardUnderExport) {
  for (const char* mode : {"fps25\n", "saveavi\n"}) {
    const int mark = log_count();
    ASSERT_TRUE(start(std::string(mode) + "fps_video=25\n",
                      "00:00:00.200,log,a\n00:00:00.400,goto,00:00:01.000\n00:00:00.600,log,skipped\n"
                      "00:00:01.200,log,b\n00:00:01.400,goto,100\n"));
    int32_t top = 0;
    for (int f = 0; f < 60; ++f) {
      ASSERT_EQ(eng_run_frames(1), 1);
      top = std::max(top, eng_time_ms);
    }
    EXPECT_EQ(logged(mark, "skipped"), 0) << mode;
    EXPECT_GE(logged(mark, "a"), 3) << mode;
    EXPECT_GE(logged(mark, "b"), 3) << mode;
    EXPECT_LE(top, 1440) << mode;
    eng_shutdown();
  }
}

TEST_F(ControlRun, InsertFindsAStateInTheWorkingFolder) {
  std::filesystem::create_directories("state");
  testsup::write_file("state/vexa-t.crs", "log,from state\n+200,log,two\n");
  const int mark = log_count();
  ASSERT_TRUE(start("fps25\n", "00:00:00.100,insert,state/vexa-t.crs\n"));
  ASSERT_EQ(eng_run_frames(10), 10);
  EXPECT_EQ(logged(mark, "from state"), 1);
  EXPECT_EQ(logged(mark, "two"), 1);
}

// A replay that inserts a large state every frame runs on without filling the record list: the
// played lines are freed as the run goes on, and the state inserted at its end still applies.
TEST_F(ControlRun, RepeatedLargeStatesLeaveTheListRoom) {
  rec_list_max = 20000;
  std::string big;
  for (int i = 0; i < 1000; ++i) big += "mixer,cross_fade," + std::to_string(i % 256) + "\n";
  testsup::write_file("dat/big.crs", big);
  testsup::write_file("dat/last.crs", "mixer,brightness,99\nlog,last state applied\n");
  std::string replay;
  char stamp[16];
  for (int f = 1; f <= 100; ++f) {
    rec_format_time(stamp, 40 * f);
    replay += std::string(stamp) + ",insert,big.crs\n";
  }
  rec_format_time(stamp, 4100);
  replay += std::string(stamp) + ",insert,last.crs\n";
  const int mark = log_count();
  ASSERT_TRUE(start("fps25\n", replay));
  int32_t most = 0;
  for (int f = 0; f < 110; ++f) {
    ASSERT_EQ(eng_run_frames(1), 1);
    most = std::max(most, rec_list.count);
  }
  // The 100,000 state lines passed through; what stays is the replay's 101 lines and a few
  // of the newest.
  EXPECT_LT(most, 1000);
  EXPECT_EQ(logged(mark, "last state applied"), 1);
  EXPECT_EQ(mix_state.brightness, 99);
  EXPECT_FALSE(testsup::log_has_since(mark, "! record list full"));
  rec_list_max = rec_list_max_default;
}

TEST_F(ControlRun, ReplayLoopJumpsBackUnderExport) {
  const int mark = log_count();
  ASSERT_TRUE(start("saveavi\nfps_video=25\n", "00:00:00.500,log,in loop\n"));
  rec_range_loop.on = 1;
  rec_range_loop.start = 400;
  rec_range_loop.end = 800;
  for (int f = 0; f < 120; ++f) {
    ASSERT_EQ(eng_run_frames(1), 1);
    ASSERT_LE(eng_time_ms, 800) << "frame " << f;
    if (f > 0) { ASSERT_EQ(eng_frame_delta, 40) << "frame " << f; }
  }
  // About one pass every 400 ms of frames: the event plays once a pass.
  EXPECT_GE(logged(mark, "in loop"), 10);
  EXPECT_LE(logged(mark, "in loop"), 13);
}

// An export of a show looped by the replay loop or by its goto, with an "end" line just past
// the loop's end, at 1, 2 and 3 frames a second: the frame that carries the clock over the
// loop's end carries it over the "end" line too, and the jump comes first: the export loops on
// and the engine does not end.
TEST_F(ControlRun, AnEndLinePastALoopsEndDoesNotEndAnExportWhoseFrameCrossesBoth) {
  const struct {
    const char* what;
    const char* keys;
    const char* script;
  } loops[] = {
      {"the replay loop", "replay_loop=00:00:00.000,00:00:01.800\n",
       "00:00:00.100,log,in loop\n00:00:01.900,end\n"},
      {"the script's goto", "",
       "00:00:00.100,log,in loop\n00:00:01.800,goto,00:00:00.000\n00:00:01.900,end\n"},
  };
  for (const auto& l : loops) {
    for (const int fps : {1, 2, 3}) {
      SCOPED_TRACE(std::string(l.what) + " at " + std::to_string(fps) + " frames a second");
      const int mark = log_count();
      ASSERT_TRUE(start("saveavi\nfps_video=" + std::to_string(fps) + "\n" + l.keys, l.script));
      int jumps = 0;
      bool ended = false;
      for (int f = 0; jumps < 4 && !ended; ++f) {
        ASSERT_LT(f, 40);
        const int32_t before = eng_time_ms;
        ended = eng_run_frames(1) != 1 || eng_state.load() == 2;
        EXPECT_FALSE(ended) << "ended in the frame after " << before;
        if (eng_time_ms < before) ++jumps;
      }
      if (!ended) {
        EXPECT_EQ(logged(mark, "in loop"), 4);
      }
      eng_shutdown();
    }
  }
}

TEST_F(ControlRun, RecordedTakeReplaysToTheSameFrames) {
  const std::string script =
      "00:00:00.400,mixer,cross_fade,128\n00:00:00.800,mixer,cross_fade,40\n"
      "00:00:01.000,log,done\n";
  std::vector<uint64_t> runs[2];
  for (int run = 0; run < 2; ++run) {
    src_set_test_render(pattern);
    const std::string keys = run == 0 ? "saveavi\nfps_video=25\nrecord=out.ctl\n" : "saveavi\nfps_video=25\n";
    testsup::write_file("sormandelix.ini", std::string(kBase) + keys +
                                               (run == 0 ? "replay=script.ctl\n" : "replay=out.ctl\n"));
    testsup::write_file("dat/script.ctl", script);
    ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
    for (int f = 0; f < 40; ++f) {
      ASSERT_EQ(eng_run_frames(1), 1);
      runs[run].push_back(frame_hash());
    }
    eng_shutdown();
    if (run == 0) {
      const std::string saved = testsup::read_file("dat/out.ctl");
      EXPECT_NE(saved.find("00:00:00.400,mixer,cross_fade,128\r\n"), std::string::npos) << saved;
      ASSERT_GE(saved.size(), 3u);
      EXPECT_EQ(saved.substr(saved.size() - 3), "EOF");
      // Replayed values are not recorded a second time.
      EXPECT_EQ(saved.find("cross_fade,128"), saved.rfind("cross_fade,128")) << saved;
    }
  }
  EXPECT_NE(runs[0][5], runs[0][15]);  // the fade moved the output
  EXPECT_EQ(runs[1], runs[0]);
}

TEST_F(ControlRun, ScreenshotIsTheOutputFrame) {
  src_set_test_render(pattern);
  ASSERT_TRUE(start("fps25\nsnap_dir=shots\n", "00:00:00.200,screenshot\n"));
  std::vector<uint32_t> shown;
  for (int f = 0; f < 8; ++f) {
    ASSERT_EQ(eng_run_frames(1), 1);
    if (eng_time_ms == 200)
      shown.assign(frame_pool.frame_output, frame_pool.frame_output + screen_width * screen_height);
    EXPECT_EQ(snap_screen_request, 0);  // served and cleared at the frame's end
  }
  ASSERT_EQ(shown.size(), 64u * 48u);
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator("shots")) files.push_back(e.path().string());
  ASSERT_EQ(files.size(), 1u);
  // The Print Screen key without modifiers asks for one too; a second name in the same
  // second does not overwrite the first.
  app_print_request.store(1);
  ASSERT_EQ(eng_run_frames(1), 1);
  EXPECT_EQ(app_print_request.load(), 0);
  size_t count = 0;
  for (const auto& e : std::filesystem::directory_iterator("shots")) count += e.is_regular_file();
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(files[0].rfind("shots/vexa-", 0), 0u) << files[0];
  int status = -1;
  const std::string rgb = testsup::run_command(
      "convert " + files[0] + " -auto-orient -depth 8 rgb:- | od -An -v -tu1", &status);
  ASSERT_EQ(status, 0);
  std::vector<int> got;
  for (size_t p = 0; p < rgb.size();) {
    while (p < rgb.size() && (rgb[p] == ' ' || rgb[p] == '\n')) ++p;
    if (p >= rgb.size()) break;
    got.push_back(std::stoi(rgb.substr(p)));
    while (p < rgb.size() && rgb[p] != ' ' && rgb[p] != '\n') ++p;
  }
  ASSERT_EQ(got.size(), shown.size() * 3);
  for (size_t i = 0; i < shown.size(); ++i) {
    const uint32_t px = shown[i];
    ASSERT_EQ(got[i * 3], static_cast<int>((px >> 16) & 0xFF)) << i;
    ASSERT_EQ(got[i * 3 + 1], static_cast<int>((px >> 8) & 0xFF)) << i;
    ASSERT_EQ(got[i * 3 + 2], static_cast<int>(px & 0xFF)) << i;
  }
}

TEST_F(ControlRun, StateSnapEventWritesAPairThatBecomesAPreset) {
  src_set_test_render(pattern);
  ASSERT_TRUE(start("fps25\nstate_dir=st\n", "00:00:00.200,state_snap\n"));
  for (int f = 0; f < 8; ++f) {
    ASSERT_EQ(eng_run_frames(1), 1);
    EXPECT_EQ(snap_state_request, 0);  // served and cleared at the frame's end
  }
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator("st")) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].substr(files[0].size() - 4), ".crs");
  EXPECT_EQ(files[1], files[0].substr(0, files[0].size() - 4) + ".tga");
  int status = -1;
  EXPECT_EQ(testsup::run_command("identify -format '%w %h %z' " + files[1], &status), "40 40 8");
  EXPECT_EQ(status, 0);
  int32_t bank = -1, slot = -1;
  EXPECT_EQ(lp_find_by_name(files[0].c_str(), &bank, &slot), 0);
  EXPECT_EQ(testsup::read_file(files[0]).rfind("source,down,", 0), 0u);
}

// A Launchpad on a test port: its input opens before the start-up draws on its output.
TEST_F(ControlRun, LaunchpadStartsWithItsLedsAndGoesDarkAtTheEnd) {
  plat_midi_test_add_port("test pads");
  plat_midi_test_sent_clear();
  const int mark = log_count();
  ASSERT_TRUE(start("fps25\nmidi_launch_device=test pads\nmidi_launch_device_out=test pads\n", "00:00:01.000,end\n"));
  EXPECT_EQ(midi_launch_device.load(), 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "> midi < launch pad init"));
  EXPECT_TRUE(testsup::log_has_since(mark, "launcher list access error"));
  const int started = plat_midi_test_sent_count();
  ASSERT_EQ(started, 80);  // 64 pads off, 8 page and 8 sub-bank buttons
  for (int i = 0; i < 64; ++i) {
    const plat_midi_msg m = plat_midi_test_sent(i);
    EXPECT_EQ(m.status, 144);
    EXPECT_EQ(m.data1, 16 * (i / 8) + i % 8);
    EXPECT_EQ(m.data2, 12);
  }
  EXPECT_EQ(plat_midi_test_sent(64).status, 176);
  EXPECT_EQ(plat_midi_test_sent(64).data2, 0x13 | 12);
  eng_shutdown();
  ASSERT_EQ(plat_midi_test_sent_count(), started + 80);  // 72 notes and 8 controllers at 0
  for (int i = started; i < started + 80; ++i) EXPECT_EQ(plat_midi_test_sent(i).data2, 0) << i;
  plat_midi_test_clear_ports();
  plat_midi_test_sent_clear();
}

TEST_F(ControlRun, RecordThenStopFinalisesAndTimeGoesOn) {
  ASSERT_TRUE(start("fps_nolimit\n", "00:00:00.000,record\n"));
  ASSERT_EQ(eng_run_frames(12), 12);
  EXPECT_EQ(eng_video_export, 1);
  const int32_t before = eng_time_ms;
  eng_video_export = 2;  // what the End key asks while exporting
  ASSERT_EQ(eng_run_frames(1), 1);
  EXPECT_EQ(eng_video_export, 0);
  ASSERT_EQ(eng_run_frames(1), 1);
  // Real time again, from where the export left off.
  EXPECT_GE(eng_time_ms, before);
  EXPECT_LT(eng_time_ms, before + 1000);
  const int32_t frames = eng_video_frames;
  eng_shutdown();
  int status = -1;
  const std::string probe = testsup::run_command(
      "for f in avi/*.avi; do ffprobe -v error -count_frames -select_streams v:0 "
      "-show_entries stream=nb_read_frames -of csv=p=0 $f; done",
      &status);
  EXPECT_EQ(probe, std::to_string(frames) + "\n");
  EXPECT_GE(frames, 10);
}

TEST_F(ControlRun, LauncherPresetsComeDue) {
  testsup::write_file("a.crs", "log,launched\n");
  const int mark = log_count();
  ASSERT_TRUE(start("fps25\ntimeline_time=10000\n", "00:00:10.800,preset,a.crs\n"));
  ASSERT_EQ(lp_add_preset("a.crs", 0), 0);
  ASSERT_EQ(eng_time_ms, 10000);
  lp_launch_slot(0, 0, 500);
  std::vector<int32_t> at;
  int seen = 0;
  for (int f = 0; f < 25; ++f) {
    ASSERT_EQ(eng_run_frames(1), 1);
    const int n = logged(mark, "launched");
    if (n > seen) at.push_back(eng_time_ms);
    seen = n;
  }
  // The first frame at or after 10,500; the "preset" event's launch in the frame after it.
  EXPECT_EQ(at, (std::vector<int32_t>{10520, 10840}));
}

// The window's dropped file reaches the engine through the event queue.
TEST(ControlDrop, DroppedStateAppliesOnTheEngineSide) {
  testsup::ScratchDir dir;
  testsup::write_file("Look.CRS", "mixer,cross_fade,77\n");
  testsup::write_file("look.tga", "");
  rec_clear();
  lp_clear_banks();
  mix_state.cross_fade = 0;
  eng_time_ms = 0;
  const int mark = log_count();
  ASSERT_EQ(app_queue_drop_file("look.tga"), 1);
  ASSERT_EQ(app_queue_drop_file("Look.CRS"), 1);
  app_win_events_replay();
  EXPECT_TRUE(testsup::log_has_since(mark, "PRESET DROP Look.CRS"));
  EXPECT_FALSE(testsup::log_has_since(mark, "PRESET DROP look.tga"));
  lp_run_pending();
  rec_play_due(eng_time_ms, evt_special, evt_apply_entry);
  EXPECT_EQ(mix_state.cross_fade, 77);
  EXPECT_EQ(app_take_drop_path(nullptr), 0);
  rec_clear();
  mix_state.cross_fade = 0;
}

// A file dropped while the engine starts goes with the queue that start-up empties: the next
// drop loads its own file, not the one before it.
TEST(ControlDrop, StartUpEmptiesTheDroppedPathsWithTheirEvents) {
  testsup::ScratchDir dir;
  testsup::write_file("early.crs", "mixer,cross_fade,11\n");
  testsup::write_file("late.crs", "mixer,cross_fade,77\n");
  testsup::write_file("sormandelix.ini", std::string(kBase));
  rec_clear();
  const int mark = log_count();
  ASSERT_EQ(app_queue_drop_file("early.crs"), 1);
  eng_run_options opt;
  opt.tokens = "win";
  opt.displays = 1;
  opt.idle = app_ui_pump_once;
  opt.light = 1;
  ASSERT_EQ(eng_run_start(opt), 1);
  ASSERT_EQ(app_queue_drop_file("late.crs"), 1);
  ASSERT_EQ(eng_run_frames(1), 1);
  EXPECT_EQ(logged(mark, "PRESET DROP late.crs"), 1);
  EXPECT_EQ(logged(mark, "PRESET DROP early.crs"), 0);
  EXPECT_EQ(app_take_drop_path(nullptr), 0);
  eng_shutdown();
  lp_set_pending_script(nullptr);
  rec_clear();
}

// Keys from the queue: recorded as played lines for the focus rows; without "interactive"
// the source holding the controls gets them.
TEST(ControlKeys, QueuedKeysRecordedForTheFocus) {
  rec_clear();
  app_input_record_reset(0, 0);
  eng_interactive = 1;
  eng_state = 0;
  eng_time_ms = 1234;
  const struct {
    int32_t focus;
    uint8_t vk, scan;
    const char* want;
  } rows[] = {{1, 'A', 0x1E, "1234 key_down up,A *"}, {2, 0xBD, 12, "1234 key_down right,- *"}};
  for (const auto& r : rows) {
    rec_clear();
    input_focus = r.focus;
    app_queue_key_event(key_event{1, r.scan, 0, r.vk});
    app_key_drain();
    ASSERT_NE(rec_list.head.name, nullptr) << r.want;
    const std::string got = std::to_string(rec_list.head.time) + " " + rec_list.head.name + " " +
                            (rec_list.head.value ? rec_list.head.value : "") +
                            (rec_is_played(&rec_list.head) ? " *" : "");
    EXPECT_EQ(got, r.want);
  }
  eng_interactive = 0;
  input_focus = 0;
  rec_clear();
  app_input_record_reset(0, 0);
  eng_time_ms = 0;
}
TEST(ControlKeys, WithoutInteractiveTheControllingSourceGetsKeys) {
  static std::vector<int32_t> seen;
  static const input_record* record = nullptr;
  seen.clear();
  const source_entry kept = source_registry[5];
  source_registry[5].proc = [](int32_t msg, source_ctx* ctx) -> int {
    seen.push_back(msg);
    record = ctx ? ctx->input : nullptr;
    return 0;
  };
  source_registry[5].load_state = 1;
  eng_overcontrol_row = 5;
  eng_interactive = 0;
  eng_state = 0;
  rec_clear();
  app_queue_key_event(key_event{1, 0x1E, 0, 'A'});
  app_key_drain();
  source_registry[5] = kept;
  eng_overcontrol_row = 0;
  EXPECT_EQ(seen, (std::vector<int32_t>{SRC_MSG_INPUT}));
  EXPECT_EQ(record, &app_input);  // the engine's own record
  EXPECT_EQ(rec_list.head.name, nullptr);  // nothing recorded
  app_input_record_reset(0, 0);
}
}  // namespace
