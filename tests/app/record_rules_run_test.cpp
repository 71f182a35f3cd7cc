// The rules of the record list in a running engine (160 x 120, fixed 25 fps steps, OSC on a free
// loopback port), one case per column of the README's table of seeks, loops and takes: a seek
// back by the script's goto, by the replay loop, by a goto sent live; a forward jump; a seek back
// past what the list holds; a take saved and replayed. Each case plays the table's rows at once:
// a script line ("s"), what a macro made once ("m 0".."m 2"), what a cmd line, an insert and a
// trigger made ("c", "i", "t"), a live line ("l"), a goto sent live and the script's own goto;
// the counts of what played are the table's cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "control/control.h"
#include "control/osc.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/time_text.h"
#include "tests/test_support.h"

namespace record_rules {
const char* const kBase =
    "nosound\nres_x=160\nres_y=120\nrender_mth=0\nfps25\nfps_video=25\nosc_port=0\n";

// A line that played: the frame's time and its tag.
struct played {
  int32_t at;
  std::string tag;
  bool operator==(const played& o) const { return at == o.at && tag == o.tag; }
};
std::ostream& operator<<(std::ostream& os, const played& p) { return os << p.at << " " << p.tag; }

// The rows' lines. The insert's file makes "i" 100 ms after it; the trigger fires at 0.9 s.
const char* const kRows =
    "00:00:00.100,log,r:s\n"
    "00:00:00.200,log,r:m {for,0,2,1,200}\n"
    "00:00:00.500,cmd,log,r:c\n"
    "00:00:00.600,insert,part.ctl\n"
    "00:00:00.800,trigger,time,00:00:00.900,log,r:t\n";

class RecordRulesRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories("dat");
    testsup::write_file("dat/part.ctl", "+100,log,r:i\n");
  }
  void TearDown() override {
    eng_shutdown();
    rec_seek_keep_max = rec_seek_keep_max_default;
  }
  bool start(const std::string& script, const std::string& keys = "", const char* replay = "run.ctl") {
    if (std::strcmp(replay, "run.ctl") == 0) testsup::write_file("dat/run.ctl", script);
    testsup::write_file("sormandelix.ini",
                        std::string(kBase).append("replay=").append(replay).append("\n").append(keys));
    seq.clear();
    jumps.clear();
    if (eng_run_start(eng_run_options{.light = 1}) != 1) return false;
    port = osc_bound_port();
    return port > 0;
  }
  void send(const std::string& line) { ASSERT_EQ(testsup::osc_send_line(port, line), 1); }
  // One frame: the lines it played (at its time) and where the clock jumped to.
  bool frame() {
    const int32_t at = eng_time_ms + 40;
    const int mark = log_count();
    const bool ran = eng_run_frames(1) == 1;
    for (const std::string& l : testsup::log_lines_since(mark))
      if (l.rfind("r:", 0) == 0) seq.push_back({at, l.substr(2)});
    if (ran && eng_time_ms != at) jumps.push_back(eng_time_ms);
    return ran;
  }
  // Frames until `done` (each frame first runs `each` with the time it will have).
  void until(const std::function<bool()>& done, const std::function<void(int32_t)>& each = nullptr,
             int most = 3000) {
    for (int f = 0; f < most && !done(); ++f) {
      if (each) each(eng_time_ms + 40);
      if (!frame()) return;
    }
    ASSERT_TRUE(done()) << "not reached in " << most << " frames";
  }
  int count(const std::string& tag) const {
    return static_cast<int>(std::count_if(seq.begin(), seq.end(), [&](const played& p) { return p.tag == tag; }));
  }
  std::map<std::string, int> counts() const {
    std::map<std::string, int> c;
    for (const char* t : {"s", "m 0", "m 1", "m 2", "c", "i", "t", "l"}) c[t] = count(t);
    return c;
  }
  int port = 0;
  std::vector<played> seq;
  std::vector<int32_t> jumps;  // the clock's targets, in order
  testsup::ScratchDir dir;
};

using counted = std::map<std::string, int>;

