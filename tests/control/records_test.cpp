// The record list, its playback walk, records files, "set" variables, triggers, brace macros
// and the text-line parser, driven as the frame update and the interpreter drive them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/evt_script.h"
#include "control/launcher.h"
#include "control/osc.h"
#include "control/rec_line.h"
#include "core/script_define.h"
#include "core/clock.h"
#include "core/file.h"
#include "core/globals.h"
#include "core/input.h"
#include "core/log.h"
#include "core/rng.h"
#include "platform/plat_file.h"
#include "tests/test_support.h"

namespace {

// "time name=value*" per event ('*' when played), joined by '|'.
std::string dump() {
  std::string s;
  for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next) {
    if (!s.empty()) s += '|';
    s += std::to_string(e->time) + " " + e->name;
    if (e->value) s += "=" + std::string(e->value);
    if (rec_is_played(e)) s += '*';
  }
  return s;
}

void reset_all() {
  rec_clear();
  rec_recording_on = 1;
  rec_recording_off = 0;
  rec_fail_allocs = 0;
  rec_list_max = rec_list_max_default;
  rec_seek_keep_max = rec_seek_keep_max_default;
  rec_range_loop = {};
  rec_insert_origin = rec_origin_live;
  rec_insert_marks = {};
  trig_free_all();
  script_vars_clear();
  script_define_clear();
  insert_base_time = -1;
  module_state = {};
}

class Records : public ::testing::Test {
 protected:
  int32_t saved_time = 0;
  void SetUp() override {
    saved_time = eng_time_ms;
    reset_all();
  }
  void TearDown() override {
    reset_all();
    eng_time_ms = saved_time;
  }
};

std::vector<std::string> applied;
void record_apply(rec_event* ev) {
  applied.push_back(std::to_string(ev->time) + " " + ev->name +
                    (ev->value ? "=" + std::string(ev->value) : std::string()));
}
int no_special(rec_event*) { return 0; }

// One frame of the frame update: time triggers, then the playback.
void frame(int32_t now) {
  eng_time_ms = now;
  trig_fire(0, trig_test);
  rec_play_due(now, evt_special, record_apply);
}

// Frames of 40 ms as the frame update runs them: the time triggers, the playback with the
// interpreter (a goto moves the clock), then the sweep. `run_apply` sees each event first.
std::function<void(rec_event*)> run_apply;
void run_and_apply(rec_event* ev) {
  if (run_apply) run_apply(ev);
  evt_apply_entry(ev);
}
std::function<void()> on_frame;  // what arrives in the frame, at its time
void run_frames(int n, int32_t step = 40);
// Frames until `done` holds, at most `most` (a fault that loops the clock ends the test).
void run_until(const std::function<bool()>& done, int most = 1000) {
  for (int f = 0; f < most && !done(); ++f) run_frames(1);
  ASSERT_TRUE(done()) << "not reached in " << most << " frames";
}
void run_frames(int n, int32_t step) {
  for (int i = 0; i < n; ++i) {
    eng_time_ms += step;
    const int32_t now = eng_time_ms;
    if (on_frame) on_frame();
    trig_fire(0, trig_test);
    lp_run_pending();
    rec_play_due(now, evt_special, run_and_apply);
    rec_free_played(now);
    // The replay loop's jump, at the frame's end.
    if (rec_range_loop.on && eng_time_ms >= rec_range_loop.end) {
      rec_seek_back(rec_range_loop.start, eng_time_ms, rec_range_loop.end);
      clock_seek(rec_range_loop.start);
    }
  }
}

// A line as the OSC receiver hands it on, at the engine time.
void osc_line(const char* text) {
  char address[] = "/sormandelix";
  std::string command = text;
  osc_on_message(address, command.data());
}

TEST_F(Records, InsertKeepsTimeOrder) {
  rec_insert(100, "a", nullptr, 0);
  EXPECT_EQ(rec_find_time("a"), 100);
  rec_insert(100, "b", "1", 1);
  rec_insert(100, "c", "", 0);
  rec_insert(50, "first", "x", 1);  // takes over the first node
  rec_insert(75, "mid", nullptr, 0);
  rec_insert(100, "last", nullptr, 0);
  EXPECT_EQ(dump(), "50 first=x*|75 mid|100 a|100 b=1*|100 c=|100 last");
  EXPECT_EQ(rec_find_time("c"), 100);
  EXPECT_EQ(rec_find_time("C"), -1);
  EXPECT_EQ(rec_list.tail->name, nullptr);
  EXPECT_EQ(rec_list.tail->next, nullptr);
  // Links stay consistent both ways.
  for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next) EXPECT_EQ(e->next->prev, e);
}

TEST_F(Records, CutMarkAndDrop) {
  for (int32_t t : {0, 100, 200, 300}) rec_insert(t, ("e" + std::to_string(t)).c_str(), nullptr, 0);
  rec_set_played_until(99);
  EXPECT_EQ(dump(), "0 e0*|100 e100|200 e200|300 e300");
  rec_set_played_until(300);
  rec_unmark_from(201);
  EXPECT_EQ(dump(), "0 e0*|100 e100*|200 e200*|300 e300");
  rec_cut_after(200);
  EXPECT_EQ(dump(), "0 e0*|100 e100*|200 e200*");
  EXPECT_EQ(rec_list.count, 3);
  rec_insert(250, "n", nullptr, 0);
  EXPECT_EQ(dump(), "0 e0*|100 e100*|200 e200*|250 n");
  rec_drop_played();
  EXPECT_EQ(dump(), "0 e0*|250 n");
  EXPECT_EQ(rec_list.count, 2);
  rec_cut_after(-1);
  EXPECT_EQ(dump(), "");
  EXPECT_EQ(rec_list.count, 0);
  rec_insert(5, "again", nullptr, 0);
  EXPECT_EQ(dump(), "5 again");
  rec_list.head.played = 1;
  rec_set_played_until(5);
}

TEST_F(Records, SwitchesStopEveryInsertion) {
  rec_recording_off = 1;  // "norecord"
  rec_insert(0, "a", nullptr, 1);
  int32_t t = 0;
  char line[] = "x,1";
  rec_parse_line(&t, line, 0);
  trigger_add(0, "time", "0,mixer,blur");
  eng_time_ms = 10;
  trig_fire(0, trig_test);
  EXPECT_EQ(dump(), "");
  rec_recording_off = 0;

  rec_insert(0, "kept", nullptr, 0);
  const int mark = log_count();
  rec_fail_allocs = 1;
  rec_insert(1, "lost", "v", 0);
  rec_insert(2, "later", nullptr, 0);  // memory is back, recording is not
  EXPECT_EQ(dump(), "0 kept");
  int errors = 0;
  for (const std::string& l : testsup::log_lines_since(mark))
    if (l.find("Record ALLOC ERROR - stopping event recording") != std::string::npos) ++errors;
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(rec_recording_on, 0);
}

int lines_with(int mark, const std::string& text) {
  int n = 0;
  for (const std::string& l : testsup::log_lines_since(mark)) n += l.find(text) != std::string::npos;
  return n;
}

// A full list refuses further events, inserted or loaded, with one line; recording goes on
// once there is room again. A line from outside (live input) is never refused: the oldest line
// from outside goes to make room for it, with one line.
TEST_F(Records, FullListRefusesEventsWithOneLine) {
  rec_list_max = 3;
  const int mark = log_count();
  rec_insert_origin = rec_origin_file;  // lines a script schedules
  for (int32_t t = 0; t < 5; ++t) rec_insert(t, "e", nullptr, 0);
  EXPECT_EQ(dump(), "0 e|1 e|2 e");
  EXPECT_EQ(rec_append(9, "x", nullptr, 0), nullptr);
  EXPECT_EQ(rec_list.count, 3);
  int lines = 0;
  for (const std::string& l : testsup::log_lines_since(mark))
    lines += l.find("! record list full (3 events): further events refused") != std::string::npos;
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(rec_recording_on, 1);
  rec_clear();
  rec_insert(7, "f", nullptr, 0);
  EXPECT_EQ(dump(), "7 f");

  rec_clear();
  rec_insert(1, "s", nullptr, 0);
  for (const uint8_t origin : {rec_origin_osc, rec_origin_live, rec_origin_midi}) {
    rec_insert_origin = origin;
    rec_insert(2 + origin, ("o" + std::to_string(origin)).c_str(), nullptr, 0);
  }
  rec_insert_origin = rec_origin_file;
  rec_insert(9, "refused", nullptr, 0);
  EXPECT_EQ(dump(), "1 s|2 o0|7 o5");
  EXPECT_EQ(lines_with(mark, "! record list full (3 events): the oldest live lines go to make room"), 1);
  EXPECT_EQ(lines_with(mark, "further events refused"), 2);
}

// Names of the events in list order, '*' after played ones.
std::string names() {
  std::string s;
  for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next) {
    if (!s.empty()) s += ' ';
    s += std::string(e->name) + (rec_is_played(e) ? "*" : "");
  }
  return s;
}

