// The mixer, PRESETS and TIMELINE panels in an engine run with the GUI window: a preset clicked
// through the platform's pointer injector reaches its row, the play button fires the first
// cue, the stop button keeps the take in dat/ and empties the list; play pressed again while
// the timeline plays fires every cue once more. Without the GUI: the timeline's cues under a
// seek back by the script's goto, the replay loop and a goto sent live, and a forward jump.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/disp.h"
#include "app/eng_run.h"
#include "app/ui.h"
#include "control/control.h"
#include "control/launcher.h"
#include "control/osc.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/clock.h"
#include "core/sound.h"
#include "gui/gui.h"
#include "console/presets_panel.h"
#include "mixer/mixer_state.h"
#include "control/timeline.h"
#include "platform/plat_video.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
void stripes(int32_t, uint32_t* frame) {
  for (int32_t y = 0; y < screen_height; ++y)
    for (int32_t x = 0; x < screen_width; ++x)
      frame[int64_t{y} * screen_width + x] = 0xFF000000u | uint32_t(x * 255 / screen_width) << 16 | uint32_t(y & 0xFF);
}

// Two loaded sources other than `avoid`, by registry index.
bool two_sources(int32_t avoid, int32_t* a, int32_t* b) {
  *a = *b = -1;
  for (int32_t i = 0; i < src_registry_count; ++i) {
    const source_entry& e = source_registry[i];
    if (!e.name || e.load_state != 1 || i == avoid) continue;
    if (*a < 0) *a = i;
    else if (*b < 0) *b = i;
  }
  return *b >= 0;
}

class PresetsTimelineRun : public ::testing::Test {
 protected:
  testsup::VideoKept video;
  void TearDown() override {
    eng_shutdown();
    src_set_test_render(nullptr);
  }
  static void pump(int n = 3) {
    for (int i = 0; i < n; ++i) app_ui_pump_once();
  }
  // An engine run with the GUI window, the timeline playing the cues given.
  static void start_gui(const std::string& keys, const std::string& cues) {
    testsup::write_file("sormandelix.ini",
                        "display_secondary=gui\ntimeline=cues.ctd\nnosound\nfps25\n"
                        "res_x=160\nres_y=96\nrender_mth=4\n" + keys);
    ASSERT_EQ(::mkdir("dat", 0755), 0);
    testsup::write_file("dat/cues.ctd", cues);
    eng_run_options opt;
    opt.tokens = "win";
    opt.displays = 1;
    opt.idle = app_ui_pump_once;
    ASSERT_EQ(eng_run_start(opt), 1);
    ASSERT_EQ(gui_present, 1);
  }
  static void click(int32_t x, int32_t y) {
    ASSERT_EQ(plat_inject_pointer(gui_window_handle, x, y, 0, 0), 1);
    ASSERT_EQ(plat_inject_pointer(gui_window_handle, x, y, 1, 1), 1);
    pump(2);
    ASSERT_EQ(eng_run_frames(1), 1);
    ASSERT_EQ(plat_inject_pointer(gui_window_handle, x, y, 1, 0), 1);
    pump(2);
  }
};

