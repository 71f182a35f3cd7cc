// A take that cannot be saved where it should: the cut file is removed, the log names the file
// really tried, and the take is saved in the working folder instead. Takes are new files,
// never reached through a link planted at their name. A launch that jumps is a note in the
// take, and what it made is written. A take larger than what is read at once is read in
// pieces as it plays, its passes let go as they are left; a script that large is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/launcher.h"
#include "control/osc.h"
#include "control/rec_take.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/script_define.h"
#include "core/time_text.h"
#include "platform/plat_file.h"
#include "tests/test_support.h"

namespace {
namespace fs = std::filesystem;

class TakeSave : public ::testing::Test {
 protected:
  void SetUp() override {
    rec_clear();
    for (int i = 0; i < 40; ++i) rec_insert(100 * i, "mixer", "cross_fade,128", 1);
  }
  void TearDown() override { rec_clear(); }
  // The text a whole save of the list writes.
  static std::string whole_take() {
    std::string t;
    for (int i = 0; i < 40; ++i) {
      char stamp[16];
      rec_format_time(stamp, 100 * i);
      t += std::string(stamp) + ",mixer,cross_fade,128\r\n";
    }
    return t + "EOF";
  }
  testsup::ScratchDir dir;
};

// Each save names the file it made: under the loose-file folder, numbered once the name is taken.
TEST_F(TakeSave, SavedTakeIsNamed) {
  plat_mkdir_p("dat/sets");
  const struct {
    const char* record;
    const char* line;
  } saves[] = {{"take.ctl", "> records < the take is saved as dat/take.ctl"},
               {"take.ctl", "> records < the take is saved as dat/take001.ctl"},
               {"sets/Night.ctl", "> records < the take is saved as dat/sets/Night.ctl"}};
  for (const auto& s : saves) {
    const int mark = log_count();
    rec_save_file(s.record);
    EXPECT_EQ(testsup::log_lines_since(mark), std::vector<std::string>{s.line});
  }
  EXPECT_EQ(testsup::read_file("dat/take001.ctl"), whole_take());
}

TEST_F(TakeSave, UnwritableFolderSavesInTheWorkingFolder) {
  plat_mkdir_p("dat");
  testsup::write_file("dat/takes", "a file where the folder should be");
  testsup::write_file("take.ctl", "an older take");
  const int mark = log_count();
  rec_save_file("takes/take.ctl");
  EXPECT_TRUE(testsup::log_has_since(mark, "error saving records to dat/takes/take.ctl"));
  EXPECT_TRUE(testsup::log_has_since(mark, "> records < the take is saved as take001.ctl instead"));
  EXPECT_EQ(testsup::read_file("take001.ctl"), whole_take());
  EXPECT_EQ(testsup::read_file("take.ctl"), "an older take");
}

// The disk fills during the write: no cut take is left to be replayed later, and the log
// names the numbered file the save really made.
TEST_F(TakeSave, FailedWriteRemovesTheCutFile) {
  plat_mkdir_p("dat");
  testsup::write_file("dat/take.ctl", "an older take");
  const int mark = log_count();
  {
    testsup::FileSizeLimit limit(300);
    rec_save_file("take.ctl");
  }
  EXPECT_TRUE(testsup::log_has_since(mark, "error saving records to dat/take001.ctl"));
  // The working folder's name is numbered too: "take.ctl" is a data file there already.
  EXPECT_TRUE(testsup::log_has_since(mark, "error saving records to take001.ctl"));
  EXPECT_TRUE(testsup::log_has_since(mark, "!! the take could not be saved !!"));
  EXPECT_FALSE(fs::exists("dat/take001.ctl"));
  EXPECT_FALSE(fs::exists("take001.ctl"));
  EXPECT_FALSE(fs::exists("take.ctl"));
  EXPECT_EQ(testsup::read_file("dat/take.ctl"), "an older take");
}

// A link at the take's name (pointing nowhere yet, or at another file) is passed over like
// any taken name: the take goes to the next number and nothing is written through the link.
TEST_F(TakeSave, LinksAtTheNameAreNotFollowed) {
  plat_mkdir_p("dat");
  fs::create_symlink(fs::absolute("outside.txt"), "dat/take.ctl");
  testsup::write_file("victim.txt", "mine");
  fs::create_symlink(fs::absolute("victim.txt"), "dat/take001.ctl");
  rec_save_file("take.ctl");
  EXPECT_FALSE(fs::exists("outside.txt"));
  EXPECT_EQ(testsup::read_file("victim.txt"), "mine");
  EXPECT_EQ(testsup::read_file("dat/take002.ctl"), whole_take());
}

// --- What a take holds, and takes read in pieces ---------------------------------------------

std::string stamp(int32_t ms) {
  char t[16];
  rec_format_time(t, ms);
  return t;
}

// A line as the OSC receiver hands it in, live.
void osc_send(const char* text) {
  char address[] = "/sormandelix";
  std::string command = text;
  osc_on_message(address, command.data());
}

std::vector<std::string>* logs_played = nullptr;
void apply_noting_logs(rec_event* ev) {
  if (logs_played && std::strcmp(ev->name, "log") == 0)
    logs_played->push_back(std::to_string(eng_time_ms) + " " + (ev->value ? ev->value : ""));
  evt_apply_entry(ev);
}

class TakeLines : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override {
    reset();
    rec_whole_max = int64_t{64} << 20;
    rec_piece_lines = 65536;
    rec_piece_frame_lines = 4096;
    rec_list_max = rec_list_max_default;
    rec_piece_read_step = int64_t{1} << 20;
    rec_seek_keep_max = rec_seek_keep_max_default;
    rec_closed_free_max = rec_closed_free_max_default;
  }
  static void reset() {
    rec_piece_close();
    rec_replay_take_end();
    rec_clear();
    lp_free_banks();
    script_define_clear();
    clock_reset();
    eng_time_ms = 0;
    eng_time_d = 0;
    rec_range_loop = {};
    eng_state = 0;
  }
  // Frames as the engine runs them: the walk, the launch, the sweep; 40 ms a frame from where
  // the walk left the clock. The most events the list held after a frame.
  int32_t frames(int n, std::vector<std::string>* played) {
    logs_played = played;
    int32_t most = 0;
    for (int f = 0; f < n; ++f) {
      rec_play_due(eng_time_ms, evt_special, apply_noting_logs);
      lp_run_pending();
      rec_free_played(eng_time_ms);
      most = std::max(most, rec_list.count);
      eng_time_ms += 40;
    }
    logs_played = nullptr;
    return most;
  }
  testsup::ScratchDir dir;
};