// A played event goes once nothing can play or save it again. The replay's own lines stay; what
// was made once (live input, here "r") stays while a seek can reach it: a minute back for seeks
// sent live, back to the earliest target of the script's gotos or the range loop's start. What
// a line makes again when it plays again (here "p", made by a line at 1500) goes once played,
// unless a seek could land between that line and it. The newest 32 played stay for the
// displays.
TEST_F(Records, PlayedEventsAreFreedUnlessASeekLoopOrTakeNeedsThem) {
  // `script` is the replay's text before its last line; `p_time` where the "p" lines lie.
  auto scene = [](const std::string& script, int32_t p_time, int32_t now) {
    const std::string text = script + "00:00:09.000,late\r\nEOF";
    rec_load_text(text.c_str(), static_cast<int32_t>(text.size()));
    rec_insert_marks.remade = 1;
    rec_insert_marks.maker = 1500;
    for (int i = 0; i < 40; ++i) rec_insert(p_time, ("p" + std::to_string(i)).c_str(), nullptr, 0);
    rec_insert_marks = {};
    for (int i = 0; i < 40; ++i) rec_insert(1600, ("r" + std::to_string(i)).c_str(), nullptr, 1);
    rec_play_due(3000, no_special, nullptr);
    rec_free_played(now);
  };
  auto run = [](const char* prefix, int from, int to) {
    std::string s;
    for (int i = from; i < to; ++i) s += std::string(" ") + prefix + std::to_string(i) + "*";
    return s;
  };
  const std::string ab = "00:00:01.000,a\r\n00:00:02.000,b\r\n";
  const struct {
    const char* what;
    std::string script;
    int32_t p_time, now;
    uint8_t loop_on;
    std::string names;
  } rows[] = {
      {"live input within the minute", ab, 1500, 3000, 0, "a*" + run("r", 0, 40) + " b* late"},
      {"the minute has passed", ab, 1500, 63001, 0, "a*" + run("r", 9, 40) + " b* late"},
      {"a script goto reaches it", ab + "00:00:08.000,goto,00:00:01.550\r\n", 1500, 63001, 0,
       "a*" + run("r", 0, 40) + " b* goto late"},
      {"a relative goto", ab + "00:00:08.000,goto,-6450\r\n", 1500, 63001, 0,
       "a*" + run("r", 0, 40) + " b* goto late"},
      {"a cmd line's goto part reaches it", ab + "00:00:08.000,cmd,nop;goto,00:00:01.550\r\n", 1500,
       63001, 0, "a*" + run("r", 0, 40) + " b* cmd late"},
      {"a goto forward reaches nothing", "00:00:00.500,goto,00:00:01.550\r\n" + ab, 1500, 63001, 0,
       "goto* a*" + run("r", 9, 40) + " b* late"},
      {"the range loop reaches it", ab, 1500, 63001, 1, "a*" + run("r", 0, 40) + " b* late"},
      {"a seek may land between the maker and them", ab + "00:00:08.000,goto,00:00:01.550\r\n", 1700,
       63001, 0, "a*" + run("r", 0, 40) + run("p", 0, 40) + " b* goto late"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    reset_all();
    rec_range_loop.on = r.loop_on;
    rec_range_loop.start = 1550;
    rec_range_loop.end = 10000;
    scene(r.script, r.p_time, r.now);
    EXPECT_EQ(names(), r.names);
    for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next) ASSERT_EQ(e->next->prev, e);
  }
  // A seek back plays again what is left, but not what its maker makes anew.
  reset_all();
  scene(ab, 1500, 3000);
  rec_insert_marks.remade = 1;
  rec_insert_marks.maker = 1200;
  rec_insert(1800, "anew", nullptr, 1);
  rec_insert_marks = {};
  rec_unmark_from(1100);
  applied.clear();
  rec_play_due(2000, no_special, record_apply);
  ASSERT_EQ(applied.size(), 41u);
  EXPECT_EQ(applied.front(), "1600 r0");
  EXPECT_EQ(applied.back(), "2000 b");
}

// What is held for seeks stays within its bounds on a long run: without gotos, the live input of
// the last minute; with a script's goto back to the start, up to rec_seek_keep_max events, the
// earliest going first with one line. The list's counts agree with its events.
TEST_F(Records, HeldEventsStayWithinTheirBounds) {
  for (const bool looped : {false, true}) {
    SCOPED_TRACE(looped ? "a goto back to the start" : "no goto");
    reset_all();
    rec_seek_keep_max = looped ? 2000 : rec_seek_keep_max_default;
    const std::string text = looped ? "99:00:00.000,goto,00:00:00.000\r\n" : "99:00:00.000,nop\r\n";
    rec_load_text(text.c_str(), static_cast<int32_t>(text.size()));
    const int mark = log_count();
    int32_t most = 0;
    // Three minutes of frames, five live events each.
    for (int32_t now = 40; now <= 180000; now += 40) {
      for (int i = 0; i < 5; ++i) rec_insert(now, "mixer", "blur,1", 1);
      rec_play_due(now, no_special, nullptr);
      rec_free_played(now);
      most = std::max(most, rec_list.count);
    }
    // The first node is the list's own and is never freed: the rest are counted.
    int32_t n = 1, kept = 0, first_time = INT32_MAX;
    for (rec_event* e = rec_list.head.next; e != rec_list.tail; e = e->next) {
      ++n;
      kept += e->kept;
      if (e->loaded == 0) first_time = std::min(first_time, e->time);
    }
    EXPECT_EQ(n, rec_list.count);
    EXPECT_EQ(kept, rec_list.kept);
    if (looped) {
      EXPECT_LE(most, 2000 + 5 + 32 + 2);
      EXPECT_GE(rec_list.count, 2000);
      EXPECT_GT(first_time, 180000 - 17000);  // the latest 2,000 and the newest 32 stay
      EXPECT_EQ(lines_with(mark, "! record list: more than 2000 live lines held for seeks back - the "
                                 "oldest are let go"),
                1);
    } else {
      EXPECT_LE(most, 60000 / 40 * 5 + 5 + 32 + 2);
      EXPECT_GE(first_time, 180000 - 60000 - 40);
      EXPECT_EQ(lines_with(mark, "held for seeks back"), 0);
    }
  }
}

// A replay that loops (a goto back at its end) plays its whole stretch on every pass: the run of
// a macro, made on the first pass for good, plays whole again; what a cmd line and a trigger
// make, they make again, and it plays once a pass. The list does not grow pass after pass.
TEST_F(Records, ALoopReplaysWhatAMacroMadeOnEveryPass) {
  const char text[] =
      "00:00:00.500,log,run {for,0,100,1,1000}\r\n00:00:01.000,trigger,time,00:00:02.500,log,by trigger\r\n"
      "00:00:02.000,cmd,log,by cmd\r\n00:00:03.500,goto,00:00:00.000\r\n";
  rec_load_text(text, sizeof text - 1);
  std::vector<std::vector<std::string>> passes(1);
  std::vector<int32_t> counts;
  run_apply = [&](rec_event* ev) {
    if (std::string(ev->name) == "goto") {
      passes.emplace_back();
      counts.push_back(rec_list.count);
    } else if (std::string(ev->name) == "log") {
      passes.back().push_back(ev->value);
    }
  };
  eng_time_ms = 0;
  run_until([&] { return passes.size() >= 41; }, 5000);
  std::vector<std::string> want;
  for (int i = 0; i <= 100; ++i) want.push_back("run " + std::to_string(i));
  want.insert(want.end(), {"by cmd", "by trigger"});
  for (size_t p = 0; p < 40; ++p) ASSERT_EQ(passes[p], want) << "pass " << p;
  // What the cmd line and the trigger made on earlier passes goes once it leaves the newest 32.
  for (size_t p = 1; p < 40; ++p) EXPECT_LE(counts[p], counts[0] + rec_keep_recent) << "pass " << p;
  run_apply = nullptr;
}

// A launch made by a line of the loop ("preset") is made again by that line on every pass, so
// its lines play once a pass; a launch from the operator is live input and plays again on every
// pass from then on.
TEST_F(Records, LaunchesInALoopPlayOnceAPass) {
  testsup::ScratchDir dir;
  testsup::write_file("by_line.crs", "log,by line\n");
  testsup::write_file("by_hand.crs", "log,by hand\n");
  ASSERT_EQ(lp_add_preset("by_line.crs", 0), 0);
  ASSERT_EQ(lp_add_preset("by_hand.crs", 0), 0);
  int32_t bank = 0, slot = 0;
  ASSERT_EQ(lp_find_by_name("by_hand.crs", &bank, &slot), 0);
  const char text[] = "00:00:00.100,nop\r\n00:00:01.000,preset,by_line.crs\r\n00:00:03.500,goto,00:00:00.000\r\n";
  rec_load_text(text, sizeof text - 1);
  std::vector<std::string> logs;
  int jumps = 0;
  run_apply = [&](rec_event* ev) {
    jumps += std::string(ev->name) == "goto";
    if (std::string(ev->name) == "log") logs.push_back(std::to_string(jumps) + " " + ev->value);
  };
  eng_time_ms = 0;
  run_until([] { return eng_time_ms >= 2000; });
  lp_launch_slot(bank, slot, 0);
  run_until([&] { return jumps >= 3; });
  EXPECT_EQ(logs, (std::vector<std::string>{"0 by line", "0 by hand", "1 by line", "1 by hand",
                                            "2 by line", "2 by hand"}));
  run_apply = nullptr;
  lp_free_banks();
}

// Live input (OSC lines here) that a seek back reaches plays again, however much came after it:
// with a script's loop back to 1.5 s on every pass, with a goto sent live once. The live goto
// seeks once: it does not play again when the clock passes it.
TEST_F(Records, SeeksBackReplayLiveInput) {
  for (const bool script_loop : {true, false}) {
    SCOPED_TRACE(script_loop ? "script loop" : "live goto");
    reset_all();
    // (A first line of its own: the list's first node is never freed.)
    const std::string text = std::string("00:00:00.100,nop\r\n") +
                             (script_loop ? "00:00:03.000,goto,00:00:01.500\r\n" : "00:00:09.000,nop\r\n");
    rec_load_text(text.c_str(), static_cast<int32_t>(text.size()));
    int a = 0, b = 0, jumps = 0;
    run_apply = [&](rec_event* ev) {
      const std::string v = ev->value ? ev->value : "";
      a += v == "live-a";
      b += v == "live-b";
      jumps += std::string(ev->name) == "goto";
    };
    eng_time_ms = 0;
    run_until([] { return eng_time_ms >= 1800; });
    osc_line("log,live-a");
    run_frames(1);
    for (int i = 0; i < 40; ++i) osc_line("nop");
    run_frames(1);
    osc_line("log,live-b");
    run_frames(1);
    if (script_loop) {
      run_until([&] { return jumps >= 4; });
      EXPECT_EQ(a, 4);
      EXPECT_EQ(b, 4);
    } else {
      run_until([] { return eng_time_ms >= 2600; });
      osc_line("goto,00:00:01.500");
      run_frames(1);
      EXPECT_EQ(jumps, 1);
      EXPECT_EQ(eng_time_ms, 1500);
      run_until([] { return eng_time_ms >= 4000; }, 100);
      EXPECT_EQ(jumps, 1);
      EXPECT_EQ(a, 2);
      EXPECT_EQ(b, 2);
    }
    run_apply = nullptr;
  }
}

// A goto sent live 2:10 back after a run of 200 s: the script's own lines (each logs
// "l<s>:0" at s seconds) play again from its target on, however far back; what their macros
// made once ("l<s>:1", 200 ms later) plays again only within the minute a live seek reaches,
// and the log says once what the list no longer holds (the last made before 140 s, the minute
// before the goto's frame). The loader writes the lines in lower case.
TEST_F(Records, AGotoSentLiveFarBackPlaysTheScriptsOwnLinesAgainOnly) {
  constexpr int lines = 200;
  const std::string script = testsup::seconds_script(lines);
  rec_load_text(script.c_str(), static_cast<int32_t>(script.size()));
  std::map<std::string, int> played;
  run_apply = [&](rec_event* ev) {
    if (ev->value) ++played[ev->value];
  };
  eng_time_ms = 0;
  run_until([] { return eng_time_ms >= 200000; }, 6000);
  const int mark = log_count();
  osc_line("goto,00:01:10.000");
  run_frames(1);
  ASSERT_EQ(eng_time_ms, 70000);
  run_until([] { return eng_time_ms >= 200000; }, 6000);
  run_apply = nullptr;
  for (int s = 0; s < lines; ++s) {
    const std::string own = "l" + std::to_string(s) + ":0", made = "l" + std::to_string(s) + ":1";
    EXPECT_EQ(played[own], s >= 70 ? 2 : 1) << own;
    EXPECT_EQ(played[made], s >= 140 ? 2 : 1) << made;
  }
  int said = 0;
  for (const std::string& l : testsup::log_lines_since(mark))
    said += l == "! seek back to 00:01:10.000: the list no longer holds what played before 00:02:19.201 - "
                 "those lines do not play again";
  EXPECT_EQ(said, 1);
}

