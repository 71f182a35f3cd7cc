// Takes in a running engine (160 x 120, fixed 25 fps steps, OSC on a free loopback port): a run
// is recorded and cut off as SIGINT or ESC cut it, then its take is replayed. The take moves the
// clock by its seek lines alone, whatever made the run jump (a goto line, a cmd line's goto, an
// inserted goto, a replay_loop line or the ini's loop), and ends where the run ended; a take of
// a take plays the same; a take larger than what is read at once replays in pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "control/control.h"
#include "control/osc.h"
#include "control/rec_take.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/time_text.h"
#include "tests/test_support.h"

namespace take_run {
const char* const kBase =
    "nosound\nres_x=160\nres_y=120\nrender_mth=0\nfps25\nfps_video=25\nosc_port=0\n";

struct played {
  int32_t at;
  std::string tag;
  bool operator==(const played& o) const { return at == o.at && tag == o.tag; }
};
std::ostream& operator<<(std::ostream& os, const played& p) { return os << p.at << " " << p.tag; }

using testsup::take_lines;

// The event part of a line that plays ("name,value"); empty for a note or a blank line.
std::string event_of(const std::string& line) {
  if (line.size() < 13 || line[0] == '#' || line[12] != ',') return "";
  return line.substr(13);
}

class TakeRun : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories("dat"); }
  void TearDown() override {
    eng_shutdown();
    rec_whole_max = file_whole_default;
    rec_piece_lines = piece_lines_default;
  }
  bool start(const std::string& replay, const std::string& keys) {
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
    if (ran) last_at = eng_time_ms;
    return ran;
  }
  // The run recorded into dat/<take>: `jump_count` jumps, then 0.4 s more, then cut off (no
  // "end" line: the run stops as SIGINT stops it). `each` runs before each frame.
  void record(const std::string& replay, const std::string& keys, size_t jump_count,
              const std::function<void(int32_t)>& each = nullptr) {
    ASSERT_TRUE(start(replay, keys + "record=take.ctl\n"));
    int32_t stop_at = -1;
    for (int f = 0; f < 3000; ++f) {
      if (jumps.size() >= jump_count && stop_at < 0) stop_at = eng_time_ms + 400;
      if (stop_at >= 0 && eng_time_ms >= stop_at) break;
      if (each) each(eng_time_ms + 40);
      ASSERT_TRUE(frame());
    }
    ASSERT_GE(stop_at, 0) << "the run made " << jumps.size() << " jumps";
    run_end = eng_time_ms;
    eng_shutdown();
  }
  // The take replayed until the engine ends by itself (false when it runs `most` frames).
  bool replay(const std::string& take, const std::string& keys, int most = 1500) {
    if (!start(take, keys)) return false;
    for (int f = 0; f < most; ++f)
      if (!frame()) return true;
    return false;
  }
  static constexpr int64_t file_whole_default = int64_t{64} << 20;
  static constexpr int32_t piece_lines_default = 65536;
  int port = 0;
  std::vector<played> seq;
  std::vector<int32_t> jumps;
  int32_t last_at = 0;
  int32_t run_end = 0;
  testsup::ScratchDir dir;
};