TEST_F(PresetsTimelineRun, PresetClickPlayAndStopThroughTheGuiWindow) {
  testsup::ScratchDir dir;
  src_set_test_render(stripes);
  ASSERT_NO_FATAL_FAILURE(start_gui("record=take.ctl\n", "two.crs 400 0 0 cross 1\r\n"));
  ASSERT_EQ(eng_run_frames(2), 2);
  int32_t first = -1, second = -1;
  ASSERT_TRUE(two_sources(source_rows[1].source, &first, &second));
  testsup::write_file("one.crs", std::string("source,up,") + source_registry[first].name + "\r\n");
  testsup::write_file("two.crs", std::string("source,up,") + source_registry[second].name + "\r\n");
  ASSERT_EQ(lp_add_preset("one.crs", 0), 0);
  int32_t bank = -1, slot = -1;
  ASSERT_EQ(lp_find_by_name("one.crs", &bank, &slot), 0);
  ASSERT_EQ(bank, 0);
  ASSERT_EQ(eng_run_frames(1), 1);

  // Fader 2's "lum" button in the mixer panel sets its mode and leaves a played "fader2" line.
  click(8 * (20 + 1) + 3, 8 * (62 + 12) + 3);
  ASSERT_EQ(eng_run_frames(1), 1);
  EXPECT_STREQ(mix_state.fader_state[1].name, "lumakey");

  // The preset's icon on the grid (scene fade off): its source is in row 1 by the next frame.
  ASSERT_EQ(presets_state.xfade, 0);
  click(8 * 129 + 6 + 46 * (slot % 8) + 20, 8 * 7 + 46 * (slot / 8) + 20);
  ASSERT_EQ(eng_run_frames(1), 1);
  EXPECT_EQ(source_rows[1].source, first);
  EXPECT_STREQ(presets_state.last_name, "one.crs");

  // Play: the first cue's "insert" fires at its time.
  ASSERT_EQ(timeline_state.count, 1);
  click(8 + 5, 8 * 98 + 5);
  EXPECT_EQ(timeline_state.playing, 1);
  for (int i = 0; i < 30 && source_rows[1].source != second; ++i) ASSERT_EQ(eng_run_frames(1), 1);
  EXPECT_EQ(source_rows[1].source, second);
  EXPECT_GE(eng_time_ms, 400);
  bool fired = false;
  for (rec_event* e = &rec_list.head; e && e != rec_list.tail; e = e->next)
    fired |= e->name && std::strcmp(e->name, "insert") == 0 && e->value && std::strcmp(e->value, "two.crs") == 0 &&
             rec_is_played(e) && e->time == 400;
  EXPECT_TRUE(fired);

  // Stop: the take is saved with its played lines, then the list is empty.
  click(8 + 11 + 5, 8 * 98 + 5);
  EXPECT_EQ(timeline_state.playing, 0);
  const std::string take = testsup::read_file("dat/take.ctl");
  EXPECT_NE(take.find("insert"), std::string::npos) << take;
  EXPECT_NE(take.find("two.crs"), std::string::npos) << take;
  EXPECT_NE(take.find("fader2"), std::string::npos) << take;
  EXPECT_EQ(rec_list.tail, &rec_list.head);
  ASSERT_EQ(eng_run_frames(2), 2);
}

// The cues' fires: each cue's file logs "q:<name>".
int fires(int mark, const std::string& name) {
  const std::vector<std::string> lines = testsup::log_lines_since(mark);
  return static_cast<int>(std::count(lines.begin(), lines.end(), "q:" + name));
}

// Play pressed while the timeline plays, with frames between the presses: clock back to the
// start and every cue fires once more, none twice ("b" and what "a" inserts a second after it,
// "a2", still waited at the first press).
TEST_F(PresetsTimelineRun, PlayWhilePlayingFiresEveryCueOnceMore) {
  testsup::ScratchDir dir;
  testsup::write_file("a.crs", "log,q:a\r\n+1000,log,q:a2\r\n");
  testsup::write_file("b.crs", "log,q:b\r\n");
  const int mark = log_count();
  ASSERT_NO_FATAL_FAILURE(start_gui("", "a.crs 400 0 0 cross 1\r\nb.crs 1200 0 0 cross 1\r\n"));
  ASSERT_EQ(timeline_state.playing, 1);
  auto run_to = [](int32_t ms) {
    for (int i = 0; i < 200 && eng_time_ms < ms; ++i) ASSERT_EQ(eng_run_frames(1), 1);
    ASSERT_GE(eng_time_ms, ms);
  };
  run_to(800);
  EXPECT_EQ(fires(mark, "a"), 1);
  EXPECT_EQ(fires(mark, "b"), 0);
  click(8 + 5, 8 * 98 + 5);  // play: "b" and "a2" have not fired yet
  EXPECT_LT(eng_time_ms, 400);
  run_to(1600);
  EXPECT_EQ(fires(mark, "a"), 2);
  EXPECT_EQ(fires(mark, "b"), 1);
  EXPECT_EQ(fires(mark, "a2"), 1);
  click(8 + 5, 8 * 98 + 5);  // play again: all have fired
  EXPECT_LT(eng_time_ms, 400);
  run_to(2400);
  EXPECT_EQ(fires(mark, "a"), 3);
  EXPECT_EQ(fires(mark, "b"), 2);
  EXPECT_EQ(fires(mark, "a2"), 2);
  EXPECT_EQ(timeline_state.playing, 1);
}