// A launch whose text jumps: the "preset" line is a note, what it launched is written as it
// played (its jump as the seek line), so the take moves the clock by its seek line alone. The
// heading comes first.
TEST_F(TakeLines, ALaunchThatJumpsIsANoteAndWhatItMadeIsWritten) {
  plat_mkdir_p("dat");
  testsup::write_file("p.crs", "log,pre\ngoto,00:00:00.500\n");
  ASSERT_EQ(lp_add_preset("p.crs", 0), 0);
  const char text[] = "00:00:02.000,preset,p.crs\r\n";
  rec_load_text(text, sizeof text - 1);
  eng_time_ms = 1960;
  rec_take_begin("t.ctl");
  frames(4, nullptr);  // 1960, 2000 (the launch), 2040 (its lines), 540
  rec_take_end();
  EXPECT_EQ(testsup::read_file("dat/t.ctl"),
            "# sormandelix take\r\n"
            "00:00:00.000,replay_loop,off\r\n"
            "# 00:00:02.000,preset,p.crs\r\n"
            "00:00:02.000,log,pre\r\n"
            "# 00:00:02.000,goto,00:00:00.500\r\n"
            "00:00:02.040,seek,00:00:00.500\r\n" +
                stamp(eng_time_ms) + ",end\r\nEOF");
}

// The take's lines as the frames wrote them (the heading and "EOF" left out).
std::vector<std::string> take_lines_of(const std::string& text) {
  std::vector<std::string> out = testsup::take_lines(text);
  if (!out.empty() && out.front() == "# sormandelix take") out.erase(out.begin());
  return out;
}