// Each way a run loops, recorded for three jumps with a live line in each pass and cut off:
// the take holds no line that jumps or arms a loop but its seek lines (the rest are notes),
// starts with its heading, then ends a loop, and ends with an "end" line at the run's end;
// replayed (the ini's loop still set where it is replayed), it plays the same lines at the same
// times, jumps the same jumps and ends where the run ended.
TEST_F(TakeRun, ATakeJumpsOnlyByItsSeekLinesAndEndsWhereTheRunEnded) {
  testsup::write_file("dat/back.ctl", "log,r:i\ngoto,00:00:00.500\n");
  const std::string rows = "00:00:00.600,log,r:s\n00:00:01.000,log,r:x\n";
  const struct {
    const char* what;
    std::string script;
    const char* keys;
  } cases[] = {
      {"a cmd line's goto", rows + "00:00:02.000,cmd,goto,00:00:00.500\n", ""},
      {"a goto line", rows + "00:00:02.000,goto,00:00:00.500\n", ""},
      {"an inserted goto", rows + "00:00:02.000,insert,back.ctl\n", ""},
      {"a replay_loop line", "00:00:00.000,replay_loop,00:00:00.500,00:00:02.000\n" + rows +
                                 "00:00:09.000,nop\n", ""},
      {"the ini's loop", rows + "00:00:09.000,nop\n", "replay_loop=00:00:00.500,00:00:02.000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("dat/take.ctl");
    testsup::write_file("dat/run.ctl", c.script);
    int pass_sent = -1;
    record("run.ctl", c.keys, 3, [&](int32_t at) {
      const int pass = static_cast<int>(jumps.size());
      if (at >= 1500 && pass != pass_sent) send("log,r:l" + std::to_string(pass)), pass_sent = pass;
    });
    const std::vector<played> run = seq;
    const std::vector<int32_t> run_jumps = jumps;
    ASSERT_EQ(run_jumps, (std::vector<int32_t>{500, 500, 500}));

    const std::vector<std::string> lines = take_lines(testsup::read_file("dat/take.ctl"));
    ASSERT_FALSE(lines.empty());
    int seeks = 0, first_off = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string ev = event_of(lines[i]);
      const std::string name = ev.substr(0, ev.find(','));
      seeks += name == "seek";
      EXPECT_NE(name, "goto") << lines[i];
      EXPECT_TRUE(name != "cmd" || ev.find("goto") == std::string::npos) << lines[i];
      EXPECT_TRUE(name != "insert") << lines[i];
      if (name == "replay_loop") {
        EXPECT_EQ(ev, "replay_loop,off") << lines[i];
        if (first_off < 0) first_off = static_cast<int>(i);
      }
    }
    EXPECT_EQ(seeks, 3);
    EXPECT_EQ(lines[0], "# sormandelix take");
    EXPECT_EQ(first_off, 1);  // right after the heading: no define comes first here
    char end_line[32];
    rec_format_time(end_line, run_end);
    EXPECT_EQ(lines.back(), std::string(end_line) + ",end");

    ASSERT_TRUE(replay("take.ctl", c.keys)) << "the replay did not end";
    EXPECT_EQ(jumps, run_jumps);
    EXPECT_EQ(seq, run);
    EXPECT_EQ(last_at, run_end);
    eng_shutdown();
  }
}

// A run whose first line comes at 5.6 s, replayed where the ini loops 1 s to 3 s: the take's
// `replay_loop,off` acts before anything else, so it plays the run's lines and ends.
TEST_F(TakeRun, ATakeWhoseFirstLineComesLateEndsTheLoopFirst) {
  testsup::write_file("dat/run.ctl", "00:00:05.600,log,r:a\n00:00:06.000,log,r:b\n");
  ASSERT_TRUE(start("run.ctl", "record=take.ctl\n"));
  while (eng_time_ms < 6400) ASSERT_TRUE(frame());
  run_end = eng_time_ms;
  eng_shutdown();
  const std::vector<played> run = seq;
  ASSERT_EQ(run.size(), 2u);
  ASSERT_TRUE(replay("take.ctl", "replay_loop=00:00:01.000,00:00:03.000\n")) << "the replay did not end";
  EXPECT_TRUE(jumps.empty());
  EXPECT_EQ(seq, run);
  EXPECT_EQ(last_at, run_end);
}

// A take cut short (its "end" line taken away, as a crashed run's take has none) replayed in a
// running engine: it plays the run and the engine ends by itself in the frame of its last line.
TEST_F(TakeRun, ATakeWithoutItsEndLineEndsAfterItsLastLine) {
  testsup::write_file("dat/run.ctl", "00:00:00.600,log,r:s\n00:00:02.000,goto,00:00:00.500\n");
  record("run.ctl", "", 2);
  const std::vector<played> run = seq;
  const std::vector<int32_t> run_jumps = jumps;
  std::vector<std::string> lines = take_lines(testsup::read_file("dat/take.ctl"));
  ASSERT_EQ(event_of(lines.back()), "end");
  lines.pop_back();
  std::string cut;
  for (const std::string& l : lines) cut += l + "\r\n";
  testsup::write_file("dat/take.ctl", cut);
  const int mark = log_count();
  ASSERT_TRUE(replay("take.ctl", "")) << "the replay did not end";
  EXPECT_EQ(jumps, run_jumps);
  EXPECT_EQ(seq, run);
  // The last line (a live or timeline line may follow the last log line): before the run's end.
  EXPECT_GE(last_at, run.back().at);
  EXPECT_LT(last_at, run_end);
  EXPECT_TRUE(testsup::log_has_since(mark, "> REPLAY < the take has no \"end\" line: it ends after its last line"));
}

