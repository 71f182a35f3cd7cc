// Events on the record list and time: files and command lists inserted as timed events,
// clock jumps that replay or skip, cutting the list, constants, presets by name, the module
// position, and dropped state files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/evt_script.h"
#include "control/launcher.h"
#include "control/rec_line.h"
#include "core/script_define.h"
#include "core/clock.h"
#include "core/log.h"
#include "mixer/mixer_state.h"
#include "tests/test_support.h"

namespace {
std::vector<std::string> events() {
  std::vector<std::string> out;
  for (const rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next)
    out.push_back(std::to_string(e->time) + (rec_is_played(e) ? " * " : " ") + e->name +
                  (e->value ? std::string(",") + e->value : ""));
  return out;
}

// Runs a handler on an event of the list's kind (its value writable, as the list's are).
void run(void (*handler)(rec_event*), int32_t time, const char* value,
         uint8_t origin = rec_origin_file, const char* name = "x") {
  std::string v = value ? value : "";
  rec_event ev{};
  ev.time = time;
  ev.name = const_cast<char*>(name);
  ev.value = value ? v.data() : nullptr;
  ev.origin = origin;
  handler(&ev);
}

class ScriptEvents : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    rec_clear();
    lp_free_banks();
    script_define_clear();
    clock_reset();
    eng_time_ms = 0;
    eng_time_d = 0;
    module_state = {};
    trig_free_all();
  }
  testsup::ScratchDir dir;
};

TEST_F(ScriptEvents, InsertFormsAndTimes) {
  std::filesystem::create_directories("dat/s");
  std::filesystem::create_directories("state");
  testsup::write_file("dat/s/plain.ctl", "log,a\n# note\n\nlog,b\nEOF\nlog,after\n");
  testsup::write_file("dat/s/stamp.ctl", "00:00:02.000,log,two\n+500,log,later\nlog,same\n");
  testsup::write_file("state/vexa-1.crs", "log,from state\n");
  const struct {
    void (*handler)(rec_event*);
    int32_t time;
    const char* value;
    std::vector<std::string> want;
  } rows[] = {
      {evt_insert, 1000, "s/plain.ctl", {"1000 log,a", "1000 log,b"}},
      {evt_insert, 1000, "s/stamp.ctl", {"2000 log,two", "2500 log,later", "2500 log,same"}},
      {evt_insert_plus, 1000, "s/stamp.ctl", {"3000 log,two", "3500 log,later", "3500 log,same"}},
      {evt_insert, 700, "state/vexa-1.crs", {"700 log,from state"}},  // the working folder
      {evt_insert, 700, "s/nosuch.ctl", {}},
      {evt_insert_plus, 700, "s/nosuch.ctl", {}},
      {evt_insert, 700, nullptr, {}},
  };
  for (const auto& r : rows) {
    rec_clear();
    run(r.handler, r.time, r.value);
    EXPECT_EQ(events(), r.want) << (r.value ? r.value : "(none)");
    EXPECT_EQ(insert_base_time, -1);
  }
  const int mark = log_count();
  run(evt_insert, 0, "s/nosuch.ctl");
  EXPECT_TRUE(testsup::log_has_since(mark, "script > can't insert s/nosuch.ctl"));
}

TEST_F(ScriptEvents, NamesFromOscAndMidiStayInTheDataFolders) {
  std::filesystem::create_directories("dat/s");
  testsup::write_file("dat/s/a.ctl", "log,a\n");
  const std::string abs = std::filesystem::absolute("dat/s/a.ctl").string();
  const struct {
    void (*handler)(rec_event*);
    uint8_t origin;
    std::string value;
    size_t inserted;
  } rows[] = {
      {evt_insert, rec_origin_file, abs, 1},
      {evt_insert, rec_origin_live, abs, 1},
      {evt_insert, rec_origin_osc, abs, 0},
      {evt_insert_plus, rec_origin_midi, abs, 0},
      {evt_insert, rec_origin_osc, "s/../s/a.ctl", 0},
      {evt_insert, rec_origin_osc, "s/a.ctl", 1},
      {evt_insert_rand, rec_origin_midi, "../dat/s", 0},
      {evt_insert_rand, rec_origin_osc, "/tmp", 0},
  };
  for (const auto& r : rows) {
    rec_clear();
    run(r.handler, 0, r.value.c_str(), r.origin);
    EXPECT_EQ(events().size(), r.inserted) << r.value << " origin " << int(r.origin);
  }
}