// A run whose first line comes late: the take ends a replay loop at 0, before anything else (a
// loop armed where it is replayed and ending before that line would never reach it).
TEST_F(TakeLines, TheLoopIsEndedAtZero) {
  plat_mkdir_p("dat");
  script_define_add("half", 50);
  const char text[] = "00:00:05.600,log,a\r\n00:00:05.700,log,b\r\n";
  rec_load_text(text, sizeof text - 1);
  rec_take_begin("t.ctl");
  frames(5800 / 40, nullptr);
  rec_take_end();
  const std::vector<std::string> lines = take_lines_of(testsup::read_file("dat/t.ctl"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "00:00:00.000,$define,half,50");
  EXPECT_EQ(lines[1], "00:00:00.000,replay_loop,off");
  EXPECT_EQ(lines[2], "00:00:05.600,log,a");
  EXPECT_EQ(lines[3], "00:00:05.700,log,b");
  EXPECT_EQ(lines[4], stamp(eng_time_ms) + ",end");
}

// A take of a take: each seek line is written at its own time, not at the frame it played in
// (40 ms frames: 1.010 plays at 1.040, 0.930 at 0.960), so the take seeks where the take did.
TEST_F(TakeLines, ATakeOfATakeSeeksAtTheSeekLinesTime) {
  plat_mkdir_p("dat");
  const char text[] = "# sormandelix take\r\n"
                      "00:00:00.000,replay_loop,off\r\n"
                      "00:00:00.100,log,a\r\n"
                      "00:00:01.010,seek,00:00:00.500\r\n"
                      "00:00:00.600,log,b\r\n"
                      "00:00:00.930,seek,00:00:00.200\r\n"
                      "00:00:00.300,log,c\r\n";
  rec_load_text(text, sizeof text - 1);
  rec_take_begin("t.ctl");
  frames(1040 / 40 + 1 + 460 / 40 + 1 + 4, nullptr);
  rec_take_end();
  std::vector<std::string> seeks;
  for (const std::string& l : take_lines_of(testsup::read_file("dat/t.ctl")))
    if (l.find(",seek,") != std::string::npos) seeks.push_back(l);
  EXPECT_EQ(seeks, (std::vector<std::string>{"00:00:01.010,seek,00:00:00.500", "00:00:00.930,seek,00:00:00.200"}));
}

// A take cut short (no "end" line) ends after its last line as at one: in the frame its last
// line plays or a seek passes over it, with a line saying so; a seek that passes over an "end"
// line ends it there, whatever follows. Read whole or in pieces (the end line then comes with a
// later piece, and the run ends in the frame that reads it). A file without the heading plays on.
TEST_F(TakeLines, ATakeCutShortEndsAfterItsLastLine) {
  plat_mkdir_p("dat");
  const std::string head = "# sormandelix take\r\n00:00:00.000,replay_loop,off\r\n00:00:00.100,log,a\r\n";
  // Lines a seek at 0.2 s to 5 s passes over: more than the pieces read ahead of it.
  std::string over = "00:00:00.200,seek,00:00:05.000\r\n";
  for (int i = 0; i < 8; ++i) over += stamp(1000 + i * 100) + ",log,c" + std::to_string(i) + "\r\n";
  const struct {
    const char* what;
    std::string text;
    int32_t ends_at;  // the frame the run ends in (-1: it plays on); read in pieces of two lines,
    int32_t piece_from, piece_before;  // within these when they differ
    const char* told;  // the time the line names (null: no line)
    std::vector<std::string> played;
  } cases[] = {
      {"no end line", head + "00:00:00.500,log,b\r\n", 520, 520, 521, "00:00:00.500", {"a", "b"}},
      {"no heading", "00:00:00.100,log,a\r\n00:00:00.500,log,b\r\n", -1, -1, 0, nullptr, {"a", "b"}},
      {"a seek back last", head + "00:00:00.500,seek,00:00:00.000\r\n", 520, 520, 521, "00:00:00.500", {"a"}},
      {"a seek passes over the last line", head + over + "00:00:02.000,log,d\r\n", 200, 5000, 6000,
       "00:00:02.000", {"a"}},
      {"a seek passes over the end line", head + over + "00:00:02.000,end\r\n00:00:06.000,log,e\r\n", 200, 5000,
       6000, nullptr, {"a"}},
      {"an end line", head + "00:00:00.500,log,b\r\n00:00:00.700,end\r\n", 720, 720, 721, nullptr, {"a", "b"}},
  };
  for (const auto& c : cases) {
    for (const bool whole : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (whole ? ", read whole" : ", read in pieces"));
      reset();
      testsup::write_file("dat/t.ctl", c.text);
      rec_whole_max = whole ? int64_t{64} << 20 : 16;
      rec_piece_lines = 2;
      const int mark = log_count();
      ASSERT_EQ(rec_load_file("t.ctl"), 1);
      EXPECT_EQ(rec_piece_active(), !whole);
      int32_t ended = -1;
      std::vector<std::string> played;
      for (int f = 0; f < 200 && ended < 0; ++f) {
        const int32_t at = eng_time_ms;
        frames(1, &played);
        if (eng_state == 2) ended = at;
      }
      if (whole || c.ends_at < 0) {
        EXPECT_EQ(ended, c.ends_at);
      } else {
        EXPECT_GE(ended, c.piece_from);
        EXPECT_LT(ended, c.piece_before);
      }
      std::vector<std::string> tags;
      for (const std::string& p : played) tags.push_back(p.substr(p.find(' ') + 1));
      EXPECT_EQ(tags, c.played);
      const std::string told =
          c.told ? std::string("> REPLAY < the take has no \"end\" line: it ends after its last line (") + c.told + ")"
                 : std::string();
      int lines = 0;
      for (const std::string& l : testsup::log_lines_since(mark)) {
        if (l.find("it ends after its last line") == std::string::npos) continue;
        ++lines;
        EXPECT_EQ(l, told);
      }
      EXPECT_EQ(lines, c.told ? 1 : 0);
    }
  }
}