// Gotos in one frame chain: each goes from where the one before left the clock, so what the
// list plays next is what follows the last target, once. (A second goto short of the frame's
// time but past the first's target is a jump forward from there: what lies between stays
// played, it does not all play in one burst.)
TEST_F(Records, GotosInOneFrameGoFromWhereTheOneBeforeLeftTheClock) {
  const struct {
    const char* what;
    std::vector<const char*> gotos;
    const char* after;  // the script's lines played from the gotos on, in order
  } cases[] = {
      {"back, then forward short of the frame", {"goto,00:00:01.000", "goto,00:00:03.000"}, "s3 s4 s5 s6 "},
      {"forward, then back", {"goto,00:00:05.000", "goto,00:00:02.000"}, "s2 s3 s4 s5 s6 "},
      {"back twice", {"goto,00:00:03.000", "goto,00:00:02.000"}, "s2 s3 s4 s5 s6 "},
      {"far forward, then back", {"goto,10:00:00.000", "goto,00:00:05.000"}, "s5 s6 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_all();
    const char text[] =
        "00:00:00.100,nop\r\n00:00:01.000,log,s1\r\n00:00:02.000,log,s2\r\n00:00:03.000,log,s3\r\n"
        "00:00:04.000,log,s4\r\n00:00:05.000,log,s5\r\n00:00:06.000,log,s6\r\n00:00:09.000,nop\r\n";
    rec_load_text(text, sizeof text - 1);
    std::string played;
    run_apply = [&](rec_event* ev) {
      if (std::string(ev->name) == "log") played += std::string(ev->value) + " ";
    };
    eng_time_ms = 0;
    run_until([] { return eng_time_ms >= 4200; });
    ASSERT_EQ(played, "s1 s2 s3 s4 ");
    played.clear();
    for (const char* g : c.gotos) osc_line(g);
    run_frames(1);
    run_until([] { return eng_time_ms >= 7000; }, 200);
    EXPECT_EQ(played, c.after);
    run_apply = nullptr;
  }
}

// A goto back in a list out of time order (a generated show's lines need not be sorted): the
// lines it sends back play at their times after the jump, never at once in the goto's frame,
// whichever run of the list they stand in.
TEST_F(Records, AGotoBackInAListOutOfOrderReplaysAtTheLinesTimes) {
  const struct {
    const char* what;
    const char* text;
    const char* live;   // sent at 6.2 s, then the clock runs to 7 s
    const char* lines;  // what played, in order
  } cases[] = {
      {"a goto sent live",
       "00:00:00.100,nop\r\n00:00:01.000,log,s1\r\n00:00:03.000,log,s3\r\n00:00:02.000,log,s2\r\n"
       "00:00:04.000,log,s4\r\n00:00:06.000,log,s6\r\n00:00:05.000,log,s5\r\n00:00:09.000,nop\r\n",
       "goto,00:00:01.500", "s1 s2 s3 s4 s5 s6 s2 s3 s4 s5 s6 "},
      {"the script's goto, before runs that come later in the list",
       "00:00:00.100,nop\r\n00:00:01.000,log,s1\r\n00:00:06.100,goto,00:00:01.500\r\n"
       "00:00:02.000,log,s2\r\n00:00:03.000,log,s3\r\n00:00:00.500,nop\r\n00:00:06.000,log,s6\r\n"
       "00:00:09.000,nop\r\n",
       nullptr, "s1 s2 s3 s6 s2 s3 s6 s2 s3 s6 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_all();
    rec_load_text(c.text, static_cast<int32_t>(std::strlen(c.text)));
    ASSERT_EQ(rec_list.ordered, 0);
    std::vector<std::pair<int32_t, std::string>> played;  // (clock, line)
    int jumps = 0;
    run_apply = [&](rec_event* ev) {
      if (std::string(ev->name) == "log") played.emplace_back(eng_time_ms, ev->value);
      jumps += std::string(ev->name) == "goto";
    };
    eng_time_ms = 0;
    if (c.live) {
      run_until([] { return eng_time_ms >= 6200; });
      osc_line(c.live);
      run_frames(1);
      run_until([] { return eng_time_ms >= 7000; }, 200);
    } else {
      run_until([&] { return jumps == 3; });
    }
    std::string order;
    for (const auto& [at, line] : played) {
      order += line + " ";
      // Each at its own time: the clock stands within a frame after the line's time.
      const int32_t due = (line[1] - '0') * 1000;
      EXPECT_GE(at, due) << line;
      EXPECT_LT(at, due + 40) << line;
    }
    EXPECT_EQ(order, c.lines);
    run_apply = nullptr;
  }
}

// "forget" lets go of the live lines a loop holds: from the next pass on the loop plays its
// script again and what is sent after, not the lines sent before.
TEST_F(Records, ForgetLetsGoOfTheLiveLinesALoopReplays) {
  const char text[] = "00:00:00.100,log,script\r\n00:00:02.000,goto,00:00:00.000\r\n";
  rec_load_text(text, sizeof text - 1);
  std::vector<std::string> passes(1);
  run_apply = [&](rec_event* ev) {
    if (std::string(ev->name) == "goto") passes.emplace_back();
    else if (std::string(ev->name) == "log") passes.back() += std::string(ev->value) + " ";
  };
  eng_time_ms = 0;
  run_until([] { return eng_time_ms >= 500; });
  osc_line("log,before");
  run_until([&] { return passes.size() >= 3 && eng_time_ms >= 1000; });
  osc_line("forget");
  run_frames(1);
  osc_line("log,after");
  run_until([&] { return passes.size() >= 6; });
  EXPECT_EQ(passes[0], "script before ");
  EXPECT_EQ(passes[1], "script before ");
  EXPECT_EQ(passes[2], "script before after ");  // sent in this pass, after the forget
  EXPECT_EQ(passes[3], "script after ");
  EXPECT_EQ(passes[4], "script after ");
  run_apply = nullptr;
}

// A take of five passes of a loop (each pass a run of its own, ended by its seek line) replayed
// with gotos sent live: a goto forward in the second pass passes over the rest of that pass
// only, and a goto back in the fourth replays that pass from its target; the passes before and
// after play as the take holds them.
TEST_F(Records, ALiveGotoInAReplayedTakeActsOnThePassTheClockIsIn) {
  std::string take;
  for (int pass = 0; pass < 5; ++pass) {
    take += "00:00:00.600,log,s\r\n00:00:01.000,log,a\r\n00:00:03.000,log,b\r\n00:00:05.000,log,c\r\n";
    if (pass < 4) take += "00:00:06.000,seek,00:00:00.500\r\n";
  }
  rec_load_text(take.c_str(), static_cast<int32_t>(take.size()));
  ASSERT_EQ(rec_list.runs, 4u);
  std::vector<std::string> passes(1);
  run_apply = [&](rec_event* ev) {
    if (std::string(ev->name) == "seek") passes.emplace_back();
    if (std::string(ev->name) == "log") passes.back() += ev->value;
  };
  eng_time_ms = 0;
  bool forward = false, back = false;
  on_frame = [&] {
    if (passes.size() == 2 && !forward && eng_time_ms >= 1430) {
      osc_line("goto,00:00:04.000");
      forward = true;
    }
    if (passes.size() == 4 && !back && eng_time_ms >= 3200) {
      osc_line("goto,00:00:00.800");
      back = true;
    }
  };
  run_until([&] { return passes.size() == 5 && eng_time_ms >= 5500; }, 2000);
  on_frame = nullptr;
  EXPECT_EQ(passes, (std::vector<std::string>{"sabc", "sac", "sabc", "sababc", "sabc"}));
  run_apply = nullptr;
}

// A replay_loop line sent live arms the loop once: the seeks back of the loop do not play it
// again, so "replay_loop,off" sent later ends the loop for good.
TEST_F(Records, AReplayLoopSentLiveActsOnceAndOffEndsIt) {
  const char text[] = "00:00:00.100,log,start\r\n00:00:01.000,log,in loop\r\n00:01:00.000,nop\r\n";
  rec_load_text(text, sizeof text - 1);
  int jumps = 0;
  int32_t last = 0;
  eng_time_ms = 0;
  bool armed = false, off = false;
  on_frame = [&] {
    if (!armed && eng_time_ms >= 5000) {
      osc_line("replay_loop,00:00:00.000,00:00:08.000");
      armed = true;
    }
    // Six seconds later: three seconds into the second pass.
    if (jumps == 1 && !off && eng_time_ms >= 3000) {
      osc_line("replay_loop,off");
      off = true;
    }
  };
  for (int f = 0; f < 1200; ++f) {
    run_frames(1);
    jumps += eng_time_ms < last;
    last = eng_time_ms;
  }
  on_frame = nullptr;
  EXPECT_TRUE(off);
  EXPECT_EQ(jumps, 1);
  EXPECT_EQ(rec_range_loop.on, 0);
  EXPECT_EQ(eng_time_ms, 1200 * 40 - 8000);
}

// A goto to the time the clock stands at jumps nowhere: sent live in the frame a line of that
// time plays, the line plays once; a script's goto to its own time plays once and the clock
// runs on past it.
TEST_F(Records, AGotoToTheClocksOwnTimeSeeksNowhere) {
  const struct {
    const char* what;
    const char* text;
    const char* live;  // sent in the frame at 2 s
  } cases[] = {
      {"sent live", "00:00:01.000,log,one\r\n00:00:02.000,log,at two\r\n00:00:09.000,nop\r\n",
       "goto,00:00:02.000"},
      {"the script's own", "00:00:01.000,log,one\r\n00:00:02.000,goto,00:00:02.000\r\n00:00:02.000,log,at two\r\n00:00:09.000,nop\r\n",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_all();
    rec_load_text(c.text, static_cast<int32_t>(std::strlen(c.text)));
    std::vector<std::string> played;
    run_apply = [&](rec_event* ev) {
      if (std::string(ev->name) != "nop") played.push_back(ev->name + std::string(",") + ev->value);
    };
    eng_time_ms = 0;
    on_frame = [&] {
      if (c.live && eng_time_ms == 2000) osc_line(c.live);
    };
    run_until([] { return eng_time_ms >= 3000; }, 200);
    on_frame = nullptr;
    EXPECT_EQ(played, (std::vector<std::string>{"log,one", c.live ? "log,at two" : "goto,00:00:02.000",
                                                c.live ? "goto,00:00:02.000" : "log,at two"}));
    run_apply = nullptr;
  }
}

// Live lines in a script out of time order (a later run holds the early line, and the live
// lines with it) are freed as in a script in order: the list holds the last minute of them,
// counted as kept; a goto sent live back past them says so and does not replay them.
TEST_F(Records, LiveLinesOfAScriptOutOfOrderAreFreedInEveryRun) {
  const char text[] = "00:00:00.500,log,s\r\n00:05:00.000,nop\r\n00:00:00.200,log,early\r\n";
  rec_load_text(text, sizeof text - 1);
  ASSERT_EQ(rec_list.ordered, 0);
  int first_live = 0;
  run_apply = [&](rec_event* ev) { first_live += ev->value && std::string(ev->value) == "live 0"; };
  eng_time_ms = 0;
  int sent = 0;
  on_frame = [&] {
    for (int i = 0; i < 5; ++i) osc_line(("log,live " + std::to_string(sent++)).c_str());
  };
  int32_t most = 0;
  for (int f = 0; f < 2500; ++f) {  // 100 s
    run_frames(1);
    most = std::max(most, rec_list.count);
  }
  on_frame = nullptr;
  // A minute of live lines (1,500 frames of 5), the newest 32 of each run and the script.
  EXPECT_LE(most, 1500 * 5 + 5 + 2 * rec_keep_recent + 3);
  int32_t kept = 0;
  for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next) kept += e->kept;
  EXPECT_EQ(kept, rec_list.kept);
  EXPECT_GT(rec_list.kept, 1000);
  const int mark = log_count();
  osc_line("goto,00:00:00.000");
  run_frames(1);
  ASSERT_EQ(eng_time_ms, 0);
  run_until([] { return eng_time_ms >= 1000; }, 100);
  EXPECT_EQ(first_live, 1);
  EXPECT_EQ(lines_with(mark, "! seek back to 00:00:00.000: the list no longer holds what played before"), 1);
  run_apply = nullptr;
}

// One bound counts every line from outside the list holds, whatever its state: under a flood
// of live lines and gotos to random times (lines a goto sent back that the clock never reaches
// again among them), the list holds at most the bound of them, the oldest going first with one
// line for the burst, and new input is never refused, also with the list itself full.
TEST_F(Records, OneBoundHoldsEveryLiveLine) {
  const char text[] = "00:00:00.100,log,script\r\n99:00:00.000,goto,00:00:00.000\r\n";
  rec_load_text(text, sizeof text - 1);
  rec_seek_keep_max = 3000;
  rec_list_max = 3200;
  uint32_t seed = 99;
  auto rnd = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  std::string last_played;
  run_apply = [&](rec_event* ev) {
    if (std::string(ev->name) == "nop" && ev->value) last_played = ev->value;
  };
  const int mark = log_count();
  eng_time_ms = 0;
  int sent = 0;
  on_frame = [&] {
    for (int i = 0; i < 40; ++i) {
      if (rnd(20) == 0) {
        char target[16];
        rec_format_time(target, static_cast<int32_t>(rnd(99 * 3600)) * 1000);
        osc_line((std::string("goto,") + target).c_str());
      } else {
        osc_line(("nop,l" + std::to_string(sent++)).c_str());
      }
    }
  };
  int32_t most = 0, most_live = 0;
  for (int f = 0; f < 500; ++f) {
    run_frames(1);
    most = std::max(most, rec_list.count);
    most_live = std::max(most_live, rec_list.live);
  }
  on_frame = nullptr;
  EXPECT_LE(most_live, 3000);
  // The script's lines, and a line that took the first node (let go in place, not freed).
  EXPECT_LE(most, 3000 + 2 + 1);
  EXPECT_GT(most_live, 2900);
  int32_t live = 0;
  for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next) live += e->held;
  EXPECT_EQ(live, rec_list.live);
  EXPECT_EQ(lines_with(mark, "! record list: more than 3000 live lines held for seeks back - the oldest are let go"), 1);
  EXPECT_EQ(lines_with(mark, "refused"), 0);
  // The last line sent played.
  EXPECT_EQ(last_played, "l" + std::to_string(sent - 1));
  run_apply = nullptr;
}

namespace {
// The process's resident bytes (Linux's statm, in pages of 4 KB).
double resident_bytes() {
  std::ifstream f("/proc/self/statm");
  double size = 0, resident = 0;
  f >> size >> resident;
  return resident * 4096.0;
}
}  // namespace

// "forget" lets go of the live lines a looping show holds and frees them within a few frames
// (a frame's share at a time), not at once; then the memory they took goes back to the system.
// What came after it, and the script's lines, stay.
TEST_F(Records, ForgetFreesTheLiveLinesAndGivesTheMemoryBack) {
  const char text[] = "00:00:00.100,log,script\r\n99:00:00.000,goto,00:00:00.000\r\n";
  rec_load_text(text, sizeof text - 1);
  const double before = resident_bytes();
  constexpr int32_t lines = 300000;
  int32_t now = 0;
  for (int32_t i = 0; i < lines; ++i) {
    rec_insert(now, "mixer", "brightness,100", 1);
    if (i % 1000 == 999) {
      now += 40;
      rec_play_due(now, no_special, nullptr);
      rec_free_played(now);
    }
  }
  ASSERT_GE(rec_list.count, lines);
  const double held = resident_bytes();
  ASSERT_GT(held - before, 30e6);
  rec_event forget{};
  forget.name = const_cast<char*>("forget");
  evt_forget(&forget);
  rec_insert(now, "mixer", "brightness,1", 1);  // after it: stays
  std::vector<int32_t> counts;
  for (int f = 0; f < 10; ++f) {
    now += 40;
    rec_play_due(now, no_special, nullptr);
    rec_free_played(now);
    counts.push_back(rec_list.count);
  }
  // A frame's share at a time: the first frame frees part of them, all are gone within ten.
  EXPECT_GT(counts.front(), lines / 2);
  EXPECT_LE(counts.back(), 2 + 1 + rec_keep_recent);
  int after = 0;
  for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next)
    after += e->value && std::string(e->value) == "brightness,1";
  EXPECT_EQ(after, 1);
  const double freed = resident_bytes();
  EXPECT_LT(freed - before, (held - before) / 2) << "before " << before << " held " << held << " after " << freed;
}

