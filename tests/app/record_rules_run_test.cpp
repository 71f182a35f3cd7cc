// The rules of the record list in a running engine (160 x 120, fixed 25 fps steps, OSC on a free
// loopback port, the GUI in a window of its own), one case per column of the README's table of
// seeks, loops and takes: a seek back by the script's goto, by the replay loop, by a goto sent
// live; a forward jump; a seek back past what the list holds; a take saved and replayed; a goto
// sent live while a take replays; the bound on the live lines held; "forget". Each case plays
// the table's rows at once: a script line ("s"), what a macro made once ("m 0".."m 2"), what a
// cmd line, an insert and a trigger made ("c", "i", "t"), a live line ("l") with a live
// "state_snap" beside it, a live line arriving in the frame of a jump ("j"), a goto sent live, a
// replay_loop line sent live, the script's own goto, and a click of the mouse in the post-effect
// editor; the counts of what played, the states written, the loop's state and the editor's
// value are the table's cells.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "control/osc.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/time_text.h"
#include "gui/gui_window.h"
#include "posteffects/chain/pe_settings.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace record_rules {
const char* const kBase =
    "nosound\nres_x=160\nres_y=120\nrender_mth=0\nfps25\nfps_video=25\nosc_port=0\n"
    "display_secondary=gui\n";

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

// The NEGA switch on the post-effect editor's first page (the stage it shows).
constexpr int32_t kNegaX = 8 * (81 + 33) + 2;
constexpr int32_t kNegaY = 8 * (6 + 3) + 4;
// A replay loop the clock never reaches in these runs: armed, it shows only in its state.
const char* const kFarLoop = "replay_loop,00:05:00.000,00:05:10.000";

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
    live = {};
    eng_run_options opt;
    opt.tokens = "win";
    opt.displays = 1;
    opt.idle = app_ui_pump_once;
    opt.light = 1;
    if (eng_run_start(opt) != 1) return false;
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
    for (const char* t : {"s", "m 0", "m 1", "m 2", "c", "i", "t", "l", "j"}) c[t] = count(t);
    return c;
  }
  // The states the live "state_snap" lines wrote.
  static int states() {
    int n = 0;
    std::error_code ec;
    for (const auto& f : std::filesystem::directory_iterator("state", ec)) n += f.path().extension() == ".crs";
    return n;
  }

  // The live rows a case sends. Row "live": a live line and a live state_snap together.
  void send_live() {
    send("log,r:l");
    send("state_snap");
    live.l = true;
  }
  // Row "the mouse in the post-effect editor": NEGA pressed in one frame, let go in the next.
  void click_step(int32_t at) {
    if (live.click >= 2) return;
    const int32_t window = gui_window_handle.load();
    const uint32_t pos = uint32_t(kNegaY) << 16 | uint32_t(kNegaX);
    if (live.click == 0) {
      live.nega_before = nega();
      app_queue_win_event(win_event{window, wm_mousemove, 0, pos});
      app_queue_win_event(win_event{window, wm_lbuttondown, 1, pos});
      live.click_from = at;
    } else {
      app_queue_win_event(win_event{window, wm_lbuttonup, 0, pos});
      live.click_to = at;
    }
    ++live.click;
  }
  static uint8_t nega() { return reinterpret_cast<const pe_settings*>(stage_blocks[gui_pfx_stage])->nega; }
  // The click turned the switch on and it stays so, whatever the seeks did; it made no line.
  void expect_mouse_change_stands() const {
    ASSERT_EQ(live.click, 2);
    EXPECT_EQ(live.nega_before, 0);
    EXPECT_EQ(nega(), 1);
    for (const rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next)
      EXPECT_FALSE(rec_origin_is_live(e->origin) && e->time >= live.click_from && e->time <= live.click_to)
          << e->name;
  }

  struct live_rows {
    bool l = false, arm = false, off = false, j = false;
    int click = 0;
    uint8_t nega_before = 0;
    int32_t click_from = 0, click_to = 0;
  } live;
  int port = 0;
  std::vector<played> seq;
  std::vector<int32_t> jumps;  // the clock's targets, in order
  testsup::VideoKept video;
  testsup::ScratchDir dir;
};