// An "end" line edited in after a seek back, in that seek's pass (at 0.6 s, after the next
// pass's lines, at 0 to 0.44 s): the take ends after its last line, 0.44 s into the next pass,
// read whole or in pieces (where the pass the end line stands in is let go, unplayed, once the
// next is read: it is never looked at again).
TEST_F(TakeLines, AnEndLineLeftInAPassThatEnded) {
  plat_mkdir_p("dat");
  std::string text = "# sormandelix take\r\n00:00:00.100,log,a\r\n00:00:00.500,seek,00:00:00.000\r\n"
                     "00:00:00.600,end\r\n";
  for (int i = 0; i < 12; ++i) text += stamp(i * 40) + ",log,b" + std::to_string(i) + "\r\n";
  testsup::write_file("dat/t.ctl", text);
  for (const bool whole : {true, false}) {
    SCOPED_TRACE(whole ? "read whole" : "read in pieces");
    reset();
    rec_whole_max = whole ? int64_t{64} << 20 : 16;
    rec_piece_lines = 2;
    ASSERT_EQ(rec_load_file("t.ctl"), 1);
    int32_t ended = -1;
    for (int f = 0; f < 200 && ended < 0; ++f) {
      const int32_t at = eng_time_ms;
      frames(1, nullptr);
      if (eng_state == 2) ended = at;
    }
    EXPECT_EQ(ended, 440);
  }
}

// A take read in pieces: its forward seek passes over the lines a later piece brings before its
// target, as the whole read does (2 s to 30 s over 28 markers), and the lines after it play.
TEST_F(TakeLines, AForwardSeekPassesOverLinesOfLaterPieces) {
  plat_mkdir_p("dat");
  std::string text = "00:00:00.100,log,a\r\n00:00:02.000,seek,00:00:30.000\r\n";
  for (int i = 0; i < 28; ++i) text += stamp(2500 + i * 1000) + ",log,m" + std::to_string(i) + "\r\n";
  text += "00:00:30.000,log,b\r\n00:00:30.500,log,c\r\n";
  testsup::write_file("dat/t.ctl", text);
  for (const int32_t lines : {65536, 4, 1}) {
    SCOPED_TRACE(std::to_string(lines) + " lines a piece");
    reset();
    rec_whole_max = lines == 65536 ? int64_t{64} << 20 : 64;
    rec_piece_lines = lines;
    ASSERT_EQ(rec_load_file("t.ctl"), 1);
    EXPECT_EQ(rec_piece_active(), lines != 65536);
    std::vector<std::string> played;
    frames(2040 / 40 + 1 + 1000 / 40, &played);
    EXPECT_EQ(played, (std::vector<std::string>{"120 a", "30040 b", "30520 c"}));
  }
}

// A goto sent live into a take read in pieces passes over what a later piece brings before its
// target, as in a take read whole (2 s to 30 s over 28 markers); with a goto back to 20 s sent
// in the same frame after it, what lies from 20 s on plays as the clock comes (the markers at
// 20.5 s to 29.5 s, each in the first 40 ms frame at or after it).
TEST_F(TakeLines, AGotoSentLivePassesOverLinesOfLaterPieces) {
  plat_mkdir_p("dat");
  std::string text = "00:00:00.100,log,a\r\n";
  for (int i = 0; i < 28; ++i) text += stamp(2500 + i * 1000) + ",log,m" + std::to_string(i) + "\r\n";
  text += "00:00:30.000,log,b\r\n00:00:30.500,log,c\r\n";
  testsup::write_file("dat/t.ctl", text);
  for (const bool back : {false, true}) {
    for (const int32_t lines : {65536, 4, 1}) {
      SCOPED_TRACE(std::to_string(lines) + " lines a piece" + (back ? ", and back to 20 s" : ""));
      reset();
      rec_whole_max = lines == 65536 ? int64_t{64} << 20 : 64;
      rec_piece_lines = lines;
      ASSERT_EQ(rec_load_file("t.ctl"), 1);
      EXPECT_EQ(rec_piece_active(), lines != 65536);
      std::vector<std::string> played;
      frames(2000 / 40, &played);
      ASSERT_EQ(eng_time_ms, 2000);
      osc_send("goto,00:00:30.000");
      if (back) osc_send("goto,00:00:20.000");
      frames(1 + (back ? (30520 - 20040) / 40 + 1 : 1000 / 40), &played);
      std::vector<std::string> want{"120 a"};
      if (back) {
        for (int i = 18; i < 28; ++i) want.push_back(std::to_string(2520 + i * 1000) + " m" + std::to_string(i));
        want.insert(want.end(), {"30000 b", "30520 c"});
      } else {
        want.insert(want.end(), {"30040 b", "30520 c"});
      }
      EXPECT_EQ(played, want);
    }
  }
}