// The replay loop's line and key: a start and an end (times as a goto takes them), or "off".
TEST_F(Records, ReplayLoopTakesAStartAndAnEnd) {
  const struct {
    const char* text;
    bool taken;
    uint8_t on;
    int32_t start, end;
  } rows[] = {
      {"00:00:01.000,00:00:05.000", true, 1, 1000, 5000},
      {"250,4000", true, 1, 250, 4000},
      {"+500,+2500", true, 1, 1500, 3500},  // from the line's own time, 1 s
      {"00:00:05.000,00:00:01.000", false, 0, 0, 0},
      {"00:00:01.000,00:00:01.000", false, 0, 0, 0},
      {"00:00:01.000", false, 0, 0, 0},
      {"off", true, 0, 0, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    rec_range_loop = {};
    rec_event ev{};
    ev.time = 1000;
    const int mark = log_count();
    EXPECT_EQ(rec_range_loop_set(&ev, r.text), r.taken);
    EXPECT_EQ(rec_range_loop.on, r.on);
    if (r.on) {
      EXPECT_EQ(rec_range_loop.start, r.start);
      EXPECT_EQ(rec_range_loop.end, r.end);
    }
    EXPECT_EQ(lines_with(mark, "! replay_loop"), r.taken ? 0 : 1);
  }
  // "off" leaves the times and turns it off.
  rec_range_loop = {1, 1, 100, 200};
  EXPECT_TRUE(rec_range_loop_set(nullptr, "off"));
  EXPECT_EQ(rec_range_loop.on, 0);
}

// A live line that arrives in the frame a loop jumps back plays in that frame (after the goto
// that jumps; before the replay loop's jump, which comes after the frame's lines), and once
// again in the jump's frame of every later pass, whether that frame comes before or after the
// time the line arrived at (the clock never reaches that time again). The frames here last 30
// to 52 ms, as frames that are not of the fixed step do, so each pass jumps at another time
// after its end.
TEST_F(Records, ALiveLinePlaysInTheFrameALoopJumpsAndInThatOfEveryLaterPass) {
  const struct {
    const char* what;
    const char* text;
    bool replay_loop;
  } cases[] = {
      {"the script's goto",
       "00:00:00.010,nop\r\n00:00:01.000,log,in loop\r\n00:00:03.500,goto,00:00:00.010\r\n", false},
      {"the replay loop", "00:00:00.010,nop\r\n00:00:01.000,log,in loop\r\n00:01:00.000,nop\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_all();
    rec_load_text(c.text, static_cast<int32_t>(std::strlen(c.text)));
    if (c.replay_loop) rec_range_loop = {1, 1, 10, 3500};
    // The lines of each frame that jumped, and its time.
    std::vector<std::vector<std::string>> jump_lines;
    std::vector<int32_t> jump_at;
    std::vector<std::string> lines;
    run_apply = [&](rec_event* ev) {
      if (std::string(ev->name) == "log") lines.push_back(ev->value);
      if (std::string(ev->name) == "goto") lines.push_back("goto");
    };
    eng_time_ms = 0;
    int probes = 0;
    for (int f = 0; jump_lines.size() < 12; ++f) {
      ASSERT_LT(f, 2000);
      lines.clear();
      const int32_t before = eng_time_ms;
      const int32_t step = 30 + (f * 7) % 23;
      // A probe arrives in the jump's frame of each of the first three passes.
      if (before + step >= 3500 && probes < 3) {
        on_frame = [k = probes] { osc_line(("log,p" + std::to_string(k)).c_str()); };
        ++probes;
      }
      run_frames(1, step);
      on_frame = nullptr;
      if (eng_time_ms < before) {
        std::vector<std::string> probe_lines;
        for (const std::string& l : lines)
          if (l != "in loop") probe_lines.push_back(l);
        jump_lines.push_back(probe_lines);
        jump_at.push_back(before + step);
      } else {
        for (const std::string& l : lines) ASSERT_EQ(l, "in loop") << "at " << eng_time_ms;
      }
    }
    for (size_t j = 0; j < jump_lines.size(); ++j) {
      std::vector<std::string> want;
      for (size_t k = 0; k < j && k < 3; ++k) want.push_back("p" + std::to_string(k));
      if (!c.replay_loop) want.push_back("goto");
      if (j < 3) want.push_back("p" + std::to_string(j));
      EXPECT_EQ(jump_lines[j], want) << "jump " << j << " at " << jump_at[j];
    }
    // Later passes jumped both before and after the times the probes arrived at.
    const int32_t latest = *std::max_element(jump_at.begin(), jump_at.begin() + 3);
    const int32_t earliest = *std::min_element(jump_at.begin(), jump_at.begin() + 3);
    EXPECT_TRUE(std::any_of(jump_at.begin() + 3, jump_at.end(), [&](int32_t t) { return t < earliest; }));
    EXPECT_TRUE(std::any_of(jump_at.begin() + 3, jump_at.end(), [&](int32_t t) { return t > latest; }));
    run_apply = nullptr;
  }
}

// A frame that carries the clock over a loop's end plays nothing stamped at or after it: at 2
// frames a second, each pass's first frame falls at another phase, so the frame that jumps
// comes up to half a second past the end. The lines at and after the replay loop's end, or
// after the script's goto (its own time too), play on no pass, the "end" among them: the run
// does not end. The line before the end plays once a pass.
TEST_F(Records, AFrameCrossingALoopsEndPlaysNothingPastIt) {
  const struct {
    const char* what;
    const char* text;
    bool replay_loop;
  } cases[] = {
      {"the replay loop",
       "00:00:00.010,nop\r\n00:00:01.900,log,in\r\n00:00:02.000,log,past\r\n00:00:02.200,log,past\r\n"
       "00:00:02.300,end\r\n00:01:00.000,nop\r\n",
       true},
      {"the script's goto",
       "00:00:00.010,nop\r\n00:00:01.900,log,in\r\n00:00:02.000,goto,00:00:00.000\r\n"
       "00:00:02.000,log,past\r\n00:00:02.200,log,past\r\n00:00:02.300,end\r\n00:01:00.000,nop\r\n",
       false},
  };
  const int32_t saved_state = eng_state.load();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_all();
    eng_state = 0;
    rec_load_text(c.text, static_cast<int32_t>(std::strlen(c.text)));
    if (c.replay_loop) rec_range_loop = {1, 1, 0, 2000};
    int in = 0, past = 0, passes = 0, ends = 0;
    std::vector<int32_t> jumped_from;  // the time of each frame that jumped back
    run_apply = [&](rec_event* ev) {
      const std::string v = ev->value ? ev->value : "";
      in += v == "in";
      past += v == "past";
    };
    eng_time_ms = 0;
    for (int f = 0; passes < 12; ++f) {
      ASSERT_LT(f, 400);
      const int32_t before = eng_time_ms;
      const int32_t step = before == 0 ? 1 + (passes * 137) % 500 : 500;
      run_frames(1, step);
      if (eng_state.load() == 2) ++ends, eng_state = 0;
      if (eng_time_ms < before + step) {
        jumped_from.push_back(before + step);
        ++passes;
      }
    }
    EXPECT_EQ(past, 0);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(in, passes);
    // Frames crossed the end by more than the lines past it lie.
    EXPECT_GE(*std::max_element(jumped_from.begin(), jumped_from.end()), 2400);
    run_apply = nullptr;
  }
  eng_state = saved_state;
}

// The built-in show's case: looped by the replay loop at 3:30, one frame of 4.3 s from 3:29.865
// carries the clock over the loop's end and the show's "end" line (3:30.909) at once. The loop
// jumps back and the "end" does not play, on this pass or the next.
TEST_F(Records, AnEndLinePastTheLoopsEndDoesNotPlayInALongFrame) {
  const char text[] = "00:00:00.010,nop\r\n00:03:30.909,end\r\n";
  rec_load_text(text, sizeof text - 1);
  rec_range_loop = {1, 1, 0, 210000};
  const int32_t saved_state = eng_state.load();
  eng_state = 0;
  eng_time_ms = 0;
  for (int pass = 0; pass < 2; ++pass) {
    run_frames(1, 209865);
    run_frames(1, 4300);
    EXPECT_EQ(eng_time_ms, 0) << "pass " << pass;
    EXPECT_NE(eng_state.load(), 2) << "pass " << pass;
  }
  eng_state = saved_state;
}

// Past a forward jump of the script's goto, what lies after the target plays when the clock
// reaches it, not in the frame that jumped (a frame from 0.9 s to 1.3 s over a goto at 1 s to
// 1.1 s); what lies between is passed over.
TEST_F(Records, ALinePastAForwardJumpWaitsForTheClock) {
  const char text[] =
      "00:00:00.010,nop\r\n00:00:01.000,goto,00:00:01.100\r\n00:00:01.050,log,between\r\n"
      "00:00:01.200,log,past\r\n00:01:00.000,nop\r\n";
  rec_load_text(text, sizeof text - 1);
  std::vector<std::pair<std::string, int32_t>> played;  // (line, clock)
  run_apply = [&](rec_event* ev) {
    if (std::string(ev->name) != "nop") played.emplace_back(ev->value, eng_time_ms);
  };
  eng_time_ms = 0;
  run_frames(1, 900);
  run_frames(1, 400);
  EXPECT_EQ(eng_time_ms, 1100);
  run_until([] { return eng_time_ms >= 1400; }, 20);
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0].first, "00:00:01.100");
  EXPECT_EQ(played[1].first, "past");
  EXPECT_GE(played[1].second, 1200);
  run_apply = nullptr;
}