// Applies through the interpreter; a walk that passes 2,000 events stops inserting, so a loop
// shows as a count instead of never ending.
int walk_applies = 0;
void guarded_apply(rec_event* ev) {
  if (++walk_applies > 2000) rec_recording_on = 0;
  evt_apply_entry(ev);
}

int lines_with(int mark, const std::string& text) {
  int n = 0;
  for (const std::string& l : testsup::log_lines_since(mark)) n += l.find(text) != std::string::npos;
  return n;
}

int logged(int mark, const std::string& line) {
  int n = 0;
  for (const std::string& l : testsup::log_lines_since(mark)) n += l == line;
  return n;
}

// A script that inserts itself stops at the nesting depth within one walk, with one line; one
// that inserts itself a second later loops for good.
TEST_F(ScriptEvents, NestedInsertsStopAtTheirDepth) {
  testsup::write_file("dat/loop.ctl", "log,pass\ninsert,loop.ctl\n");
  testsup::write_file("dat/ring_a.ctl", "log,ring\ninsert,ring_b.ctl\n");
  testsup::write_file("dat/ring_b.ctl", "insert,ring_a.ctl\n");
  testsup::write_file("dat/later.ctl", "log,tick\n+1000,insert,later.ctl\n");
  const struct {
    const char* start;
    const char* line;
    int times;
    int refusals;
  } rows[] = {
      {"loop.ctl", "pass", rec_insert_depth_max, 1},
      {"ring_a.ctl", "ring", rec_insert_depth_max / 2, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.start);
    rec_clear();
    rec_recording_on = 1;
    const int mark = log_count();
    rec_insert(0, "insert", r.start, 0);
    for (int32_t now = 0; now <= 200; now += 40) {
      walk_applies = 0;
      rec_play_due(now, evt_special, guarded_apply);
    }
    EXPECT_EQ(rec_recording_on, 1);
    EXPECT_EQ(logged(mark, r.line), r.times);
    EXPECT_EQ(lines_with(mark, "script > inserts nested deeper than 16 in one frame"), r.refusals);
  }
  rec_clear();
  const int mark = log_count();
  rec_insert(0, "insert", "later.ctl", 0);
  for (int32_t now = 0; now <= 20000; now += 500) {
    walk_applies = 0;
    rec_play_due(now, evt_special, guarded_apply);
  }
  EXPECT_EQ(logged(mark, "tick"), 21);
  EXPECT_EQ(lines_with(mark, "nested deeper"), 0);
  rec_recording_on = 1;
}

// An insert reads regular files of at most 16 MB: a FIFO (its other end held here, so a reader
// that opens it finds it empty rather than waiting), a device or a folder is refused, and so is
// a larger file, each with a line.
TEST_F(ScriptEvents, InsertReadsBoundedRegularFilesOnly) {
  std::filesystem::create_directories("dat/folder.ctl");
  ASSERT_EQ(::mkfifo("dat/pipe.ctl", 0600), 0);
  const int held = ::open("dat/pipe.ctl", O_RDWR | O_NONBLOCK);
  ASSERT_GE(held, 0);
  testsup::write_file("dat/big.ctl", "log,big\n");
  std::filesystem::resize_file("dat/big.ctl", (int64_t{16} << 20) + 1);  // sparse
  testsup::write_file("dat/edge.ctl", "log,edge\n");
  std::filesystem::resize_file("dat/edge.ctl", int64_t{16} << 20);
  const struct {
    const char* value;
    uint8_t origin;
    const char* line;  // logged first
    size_t inserted;
  } rows[] = {
      {"pipe.ctl", rec_origin_osc, "! dat/pipe.ctl is a FIFO, not a file - not read", 0},
      {"folder.ctl", rec_origin_file, "! dat/folder.ctl is a folder, not a file - not read", 0},
      {"/dev/zero", rec_origin_file, "! /dev/zero is a device, not a file - not read", 0},
      {"big.ctl", rec_origin_file,
       "! dat/big.ctl holds 16777217 bytes, more than the 16777216 it may - not read", 0},
      {"edge.ctl", rec_origin_file, nullptr, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.value);
    rec_clear();
    const int mark = log_count();
    run(evt_insert, 0, r.value, r.origin);
    EXPECT_EQ(events().size(), r.inserted);
    const auto lines = testsup::log_lines_since(mark);
    if (r.line) {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.front(), r.line);
      EXPECT_EQ(lines.back(), std::string("script > can't insert ") + r.value);
    }
  }
  ::close(held);
}