// A take of `lines` log lines l<i>, 10 ms apart from 10 ms on, loaded to be read in pieces of
// 100 lines, 8 lines a frame.
bool load_in_shares(int lines) {
  plat_mkdir_p("dat");
  std::string text;
  for (int i = 0; i < lines; ++i) text += stamp(10 + i * 10) + ",log,l" + std::to_string(i) + "\r\n";
  testsup::write_file("dat/t.ctl", text);
  rec_whole_max = 64;
  rec_piece_lines = 100;
  rec_piece_frame_lines = 8;
  return rec_load_file("t.ctl") == 1 && rec_piece_active();
}

// A piece is read over frames, a share a frame, while the playback has lines to play: 400 lines
// 10 ms apart in pieces of 100 and shares of 8 lines. No frame adds more than a share to the
// list, and every line plays once, in order, in the first 40 ms frame at or after its time.
TEST_F(TakeLines, APieceIsReadOverFramesAShareAFrame) {
  ASSERT_TRUE(load_in_shares(400));
  std::vector<std::string> want;
  for (int i = 0; i < 400; ++i)
    want.push_back(std::to_string((10 + i * 10 + 39) / 40 * 40) + " l" + std::to_string(i));
  std::vector<std::string> played;
  int32_t most_added = 0;
  for (int f = 0; f < 4020 / 40 + 1; ++f) {
    const int32_t before = rec_list.count;
    frames(1, &played);
    most_added = std::max(most_added, rec_list.count - before);
  }
  EXPECT_LE(most_added, 8);
  EXPECT_EQ(played, want);
}

// The list full while a piece is read over frames (its bound lowered to what it holds, 0.88 s
// in, for ten frames: the lines played are kept for seeks back): the reader says so once and
// waits; once there is room it reads on, and every line plays once, in order.
TEST_F(TakeLines, AListFullInThePieceBeingReadIsToldOnceAndTheReadGoesOn) {
  ASSERT_TRUE(load_in_shares(300));
  std::vector<std::string> want;
  for (int i = 0; i < 300; ++i) want.push_back("l" + std::to_string(i));
  std::vector<std::string> played;
  frames(880 / 40, &played);  // the second piece is read from 0.8 s on, 8 lines a frame
  const int mark = log_count();
  rec_list_max = rec_list.count + 1;
  frames(10, &played);
  rec_list_max = rec_list_max_default;
  frames(2800 / 40, &played);
  for (std::string& p : played) p = p.substr(p.find(' ') + 1);
  std::string all;
  for (const std::string& p : played) all += p + " ";
  EXPECT_EQ(played, want) << all;
  int told = 0;
  for (const std::string& l : testsup::log_lines_since(mark))
    told += l == "! record list full: the next lines of t.ctl wait for room";
  EXPECT_EQ(told, 1);
}