using counted = std::map<std::string, int>;

// A loop of two passes (0 to 2 s) by the script's goto or by the replay loop, with a live line
// and a live state_snap at 1 s and a goto sent live back to 1.15 s at 1.2 s in the first pass:
// every row plays once a pass; what the cmd line, the insert and the trigger made is made anew
// by their lines, not played twice; the live line plays again on the second pass and so does
// the state_snap (a second state); the live goto seeks once. A live line arriving in the frame
// of the loop's jump plays there and in the next jump's frame. A replay_loop line sent live at
// 1.05 s arms once: "replay_loop,off" sent early in the pass after stays. The click in the
// post-effect editor is neither replayed nor undone.
TEST_F(RecordRulesRun, ASeekBackByTheScriptOrTheReplayLoopPlaysEachRowOnceAPass) {
  const struct {
    const char* what;
    const char* last;  // the script's last line, after the rows
    const char* keys;
    const char* arm;   // the replay_loop line sent live
  } cases[] = {
      {"the script's goto", "00:00:02.000,goto,00:00:00.000\n", "", kFarLoop},
      {"the replay loop", "00:00:09.000,nop\n", "replay_loop=00:00:00.000,00:00:02.000\n",
       "replay_loop,00:00:00.000,00:00:02.000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(start(std::string(kRows).append(c.last), c.keys));
    bool sent_goto = false;
    until([&] { return jumps.size() >= 3; },
          [&](int32_t at) {
            if (jumps.empty() && at >= 300) click_step(at);
            if (at >= 1000 && !live.l) send_live();
            if (at >= 1050 && !live.arm) send(c.arm), live.arm = true;
            if (at >= 1200 && !sent_goto) send("goto,00:00:01.150"), sent_goto = true;
            if (jumps.size() == 1 && at >= 2000 && !live.j) send("log,r:j"), live.j = true;
          });
    EXPECT_EQ(jumps, (std::vector<int32_t>{1150, 0, 0}));
    EXPECT_EQ(counts(), (counted{{"s", 2}, {"m 0", 2}, {"m 1", 2}, {"m 2", 2}, {"c", 2}, {"i", 2},
                                 {"t", 2}, {"l", 2}, {"j", 2}}));
    EXPECT_EQ(states(), 2);
    // A pass after: the loop ended at 0.5 s stays ended past 1.05 s.
    until([&] { return eng_time_ms >= 1500; },
          [&](int32_t at) {
            if (at >= 500 && !live.off) send("replay_loop,off"), live.off = true;
          });
    EXPECT_EQ(rec_range_loop.on, 0);
    expect_mouse_change_stands();
    eng_shutdown();
    std::filesystem::remove_all("state");
  }
}

// Gotos sent live: back to the start at 1.5 s, then back to the cmd line's own time (0.5 s) at
// 2.6 s. Each seeks once. What a line made is made anew once when the seek lands on that line's
// time, not played again beside it; the live line and its state_snap play again each time. A
// live line arriving with the first goto plays in its frame and not again by that goto (it
// arrived as it jumped), but again by the second. A replay_loop line sent live plays once: the
// "replay_loop,off" sent after the first goto stays.
TEST_F(RecordRulesRun, AGotoSentLiveSeeksOnceAndALineOnItsTargetMakesItsOwnAnew) {
  ASSERT_TRUE(start(std::string(kRows).append("00:00:09.000,nop\n")));
  bool first = false, second = false;
  until([&] { return second && eng_time_ms >= 2000; },
        [&](int32_t at) {
          if (jumps.empty() && at >= 300) click_step(at);
          if (at >= 1000 && !live.l) send_live();
          if (at >= 1050 && !live.arm) send(kFarLoop), live.arm = true;
          if (at >= 1500 && !first) {
            send("goto,00:00:00.000");
            send("log,r:j");
            first = true;
          }
          if (first && jumps.size() == 1 && at >= 500 && !live.off) send("replay_loop,off"), live.off = true;
          if (first && jumps.size() == 1 && at >= 2600 && !second) send("goto,00:00:00.500"), second = true;
        });
  EXPECT_EQ(jumps, (std::vector<int32_t>{0, 500}));
  EXPECT_EQ(counts(), (counted{{"s", 2}, {"m 0", 2}, {"m 1", 2}, {"m 2", 2}, {"c", 3}, {"i", 3},
                               {"t", 3}, {"l", 3}, {"j", 2}}));
  EXPECT_EQ(states(), 3);
  EXPECT_EQ(rec_range_loop.on, 0);
  expect_mouse_change_stands();
}

// A forward jump by the script's goto at 0.25 s to 1 s: what lies between is passed over (the
// macro's later values, the insert's line, a script line, the cmd line, a live line and a live
// replay_loop line stamped for 0.7 s); a live line (with a state_snap) that arrives in the
// jump's frame plays in it; the trigger fires when its time has come, after the jump. A goto
// sent live forward and a line sent with it: the line plays.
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
  bool sent_lf = false, sent_goto = false;
  until([&] { return sent_goto && eng_time_ms >= 3200; },
        [&](int32_t at) {
          if (!sent_lf) {
            send("00:00:00.700,log,r:lf");
            send(std::string("00:00:00.700,") + kFarLoop);
            sent_lf = true;
          }
          if (at == 280 && !live.l) {
            send_live();
            send("log,r:j");
          }
          if (at >= 1100) click_step(at);
          if (at >= 1500 && !sent_goto) {
            send("goto,00:00:03.000");
            send("log,r:after");
            sent_goto = true;
          }
        });
  EXPECT_EQ(jumps, (std::vector<int32_t>{1000, 3000}));
  EXPECT_EQ(counts(), (counted{{"s", 0}, {"m 0", 1}, {"m 1", 0}, {"m 2", 0}, {"c", 0}, {"i", 0},
                               {"t", 1}, {"l", 1}, {"j", 1}}));
  EXPECT_EQ(states(), 1);
  EXPECT_EQ(count("lf"), 0);
  EXPECT_EQ(rec_range_loop.on, 0);
  EXPECT_EQ(count("after"), 1);
  EXPECT_EQ(std::find(seq.begin(), seq.end(), played{280, "l"}) != seq.end(), true);
  expect_mouse_change_stands();
}