// Live lines sent every 50 ms into a loop with a forward jump (the script's goto at 0.5 s to
// 10 s, and back at 10.2 s to 0), at about 25 frames a second, frames of 30 to 52 ms so that
// each pass jumps at other times: every line plays once in the pass it arrived in and once in
// each later pass, those that arrived in the frame of either jump too (the clock never reaches
// their stamps again: each later pass plays them in the jump's frame, before the jump).
TEST_F(Records, LiveLinesOfAForwardJumpsFramePlayOnceOnEveryPass) {
  const char text[] =
      "00:00:00.010,nop\r\n00:00:00.500,goto,00:00:10.000\r\n00:00:10.200,goto,00:00:00.000\r\n"
      "00:01:00.000,nop\r\n";
  rec_load_text(text, sizeof text - 1);
  constexpr int lines = 600;
  constexpr int passes_wanted = 57;
  std::vector<int> arrived(lines, -1);        // the pass each line arrived in
  std::vector<std::vector<int>> plays(lines);  // the passes it played in
  int pass = 0;
  run_apply = [&](rec_event* ev) {
    if (std::string(ev->name) == "log") plays[std::stoi(ev->value)].push_back(pass);
  };
  int sent = 0, in_forward_frame = 0, in_back_frame = 0;
  int32_t wall = 0, next_send = 0;
  eng_time_ms = 0;
  for (int f = 0; pass < passes_wanted; ++f) {
    ASSERT_LT(f, 20000);
    const int32_t step = 30 + (f * 7) % 23;
    wall += step;
    const int32_t before = eng_time_ms;
    const int first = sent;
    on_frame = [&] {
      for (; sent < lines && next_send <= wall; next_send += 50) {
        osc_line(("log," + std::to_string(sent)).c_str());
        arrived[sent++] = pass;
      }
    };
    run_frames(1, step);
    on_frame = nullptr;
    if (eng_time_ms > before + step) in_forward_frame += sent - first;
    if (eng_time_ms < before) {
      in_back_frame += sent - first;
      ++pass;
    }
  }
  ASSERT_EQ(sent, lines);
  // Both jumps had lines arriving in their frames.
  EXPECT_GT(in_forward_frame, 10);
  EXPECT_GT(in_back_frame, 10);
  int wrong = 0;
  for (int k = 0; k < lines; ++k) {
    std::vector<int> want;
    for (int p = arrived[k]; p < passes_wanted; ++p) want.push_back(p);
    if (plays[k] != want && ++wrong <= 3) {
      EXPECT_EQ(plays[k], want) << "line " << k;
    }
  }
  EXPECT_EQ(wrong, 0) << "lines of " << lines << " that missed a pass or played twice in one";
  run_apply = nullptr;
}

// Each burst of refusals of a full list says how many events wait and how many played ones are
// kept; refusals in frames that follow each other are one burst.
TEST_F(Records, EachRefusalBurstOfAFullListIsLogged) {
  rec_list_max = 40;
  rec_insert_origin = rec_origin_file;  // lines a script schedules (live input makes room)
  const int mark = log_count();
  for (int i = 0; i < 41; ++i) rec_insert(i, "e", nullptr, 0);  // the 41st is refused
  EXPECT_EQ(rec_list.count, 40);
  rec_play_due(100, no_special, nullptr);
  rec_play_due(100, no_special, nullptr);
  rec_free_played(100000);  // long after them: the first node and the newest 32 stay
  EXPECT_EQ(rec_list.count, 33);
  for (int i = 0; i < 8; ++i) rec_insert(200, "w", nullptr, 0);  // the eighth is refused
  EXPECT_EQ(rec_list.count, 40);
  rec_play_due(150, no_special, nullptr);  // the next frame: the same burst
  rec_insert(200, "w", nullptr, 0);
  rec_play_due(200, no_special, nullptr);
  rec_play_due(200, no_special, nullptr);
  rec_insert(300, "w", nullptr, 0);  // a frame without a refusal between: a new burst
  EXPECT_EQ(rec_list.count, 40);
  const std::vector<std::string> want = {
      "! record list full (40 events): further events refused (40 waiting to play, 0 played kept)",
      "! record list full (40 events): further events refused (7 waiting to play, 33 played kept)",
      "! record list full (40 events): further events refused (0 waiting to play, 40 played kept)"};
  EXPECT_EQ(testsup::log_lines_since(mark), want);
}

TEST_F(Records, PlaybackPlaysEachDueEventOnce) {
  applied.clear();
  rec_play_due(0, no_special, record_apply);  // empty list
  rec_insert(1000, "a", "1", 0);
  rec_insert(1000, "b", nullptr, 0);
  rec_insert(1001, "c", "x;{rnd,1,1}", 0);
  rec_insert(1000, "set", "str,v,{rnd,1,1}", 0);
  rec_insert(500, "rec", nullptr, 1);
  rec_play_due(999, no_special, record_apply);
  EXPECT_TRUE(applied.empty());
  rec_play_due(1000, evt_special, record_apply);
  EXPECT_EQ(applied, (std::vector<std::string>{"1000 a=1", "1000 b"}));
  EXPECT_STREQ(script_get_var("v"), "{rnd,1,1}");  // consumed unexpanded
  rec_play_due(1000, evt_special, record_apply);
  rec_play_due(1001, evt_special, record_apply);
  EXPECT_EQ(applied.back(), "1001 c=x;{rnd,1,1}");
  EXPECT_EQ(applied.size(), 3u);
  // Unmarked events play again; an insert before the walk's start is still found.
  rec_unmark_from(1001);
  rec_insert(10, "early", nullptr, 0);
  rec_play_due(2000, evt_special, record_apply);
  EXPECT_EQ(applied.size(), 5u);
  EXPECT_EQ(applied[3], "10 early");
  EXPECT_EQ(applied[4], "1001 c=x;{rnd,1,1}");
}

