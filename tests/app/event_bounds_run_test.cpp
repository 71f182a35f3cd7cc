// Engine runs fed hostile event lines over OSC on a free loopback port (160 x 120, fixed 25 fps
// steps): trigger loops, macro products, self-inserting scripts, floods of due events, files
// that are no regular file or too large, triggers sent to read outside files and clock jumps
// past what the clock holds. Every frame asked for runs and ends, and each case logs its line.
// A case that would loop inside one frame is bounded by the frames it asks for.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "control/control.h"
#include "control/osc.h"
#include "core/clock.h"
#include "core/log.h"
#include "tests/test_support.h"

namespace {
const char* const kBase =
    "nosound\nres_x=160\nres_y=120\nrender_mth=0\nfps25\nfps_video=25\nosc_port=0\n";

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

// Events of the list with that name: all of them, and those played.
struct counted {
  int all = 0, played = 0;
};
counted events_named(const char* name) {
  counted c;
  for (const rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next)
    if (std::strcmp(e->name, name) == 0) {
      ++c.all;
      c.played += rec_is_played(e);
    }
  return c;
}

class EventBoundsRun : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories("dat"); }
  void TearDown() override { eng_shutdown(); }
  // Starts a run with OSC on a free port and the replay text as dat/run.ctl; `keys` are added
  // to the configuration.
  bool start(const std::string& replay = "00:00:00.000,log,begin\n", const std::string& keys = "") {
    testsup::write_file("dat/run.ctl", replay);
    // append: gcc 12 takes `string + text` here for a write past the string
    testsup::write_file("sormandelix.ini", std::string(kBase).append("replay=run.ctl\n").append(keys));
    if (eng_run_start(eng_run_options{.light = 1}) != 1) return false;
    port = osc_bound_port();
    return port > 0;
  }
  // One datagram in the raw form: the padded address, then the line.
  void send(const std::string& line) { ASSERT_EQ(testsup::osc_send_line(port, line), 1); }
  int port = 0;
  testsup::ScratchDir dir;
};

// A trigger whose event fires it again: one play a frame, never a frame without end.
// The take keeps every played event in the list, where they are counted.
TEST_F(EventBoundsRun, TriggerLoopPlaysOnceAFrame) {
  ASSERT_TRUE(start("00:00:00.000,log,begin\n", "record=take.ctl\n"));
  ASSERT_EQ(eng_run_frames(2), 2);
  send("trigger,module_position,1,1,module_position,1,1");
  send("module_position,1,1");
  ASSERT_EQ(eng_run_frames(25), 25);
  const counted c = events_named("module_position");
  EXPECT_EQ(c.played, 25);  // the datagram's, then the trigger's, one a frame
  EXPECT_EQ(c.all, 26);     // the last one waits for the next frame
  send("end");
  EXPECT_LT(eng_run_frames(5), 5);
}

// Macros after the first cannot multiply a line: it makes at most 20,480 events, with a line.
// (The take keeps the played products in the list, where they are counted.)
TEST_F(EventBoundsRun, MacroProductsAreCapped) {
  ASSERT_TRUE(start("00:00:00.000,log,begin\n", "record=take.ctl\n"));
  const int mark = log_count();
  send("nop,{for,0,10240,1,0}{for,0,10240,1,0}");
  ASSERT_EQ(eng_run_frames(10), 10);
  const counted c = events_named("nop");
  EXPECT_EQ(c.all, 1 + 10240);
  EXPECT_EQ(c.played, c.all);
  EXPECT_EQ(lines_with(mark, "! a line's macros make more than 20480 events: the rest is left out"), 1);
}