// Six passes of 200 lines (a take of a loop): the bound of a whole read lowered to 4 KB and the
// pieces to 16 lines, the take is read in pieces as it plays; every line plays once, in order,
// at its time, and the list never holds much more than the pass that plays.
TEST_F(TakeLines, ALargeTakeIsReadInPiecesAsItPlays) {
  plat_mkdir_p("dat");
  std::string take = "00:00:00.000,$define,half,50\r\n";
  std::vector<std::string> want;
  for (int pass = 0; pass < 6; ++pass) {
    for (int i = 0; i < 200; ++i) {
      const int32_t t = i * 100;
      const std::string tag = "p" + std::to_string(pass) + "." + std::to_string(i);
      // A frame after the seek back is at 40 ms; else the first at or after the line's time.
      const int32_t at = pass > 0 && t == 0 ? 40 : (t + 39) / 40 * 40;
      if (i == 199) {
        take += "+$half,log," + tag + "\r\n";  // 19.85 s: a relative line with a constant
        want.push_back(std::to_string((19850 + 39) / 40 * 40) + " " + tag);
      } else {
        take += stamp(t) + ",log," + tag + "\r\n";
        want.push_back(std::to_string(at) + " " + tag);
      }
    }
    take += stamp(20000) + ",seek,00:00:00.000\r\n";
  }
  take += "EOF";
  testsup::write_file("dat/take.ctl", take);
  rec_whole_max = 4096;
  rec_piece_lines = 16;
  const int mark = log_count();
  ASSERT_EQ(rec_load_file("take.ctl"), 1);
  EXPECT_TRUE(testsup::log_has_since(mark, "> REPLAY < take.ctl holds " + std::to_string(take.size()) +
                                               " bytes, more than 4096 read at once: a take, read "
                                               "in pieces as it plays"));
  EXPECT_TRUE(rec_piece_active());
  EXPECT_LE(rec_list.count, 16 + 1);  // the first piece (and the constant)
  std::vector<std::string> played;
  const int32_t most = frames(6 * 20000 / 40 + 100, &played);
  EXPECT_EQ(played, want);
  for (size_t k = 0; k < played.size() && k < want.size(); ++k)
    if (played[k] != want[k]) {
      ADD_FAILURE() << k << ": " << played[k] << " / " << want[k];
      break;
    }
  EXPECT_EQ(played.size(), want.size());
  EXPECT_FALSE(rec_piece_active());
  // The pass that plays (200 lines, all within the minute kept for live seeks), the pieces read
  // ahead and the seek lines: never near the 1,206 lines of the file.
  EXPECT_LT(most, 320);
  EXPECT_GT(most, 200);
}

// Three passes of 600 lines read in pieces, what the sweep may free of an ended pass in a frame
// lowered to 100: the frame a pass starts in frees no more than that (the pass ended goes over
// the next frames), every line still plays once at its time, and the passes ended are freed.
TEST_F(TakeLines, APassThatEndedIsFreedAShareAFrame) {
  plat_mkdir_p("dat");
  std::string take;
  std::vector<std::string> want;
  for (int pass = 0; pass < 3; ++pass) {
    for (int i = 0; i < 600; ++i) {
      take += stamp(i * 10) + ",log,p" + std::to_string(pass) + "." + std::to_string(i) + "\r\n";
      // The frame after the seek back is at 40 ms; else the first at or after the line's time.
      const int32_t at = pass > 0 && i * 10 < 40 ? 40 : (i * 10 + 39) / 40 * 40;
      want.push_back(std::to_string(at) + " p" + std::to_string(pass) + "." + std::to_string(i));
    }
    take += stamp(6000) + ",seek,00:00:00.000\r\n";
  }
  testsup::write_file("dat/take.ctl", take);
  rec_whole_max = 4096;
  rec_piece_lines = 256;
  rec_closed_free_max = 100;
  ASSERT_EQ(rec_load_file("take.ctl"), 1);
  logs_played = nullptr;
  std::vector<std::string> played;
  int32_t most_freed = 0;
  for (int f = 0; f < 3 * 6000 / 40 + 40; ++f) {
    logs_played = &played;
    rec_play_due(eng_time_ms, evt_special, apply_noting_logs);
    logs_played = nullptr;
    const int32_t before = rec_list.count;
    rec_free_played(eng_time_ms);
    most_freed = std::max(most_freed, before - rec_list.count);
    eng_time_ms += 40;
  }
  EXPECT_EQ(played, want);
  EXPECT_LE(most_freed, 100);
  EXPECT_GE(most_freed, 90);
  // What is left: the last pass (kept for a live seek within the minute) and the pieces' ends.
  EXPECT_LE(rec_list.count, 600 + 2);
}