// A goto sent live back past what the list holds (a jump to 70 s lets the minute of live seeks
// pass): the script's lines and what their lines make anew play again; what was made once
// (the macro's later values, the live line and its state_snap, the line that arrived with the
// far jump, the replay_loop line sent live) is gone, and the log says so once, with the time
// the seek wanted and the earliest it could reach.
TEST_F(RecordRulesRun, ASeekBackPastWhatIsHeldSaysSoOnce) {
  ASSERT_TRUE(start(std::string(kRows).append("00:02:00.000,nop\n")));
  bool sent_more = false, far = false, back = false;
  int mark = 0;
  int32_t far_at = 0;
  until([&] { return back && eng_time_ms >= 1100; },
        [&](int32_t at) {
          if (!far && at >= 300) click_step(at);
          if (at >= 1000 && !live.l) send_live();
          if (at >= 1050 && !live.arm) send(kFarLoop), live.arm = true;
          if (at >= 1200 && !far) {
            send("goto,00:01:10.000");
            send("log,r:j");
            far = true;
            far_at = at;
          }
          // More than the newest 32 the list keeps for the displays.
          if (far && at > 70000 && !sent_more) {
            for (int k = 0; k < 40; ++k) send("nop");
            sent_more = true;
          }
          if (at >= 70100 && !live.off) send("replay_loop,off"), live.off = true;
          if (at >= 70200 && !back) {
            mark = log_count();
            send("goto,00:00:00.000");
            back = true;
          }
        });
  EXPECT_EQ(jumps, (std::vector<int32_t>{70000, 0}));
  EXPECT_EQ(counts(), (counted{{"s", 2}, {"m 0", 2}, {"m 1", 1}, {"m 2", 1}, {"c", 2}, {"i", 2},
                               {"t", 2}, {"l", 1}, {"j", 1}}));
  EXPECT_EQ(states(), 1);
  EXPECT_EQ(rec_range_loop.on, 0);
  // The latest lines let go: the live ones that came with the far jump, stamped with its frame.
  char held[16];
  rec_format_time(held, far_at + 1);
  const std::string want = std::string("! seek back to 00:00:00.000: the list no longer holds what "
                                       "played before ") + held + " - those lines do not play again";
  int found = 0;
  for (const std::string& line : testsup::log_lines_since(mark)) found += line == want;
  EXPECT_EQ(found, 1) << want;
  expect_mouse_change_stands();
}