// An origin waits while the line of it that plays last has not played, whichever order its
// lines came in (a later one first, one before every other, one at the time of the last).
TEST_F(Records, AnOriginWaitsUntilItsLastLinePlayed) {
  rec_insert_origin = rec_origin_file;
  rec_insert(800, "m", "late", 0);
  rec_insert(200, "m", "early", 0);
  rec_insert(100, "m", "first", 0);  // takes over the first node
  rec_insert(800, "m", "last", 0);   // same time, placed after
  rec_insert_origin = rec_origin_osc;
  rec_insert(300, "o", nullptr, 0);
  rec_insert_origin = rec_origin_live;
  EXPECT_TRUE(rec_origin_waiting(rec_origin_file));
  EXPECT_TRUE(rec_origin_waiting(rec_origin_osc));
  EXPECT_FALSE(rec_origin_waiting(rec_origin_midi));
  rec_play_due(400, no_special, record_apply);
  EXPECT_TRUE(rec_origin_waiting(rec_origin_file));
  EXPECT_FALSE(rec_origin_waiting(rec_origin_osc));
  rec_play_due(800, no_special, record_apply);
  EXPECT_FALSE(rec_origin_waiting(rec_origin_file));
}

TEST_F(Records, LoadedListOutOfOrderIsWalkedWhole) {
  const char text[] = "00:00:05.000,late\r\n00:00:01.000,early\r\nEOF";
  rec_load_text(text, sizeof text - 1);
  applied.clear();
  rec_play_due(1000, no_special, record_apply);
  EXPECT_EQ(applied, (std::vector<std::string>{"1000 early"}));
}

// A handler that removes events, the one being played among them.
void cutting_apply(rec_event* ev) {
  record_apply(ev);
  if (std::string(ev->name) == "cut") rec_cut_after(50);
}

TEST_F(Records, HandlerCuttingTheWalkedEvent) {
  rec_insert(0, "a", nullptr, 0);
  rec_insert(100, "cut", nullptr, 0);
  rec_insert(100, "gone", nullptr, 0);
  rec_insert(200, "gone2", nullptr, 0);
  applied.clear();
  rec_play_due(300, no_special, cutting_apply);
  EXPECT_EQ(applied, (std::vector<std::string>{"0 a", "100 cut"}));
  EXPECT_EQ(dump(), "0 a*");
}

TEST_F(Records, TimeStamps) {
  EXPECT_EQ(script_parse_time("01:00:00.000"), 3600000);
  EXPECT_EQ(script_parse_time("00:99:00.000"), 99 * 60000);
  char out[16];
  const struct { int32_t t; const char* text; } rows[] = {
      {3600000, "01:00:00.000"}, {0, "00:00:00.000"}, {360000000, "100:00:00.000"},
      {62500, "00:01:02.500"}};
  for (const auto& r : rows) {
    rec_format_time(out, r.t);
    EXPECT_STREQ(out, r.text);
  }
  EXPECT_EQ(script_is_time("aa:bb:cc.ddd"), 1);
  EXPECT_EQ(script_is_time("1:00:00.000"), 0);
  EXPECT_EQ(script_is_time("00-00-00.000"), 0);
}

TEST_F(Records, LoaderLines) {
  testsup::ScratchDir dir;
  plat_mkdir_p("dat");
  testsup::write_file("dat/show.ctl",
                      "00:00:01.000,a,1\r\n+500,b\r\nc,2\r\n$define,step,250\r\n+$step,d\r\n"
                      "# note\r\n; note\r\n\r\nKey_Down,A\r\n00:00:01.5,x\r\n+500\r\n" +
                      std::string(1100, 'q') + "\r\nz,1;2\r\nEOF\r\nafter,1\r\n");
  const int mark = log_count();
  ASSERT_EQ(rec_load_file("show.ctl"), 1);
  EXPECT_EQ(dump(),
            "1000 a=1|1500 b|1500 c=2|1500 $define=step,250*|1750 d|1750 key_down=a|"
            "1750 00:00:01.5=x|2250 z=1;2");
  EXPECT_TRUE(testsup::log_has_since(mark, "over 1023 characters"));
  int32_t v = 0;
  ASSERT_EQ(script_define_find("$step", &v), 1);
  EXPECT_EQ(v, 250);
  EXPECT_EQ(rec_list.head.origin, rec_origin_file);
  // A second definition never replaces the first; a missing file leaves the list empty.
  script_define_add("step", 9);
  EXPECT_EQ(script_define_int("+$step"), 250);
  EXPECT_EQ(rec_load_file("missing.ctl"), 0);
  EXPECT_EQ(dump(), "");
  // Long define names are cut to the field.
  script_define_add(std::string(80, 'n').c_str(), 3);
  EXPECT_EQ(script_define_int(("$" + std::string(62, 'n')).c_str()), 3);
}

// "replay" may name the operator's own script by an absolute path, in any case of letters.
TEST_F(Records, ReplayOfAnAbsoluteNameReadsThatFile) {
  testsup::ScratchDir dir;
  testsup::write_file("My Show.ctl", "00:00:01.000,a,1\r\n+500,b\r\nEOF\r\n");
  for (const std::string& name : {dir.path() + "/My Show.ctl", dir.path() + "/my show.ctl"}) {
    SCOPED_TRACE(name);
    const int mark = log_count();
    ASSERT_EQ(rec_load_file(name.c_str()), 1);  // what "replay" loads
    EXPECT_EQ(dump(), "1000 a=1|1500 b");
    EXPECT_FALSE(testsup::log_has_since(mark, "not found"));
    EXPECT_EQ(rec_list.head.origin, rec_origin_file);
  }
}

TEST_F(Records, WriterNeverOverwrites) {
  testsup::ScratchDir dir;
  plat_mkdir_p("dat");
  rec_insert(0, "restart", nullptr, 1);
  rec_insert(1500, "mixer", "blur,10", 1);
  rec_save_file("take.ctl");
  const std::string want = "00:00:00.000,restart\r\n00:00:01.500,mixer,blur,10\r\nEOF";
  int status = 0;
  testsup::write_file("want.ctl", want);
  testsup::run_command("cmp dat/take.ctl want.ctl", &status);
  EXPECT_EQ(status, 0);
  rec_save_file("take.ctl");
  EXPECT_EQ(testsup::read_file("dat/take001.ctl"), want);
  EXPECT_EQ(testsup::read_file("dat/take.ctl"), want);
  ASSERT_EQ(rec_load_file("take001.ctl"), 1);
  EXPECT_EQ(dump(), "0 restart|1500 mixer=blur,10");
  rec_clear();
  rec_save_file("empty.ctl");
  EXPECT_EQ(testsup::read_file("dat/empty.ctl"), "EOF");
  // Times a file cannot carry are clamped, with a log line; line ends never split a line.
  rec_insert(-5, "neg", nullptr, 0);
  rec_insert(400000000, "far", "a\nb", 0);
  const int mark = log_count();
  rec_save_file("clamp.ctl");
  EXPECT_TRUE(testsup::log_has_since(mark, "saved as"));
  EXPECT_EQ(testsup::read_file("dat/clamp.ctl"),
            "00:00:00.000,neg\r\n99:59:59.999,far,a b\r\nEOF");
}

TEST_F(Records, SetVariables) {
  const int mark = log_count();
  rec_insert(0, "set", "str,color,red", 0);
  rec_insert(0, "set", "str,color,blue", 0);
  rec_insert(0, "set", "str,title,a,b,c", 0);
  rec_insert(0, "set", "num,x,5", 0);
  rec_insert(0, "set", nullptr, 0);
  applied.clear();
  frame(0);
  EXPECT_TRUE(applied.empty());
  EXPECT_STREQ(script_get_var("color"), "blue");
  EXPECT_STREQ(script_get_var("title"), "a,b,c");
  EXPECT_EQ(script_get_var("x"), nullptr);
  int replaced = 0;
  for (const std::string& l : testsup::log_lines_since(mark))
    if (l.find("replac") != std::string::npos) ++replaced;
  EXPECT_EQ(replaced, 1);
}

// A value with no comma after the name stores nothing; a comma with nothing after it stores "".
TEST_F(Records, SetWithoutTextStoresNothing) {
  rec_insert(0, "set", "str,color,red", 0);
  rec_insert(0, "set", "str,color", 0);
  rec_insert(0, "set", "str,fresh", 0);
  rec_insert(0, "set", "str,empty,", 0);
  frame(0);
  EXPECT_STREQ(script_get_var("color"), "red");
  EXPECT_EQ(script_get_var("fresh"), nullptr);
  EXPECT_STREQ(script_get_var("empty"), "");
}

TEST_F(Records, TimeTriggerFiresOnceAtFrameTime) {
  rec_insert(0, "trigger", "time,00:00:05.000,mixer,blur,10", 0);
  applied.clear();
  frame(0);
  frame(4990);
  EXPECT_TRUE(applied.empty());
  frame(5020);
  frame(6000);
  EXPECT_EQ(applied, (std::vector<std::string>{"5020 mixer=blur,10"}));
  EXPECT_EQ(trig_first.fired, 1);
}

// A check that adds a trigger of the same type the first time it runs.
uint8_t adding_check(trigger_entry* t) {
  if (std::string(t->data) == "first") trigger_add(0, "key_up", "second");
  return 1;
}

TEST_F(Records, TriggerList) {
  const int mark = log_count();
  trigger_add(0, "key_up", "first");
  trig_fire(4, adding_check);
  ASSERT_NE(trig_first.next, trig_tail);
  EXPECT_EQ(trig_first.next->fired, 1);  // seen in the same walk
  trig_free_all();

  trigger_add(0, "nonsense", "x");
  trigger_add(0, nullptr, "x");
  EXPECT_TRUE(testsup::log_has_since(mark, "trigger: unknown type 'nonsense'"));
  EXPECT_TRUE(testsup::log_has_since(mark, "!! error insert trigger"));
  EXPECT_EQ(trig_tail, &trig_first);

  // Key triggers fire on the lower-cased key and stay armed; removal takes the first match.
  rec_insert(0, "trigger", "Key_Down,a,source,up", 0);
  rec_insert(0, "trigger", "key_down,b,x", 0);
  rec_insert(0, "trigger", "key_down,a,y", 0);
  rec_insert(0, "trigger", "key_down,a,z", 0);
  frame(0);
  app_input.key = 'A';
  eng_time_ms = 10;
  trig_fire(3, trig_test);
  EXPECT_EQ(dump().substr(dump().find("10 ")), "10 source=up|10 y|10 z");
  rec_insert(20, "trigger_remove", "key_down,A", 0);
  frame(20);
  int count = 0;
  for (trigger_entry* t = &trig_first; t != trig_tail; t = t->next) ++count;
  EXPECT_EQ(count, 3);
  EXPECT_EQ(std::string(trig_first.data), "b,x");  // the first node took its successor
  rec_insert(30, "trigger_remove", "time,0", 0);
  rec_insert(30, "trigger_remove", "joy_button_down,1", 0);
  frame(30);
  count = 0;
  for (trigger_entry* t = &trig_first; t != trig_tail; t = t->next) ++count;
  EXPECT_EQ(count, 3);
  app_input.key = 0;
}