TEST_F(ScriptEvents, InsertRandPicksAStateOfTheFolder) {
  std::filesystem::create_directories("dat/one");
  std::filesystem::create_directories("dat/none");
  std::filesystem::create_directories("mine");
  testsup::write_file("dat/one/vexa-a.crs", "log,only\n");
  testsup::write_file("dat/one/notes.txt", "log,never\n");
  testsup::write_file("mine/vexa-b.crs", "log,mine\n");
  for (int i = 0; i < 5; ++i) {
    rec_clear();
    run(evt_insert_rand, 40, "one");
    EXPECT_EQ(events(), (std::vector<std::string>{"40 log,only"}));
  }
  rec_clear();
  run(evt_insert_rand, 40, "mine");  // not under dat/: the working folder's
  EXPECT_EQ(events(), (std::vector<std::string>{"40 log,mine"}));
  rec_clear();
  const int mark = log_count();
  run(evt_insert_rand, 40, "none");
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(testsup::log_has_since(mark, "WARNING (insert_rand) >> no *.crs files here none"));
}

TEST_F(ScriptEvents, CommandListsFromTheEngineTime) {
  eng_time_ms = 5000;
  const struct {
    const char* value;
    std::vector<std::string> want;
  } rows[] = {
      {"  log,a;;log,b ", {"5000 log,a"}},
      {"log,a; +100,log,b ;log,c", {"5000 log,a", "5100 log,b", "5100 log,c"}},
      {"#log,a;log,b", {}},
      {";log,a", {}},
      {"log,a;eof;log,b", {"5000 log,a"}},
      {"", {}},
  };
  for (const auto& r : rows) {
    rec_clear();
    run(evt_cmd, 100, r.value);
    EXPECT_EQ(events(), r.want) << r.value;
  }
  rec_clear();
  run(evt_cmd, 100, nullptr);
  EXPECT_TRUE(events().empty());
}

// A list of log events every 1,000 ms with the first three played.
void timeline() {
  for (int32_t t = 0; t <= 6000; t += 1000) rec_insert(t, "log", std::to_string(t).c_str(), t < 3000);
}

TEST_F(ScriptEvents, GotoReplaysBackAndSkipsForward) {
  script_define_add("back", 2000);
  const struct {
    const char* value;
    int32_t time;   // the goto's own time
    int32_t clock;  // engine time after it
    const char* played;  // played flags of 0..6000
  } rows[] = {
      {"1000", 2500, 1000, "1000000"},
      {"00:00:05.000", 2500, 5000, "1111100"},
      {"+1500", 2500, 4000, "1111000"},
      {"-$back", 2500, 500, "1000000"},
      {"-1000", 2500, 1500, "1100000"},
  };
  for (const auto& r : rows) {
    rec_clear();
    timeline();
    eng_time_ms = r.time;
    eng_time_d = r.time;
    run(evt_goto, r.time, r.value);
    EXPECT_EQ(eng_time_ms, r.clock) << r.value;
    EXPECT_EQ(eng_time_d, r.clock) << r.value;  // the fixed step continues from there
    std::string flags;
    for (const rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next) flags += rec_is_played(e) ? '1' : '0';
    EXPECT_EQ(flags, r.played) << r.value;
  }
}