// The timeline plays in a light run (160 x 120, fixed 25 fps steps, OSC on a free loopback
// port) beside a script; the cues' files log "q:a" (0.4 s, and "q:a2" a second later), "q:b"
// (1.2 s) and "q:c" (3 s).
class TimelineSeeksRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories("dat");
    testsup::write_file("dat/cues.ctd",
                        "a.crs 400 0 0 cross 1\r\nb.crs 1200 0 0 cross 1\r\nc.crs 3000 0 0 cross 1\r\n");
    testsup::write_file("a.crs", "log,q:a\r\n+1000,log,q:a2\r\n");
    testsup::write_file("b.crs", "log,q:b\r\n");
    testsup::write_file("c.crs", "log,q:c\r\n");
  }
  void TearDown() override { eng_shutdown(); }
  bool start(const std::string& script, const std::string& keys = "") {
    testsup::write_file("dat/run.ctl", script);
    testsup::write_file("sormandelix.ini",
                        "nosound\nres_x=160\nres_y=120\nrender_mth=0\nfps25\nfps_video=25\nosc_port=0\n"
                        "timeline=cues.ctd\nreplay=run.ctl\n" + keys);
    mark = log_count();
    jumps = 0;
    if (eng_run_start(eng_run_options{.light = 1}) != 1) return false;
    port = osc_bound_port();
    return port > 0 && timeline_state.playing;
  }
  void send(const std::string& line) { ASSERT_EQ(testsup::osc_send_line(port, line), 1); }
  // Frames until `done`; each frame first runs `each` with the time it will have.
  void until(const std::function<bool()>& done, const std::function<void(int32_t)>& each = nullptr) {
    for (int f = 0; f < 600 && !done(); ++f) {
      const int32_t at = eng_time_ms + 40;
      if (each) each(at);
      ASSERT_EQ(eng_run_frames(1), 1);
      if (eng_time_ms != at) ++jumps;
    }
    ASSERT_TRUE(done());
  }
  std::map<std::string, int> counts() const {
    std::map<std::string, int> c;
    for (const char* n : {"a", "a2", "b", "c"}) c[n] = fires(mark, n);
    return c;
  }
  testsup::ScratchDir dir;
  int port = 0, mark = 0, jumps = 0;
};
using counted = std::map<std::string, int>;

// A loop of three passes (0 to 2 s) by the script's goto or by the replay loop, the script
// busy enough after the cues that the list lets what they made go: the cues before the loop's
// end fire once a pass, the one after it never, and the list holds it once.
TEST_F(TimelineSeeksRun, ALoopBackFiresTheCuesOnceAPass) {
  std::string busy;
  for (int i = 0; i < 40; ++i) busy += "00:00:01." + std::to_string(500 + 10 * i) + ",nop\n";
  const struct {
    const char* what;
    const char* script;
    const char* keys;
  } cases[] = {
      {"the script's goto", "00:00:02.000,goto,00:00:00.000\n", ""},
      {"the replay loop", "00:00:09.000,nop\n", "replay_loop=00:00:00.000,00:00:02.000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(start(busy + c.script, c.keys));
    until([&] { return jumps >= 3; });
    EXPECT_EQ(counts(), (counted{{"a", 3}, {"a2", 3}, {"b", 3}, {"c", 0}}));
    // "c" waits once, not once for every pass that never reached it.
    int held_c = 0;
    for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next)
      held_c += e->name && std::strcmp(e->name, "insert") == 0 && e->value && std::strcmp(e->value, "c.crs") == 0;
    EXPECT_EQ(held_c, 1);
    eng_shutdown();
  }
}