// A script that inserts itself stops at the nesting depth, in one frame, with one line.
TEST_F(EventBoundsRun, SelfInsertStopsAtTheDepth) {
  testsup::write_file("dat/loop.ctl", "log,pass\ninsert,loop.ctl\n");
  ASSERT_TRUE(start());
  const int mark = log_count();
  send("insert,loop.ctl");
  ASSERT_EQ(eng_run_frames(1), 1);
  EXPECT_EQ(logged(mark, "pass"), rec_insert_depth_max);
  ASSERT_EQ(eng_run_frames(5), 5);
  EXPECT_EQ(logged(mark, "pass"), rec_insert_depth_max);
  EXPECT_EQ(lines_with(mark, "script > inserts nested deeper than 16 in one frame: loop.ctl skipped"), 1);
}

// A flood of due events plays at most the budget a frame, the rest in the next frames in
// order, with one line; the frames go on and quit is heard.
TEST_F(EventBoundsRun, FloodPlaysOverSeveralFrames) {
  const int total = rec_walk_budget * 2 + 100;
  std::string flood;
  for (int i = 0; i < total; ++i) flood += "nop," + std::to_string(i) + "\n";
  flood += "log,flood done\n";
  testsup::write_file("dat/flood.ctl", flood);
  ASSERT_TRUE(start());
  ASSERT_EQ(eng_run_frames(1), 1);
  const int mark = log_count();
  send("insert,flood.ctl");
  std::vector<int> played;
  for (int f = 0; f < 4; ++f) {
    ASSERT_EQ(eng_run_frames(1), 1);
    played.push_back(rec_walk_played);
  }
  // The insert and budget - 1 lines, budget lines, the rest and the last line, nothing.
  EXPECT_EQ(played, (std::vector<int>{rec_walk_budget, rec_walk_budget, 101 + 1, 0}));
  EXPECT_EQ(logged(mark, "flood done"), 1);
  EXPECT_EQ(logged(mark, "! more than " + std::to_string(rec_walk_budget) +
                             " events due in one frame: the rest play in the next"),
            1);
  send("end");
  EXPECT_LT(eng_run_frames(5), 5);
}

// An insert reads only regular files of at most 16 MB: a FIFO named by a trigger (its other
// end held here, so an opener finds it empty rather than waiting for good), a folder, a 1 GB
// file (sparse) are refused with a line and the frames go on.
TEST_F(EventBoundsRun, InsertsReadBoundedRegularFilesOnly) {
  ASSERT_EQ(::mkfifo("dat/pipe.ctl", 0600), 0);
  const int held = ::open("dat/pipe.ctl", O_RDWR | O_NONBLOCK);
  ASSERT_GE(held, 0);
  std::filesystem::create_directories("dat/folder.ctl");
  testsup::write_file("dat/huge.ctl", "log,huge\n");
  std::filesystem::resize_file("dat/huge.ctl", int64_t{1} << 30);
  ASSERT_TRUE(start());
  const int mark = log_count();
  send("trigger,time,0,insert,pipe.ctl");
  send("insert,folder.ctl");
  send("insert,huge.ctl");
  ASSERT_EQ(eng_run_frames(3), 3);
  EXPECT_GE(logged(mark, "! dat/pipe.ctl is a FIFO, not a file - not read"), 1);
  EXPECT_GE(logged(mark, "! dat/folder.ctl is a folder, not a file - not read"), 1);
  EXPECT_EQ(logged(mark, "! dat/huge.ctl holds 1073741824 bytes, more than the 16777216 it may - not read"), 1);
  EXPECT_EQ(logged(mark, "huge"), 0);
  ::close(held);
}

// A trigger keeps the origin of the line that made it: sent by OSC, its insert stays in the data
// folders when it fires; the operator's own script may name any file.
TEST_F(EventBoundsRun, TriggerFromOscStaysConfined) {
  testsup::write_file("outside.ctl", "log,outside read\n");
  // Event lines are lower case; the lookup finds the file whatever the case of its folders.
  std::string abs = dir.path() + "/outside.ctl";
  for (char& c : abs) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ASSERT_TRUE(start("00:00:00.400,trigger,time,00:00:00.600,insert," + abs + "\n"));
  const int mark = log_count();
  send("trigger,time,0,insert," + abs);
  ASSERT_EQ(eng_run_frames(5), 5);
  EXPECT_EQ(logged(mark, "outside read"), 0);
  EXPECT_EQ(lines_with(mark, "script > insert refused outside the data folders: " + abs), 1);
  ASSERT_EQ(eng_run_frames(15), 15);  // past 0.6 s: the script's own trigger
  EXPECT_EQ(logged(mark, "outside read"), 1);
}