// Gotos and seeks read their time alike: a text that is no time (or only starts like one) is
// refused with a line and the clock stays; a time past what the clock holds is held, with a
// line. A seek forward passes over what lies between, as a forward goto does; back, it moves
// the clock only (the take holds what played after it).
TEST_F(ScriptEvents, GotoAndSeekReadTheirTimeAlike) {
  const struct {
    void (*handler)(rec_event*);
    const char* value;
    int32_t clock;       // engine time after it (the event at 2500 ms, the clock there)
    const char* played;  // played flags of 0..6000
    const char* line;    // logged, or null
  } rows[] = {
      {evt_seek, "00:00:05.000", 5000, "1111100", nullptr},
      {evt_seek, "+1500", 4000, "1111000", nullptr},
      {evt_seek, "4500", 4500, "1111100", nullptr},
      {evt_seek, "00:00:01.000", 1000, "1110000", nullptr},
      {evt_seek, "99:99:99.999", clock_time_max, "1111111",
       "! seek 99:99:99.999: the clock holds 00:00:00.000 to 99:59:59.999 - set to 359999999"},
      {evt_seek, "abc", 2500, "1110000", "! seek,abc: no time (hh:mm:ss.mmm, +ms, -ms or ms) - the clock stays"},
      {evt_seek, "", 2500, "1110000", "! seek,: no time (hh:mm:ss.mmm, +ms, -ms or ms) - the clock stays"},
      {evt_seek, "100:00:00.000", 2500, "1110000",
       "! seek,100:00:00.000: no time (hh:mm:ss.mmm, +ms, -ms or ms) - the clock stays"},
      {evt_seek, "00:00:05.000x", 2500, "1110000",
       "! seek,00:00:05.000x: no time (hh:mm:ss.mmm, +ms, -ms or ms) - the clock stays"},
      {evt_seek, "+15x", 2500, "1110000", "! seek,+15x: no time (hh:mm:ss.mmm, +ms, -ms or ms) - the clock stays"},
      {evt_goto, "abc", 2500, "1110000", "! goto,abc: no time (hh:mm:ss.mmm, +ms, -ms or ms) - the clock stays"},
      {evt_goto, "-$nosuch", 2500, "1110000",
       "! goto,-$nosuch: no time (hh:mm:ss.mmm, +ms, -ms or ms) - the clock stays"},
      {evt_goto, "99:99:99.999", clock_time_max, "1111111",
       "! goto 99:99:99.999: the clock holds 00:00:00.000 to 99:59:59.999 - set to 359999999"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.value);
    rec_clear();
    timeline();
    eng_time_ms = 2500;
    eng_time_d = 2500;
    const int mark = log_count();
    run(r.handler, 2500, r.value);
    EXPECT_EQ(eng_time_ms, r.clock);
    std::string flags;
    for (const rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next) flags += rec_is_played(e) ? '1' : '0';
    EXPECT_EQ(flags, r.played);
    const auto lines = testsup::log_lines_since(mark);
    if (r.line) EXPECT_EQ(lines, std::vector<std::string>{r.line});
    else EXPECT_TRUE(lines.empty());
  }
}

// A take's seek forward (a hand-edited one, say) passes over the rest of its own pass that lies
// before its target; the pass after it plays as it comes.
std::vector<std::string>* logs_played = nullptr;
void apply_noting_logs(rec_event* ev) {
  if (std::strcmp(ev->name, "log") == 0 && logs_played)
    logs_played->push_back(std::to_string(eng_time_ms) + " " + (ev->value ? ev->value : ""));
  evt_apply_entry(ev);
}

TEST_F(ScriptEvents, ATakesSeekForwardPassesOverItsOwnPassOnly) {
  const char text[] =
      "00:00:01.000,log,a\r\n00:00:02.000,seek,00:00:05.000\r\n00:00:03.000,log,between\r\n"
      "00:00:05.000,log,after\r\n00:00:06.000,seek,00:00:00.500\r\n00:00:01.000,log,next\r\n";
  rec_load_text(text, sizeof text - 1);
  std::vector<std::string> played;
  logs_played = &played;
  for (int f = 0; f < 300; ++f) {
    rec_play_due(eng_time_ms, evt_special, apply_noting_logs);
    eng_time_ms += 40;
  }
  logs_played = nullptr;
  EXPECT_EQ(played, (std::vector<std::string>{"1000 a", "5040 after", "1020 next"}));
}