// The README's recipe for looping a take, run as written on a take of a run that looped by its
// goto (three passes, a live line in each): the file it makes plays the run eight times over,
// each as the run went, and the engine ends after the last.
TEST_F(TakeRun, TheReadmesLoopOfATakePlaysItWholeEachTime) {
  const std::string readme = testsup::read_file(testsup::source_dir() + "/README.md");
  const size_t at = readme.find("    for i in $(seq 8); do\n      awk");
  ASSERT_NE(at, std::string::npos);
  std::string recipe;
  for (size_t line = at; line < readme.size() && readme.compare(line, 4, "    ") == 0;) {
    const size_t end = readme.find('\n', line);
    recipe += readme.substr(line + 4, end - line - 4) + "\n";
    line = end + 1;
  }
  testsup::write_file("dat/run.ctl", "00:00:00.600,log,r:s\n00:00:02.000,goto,00:00:00.500\n");
  int pass_sent = -1;
  ASSERT_TRUE(start("run.ctl", "record=mytake.ctl\n"));
  for (int f = 0; f < 3000 && jumps.size() < 3; ++f) {
    const int pass = static_cast<int>(jumps.size());
    if (eng_time_ms + 40 >= 1500 && pass != pass_sent) send("log,r:l" + std::to_string(pass)), pass_sent = pass;
    ASSERT_TRUE(frame());
  }
  while (eng_time_ms < 1200) ASSERT_TRUE(frame());
  eng_shutdown();
  const std::vector<played> run = seq;
  ASSERT_EQ(jumps.size(), 3u);
  testsup::write_file("dat/recipe.sh", recipe);
  int status = -1;
  testsup::run_command("cd dat && bash recipe.sh", &status);
  ASSERT_EQ(status, 0) << recipe;
  ASSERT_TRUE(replay("mynight.ctl", "", 8 * 400)) << "the replay did not end";
  std::vector<played> want;
  for (int i = 0; i < 8; ++i) want.insert(want.end(), run.begin(), run.end());
  EXPECT_EQ(seq, want);
}

// A take of a take, and a take of that, play the run as it went and end where it ended; each is
// known for a take when it is replayed, and holds the heading once, as its first line.
TEST_F(TakeRun, ATakeOfATakePlaysTheSameRun) {
  testsup::write_file("dat/run.ctl",
                      "00:00:00.600,log,r:s\n00:00:01.000,log,r:x\n00:00:02.000,cmd,log,r:c;goto,00:00:00.500\n");
  bool sent = false;
  record("run.ctl", "", 2, [&](int32_t at) {
    if (at >= 1200 && !sent) send("log,r:l"), sent = true;
  });
  const std::vector<played> run = seq;
  const std::vector<int32_t> run_jumps = jumps;
  ASSERT_EQ(run_jumps, (std::vector<int32_t>{500, 500}));
  // The cmd line's log part plays each pass: once, from the take's own line.
  EXPECT_EQ(std::count_if(run.begin(), run.end(), [](const played& p) { return p.tag == "c"; }), 2);
  std::string take = "take.ctl";
  for (const char* next : {"take001.ctl", "take002.ctl"}) {
    SCOPED_TRACE(next);
    const int mark = log_count();
    ASSERT_TRUE(start(take, "record=take.ctl\n"));
    EXPECT_TRUE(testsup::log_has_since(
        mark, "> REPLAY < " + take + " is a take: the timeline posts no cues and makes no jumps of its own"));
    int f = 0;
    while (f < 1500 && frame()) ++f;
    ASSERT_LT(f, 1500) << "the replay did not end";
    eng_shutdown();
    EXPECT_EQ(jumps, run_jumps);
    EXPECT_EQ(seq, run);
    // One "end" line, the last: the one the replay played, not another at the run's end.
    const std::vector<std::string> lines = take_lines(testsup::read_file(std::string("dat/") + next));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return event_of(l) == "end"; }), 1);
    EXPECT_EQ(event_of(lines.back()), "end");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "# sormandelix take"), 1);
    EXPECT_EQ(lines.front(), "# sormandelix take");
    take = next;
  }
  ASSERT_TRUE(replay(take, ""));
  EXPECT_EQ(seq, run);
  EXPECT_EQ(last_at, run_end);
}