namespace {
// Lines of a take whose text after the time stamp is `tail` (notes, "# ...", are not counted).
int lines_ending(const std::string& take, const std::string& tail) {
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
}
int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}
}  // namespace

// A take of a looped run with live input: it holds each pass as it played, a "seek" line for
// each jump (the live goto's and the loop's), the cmd and insert lines but not what they made,
// what the trigger made (its line only as a note), the live lines and state_snaps each time they
// played, the replay_loop lines sent live once each, and the "end" sent live; not the click in
// the post-effect editor. Replayed, it plays the same lines at the same times (a state written
// again for each state_snap), leaves the loop as the lines left it and ends where the run ended.
TEST_F(RecordRulesRun, ATakePlaysTheRunAgainAsItWentOnce) {
  const std::string script = std::string(kRows).append("00:00:02.000,goto,00:00:00.000\n");
  ASSERT_TRUE(start(script, "record=take.ctl\n"));
  bool sent_goto = false, sent_end = false;
  for (int f = 0; f < 3000; ++f) {
    const int32_t at = eng_time_ms + 40;
    if (jumps.empty() && at >= 300) click_step(at);
    if (at >= 1000 && !live.l) send_live();
    if (at >= 1050 && !live.arm) send(kFarLoop), live.arm = true;
    if (at >= 1200 && !sent_goto) send("goto,00:00:01.150"), sent_goto = true;
    if (jumps.size() == 1 && at >= 2000 && !live.j) send("log,r:j"), live.j = true;
    if (jumps.size() == 3 && at >= 500 && !live.off) send("replay_loop,off"), live.off = true;
    if (jumps.size() == 3 && at >= 1500 && !sent_end) send("end"), sent_end = true;
    if (!frame()) break;
  }
  ASSERT_TRUE(sent_end);
  expect_mouse_change_stands();
  eng_shutdown();
  const std::vector<played> run = seq;
  const std::vector<int32_t> run_jumps = jumps;
  ASSERT_EQ(run_jumps, (std::vector<int32_t>{1150, 0, 0}));
  EXPECT_EQ(states(), 3);

  const std::string take = testsup::read_file("dat/take.ctl");
  EXPECT_EQ(lines_ending(take, ",seek,00:00:01.150"), 1);
  EXPECT_EQ(lines_ending(take, ",seek,00:00:00.000"), 2);
  EXPECT_EQ(lines_ending(take, ",goto,00:00:00.000"), 0);  // the gotos are notes ("# ...")
  EXPECT_EQ(lines_ending(take, ",goto,00:00:01.150"), 0);
  EXPECT_EQ(lines_ending(take, ",cmd,log,r:c"), 3);
  EXPECT_EQ(lines_ending(take, ",log,r:c"), 0);  // made again by the cmd lines
  EXPECT_EQ(lines_ending(take, ",insert,part.ctl"), 3);
  EXPECT_EQ(lines_ending(take, ",log,r:i"), 0);
  EXPECT_EQ(lines_ending(take, ",log,r:t"), 3);
  EXPECT_EQ(lines_ending(take, ",trigger,time,00:00:00.900,log,r:t"), 0);  // notes ("# ...") only
  EXPECT_NE(take.find("# 00:00:00.800,trigger,time,00:00:00.900,log,r:t\r\n"), std::string::npos);
  EXPECT_EQ(lines_ending(take, ",log,r:m 1"), 3);
  EXPECT_EQ(lines_ending(take, ",log,r:l"), 3);
  EXPECT_EQ(lines_ending(take, ",state_snap"), 3);
  EXPECT_EQ(lines_ending(take, ",log,r:j"), 2);
  // Each replay_loop line the run played once, as a note; the take's own first line ends a loop
  // armed where it is replayed.
  EXPECT_EQ(occurrences(take, kFarLoop), 1);
  EXPECT_EQ(lines_ending(take, std::string(",") + kFarLoop), 0);
  EXPECT_EQ(occurrences(take, "replay_loop,off"), 2);
  EXPECT_EQ(lines_ending(take, ",replay_loop,off"), 1);
  EXPECT_EQ(take.find("nega"), std::string::npos);
  EXPECT_EQ(take.find("posteffect"), std::string::npos);
  EXPECT_EQ(lines_ending(take, ",end"), 1);

  ASSERT_TRUE(start("", "", "take.ctl"));
  for (int f = 0; f < 3000 && frame(); ++f) {
  }
  EXPECT_EQ(jumps, run_jumps);
  // As the run went, but the line that played in a jump's frame after the jump: one frame
  // after it.
  std::vector<played> want = run;
  for (played& p : want)
    if (p.tag == "j" && p.at > 2000) p.at = 40;
  EXPECT_EQ(seq, want);
  EXPECT_EQ(states(), 6);
  EXPECT_EQ(rec_range_loop.on, 0);
  EXPECT_EQ(nega(), 0);  // the click is not in the take
}