// Read in pieces, a file gives the list a whole read gives (every line form, bad lines skipped
// with the same lines), whatever the pieces' size and however its reads cut its lines.
TEST_F(TakeLines, PiecesReadAsTheWholeFileReads) {
  plat_mkdir_p("dat");
  const std::string text = std::string("\xEF\xBB\xBF") + "00:00:00.100,log,a\r\n" +
                           "0a:00:01.000,log,bad stamp\n" + "+200,log,b\r" + "+\n" +
                           std::string(1500, 'x') + "\r\n" + "nameonly\n" + "  00:00:01.000, log , c \n" +
                           std::string(1023, 'y') + "\n" + "00:00:02.000,cmd,log,d;log,e\n" + "eof\n" +
                           "00:00:03.000,log,after eof\n";
  rec_load_text(text.data(), static_cast<int32_t>(text.size()));
  std::vector<std::string> whole;
  for (const rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next)
    whole.push_back(std::to_string(e->time) + " " + e->name + (e->value ? std::string(",") + e->value : ""));
  ASSERT_EQ(whole.size(), 6u);
  EXPECT_EQ(whole[0], "100 log,a");
  EXPECT_EQ(whole[1], "300 log,b");
  EXPECT_EQ(whole[2], "300 nameonly");
  EXPECT_EQ(whole[5], "2000 cmd,log,d;log,e");
  testsup::write_file("dat/t.ctl", text);
  rec_whole_max = 64;
  const struct {
    int32_t lines;
    int64_t read;  // bytes a read takes
  } pieces[] = {{1, 1}, {2, 2}, {5, 7}, {64, 3}, {3, int64_t{1} << 20}};
  for (const auto& piece : pieces) {
    SCOPED_TRACE(std::to_string(piece.lines) + " lines, reads of " + std::to_string(piece.read));
    rec_piece_lines = piece.lines;
    rec_piece_read_step = piece.read;
    const int mark = log_count();
    ASSERT_EQ(rec_load_file("t.ctl"), 1);
    // Everything due at once: each walk reads the next piece.
    for (int w = 0; w < 40 && rec_piece_active(); ++w) rec_play_due(INT32_MAX, nullptr, nullptr);
    EXPECT_FALSE(rec_piece_active());
    std::vector<std::string> got;
    for (const rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next)
      got.push_back(std::to_string(e->time) + " " + e->name + (e->value ? std::string(",") + e->value : ""));
    EXPECT_EQ(got, whole);
    const auto lines = testsup::log_lines_since(mark);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "! records line over 1023 characters: skipped"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "! time stamp 0a:00:01.000 is not all digits: line skipped"), 1);
  }
}

// A file larger than a whole read that is no take (a line of it jumps, or it holds a zero byte)
// is refused as before, with a line saying why; the list stays empty.
TEST_F(TakeLines, ALargeScriptIsRefused) {
  plat_mkdir_p("dat");
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += stamp(i * 100) + ",log,n\r\n";
  const struct {
    const char* what;
    std::string text;
    const char* why;
  } cases[] = {
      {"goto", lines + "00:00:05.000,goto,00:00:00.000\r\n", "a line of it jumps on its own"},
      {"cmd goto", lines + "00:00:05.000,cmd,log,x;goto,00:00:00.000\r\n", "a line of it jumps on its own"},
      {"replay_loop", lines + "00:00:00.000,replay_loop,0,5000\r\n", "a line of it jumps on its own"},
      {"zero byte", lines + std::string(1, '\0') + "log,x\r\n", "it holds a zero byte"},
  };
  rec_whole_max = 512;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsup::write_file("dat/big.ctl", c.text);
    const int mark = log_count();
    EXPECT_EQ(rec_load_file("big.ctl"), 0);
    EXPECT_EQ(rec_list.count, 0);
    EXPECT_FALSE(rec_piece_active());
    EXPECT_EQ(testsup::log_lines_since(mark),
              (std::vector<std::string>{
                  "> REPLAY < big.ctl holds " + std::to_string(c.text.size()) +
                      " bytes, more than 512 read at once: reading it through for a line that jumps",
                  std::string("! big.ctl is no take (") + c.why + "): a script is read whole",
                  "! dat/big.ctl holds " + std::to_string(c.text.size()) + " bytes, more than the 512 it may - not read",
                  "FILEREAD ERROR: big.ctl"}));
  }
  // "replay_loop,off" (a take's first line) and notes are no jump, nor a cmd line whose parts
  // only hold the word in their values; a cmd part that is a goto (however it is stamped or
  // spaced, or inside a cmd part) or arms the loop is.
  const struct {
    const char* line;
    bool jumps;
  } lines_read[] = {
      {"00:00:00.000,replay_loop,off", false},
      {"# 00:00:01.000,goto,00:00:00.000", false},
      {"00:00:01.000,cmd,log,goto home", false},
      {"00:00:01.000,cmd,log,a;log,goto;osc_text,replay_loop", false},
      {"00:00:01.000,cmd,log,x;replay_loop,off", false},
      {"00:00:01.000,cmd,goto_scene,2", false},
      {"00:00:01.000,cmd,# goto,00:00:00.000", false},
      {"00:00:01.000,log,cmd;goto,00:00:00.000", false},
      {"00:00:01.000,cmd,log,x; goto ,00:00:00.000", true},
      {"00:00:01.000,cmd,00:00:02.000,goto,00:00:00.000", true},
      {"00:00:01.000,cmd,+100,goto,00:00:00.000", true},
      {"00:00:01.000,cmd,log,x;replay_loop,0,5000", true},
      {"00:00:01.000,cmd,cmd,goto,00:00:00.000", true},
  };
  rec_piece_lines = 4;
  for (const auto& c : lines_read) {
    SCOPED_TRACE(c.line);
    testsup::write_file("dat/big.ctl", std::string(c.line) + "\r\n" + lines);
    const int mark = log_count();
    EXPECT_EQ(rec_load_file("big.ctl"), c.jumps ? 0 : 1);
    EXPECT_EQ(rec_piece_active(), !c.jumps);
    EXPECT_EQ(testsup::log_has_since(mark, "read in pieces as it plays"), !c.jumps);
    EXPECT_EQ(testsup::log_has_since(mark, "! big.ctl is no take (a line of it jumps on its own): a script is read whole"),
              c.jumps);
    rec_piece_close();
  }
}