TEST_F(Records, ModuleAndJoystickTriggers) {
  trigger_add(0, "module_instrument", "3,source,up");
  trigger_add(0, "module_instrument", "3,second");
  trigger_add(0, "module_instrument", "900,never");
  trigger_add(0, "joy_button_down", "40,joy");
  trigger_add(0, "time", ",x");
  eng_time_ms = 7;
  module_state.instruments[3].hit = 1;
  trig_fire(1, trig_test);
  joy_button_state[31] = 1;
  trig_fire(5, trig_test);
  joy_button_state[31] = 0;
  trig_fire(0, trig_test);
  EXPECT_EQ(dump(), "7 source=up|7 joy");
  trigger_remove(0, "module_instrument", "3");
  module_state.instruments[3].hit = 1;
  trig_fire(1, trig_test);
  EXPECT_EQ(dump(), "7 source=up|7 joy");
}

// The values an expanded event and its run leave in the list, by time offset from 1000.
std::string expand(const char* value) {
  rec_clear();
  rec_insert(1000, "e", value, 0);
  rec_expand_event(&rec_list.head);
  std::string s;
  for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next) {
    if (!s.empty()) s += '|';
    s += "+" + std::to_string(e->time - 1000) + ":" + (e->value ? e->value : "");
  }
  return s;
}

TEST_F(Records, Macros) {
  eng_srand(1234);
  script_set_var("title", "hello");
  const struct { const char* value; const char* want; } rows[] = {
      {"{rnd,5,5}", "+0:5"},
      {"{rnd,9,3}", "+0:{rnd,9,3}"},
      {"{rnd}", "+0:0"},
      {"a{str,title}b", "+0:ahellob"},
      {"a{str,missing}b", "+0:ab"},
      {"{for,0,100,10,1000}",
       "+0:0|+100:10|+200:20|+300:30|+400:40|+500:50|+600:60|+700:70|+800:80|+900:90|+1000:100"},
      {"{for,100,0,25,400}", "+0:100|+100:75|+200:50|+300:25|+400:0"},
      {"{for,0,255,64,1000}", "+0:0|+250:64|+501:128|+752:192|+1000:255"},
      {"{for,0,10,50,100}", "+0:0|+100:10"},
      {"{for,1,3,1,0}", "+0:1|+0:2|+0:3"},
      {"{for,0,10,0,100}", "+0:0|+100:10"},
      {"{for,0,10,-3,100}", "+0:0|+100:10"},
      {"{for,4,4,1,100}", "+0:4|+100:4"},
      {"x}{rnd,1,6}", "+0:x}{rnd,1,6}"},
      {"{rnd,1,6", "+0:{rnd,1,6"},
      {"{bad,1}", "+0:{bad,1}"},
  };
  for (const auto& r : rows) EXPECT_EQ(expand(r.value), r.want) << r.value;

  std::set<int> seen;
  for (int i = 0; i < 200; ++i) {
    const int n = std::stoi(expand("{rnd,-600,700}").substr(3));
    EXPECT_GE(n, -512);
    EXPECT_LE(n, 512);
    const int k = std::stoi(expand("{ RND , 1 , 6 }").substr(3));
    EXPECT_GE(k, 1);
    EXPECT_LE(k, 6);
    seen.insert(k);
  }
  EXPECT_EQ(seen.size(), 6u);
  script_define_add("max", 200);
  const int d = std::stoi(expand("{rnd,-$max,$max}").substr(3));
  EXPECT_GE(d, -200);
  EXPECT_LE(d, 200);
  const std::string two = expand("{rnd,1,6} {rnd,1,6}");
  EXPECT_EQ(two.substr(4), " {rnd,1,6}");
  // f0r: the counter 0 gives 0, later ones r mod i, the final value is exact.
  const std::string f = expand("{f0r,0,4,1,400}");
  EXPECT_EQ(f.substr(0, 12), "+0:0|+100:0|");
  EXPECT_EQ(f.substr(f.size() - 6), "+400:4");
  // Runs stay bounded and over-long text is cut, never overrun.
  EXPECT_EQ(expand("{for,-10240,10240,1,65536}").size() > 0, true);
  int n = 0;
  for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next) ++n;
  EXPECT_EQ(n, 20481);
  const std::string long_value = "{str,title}" + std::string(300, 'y');
  EXPECT_EQ(expand(long_value.c_str()), "+0:hello" + std::string(74, 'y'));
  // Recording off: no run, the event's own value still rewritten.
  rec_clear();
  rec_insert(1000, "e", "{for,0,3,1,30}", 0);
  rec_recording_off = 1;
  rec_expand_event(&rec_list.head);
  EXPECT_EQ(dump(), "1000 e=0");
}

TEST_F(Records, MacroRunPlaysInOneFrame) {
  rec_insert(1000, "m", "{for,1,3,1,0}", 0);
  rec_insert(1000, "after", nullptr, 0);
  applied.clear();
  rec_play_due(1000, evt_special, record_apply);
  EXPECT_EQ(applied,
            (std::vector<std::string>{"1000 m=1", "1000 after", "1000 m=2", "1000 m=3"}));
  // A replay repeats the first expansion.
  eng_srand(7);
  rec_clear();
  rec_insert(0, "r", "{rnd,0,512}", 0);
  applied.clear();
  rec_play_due(0, evt_special, record_apply);
  rec_unmark_from(0);
  rec_play_due(0, evt_special, record_apply);
  ASSERT_EQ(applied.size(), 2u);
  EXPECT_EQ(applied[0], applied[1]);
}

// Applies as the interpreter does for the module position, records the rest. A walk that
// passes 1,000 events stops inserting, so a loop shows as a count instead of never ending.
int walk_applies = 0;
void module_apply(rec_event* ev) {
  if (++walk_applies > 1000) rec_recording_on = 0;
  record_apply(ev);
  if (std::string(ev->name) == "module_position") evt_module_position(ev);
}

void module_frame(int32_t now) {
  eng_time_ms = now;
  walk_applies = 0;
  trig_fire(0, trig_test);
  rec_play_due(now, evt_special, module_apply);
}

// A trigger whose event fires it again: what it inserts plays from the next walk on, so every
// frame ends, the trigger firing once a frame.
TEST_F(Records, TriggerEventsWaitForTheNextWalk) {
  int32_t t = 0;
  for (const char* l : {"trigger,module_position,1,1,module_position,1,1", "module_position,1,1"}) {
    std::string line = l;
    rec_parse_line(&t, line.data(), 0);
  }
  applied.clear();
  for (int f = 0; f < 5; ++f) module_frame(f * 40);
  EXPECT_EQ(applied, (std::vector<std::string>{"0 module_position=1,1", "0 module_position=1,1",
                                               "40 module_position=1,1", "80 module_position=1,1",
                                               "120 module_position=1,1"}));
  EXPECT_EQ(rec_recording_on, 1);
  // Two triggers firing each other: each fires once a walk.
  reset_all();
  t = 0;
  for (const char* l : {"trigger,module_position,1,1,module_position,2,2",
                        "trigger,module_position,2,2,module_position,1,1", "module_position,1,1"}) {
    std::string line = l;
    rec_parse_line(&t, line.data(), 0);
  }
  applied.clear();
  module_frame(0);
  EXPECT_EQ(applied, std::vector<std::string>{"0 module_position=1,1"});
  module_frame(40);
  EXPECT_EQ(applied.back(), "0 module_position=2,2");
  module_frame(80);
  EXPECT_EQ(applied.back(), "40 module_position=1,1");
  EXPECT_EQ(applied.size(), 3u);
  // A time trigger fires before the walk: its event plays in that same frame.
  reset_all();
  rec_insert(0, "trigger", "time,100,mixer,blur,10", 0);
  applied.clear();
  module_frame(0);
  module_frame(100);
  EXPECT_EQ(applied, std::vector<std::string>{"100 mixer=blur,10"});
}

// A trigger's event is checked with the origin of the line that made the trigger, whoever
// fires it and whenever.
TEST_F(Records, TriggersKeepTheOriginOfTheirLine) {
  for (uint8_t origin : {rec_origin_osc, rec_origin_midi, rec_origin_file, rec_origin_launcher}) {
    SCOPED_TRACE(static_cast<int>(origin));
    reset_all();
    rec_insert_origin = origin;
    rec_insert(0, "trigger", "time,100,insert,/etc/passwd", 0);
    rec_insert(0, "trigger", "module_position,3,4,log,pos", 0);
    rec_insert_origin = rec_origin_live;
    module_frame(0);
    module_frame(100);  // the time trigger fires outside the walk
    rec_insert(100, "module_position", "3,4", 0);  // a live line fires the other
    module_frame(120);
    module_frame(160);
    std::vector<std::string> got;
    for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next)
      if (std::string(e->name) == "insert" || std::string(e->name) == "log")
        got.push_back(std::string(e->name) + " " + std::to_string(e->origin));
    EXPECT_EQ(got, (std::vector<std::string>{"insert " + std::to_string(origin),
                                             "log " + std::to_string(origin)}));
  }
}

// Walks until nothing due is left (at most `walks`); the number of walks it took.
int play_out(int32_t now, int walks) {
  for (int w = 1; w <= walks; ++w) {
    rec_play_due(now, evt_special, record_apply);
    if (rec_walk_played == 0) return w;
  }
  return walks + 1;
}


// Everything one line expands to shares one allowance of rec_expand_max events: the text after
// the first macro, copied into every product, cannot multiply it. One line is logged per line.
TEST_F(Records, MacroProductsShareOneAllowance) {
  const struct {
    const char* value;
    int events;   // in the list once everything played, the line's own event included
    int cut_logs;
  } rows[] = {
      {"{for,0,10,1,0}{for,0,10,1,0}", 1 + 10 + 10 * 10, 0},
      {"{for,0,100,1,0}{for,0,100,1,0}", 1 + 100 + 100 * 100, 0},
      {"{for,0,200,1,0}{for,0,200,1,0}", 1 + 200 + 200 * 100, 1},
      {"{for,0,200,1,0}{for,0,200,1,0}{for,0,2,1,0}", 1 + 200 + 200 * 100, 1},
      {"{for,0,10240,1,0}{for,0,10240,1,0}", 1 + 10240, 1},
      {"{for,-10240,10240,1,0}", 1 + 20480, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.value);
    reset_all();
    const int mark = log_count();
    rec_insert(1000, "nop", r.value, 0);
    applied.clear();
    EXPECT_LE(play_out(1000, 60), 60);
    int n = 0;
    for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next) ++n;
    EXPECT_EQ(n, r.events);
    EXPECT_LE(n, rec_expand_max + 1);
    EXPECT_EQ(static_cast<int>(applied.size()), n);
    EXPECT_EQ(lines_with(mark, "! a line's macros make more than 20480 events: the rest is left out"),
              r.cut_logs);
  }
  // Two lines of the same text each have their own allowance and line.
  reset_all();
  const int mark = log_count();
  rec_insert(1000, "nop", "{for,0,200,1,0}{for,0,200,1,0}", 0);
  rec_insert(1000, "nop", "{for,0,200,1,0}{for,0,200,1,0}", 0);
  play_out(1000, 60);
  EXPECT_EQ(lines_with(mark, "macros make more than"), 2);
}