// A loop of two passes (0 to 2 s) by the script's goto or by the replay loop, with a live line
// at 1 s and a goto sent live back to 1.15 s at 1.2 s in the first pass: every row plays once a
// pass; what the cmd line, the insert and the trigger made is made anew by their lines, not
// played twice; the live line plays again on the second pass; the live goto seeks once.
TEST_F(RecordRulesRun, ASeekBackByTheScriptOrTheReplayLoopPlaysEachRowOnceAPass) {
  const struct {
    const char* what;
    const char* last;  // the script's last line, after the rows
    const char* keys;
  } cases[] = {
      {"the script's goto", "00:00:02.000,goto,00:00:00.000\n", ""},
      {"the replay loop", "00:00:09.000,nop\n", "replay_loop=00:00:00.000,00:00:02.000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(start(std::string(kRows).append(c.last), c.keys));
    bool sent_l = false, sent_goto = false;
    until([&] { return jumps.size() >= 3; },
          [&](int32_t at) {
            if (at >= 1000 && !sent_l) send("log,r:l"), sent_l = true;
            if (at >= 1200 && !sent_goto) send("goto,00:00:01.150"), sent_goto = true;
          });
    EXPECT_EQ(jumps, (std::vector<int32_t>{1150, 0, 0}));
    EXPECT_EQ(counts(), (counted{{"s", 2}, {"m 0", 2}, {"m 1", 2}, {"m 2", 2}, {"c", 2}, {"i", 2},
                                 {"t", 2}, {"l", 2}}));
    eng_shutdown();
  }
}

// Gotos sent live: back to the start at 1.5 s, then back to the cmd line's own time (0.5 s) at
// 2.6 s. Each seeks once. What a line made is made anew once when the seek lands on that line's
// time, not played again beside it; the live line plays again each time.
TEST_F(RecordRulesRun, AGotoSentLiveSeeksOnceAndALineOnItsTargetMakesItsOwnAnew) {
  ASSERT_TRUE(start(std::string(kRows).append("00:00:09.000,nop\n")));
  bool sent_l = false, first = false, second = false;
  until([&] { return second && eng_time_ms >= 2000; },
        [&](int32_t at) {
          if (at >= 1000 && !sent_l) send("log,r:l"), sent_l = true;
          if (at >= 1500 && !first) send("goto,00:00:00.000"), first = true;
          if (first && jumps.size() == 1 && at >= 2600 && !second) send("goto,00:00:00.500"), second = true;
        });
  EXPECT_EQ(jumps, (std::vector<int32_t>{0, 500}));
  EXPECT_EQ(counts(), (counted{{"s", 2}, {"m 0", 2}, {"m 1", 2}, {"m 2", 2}, {"c", 3}, {"i", 3},
                               {"t", 3}, {"l", 3}}));
}

// A forward jump by the script's goto at 0.25 s to 1 s: what lies between is passed over (the
// macro's later values, the insert's line, a script line, the cmd line and a live line stamped
// for 0.7 s); a live line that arrives in the jump's frame plays in it; the trigger fires when
// its time has come, after the jump. A goto sent live forward and a line sent with it: the line
// plays.
TEST_F(RecordRulesRun, AForwardJumpPassesOverWhatLiesBetweenButTheLiveLinesOfItsFrame) {
  testsup::write_file("dat/part2.ctl", "+300,log,r:i\n");
  ASSERT_TRUE(start(
      "00:00:00.050,trigger,time,00:00:00.600,log,r:t\n"
      "00:00:00.100,insert,part2.ctl\n"
      "00:00:00.200,log,r:m {for,0,2,1,200}\n"
      "00:00:00.250,goto,00:00:01.000\n"
      "00:00:00.300,log,r:s\n"
      "00:00:00.500,cmd,log,r:c\n"
      "00:00:09.000,nop\n"));
  bool sent_lf = false, sent_l = false, sent_goto = false;
  until([&] { return sent_goto && eng_time_ms >= 3200; },
        [&](int32_t at) {
          if (!sent_lf) send("00:00:00.700,log,r:lf"), sent_lf = true;
          if (at == 280 && !sent_l) send("log,r:l"), sent_l = true;
          if (at >= 1500 && !sent_goto) {
            send("goto,00:00:03.000");
            send("log,r:after");
            sent_goto = true;
          }
        });
  EXPECT_EQ(jumps, (std::vector<int32_t>{1000, 3000}));
  EXPECT_EQ(counts(), (counted{{"s", 0}, {"m 0", 1}, {"m 1", 0}, {"m 2", 0}, {"c", 0}, {"i", 0},
                               {"t", 1}, {"l", 1}}));
  EXPECT_EQ(count("lf"), 0);
  EXPECT_EQ(count("after"), 1);
  EXPECT_EQ(std::find(seq.begin(), seq.end(), played{280, "l"}) != seq.end(), true);
}

// A goto sent live back past what the list holds (a jump to 70 s lets the minute of live seeks
// pass): the script's lines and what their lines make anew play again; what was made once
// (the macro's later values, the live line) is gone, and the log says so once, with the time
// the seek wanted and the earliest it could reach.
TEST_F(RecordRulesRun, ASeekBackPastWhatIsHeldSaysSoOnce) {
  ASSERT_TRUE(start(std::string(kRows).append("00:02:00.000,nop\n")));
  bool sent_l = false, sent_more = false, far = false, back = false;
  int mark = 0;
  int32_t more_at = 0;
  until([&] { return back && eng_time_ms >= 1100; },
        [&](int32_t at) {
          if (at >= 1000 && !sent_l) send("log,r:l"), sent_l = true;
          // More than the newest 32 the list keeps for the displays.
          if (at >= 1100 && !sent_more) {
            for (int k = 0; k < 40; ++k) send("nop");
            sent_more = true;
            more_at = at;
          }
          if (at >= 1200 && !far) send("goto,00:01:10.000"), far = true;
          if (at >= 70200 && !back) {
            mark = log_count();
            send("goto,00:00:00.000");
            back = true;
          }
        });
  EXPECT_EQ(jumps, (std::vector<int32_t>{70000, 0}));
  EXPECT_EQ(counts(), (counted{{"s", 2}, {"m 0", 2}, {"m 1", 1}, {"m 2", 1}, {"c", 2}, {"i", 2},
                               {"t", 2}, {"l", 1}}));
  // The latest lines let go: the live ones, stamped with the frame they arrived in.
  char held[16];
  rec_format_time(held, more_at + 1);
  const std::string want = std::string("! seek back to 00:00:00.000: the list no longer holds what "
                                       "played before ") + held + " - those lines do not play again";
  int found = 0;
  for (const std::string& line : testsup::log_lines_since(mark)) found += line == want;
  EXPECT_EQ(found, 1) << want;
}

// A take of a looped run with live input: it holds each pass as it played, a "seek" line for
// each jump (the live goto's and the loop's), the cmd and insert lines but not what they made,
// what the trigger made (its line only as a note), and the "end" sent live. Replayed, it plays
// the same lines at the same times and ends where the run ended.
TEST_F(RecordRulesRun, ATakePlaysTheRunAgainAsItWentOnce) {
  const std::string script = std::string(kRows).append("00:00:02.000,goto,00:00:00.000\n");
  ASSERT_TRUE(start(script, "record=take.ctl\n"));
  bool sent_l = false, sent_goto = false, sent_end = false;
  for (int f = 0; f < 3000; ++f) {
    const int32_t at = eng_time_ms + 40;
    if (at >= 1000 && !sent_l) send("log,r:l"), sent_l = true;
    if (at >= 1200 && !sent_goto) send("goto,00:00:01.150"), sent_goto = true;
    if (jumps.size() == 3 && at >= 1500 && !sent_end) send("end"), sent_end = true;
    if (!frame()) break;
  }
  ASSERT_TRUE(sent_end);
  eng_shutdown();
  const std::vector<played> run = seq;
  const std::vector<int32_t> run_jumps = jumps;
  ASSERT_EQ(run_jumps, (std::vector<int32_t>{1150, 0, 0}));

  const std::string take = testsup::read_file("dat/take.ctl");
  // Lines whose text after the time stamp is `tail` (notes, "# ...", are not counted).
  auto lines_ending = [&take](const std::string& tail) {
    int n = 0;
    size_t at = 0;
    while (at < take.size()) {
      size_t end = take.find("\r\n", at);
      if (end == std::string::npos) end = take.size();
      const std::string line = take.substr(at, end - at);
      n += line.size() > 12 && line.compare(12, std::string::npos, tail) == 0;
      at = end + 2;
    }
    return n;
  };
  EXPECT_EQ(lines_ending(",seek,00:00:01.150"), 1);
  EXPECT_EQ(lines_ending(",seek,00:00:00.000"), 2);
  EXPECT_EQ(lines_ending(",goto,00:00:00.000"), 0);  // the gotos are notes ("# ...")
  EXPECT_EQ(lines_ending(",goto,00:00:01.150"), 0);
  EXPECT_EQ(lines_ending(",cmd,log,r:c"), 3);
  EXPECT_EQ(lines_ending(",log,r:c"), 0);  // made again by the cmd lines
  EXPECT_EQ(lines_ending(",insert,part.ctl"), 3);
  EXPECT_EQ(lines_ending(",log,r:i"), 0);
  EXPECT_EQ(lines_ending(",log,r:t"), 3);
  EXPECT_EQ(lines_ending(",trigger,time,00:00:00.900,log,r:t"), 0);  // notes ("# ...") only
  EXPECT_NE(take.find("# 00:00:00.800,trigger,time,00:00:00.900,log,r:t\r\n"), std::string::npos);
  EXPECT_EQ(lines_ending(",log,r:m 1"), 3);
  EXPECT_EQ(lines_ending(",log,r:l"), 3);
  EXPECT_EQ(lines_ending(",end"), 1);

  ASSERT_TRUE(start("", "", "take.ctl"));
  for (int f = 0; f < 3000 && frame(); ++f) {
  }
  EXPECT_EQ(jumps, run_jumps);
  EXPECT_EQ(seq, run);
}
}  // namespace record_rules