// "goto" holds its target to what the clock holds; the fixed step goes on from there.
TEST_F(EventBoundsRun, GotoPastTheClockIsHeld) {
  ASSERT_TRUE(start());
  const int mark = log_count();
  send("goto,2147483647");
  ASSERT_EQ(eng_run_frames(1), 1);
  EXPECT_EQ(eng_time_ms, clock_time_max);
  ASSERT_EQ(eng_run_frames(3), 3);
  EXPECT_EQ(eng_time_ms, clock_time_max + 3 * 40);
  EXPECT_EQ(lines_with(mark, "! goto 2147483647: the clock holds 00:00:00.000 to 99:59:59.999"), 1);
}

// A replay that loops (a goto back at its end, under the fixed step) plays its whole stretch on
// every pass: the run its macro made on the first pass, and lines sent live by OSC, however many
// came after them. A line that arrives in the frame of the jump plays in that frame and in the
// jump's frame of each later pass.
TEST_F(EventBoundsRun, ALoopReplaysItsMacroRunAndLiveLinesEachPass) {
  ASSERT_TRUE(start("00:00:00.500,log,run {for,0,100,1,1000}\n00:00:03.500,goto,00:00:00.000\n"));
  const int mark = log_count();
  int jumps = 0;
  auto frame = [&jumps] {
    const int32_t before = eng_time_ms;
    ASSERT_EQ(eng_run_frames(1), 1);
    jumps += eng_time_ms < before;
  };
  for (int f = 0; f < 100 && eng_time_ms < 1800; ++f) frame();
  send("log,live-a");
  frame();
  for (int i = 0; i < 40; ++i) send("nop");
  frame();
  send("log,live-b");
  frame();
  for (int f = 0; f < 100 && eng_time_ms + 40 < 3500; ++f) frame();
  send("log,in the jump");
  frame();
  ASSERT_EQ(jumps, 1);
  for (int f = 0; f < 1000 && jumps < 4; ++f) frame();
  ASSERT_EQ(jumps, 4);
  for (const char* l : {"run 0", "run 37", "run 99", "run 100", "live-a", "live-b"}) EXPECT_EQ(logged(mark, l), 4) << l;
  EXPECT_EQ(logged(mark, "in the jump"), 4);
}

// A goto sent live seeks once, and the live lines it reaches play again, however many came
// after them.
TEST_F(EventBoundsRun, AGotoSentLiveSeeksOnceAndReplaysLiveLines) {
  ASSERT_TRUE(start("00:00:00.000,log,begin\n00:00:09.000,nop\n"));
  const int mark = log_count();
  for (int f = 0; f < 100 && eng_time_ms < 1800; ++f) ASSERT_EQ(eng_run_frames(1), 1);
  send("log,live-a");
  ASSERT_EQ(eng_run_frames(1), 1);
  for (int i = 0; i < 40; ++i) send("nop");
  ASSERT_EQ(eng_run_frames(1), 1);
  send("log,live-b");
  for (int f = 0; f < 100 && eng_time_ms < 2600; ++f) ASSERT_EQ(eng_run_frames(1), 1);
  send("goto,00:00:01.500");
  ASSERT_EQ(eng_run_frames(1), 1);
  EXPECT_EQ(eng_time_ms, 1500);
  // No second jump as the clock passes the goto's time again.
  while (eng_time_ms < 4000) {
    const int32_t before = eng_time_ms;
    ASSERT_EQ(eng_run_frames(1), 1);
    ASSERT_EQ(eng_time_ms, before + 40);
  }
  EXPECT_EQ(logged(mark, "live-a"), 2);
  EXPECT_EQ(logged(mark, "live-b"), 2);
}
}  // namespace