// A take of three passes of a loop and the start of a fourth, replayed with gotos sent live: a
// goto forward in the second pass (at 0.45 s to 1.7 s) passes over the rest of that pass only,
// and a goto back in the third (at 1.2 s to 0.15 s) replays that pass from its target; the
// passes before and after play as the take holds them. The live lines sent while the take
// replays (in its first pass) do not play again in later passes, nor does a line that arrived
// with the goto back; a replay_loop line sent in the third pass before the goto back plays once,
// so "replay_loop,off" sent after it stays. The click in the editor stands.
TEST_F(RecordRulesRun, AGotoSentLiveWhileATakeReplaysActsOnThePassTheClockIsIn) {
  const std::string script = std::string(kRows).append("00:00:02.000,goto,00:00:00.000\n");
  ASSERT_TRUE(start(script, "record=take.ctl\n"));
  bool sent_end = false;
  until([&] { return sent_end && eng_time_ms >= 1600; },
        [&](int32_t at) {
          if (jumps.size() == 3 && at >= 1500 && !sent_end) send("end"), sent_end = true;
        });
  eng_shutdown();
  ASSERT_EQ(jumps, (std::vector<int32_t>{0, 0, 0}));

  ASSERT_TRUE(start("", "", "take.ctl"));
  bool forward = false, back = false;
  until([&] { return jumps.size() == 5 && eng_time_ms >= 1500; },
        [&](int32_t at) {
          if (jumps.empty() && at >= 300) click_step(at);
          if (jumps.empty() && at >= 1000 && !live.l) send_live();
          if (jumps.size() == 1 && at >= 450 && !forward) send("goto,00:00:01.700"), forward = true;
          if (jumps.size() == 3 && at >= 1050 && !live.arm) send(kFarLoop), live.arm = true;
          if (jumps.size() == 3 && at >= 1200 && !back) {
            send("goto,00:00:00.150");
            send("log,r:j");
            back = true;
          }
          if (jumps.size() == 4 && at >= 500 && !live.off) send("replay_loop,off"), live.off = true;
        });
  // The take's seeks, and the two live gotos.
  EXPECT_EQ(jumps, (std::vector<int32_t>{0, 1700, 0, 150, 0}));
  // Passes 1, 3 and 4 whole; pass 2 up to 0.45 s (the macro's values lie before it); pass 3
  // again from 0.15 s.
  EXPECT_EQ(counts(), (counted{{"s", 4}, {"m 0", 5}, {"m 1", 5}, {"m 2", 5}, {"c", 4}, {"i", 4},
                               {"t", 4}, {"l", 1}, {"j", 1}}));
  EXPECT_EQ(states(), 1);
  EXPECT_EQ(rec_range_loop.on, 0);
  expect_mouse_change_stands();
}