// A take larger than what is read at once (the bound lowered here to 2 KB, the pieces to 16
// lines): the run loops for six passes with twelve live lines a pass; its take replays in
// pieces, the same lines at the same times, and ends.
TEST_F(TakeRun, ATakeLargerThanAWholeReadReplaysInPieces) {
  testsup::write_file("dat/run.ctl", "00:00:00.600,log,r:s\n00:00:02.000,goto,00:00:00.500\n");
  int sent_in = -1, sent = 0;
  record("run.ctl", "", 6, [&](int32_t at) {
    const int pass = static_cast<int>(jumps.size());
    if (pass != sent_in) sent = 0, sent_in = pass;
    if (at >= 800 && sent < 12) send("log,r:l" + std::to_string(pass) + "." + std::to_string(sent++));
  });
  const std::vector<played> run = seq;
  const std::vector<int32_t> run_jumps = jumps;
  const int64_t size = static_cast<int64_t>(testsup::read_file("dat/take.ctl").size());
  ASSERT_GT(size, 2048);
  rec_whole_max = 2048;
  rec_piece_lines = 16;
  const int mark = log_count();
  ASSERT_TRUE(replay("take.ctl", "")) << "the replay did not end";
  EXPECT_TRUE(testsup::log_has_since(
      mark, "> REPLAY < take.ctl holds " + std::to_string(size) +
                " bytes, more than 2048 read at once: a take, read in pieces as it plays"));
  EXPECT_TRUE(testsup::log_has_since(
      mark, "> REPLAY < take.ctl is a take: the timeline posts no cues and makes no jumps of its own"));
  EXPECT_EQ(jumps, run_jumps);
  EXPECT_EQ(seq, run);
  EXPECT_EQ(last_at, run_end);
}

// Seeks sent live: one to a text that is no time is refused with a line and the clock goes on;
// one past what the clock holds is held to 99:59:59.999 with a line, and the lines between
// are passed over, as a forward goto passes them.
TEST_F(TakeRun, ALiveSeekReadsItsTimeAsAGotoDoes) {
  std::string script;
  for (int t = 100; t <= 20000; t += 100) {
    char stamp[16];
    rec_format_time(stamp, t);
    script += std::string(stamp) + ",log,r:n\n";
  }
  testsup::write_file("dat/run.ctl", script);
  ASSERT_TRUE(start("run.ctl", ""));
  while (eng_time_ms < 1000) ASSERT_TRUE(frame());
  int mark = log_count();
  send("seek,abc");
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  EXPECT_TRUE(jumps.empty());
  EXPECT_TRUE(testsup::log_has_since(mark, "! seek,abc: no time (hh:mm:ss.mmm, +ms, -ms or ms) - the clock stays"));
  const size_t before = seq.size();
  mark = log_count();
  send("seek,99:99:99.999");
  for (int f = 0; f < 5; ++f) ASSERT_TRUE(frame());
  ASSERT_FALSE(jumps.empty());
  EXPECT_EQ(jumps.front(), clock_time_max);
  EXPECT_TRUE(testsup::log_has_since(
      mark, "! seek 99:99:99.999: the clock holds 00:00:00.000 to 99:59:59.999 - set to 359999999"));
  // At most the lines of the frame the seek arrived in: none of the 190 after it.
  EXPECT_LE(seq.size(), before + 1);
}

// A refused replay_loop line sent live, in a show looped by its goto: refused once, not again
// on every pass that replays the live lines.
TEST_F(TakeRun, ARefusedLiveLoopLineIsRefusedOnce) {
  testsup::write_file("dat/run.ctl", "00:00:00.600,log,r:s\n00:00:02.000,goto,00:00:00.000\n");
  ASSERT_TRUE(start("run.ctl", ""));
  const int mark = log_count();
  bool sent = false;
  for (int f = 0; f < 500 && jumps.size() < 3; ++f) {
    if (eng_time_ms + 40 >= 400 && !sent) send("replay_loop,abc,00:00:14.000"), sent = true;
    ASSERT_TRUE(frame());
  }
  ASSERT_EQ(jumps.size(), 3u);
  int refused = 0;
  for (const std::string& l : testsup::log_lines_since(mark)) refused += l.rfind("! replay_loop,abc", 0) == 0;
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(rec_range_loop.on, 0);
}
}  // namespace take_run