// The replay loop's line and the ini's key take a start and an end that are times, or "off";
// anything else is refused with a line that shows it as written, and the loop stays as it was.
// Each form that is taken says so too.
TEST_F(ScriptEvents, ReplayLoopRefusesWhatIsNoLoop) {
  const struct {
    bool ini;
    const char* text;
    const char* line;
  } rows[] = {
      {false, "0,100:00:00.000",
       "! replay_loop,0,100:00:00.000: \"100:00:00.000\" is no time (hh:mm:ss.mmm, +ms, -ms or ms) - not taken"},
      {false, "abc,00:00:14.000",
       "! replay_loop,abc,00:00:14.000: \"abc\" is no time (hh:mm:ss.mmm, +ms, -ms or ms) - not taken"},
      {false, "", "! replay_loop,: give a start and an end (or off)"},
      {false, "00:00:01.000,", "! replay_loop,00:00:01.000,: \"\" is no time (hh:mm:ss.mmm, +ms, -ms or ms) - not taken"},
      {false, "00:00:01.000,00:00:03.000,00:00:05.000",
       "! replay_loop,00:00:01.000,00:00:03.000,00:00:05.000: give a start and an end (or off)"},
      {true, "abc,00:00:03.000",
       "! replay_loop=abc,00:00:03.000: \"abc\" is no time (hh:mm:ss.mmm, +ms, -ms or ms) - not taken"},
      {true, "00:00:01.000,00:00:02.000,00:00:03.000",
       "! replay_loop=00:00:01.000,00:00:02.000,00:00:03.000: give a start and an end (or off)"},
      {true, "00:00:03.000,00:00:01.000",
       "! replay_loop=00:00:03.000,00:00:01.000: the end must come after the start, within 99:59:59.999"},
      {false, "00:00:00.500,00:00:02.000", "> replay loop < 00:00:00.500 to 00:00:02.000"},
      {true, "00:00:00.500,2000", "> replay loop < 00:00:00.500 to 00:00:02.000"},
      {false, "off", "> replay loop < off"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    rec_range_loop = {1, 1, 7000, 9000};
    const int mark = log_count();
    const bool taken = r.line[0] == '>';
    if (r.ini) {
      EXPECT_EQ(rec_range_loop_set(nullptr, r.text), taken);
    } else {
      run(evt_replay_loop, 1000, r.text);
    }
    EXPECT_EQ(testsup::log_lines_since(mark), std::vector<std::string>{r.line});
    if (!taken) {
      EXPECT_EQ(rec_range_loop.on, 1);
      EXPECT_EQ(rec_range_loop.start, 7000);
      EXPECT_EQ(rec_range_loop.end, 9000);
    } else if (std::strcmp(r.text, "off") == 0) {
      EXPECT_EQ(rec_range_loop.on, 0);
    } else {
      EXPECT_EQ(rec_range_loop.start, 500);
      EXPECT_EQ(rec_range_loop.end, 2000);
    }
  }
  rec_range_loop = {};
}

// A refused line sent live plays no more (no seek back replays it to be refused again); a
// refused line of the script stays the script's.
TEST_F(ScriptEvents, ARefusedLiveLineIsDead) {
  const struct {
    void (*handler)(rec_event*);
    const char* value;
    uint8_t origin;
    uint8_t dead;
  } rows[] = {
      {evt_replay_loop, "abc,00:00:14.000", rec_origin_osc, 1},
      {evt_replay_loop, "abc,00:00:14.000", rec_origin_live, 1},
      {evt_replay_loop, "abc,00:00:14.000", rec_origin_file, 0},
      {evt_replay_loop, "00:00:01.000,00:00:02.000", rec_origin_osc, 0},
      {evt_seek, "abc", rec_origin_midi, 1},
      {evt_seek, "abc", rec_origin_file, 0},
      {evt_goto, "abc", rec_origin_osc, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.value);
    rec_event ev{};
    std::string v = r.value;
    ev.time = 1000;
    ev.name = const_cast<char*>("x");
    ev.value = v.data();
    ev.origin = r.origin;
    r.handler(&ev);
    EXPECT_EQ(ev.dead, r.dead) << int(r.origin);
  }
  rec_range_loop = {};
}

// A live insert says what it inserted, as a saved state does; a script's inserts stay quiet.
TEST_F(ScriptEvents, ALiveInsertIsLogged) {
  std::filesystem::create_directories("state");
  testsup::write_file("state/vexa-1.crs", "log,from state\n");
  for (uint8_t origin : {rec_origin_osc, rec_origin_midi, rec_origin_live, rec_origin_file}) {
    rec_clear();
    const int mark = log_count();
    run(evt_insert, 700, "state/vexa-1.crs", origin);
    EXPECT_EQ(events(), (std::vector<std::string>{"700 log,from state"}));
    const auto lines = testsup::log_lines_since(mark);
    if (rec_origin_is_live(origin))
      EXPECT_EQ(lines, std::vector<std::string>{"> insert < state/vexa-1.crs"}) << int(origin);
    else
      EXPECT_TRUE(lines.empty());
  }
}

TEST_F(ScriptEvents, GotoUnderTheFixedStepClock) {
  eng_fps25 = 1;
  eng_fps_video = 25;
  eng_time_ms = 8000;
  eng_time_d = 8000;
  run(evt_goto, 8000, "2000");
  clock_update();
  EXPECT_EQ(eng_time_ms, 2040);
  eng_fps25 = 0;
}

TEST_F(ScriptEvents, TimelineDeleteUpCutsTheRest) {
  const struct {
    const char* value;
    size_t left;
  } rows[] = {{nullptr, 3}, {"", 3}, {"00:00:04.000", 5}, {"+1000", 4}, {"-2000", 1}, {"500", 1}, {"-3000", 0}};
  for (const auto& r : rows) {
    rec_clear();
    timeline();
    run(evt_timeline_delete_up, 2500, r.value);
    EXPECT_EQ(events().size(), r.left) << (r.value ? r.value : "(none)");
  }
}

TEST_F(ScriptEvents, DefinesUpToTheTableSize) {
  run(evt_define, 0, "speed,40");
  run(evt_define, 0, "speed,50");  // the first row wins
  run(evt_define, 0, nullptr);
  int32_t v = 0;
  ASSERT_EQ(script_define_find("$speed", &v), 1);
  EXPECT_EQ(v, 40);
  for (int i = 1; i < script_define_max; ++i) run(evt_define, 0, ("c" + std::to_string(i) + ",1").c_str());
  run(evt_define, 0, "late,7");
  EXPECT_EQ(script_define_find("$late", &v), 0);
}

TEST_F(ScriptEvents, PresetByNameIsDueNow) {
  const std::string longname = "p234567890123456789012345678901";  // 31 characters
  testsup::write_file(longname, "log,long\n");
  testsup::write_file("intro.crs", "log,intro\n");
  ASSERT_EQ(lp_add_preset("intro.crs", 0), 0);
  ASSERT_EQ(lp_add_preset(longname.c_str(), 0), 0);
  eng_time_ms = 3000;
  run(evt_preset, 100, "nosuch");
  EXPECT_EQ(lp_pending_script, nullptr);
  run(evt_preset, 100, " intro.crs , 7");
  EXPECT_STREQ(lp_pending_script, lp_banks[0].slots[0].script);
  EXPECT_EQ(lp_pending_time, 3000);
  run(evt_preset, 100, (longname + "xyz").c_str());  // cut to 31: the long one
  EXPECT_STREQ(lp_pending_script, lp_banks[0].slots[1].script);
}

TEST_F(ScriptEvents, ModuleStateFeedsItsTriggers) {
  trig_add(0, "module_position", "3,16,log,pos");
  trig_add(0, "module_instrument", "2,log,hit");
  run(evt_module_position, 0, "3,16");
  EXPECT_EQ(module_state.position, 3);
  EXPECT_EQ(module_state.row, 16);
  run(evt_module_instrument, 0, "2,note,48");
  run(evt_module_instrument, 0, "2,volume,30");
  run(evt_module_instrument, 0, "2,on");
  run(evt_module_instrument, 0, "9999,on");  // outside the table: nothing
  run(evt_module_instrument, 0, "2,what,1");
  EXPECT_EQ(module_state.instruments[2].note, 48);
  EXPECT_EQ(module_state.instruments[2].volume, 30);
  EXPECT_EQ(module_state.instruments[2].on, 1);
  EXPECT_EQ(events(), (std::vector<std::string>{"0 log,pos", "0 log,hit"}));
}

TEST_F(ScriptEvents, DroppedStateBecomesThePendingLaunch) {
  testsup::write_file("Show.CRS", "log,dropped\n");
  testsup::write_file("pic.tga", "x");
  int mark = log_count();
  state_preset_drop("pic.tga");
  EXPECT_EQ(lp_pending_script, nullptr);
  EXPECT_FALSE(testsup::log_has_since(mark, "PRESET DROP"));
  state_preset_drop("Show.CRS");
  EXPECT_TRUE(testsup::log_has_since(mark, "PRESET DROP Show.CRS"));
  ASSERT_NE(lp_pending_script, nullptr);
  EXPECT_STREQ(lp_pending_script, "log,dropped\n");
  lp_run_pending();
  EXPECT_EQ(events(), (std::vector<std::string>{"0 log,dropped"}));
  // A second drop replaces the first text; one that can't be read leaves nothing pending.
  state_preset_drop("gone.crs");
  EXPECT_EQ(lp_pending_script, nullptr);
}
TEST_F(ScriptEvents, EachInsertNameRunsItsOwnForm) {
  std::filesystem::create_directories("dat");
  testsup::write_file("dat/f.ctl", "00:00:02.000,log,x\n");
  const struct {
    const char* name;
    std::vector<std::string> want;
  } rows[] = {{"insert", {"2000 log,x"}}, {"insert+", {"3000 log,x"}}, {"insert_rand", {}}};
  for (const auto& r : rows) {
    rec_clear();
    run(evt_apply_entry, 1000, "f.ctl", rec_origin_file, r.name);
    EXPECT_EQ(events(), r.want) << r.name;
  }
}
}  // namespace