// Gotos sent live: back to 0.3 s at 1.6 s fires "a" (and what it makes) and "b" once more;
// back and forward again in one frame (to 0.3 s, then 1 s) fires "b" once more, not "a", and
// what "a" made after 1 s plays again as it is; forward to 2.5 s at 0.6 s passes "a2" and "b"
// over. "c" fires once where the clock reaches it.
TEST_F(TimelineSeeksRun, AGotoSentLiveFiresTheCuesFromItsTargetOnce) {
  const struct {
    const char* what;
    int32_t at;
    std::vector<std::string> gotos;
    counted want;
  } cases[] = {
      {"back", 1600, {"goto,00:00:00.300"}, {{"a", 2}, {"a2", 2}, {"b", 2}, {"c", 1}}},
      {"back, then forward", 1600, {"goto,00:00:00.300", "goto,00:00:01.000"},
       {{"a", 1}, {"a2", 2}, {"b", 2}, {"c", 1}}},
      {"forward", 600, {"goto,00:00:02.500"}, {{"a", 1}, {"a2", 0}, {"b", 0}, {"c", 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(start("00:00:09.000,nop\n"));
    bool sent = false;
    until([&] { return sent && eng_time_ms >= 3400; },
          [&](int32_t at) {
            if (at < c.at || sent) return;
            for (const std::string& g : c.gotos) send(g);
            sent = true;
          });
    EXPECT_EQ(jumps, 1);
    EXPECT_EQ(counts(), c.want);
    eng_shutdown();
  }
}

// `seconds` of a quiet 8 kHz mono tone as a WAV file.
std::string tone_wav(int seconds) {
  const uint32_t frames = 8000u * static_cast<uint32_t>(seconds);
  std::string w = "RIFF";
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w.push_back(static_cast<char>(v >> (8 * i))); };
  auto u16 = [&](uint32_t v) { for (int i = 0; i < 2; ++i) w.push_back(static_cast<char>(v >> (8 * i))); };
  u32(36 + frames * 2);
  w += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(8000);
  u32(8000 * 2);
  u16(2);
  u16(16);
  w += "data";
  u32(frames * 2);
  for (uint32_t i = 0; i < frames; ++i) u16(static_cast<uint32_t>(i % 16 < 8 ? 300 : -300));
  return w;
}

// What a run beside the timeline did: the cues' fires, each jump back of the clock (its target)
// and where the timeline's music stood against the clock right after it and at the end (music
// position minus clock, in ms; both move by the engine's fixed step).
struct show_seen {
  counted cues;
  std::vector<int32_t> jumps;
  std::vector<int64_t> music;
};

// A run beside the timeline (cues "a", "b", "c", its music, the loop set from 0 to 2.01 s as
// the panel sets it) recorded as a take: three passes of the loop, then the loop switched off
// and a goto sent live back to 0.3 s, past "c" at 3 s, and cut off. The take replayed beside
// the same timeline (the loop set again or not) at the run's frame rate and at another (where
// the timeline's loop would come before the take's seek line): each cue fires as often as in
// the run, the clock jumps the run's jumps and the replay ends; the music returns with the
// clock where the timeline's loop took it and runs on past the goto, as in the run (to the
// millisecond at the run's frame rate, within a frame at another). The same take without its
// heading line replays as takes did before: the timeline posts its cues beside it.
TEST_F(TimelineSeeksRun, ATakeReplayedBesideTheTimelineFiresEachCueAndJumpsOnce) {
  testsup::write_file("dat/song.wav", tone_wav(30));
  const std::string keys = "timeline_music=song.wav\n";
  auto set_loop = [] {
    timeline_state.loop_start = 0;
    timeline_state.loop_end = 2010;
    timeline_state.loop_on = 1;
  };
  auto music_offset = [] {
    return std::llround(snd_position(timeline_music_slot) * 1000.0) - int64_t{eng_time_ms};
  };
  // Frames until the engine ends (or `most` ran); `each` runs before each frame.
  auto play = [&](show_seen& seen, int most, const std::function<bool(int32_t)>& each) {
    int32_t before = eng_time_ms;
    int64_t last = music_offset();
    for (int f = 0; f < most; ++f) {
      if (each && !each(before)) break;
      // A frame that ended the run (the take's "end" line): the engine shuts down meanwhile.
      if (eng_run_frames(1) != 1 || eng_state.load() == 2) break;
      last = music_offset();
      if (eng_time_ms < before) {
        seen.jumps.push_back(eng_time_ms);
        seen.music.push_back(last);
      }
      before = eng_time_ms;
    }
    seen.music.push_back(last);
    seen.cues = counts();
  };

  ASSERT_TRUE(start("00:00:09.000,nop\n", keys + "record=take.ctl\n"));
  ASSERT_TRUE(timeline_state.music_loaded);
  set_loop();
  show_seen run;
  bool sent = false;
  play(run, 1000, [&](int32_t now) {
    if (run.jumps.size() == 3) timeline_state.loop_on = 0;
    if (run.jumps.size() == 3 && now >= 1600 && !sent) send("goto,00:00:00.300"), sent = true;
    return !(sent && run.jumps.size() == 4 && now >= 3400);
  });
  eng_shutdown();
  ASSERT_EQ(run.jumps, (std::vector<int32_t>{0, 0, 0, 300}));
  ASSERT_EQ(run.cues["c"], 1);
  EXPECT_EQ(run.music.front(), 0);
  EXPECT_GE(run.music[3], 1300);  // the goto left the music where it was

  const std::string take = testsup::read_file("dat/take.ctl");
  const auto first_end = take.find("\r\n");
  ASSERT_NE(first_end, std::string::npos);
  EXPECT_EQ(take.substr(0, first_end), "# sormandelix take");

  const struct {
    const char* what;
    int fps;
    bool loop;           // the loop set again in the panel
    int64_t music_near;  // ms the music may stand off the run's: a frame at another rate
  } cases[] = {{"the run's frame rate", 25, true, 0},
               {"another frame rate", 30, true, 40},
               {"the loop not set again", 25, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsup::write_file("sormandelix.ini",
                        "nosound\nres_x=160\nres_y=120\nrender_mth=0\nfps25\nosc_port=0\ntimeline=cues.ctd\n"
                        "replay=take.ctl\nfps_video=" + std::to_string(c.fps) + "\n" + keys);
    mark = log_count();
    ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
    EXPECT_TRUE(testsup::log_has_since(
        mark, "> REPLAY < take.ctl is a take: the timeline posts no cues and makes no jumps of its own"));
    // The panel still shows the cue list, and the timeline plays (its cursor follows the clock).
    EXPECT_EQ(timeline_state.count, 3);
    EXPECT_EQ(timeline_state.playing, 1);
    if (c.loop) set_loop();
    show_seen replay;
    play(replay, 1000, nullptr);
    EXPECT_FALSE(eng_run_frames(1) == 1) << "the replay did not end";
    eng_shutdown();
    EXPECT_EQ(replay.cues, run.cues);
    EXPECT_EQ(replay.jumps, run.jumps);
    EXPECT_EQ(replay.music.size(), run.music.size());
    for (size_t i = 0; i < run.music.size() && i < replay.music.size(); ++i)
      EXPECT_NEAR(replay.music[i], run.music[i], c.music_near) << i;
  }

  // Without its heading: no take, and the timeline posts its cues beside it.
  testsup::write_file("dat/old.ctl", take.substr(first_end + 2));
  testsup::write_file("sormandelix.ini",
                      "nosound\nres_x=160\nres_y=120\nrender_mth=0\nfps25\nosc_port=0\ntimeline=cues.ctd\n"
                      "replay=old.ctl\n" + keys);
  mark = log_count();
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  EXPECT_FALSE(testsup::log_has_since(mark, "> REPLAY < old.ctl is a take"));
  int posted = 0;
  for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next) posted += e->origin == rec_origin_timeline;
  EXPECT_EQ(posted, 3);
}
}  // namespace

// The timeline's start pressed while it plays, and its loop, after a run longer than any
// reach (the live minute, the newest lines kept): the cues fire once more, and no line of the
// script that played plays again, neither its own lines nor what their macros made, also when
// a goto sent live later jumps back (the lines after the clock played before the start). Each
// script line logs "l<s>:0" at s seconds and its macro "l<s>:1" 200 ms later (the loader
// writes the lines in lower case); the lines after the restart wait and play once when the
// clock reaches them.
TEST_F(TimelineSeeksRun, ARestartOfTheTimelinePlaysNoLineOfTheScriptAgain) {
  constexpr int lines = 110;
  const std::string script = testsup::seconds_script(lines);
  const struct {
    const char* what;
    bool loop, go_back;
  } cases[] = {{"play pressed while it plays", false, false},
               {"its loop", true, false},
               {"play pressed, then a goto sent live", false, true},
               {"its loop, then a goto sent live", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(start(script));
    if (c.loop) {
      timeline_state.loop_start = 0;
      timeline_state.loop_end = 100000;
      timeline_state.loop_on = 1;
    }
    int restarts = 0;
    bool sent = !c.go_back;
    for (int f = 0; f < 20000 && !(restarts == 1 && sent && eng_time_ms >= 112000); ++f) {
      if (!c.loop && restarts == 0 && eng_time_ms >= 100000) {
        gui_timeline_start();
        ++restarts;
      }
      // Back 0.4 s, where no line of the script lies, after the list let go of the lines that
      // played before 40 s.
      if (!sent && restarts == 1 && eng_time_ms + 40 >= 45800) {
        send("goto,00:00:45.400");
        sent = true;
      }
      const int32_t was = eng_time_ms;
      ASSERT_EQ(eng_run_frames(1), 1);
      if (c.loop && eng_time_ms < was && restarts == 0) {
        ++restarts;
        timeline_state.loop_on = 0;
      }
    }
    ASSERT_EQ(restarts, 1);
    ASSERT_TRUE(sent);
    ASSERT_GE(eng_time_ms, 112000);
    std::map<std::string, int> seen;
    for (const std::string& l : testsup::log_lines_since(mark))
      if (l.rfind("l", 0) == 0) ++seen[l];
    for (int s = 0; s < lines; ++s)
      for (const char* half : {":0", ":1"}) {
        const std::string want = "l" + std::to_string(s) + half;
        EXPECT_EQ(seen[want], 1) << want;
      }
    EXPECT_EQ(counts(), (counted{{"a", 2}, {"a2", 2}, {"b", 2}, {"c", 2}}));
    EXPECT_FALSE(testsup::log_has_since(mark, "! seek back"));
    eng_shutdown();
  }
}