// One walk plays at most rec_walk_budget events; the rest play in the next frames, in order,
// and a flood that lasts several frames logs one line.
TEST_F(Records, WalkPlaysAtMostItsBudget) {
  const int total = rec_walk_budget * 2 + rec_walk_budget / 2;
  for (int i = 0; i < total; ++i) rec_insert(500, "e", std::to_string(i).c_str(), 0);
  rec_insert(600, "later", nullptr, 0);
  const int mark = log_count();
  applied.clear();
  rec_play_due(1000, evt_special, record_apply);
  EXPECT_EQ(rec_walk_played, rec_walk_budget);
  EXPECT_EQ(applied.size(), static_cast<size_t>(rec_walk_budget));
  EXPECT_EQ(applied.back(), "500 e=" + std::to_string(rec_walk_budget - 1));
  rec_play_due(1040, evt_special, record_apply);
  EXPECT_EQ(rec_walk_played, rec_walk_budget);
  rec_play_due(1080, evt_special, record_apply);
  EXPECT_EQ(rec_walk_played, rec_walk_budget / 2 + 1);
  ASSERT_EQ(applied.size(), static_cast<size_t>(total + 1));
  for (int i = 0; i < total; ++i) ASSERT_EQ(applied[i], "500 e=" + std::to_string(i));
  EXPECT_EQ(applied.back(), "600 later");
  const std::string line = "! more than " + std::to_string(rec_walk_budget) +
                           " events due in one frame: the rest play in the next";
  EXPECT_EQ(testsup::log_lines_since(mark), std::vector<std::string>{line});
  // After a frame under the budget, a new flood logs again.
  rec_play_due(1120, evt_special, record_apply);
  for (int i = 0; i < rec_walk_budget + 1; ++i) rec_insert(1130, "f", nullptr, 0);
  rec_play_due(1160, evt_special, record_apply);
  rec_play_due(1200, evt_special, record_apply);
  EXPECT_EQ(testsup::log_lines_since(mark), (std::vector<std::string>{line, line}));
}

// A seek costs what an event does, whatever the list holds: a flood of gotos plays within the
// walk's budget in one frame, and the line after them plays in that frame too.
TEST_F(Records, SeeksCostWhatAnEventDoes) {
  for (int i = 0; i < 2000; ++i) rec_insert(100, "goto", "+0", 0);
  rec_insert(100, "after", nullptr, 0);
  applied.clear();
  rec_play_due(200, no_special, [](rec_event* ev) {
    record_apply(ev);
    if (std::string(ev->name) == "goto") evt_goto(ev);
  });
  EXPECT_EQ(applied.size(), 2001u);
  EXPECT_EQ(applied.back(), "100 after");
}

// rec_insert puts an event where its rule does (after the last event in list order that is not
// later than it), found without walking the events stamped later: each insert is checked
// against the rule walked back from the spare over the list as it stands, in a list in order
// and in lists loaded out of order, while events play, are freed, played again and cut.
TEST_F(Records, InsertsFindThePlaceTheirRuleGives) {
  uint32_t seed = 12345;
  auto rnd = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 8) % n);
  };
  const char* const loads[] = {
      "",
      "00:00:05.000,x\r\n00:00:02.000,y\r\n00:00:08.000,z\r\n00:00:01.000,w\r\n00:00:01.000,v\r\n",
      ("00:00:09.000,a\r\n00:00:07.000,b\r\n00:00:07.000,c\r\n00:00:03.000,d\r\n00:00:11.000,e\r\n"
       "00:00:00.500,f\r\n00:00:06.000,g\r\n"),
  };
  for (const char* text : loads) {
    SCOPED_TRACE(text);
    reset_all();
    rec_load_text(text, static_cast<int32_t>(std::strlen(text)));
    for (int i = 0; i < 4000; ++i) {
      const int32_t t = rnd(12000);
      rec_event* place = rec_list.tail;
      while (place != &rec_list.head && place->prev->time > t) place = place->prev;
      const rec_event* after = place == &rec_list.head ? nullptr : place->prev;
      const std::string name = "n" + std::to_string(i);
      rec_insert_marks.remade = static_cast<uint8_t>(rnd(2));
      rec_insert_marks.maker = t - rnd(3);
      rec_insert(t, name.c_str(), nullptr, static_cast<uint8_t>(rnd(2)));
      rec_insert_marks = {};
      const rec_event* placed = after ? after->next : &rec_list.head;
      ASSERT_STREQ(placed->name, name.c_str()) << "insert " << i << " at " << t;
      switch (rnd(40)) {
        case 0:
        case 1:
        case 2: {
          const int32_t now = rnd(12000);
          rec_play_due(now, no_special, nullptr);
          rec_free_played(now + rnd(2) * rec_seek_window_ms * 2);
          break;
        }
        case 3: rec_unmark_from(rnd(12000)); break;
        case 4: rec_set_played_until(rnd(12000)); break;
        case 5:
          if (rnd(8) == 0) rec_cut_after(6000 + rnd(6000));
          break;
        default: break;
      }
      // Each run's marks: no unplayed event of the run before its hint but those in the late
      // queue, and aged <= swept (a seek back may take the hint before them).
      const uint32_t runs = rec_list.runs;
      std::vector<rec_run_marks> marks;
      for (uint32_t r = 0; r <= runs; ++r) marks.push_back(rec_marks_of(r));
      std::vector<int> aged_at(runs + 1, -1), swept_at(runs + 1, -1), hint_at(runs + 1, -1);
      std::vector<char> unplayed_seen(runs + 1, 0);
      int k = 0;
      for (const rec_event* e = &rec_list.head;; e = e->next, ++k) {
        for (uint32_t r = 0; r <= runs; ++r) {
          if (e == marks[r].aged && aged_at[r] < 0) aged_at[r] = k;
          if (e == marks[r].swept && swept_at[r] < 0) swept_at[r] = k;
          if (e == marks[r].hint && hint_at[r] < 0) hint_at[r] = k;
        }
        if (e == rec_list.tail) break;
        if (hint_at[e->run] < 0 && !rec_is_played(e) && !e->late) unplayed_seen[e->run] = 1;
      }
      for (uint32_t r = 0; r <= runs; ++r) {
        // A mark stands on an event of its run, or on what follows the run.
        for (const rec_event* m : {marks[r].hint, marks[r].swept, marks[r].aged}) {
          if (m == rec_list.tail || m->run == r) continue;
          ASSERT_GT(m->run, r) << "insert " << i << " run " << r;
          ASSERT_LE(m->prev->run, r) << "insert " << i << " run " << r;
        }
        ASSERT_GE(hint_at[r], 0) << "insert " << i << " run " << r;
        ASSERT_FALSE(unplayed_seen[r]) << "insert " << i << " run " << r;
        ASSERT_GE(aged_at[r], 0) << "insert " << i << " run " << r;
        ASSERT_GE(swept_at[r], aged_at[r]) << "insert " << i << " run " << r;
      }
    }
    int32_t n = 0;
    for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next) {
      ASSERT_EQ(e->next->prev, e);
      ++n;
    }
    EXPECT_EQ(n, rec_list.count);
  }
}

TEST_F(Records, ParseLine) {
  const struct {
    const char* line;
    int list;
    int32_t time_after;
    int result;
    const char* events;
  } rows[] = {
      {"00:01:02.500,fader,cross", 0, 62500, 1, "62500 fader=cross"},
      {"+250,key_down,up,A", 0, 1250, 1, "1250 key_down=up,a"},
      {"+100,a,1;b,2;EOF;c,3", 1, 1100, 0, "1100 a=1|1100 b=2"},
      {"+-500,back", 0, 500, 1, "500 back"},
      {"+$d,defined", 0, 1040, 1, "1040 defined"},
      {"Eof", 0, 1000, 0, ""},
      {"+500", 0, 1500, 1, ""},
  };
  script_define_add("d", 40);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.line);
    rec_clear();
    std::string line = r.line;
    int32_t t = 1000;
    EXPECT_EQ(rec_parse_line(&t, line.data(), r.list), r.result);
    EXPECT_EQ(t, r.time_after);
    EXPECT_EQ(dump(), r.events);
  }
  rec_clear();
  insert_base_time = 10000;
  std::string line = "00:01:02.500,fader,cross";
  int32_t t = 0;
  rec_parse_line(&t, line.data(), 0);
  EXPECT_EQ(dump(), "72500 fader=cross");
  insert_base_time = -1;

  rec_clear();
  std::string ok = "name," + std::string(294, 'v');
  t = 0;
  rec_parse_line(&t, ok.data(), 0);
  EXPECT_EQ(dump(), "0 name=" + std::string(294, 'v'));
  rec_clear();
  std::string over = "name," + std::string(1095, 'v');
  const int mark = log_count();
  EXPECT_EQ(rec_parse_line(&t, over.data(), 1), 1);
  EXPECT_EQ(dump(), "");
  EXPECT_TRUE(testsup::log_has_since(mark, "over 1023 characters"));
}

void upper_transform(char* out, size_t size, const char* line, void* user) {
  std::snprintf(out, size, "%s%s", static_cast<const char*>(user), line);
}

TEST_F(Records, ScriptTexts) {
  eng_time_ms = 2000;
  const std::string text = "a,1\n# c\n+10,b\n" + std::string(1200, 'x') + "\n00:00:00.005,c\neof\nd\n";
  script_insert_text(text.c_str(), nullptr, nullptr);
  EXPECT_EQ(dump(), "5 c|2000 a=1|2010 b");
  char out[64];
  EXPECT_EQ(script_find_line("x\nMIDI_NOTE,5\n", "midi_note", out, sizeof out, nullptr, nullptr), 1);
  EXPECT_STREQ(out, "midi_note,5");
  EXPECT_EQ(script_find_line("", "midi_note", out, sizeof out, nullptr, nullptr), 0);
  char pre[] = "p";
  EXPECT_EQ(script_find_line("q,1\n", "pq", out, sizeof out, pre, upper_transform), 1);
  EXPECT_STREQ(out, "pq,1");
}

TEST_F(Records, MixedCaseFilesAreFound) {
  testsup::ScratchDir dir;
  plat_mkdir_p("dat/Pics");
  testsup::write_file("dat/Pics/A.png", "png");
  testsup::write_file("dat/Pics/b.png", "lower");
  uint8_t* buf = nullptr;
  const int32_t n = file_load_max("pics/a.png", &buf, 0, file_max_picture);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "png");
  file_free(buf, n);
  EXPECT_EQ(file_exists("PICS/B.PNG"), 1);
  EXPECT_EQ(file_exists("pics/c.png"), 0);
}

}  // namespace