// A replay is a take when its first line, as the reader gives it (an editor's UTF-8 mark and
// blanks around it left out), is the heading, read whole or in pieces; the heading further
// down, another comment or none make no take. A load of another file or the end of the replay
// ends it. Of a take, the seek line right after the timeline's note is the timeline's: when it
// plays, its place in the clock's seeks is kept for the timeline's music; a seek line after
// any other line is not.
TEST_F(TakeLines, AReplayIsATakeByItsFirstLine) {
  plat_mkdir_p("dat");
  const std::string body = "00:00:00.100,log,a\r\n";
  const struct {
    const char* what;
    std::string text;
    bool take;
  } cases[] = {
      {"the heading first", "# sormandelix take\r\n" + body, true},
      {"after an editor's mark, with blanks", "\xEF\xBB\xBF  # sormandelix take \n" + body, true},
      {"the heading alone", "# sormandelix take", true},
      {"the heading second", body + "# sormandelix take\r\n", false},
      {"after an empty line", "\r\n# sormandelix take\r\n" + body, false},
      {"after a line too long", std::string(1100, 'x') + "\n# sormandelix take\r\n" + body, false},
      {"another comment", "# sormandelix takes\r\n" + body, false},
      {"no heading", body, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsup::write_file("dat/t.ctl", c.text);
    for (const int64_t whole : {int64_t{64} << 20, int64_t{8}}) {
      rec_whole_max = whole;
      const int mark = log_count();
      ASSERT_EQ(rec_load_file("t.ctl"), 1) << whole;
      EXPECT_EQ(rec_replay_is_take(), c.take) << whole;
      EXPECT_EQ(testsup::log_has_since(
                    mark, "> REPLAY < t.ctl is a take: the timeline posts no cues and makes no jumps of its own"),
                c.take)
          << whole;
      rec_piece_close();
    }
    rec_whole_max = int64_t{64} << 20;
    rec_load_text(c.text.data(), static_cast<int32_t>(c.text.size()));
    EXPECT_EQ(rec_replay_is_take(), c.take);
  }
  // Another load, and the end of the replay, end it.
  const std::string take = "# sormandelix take\r\n" + body;
  rec_load_text(take.data(), static_cast<int32_t>(take.size()));
  ASSERT_TRUE(rec_replay_is_take());
  rec_load_text(body.data(), static_cast<int32_t>(body.size()));
  EXPECT_FALSE(rec_replay_is_take());
  rec_load_text(take.data(), static_cast<int32_t>(take.size()));
  rec_take_end();
  EXPECT_FALSE(rec_replay_is_take());

  // Three seek lines: after the timeline's loop note, after a goto's note, after the timeline's
  // start note with another line between.
  const std::string seeks = "# sormandelix take\r\n"
                            "00:00:00.100,log,a\r\n"
                            "# 00:00:01.000 the timeline loops\r\n"
                            "00:00:01.000,seek,00:00:00.200\r\n"
                            "00:00:00.300,log,b\r\n"
                            "# 00:00:01.000,goto,00:00:00.400\r\n"
                            "00:00:01.000,seek,00:00:00.400\r\n"
                            "# 00:00:01.000 the timeline starts again\r\n"
                            "00:00:00.900,log,c\r\n"
                            "00:00:01.000,seek,00:00:00.500\r\n";
  rec_load_text(seeks.data(), static_cast<int32_t>(seeks.size()));
  std::vector<int32_t> followed;
  uint32_t seen = rec_replay_timeline_seek(nullptr);
  for (int f = 0; f < 200 && followed.size() < 4; ++f) {
    rec_play_due(eng_time_ms, evt_special, evt_apply_entry);
    int32_t to = -1;
    if (rec_replay_timeline_seek(&to) != seen) {
      seen = rec_replay_timeline_seek(nullptr);
      EXPECT_EQ(seen, clock_seek_count);
      followed.push_back(to);
    }
    eng_time_ms += 40;
  }
  EXPECT_EQ(followed, (std::vector<int32_t>{200}));
  EXPECT_GE(clock_seek_count, 3u);
}

}  // namespace