// The bound on the live lines held (lowered to 60 here): a flood of 70 live lines after the
// live rows in the first pass of a loop lets the oldest go, with one line; they do not play
// again (the live line and its state_snap, the live goto, the replay_loop line: the loop it
// armed stays armed), while the script's rows play every pass. Input after the flood still
// comes in and plays again each pass, and so does a line arriving in the frame of the loop's
// jump.
TEST_F(RecordRulesRun, PastTheBoundOnLiveLinesTheOldestGoAndNewInputStillComesIn) {
  rec_seek_keep_max = 60;
  ASSERT_TRUE(start(std::string(kRows).append("00:00:02.000,goto,00:00:00.000\n")));
  const int mark = log_count();
  bool sent_goto = false, flood = false, sent_n = false;
  until([&] { return jumps.size() >= 4; },
        [&](int32_t at) {
          if (jumps.empty() && at >= 300) click_step(at);
          if (jumps.empty() && at >= 1000 && !live.l) send_live();
          if (jumps.empty() && at >= 1050 && !live.arm) send(kFarLoop), live.arm = true;
          if (at >= 1200 && !sent_goto) send("goto,00:00:01.150"), sent_goto = true;
          if (jumps.size() == 1 && at >= 1300 && !flood) {
            for (int k = 0; k < 70; ++k) send("nop");
            flood = true;
          }
          if (jumps.size() == 1 && at >= 1500 && !sent_n) send("log,r:n"), sent_n = true;
          if (jumps.size() == 1 && at >= 2000 && !live.j) send("log,r:j"), live.j = true;
        });
  EXPECT_EQ(jumps, (std::vector<int32_t>{1150, 0, 0, 0}));
  EXPECT_EQ(counts(), (counted{{"s", 3}, {"m 0", 3}, {"m 1", 3}, {"m 2", 3}, {"c", 3}, {"i", 3},
                               {"t", 3}, {"l", 1}, {"j", 3}}));
  EXPECT_EQ(count("n"), 3);
  EXPECT_EQ(states(), 1);
  EXPECT_LE(rec_list.live, 60);
  EXPECT_EQ(rec_range_loop.on, 1);
  int bound_lines = 0;
  for (const std::string& l : testsup::log_lines_since(mark))
    bound_lines += l == "! record list: more than 60 live lines held for seeks back - the oldest are let go";
  EXPECT_EQ(bound_lines, 1);
  EXPECT_FALSE(testsup::log_has_since(mark, "refused"));
  expect_mouse_change_stands();
}

// A "forget" line at the loop's start keeps nothing live: what was sent live in a pass (the
// live line and its state_snap, a live goto, a replay_loop line, a line arriving in the frame
// of the loop's jump) plays in that pass only; the script's rows play every pass; the loop the
// replay_loop line armed stays armed; the click in the editor stands.
TEST_F(RecordRulesRun, AForgetLineAtTheLoopsStartKeepsNothingLive) {
  ASSERT_TRUE(start(std::string("00:00:00.000,forget\n").append(kRows).append("00:00:02.000,goto,00:00:00.000\n")));
  bool sent_goto = false;
  until([&] { return jumps.size() >= 3; },
        [&](int32_t at) {
          if (jumps.empty() && at >= 300) click_step(at);
          if (jumps.empty() && at >= 1000 && !live.l) send_live();
          if (jumps.empty() && at >= 1050 && !live.arm) send(kFarLoop), live.arm = true;
          if (at >= 1200 && !sent_goto) send("goto,00:00:01.150"), sent_goto = true;
          if (jumps.size() == 1 && at >= 2000 && !live.j) send("log,r:j"), live.j = true;
        });
  EXPECT_EQ(jumps, (std::vector<int32_t>{1150, 0, 0}));
  EXPECT_EQ(counts(), (counted{{"s", 2}, {"m 0", 2}, {"m 1", 2}, {"m 2", 2}, {"c", 2}, {"i", 2},
                               {"t", 2}, {"l", 1}, {"j", 1}}));
  EXPECT_EQ(states(), 1);
  EXPECT_EQ(rec_range_loop.on, 1);
  expect_mouse_change_stands();
}
}  // namespace record_rules
