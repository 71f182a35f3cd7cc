// The timeline: its music in sound slot 7 follows the engine clock, its cues reach the record
// list once per start, and a stop clears both.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/launcher.h"
#include "control/osc.h"
#include "control/rec_take.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/pack_writer.h"
#include "core/sound.h"
#include "control/timeline.h"
#include "platform/plat_audio.h"
#include "tests/test_support.h"

using testsup::log_has_since;
using testsup::ScratchDir;

namespace {
// Half a second of a quiet 16-bit stereo tone.
std::string small_wav() {
  const uint32_t frames = 22050;
  std::string w = "RIFF";
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w.push_back(static_cast<char>(v >> (8 * i))); };
  auto u16 = [&](uint32_t v) { for (int i = 0; i < 2; ++i) w.push_back(static_cast<char>(v >> (8 * i))); };
  u32(36 + frames * 4);
  w += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(2);
  u32(44100);
  u32(44100 * 4);
  u16(4);
  u16(16);
  w += "data";
  u32(frames * 4);
  for (uint32_t i = 0; i < frames; ++i) {
    const int v = static_cast<int>(std::lround(3000.0 * std::sin(i * 0.05)));
    u16(static_cast<uint32_t>(v));
    u16(static_cast<uint32_t>(v));
  }
  return w;
}

struct seen_event {
  int32_t time;
  std::string name, value;
  uint8_t played;
};

std::vector<seen_event> record_list() {
  std::vector<seen_event> out;
  for (rec_event* e = &rec_list.head; e && e != rec_list.tail; e = e->next)
    out.push_back({e->time, e->name ? e->name : "", e->value ? e->value : "", rec_is_played(e)});
  return out;
}

class Timeline : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", (dir_.path() + "/played.raw").c_str(), 1);
    plat_audio_quit();
    snd_init();
    cfg_reset();
    rec_clear();
    rec_range_loop = {};
    clock_seek(0);
    ASSERT_EQ(::mkdir("dat", 0755), 0);
  }
  void TearDown() override {
    gui_timeline_stop();
    gui_timeline_clear();
    timeline_state.loop_on = 0;
    timeline_state.loop_start = timeline_state.loop_end = 0;
    timeline_cursor = 0;
    timeline_mode_on = 0;
    lp_free_banks();
    snd_release_all();
    plat_audio_quit();
    cfg_reset();
    rec_clear();
    rec_range_loop = {};
    clock_seek(0);
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
  }
  ScratchDir dir_;
};
}  // namespace

namespace {
std::vector<std::string> fired;
int no_special(rec_event*) { return 0; }
void keep_fired(rec_event* ev) {
  fired.push_back(std::to_string(ev->time) + " " + ev->name + (ev->value ? std::string(" ") + ev->value : ""));
}
std::vector<std::string> play_until(int32_t now) {
  fired.clear();
  rec_play_due(now, no_special, keep_fired);
  return fired;
}
}  // namespace

TEST_F(Timeline, LoadOpensTheMusicInSlotSevenAndReadsTheCues) {
  testsup::write_file("dat/song.wav", small_wav());
  testsup::write_file("dat/cues.ctd",
                      "a.sta 1000 0 0 cross 1\r\n"
                      "b.sta 20000 1 3001 5 1\r\n"
                      "c.sta 500 0 0 cross 0\r\n"
                      "d.sta 4000 1 800 cross 1\r\n");
  cfg_add_line("timeline_music=song.wav");
  cfg_add_line("timeline=cues.ctd");
  gui_timeline_load();
  EXPECT_EQ(timeline_state.music_loaded, 1);
  EXPECT_EQ(snd_slots[timeline_music_slot].open, 1);
  ASSERT_EQ(timeline_state.count, 4);
  EXPECT_STREQ(timeline_state.cues[1].name, "b.sta");
  EXPECT_EQ(timeline_state.cues[1].time, 20000);
  EXPECT_EQ(timeline_state.cues[1].xfade_time, 3001);
  EXPECT_EQ(timeline_state.cues[2].active, 0);
}

TEST_F(Timeline, StartPostsActiveCuesOnceAndSeeksClockAndMusic) {
  testsup::write_file("dat/song.wav", small_wav());
  testsup::write_file("dat/cues.ctd",
                      "a.sta 1000 0 0 cross 1\r\n"
                      "b.sta 20000 1 3001 5 1\r\n"
                      "c.sta 500 0 0 cross 0\r\n"
                      "d.sta 4000 1 800 cross 1\r\n");
  cfg_add_line("timeline_music=song.wav");
  cfg_add_line("timeline=cues.ctd");
  cfg_add_line("timeline_time=1500");
  gui_timeline_load();
  gui_timeline_start();
  EXPECT_EQ(timeline_playing, 1);
  EXPECT_EQ(eng_time_ms, 1500);
  EXPECT_TRUE(snd_playing(timeline_music_slot));

  const std::vector<seen_event> want = {
      {1000, "insert", "a.sta", 0},
      {4000, "insert", "d.sta", 0},
      {4000, "fx_scene_fade", "800,cross,10", 0},
      {18500, "fx_scene_fade", "3001,motion,10", 0},  // motion starts half its time early
      {20000, "insert", "b.sta", 0},
  };
  auto check = [&](const char* when) {
    const std::vector<seen_event> got = record_list();
    ASSERT_EQ(got.size(), want.size()) << when;
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].time, want[i].time) << when << " " << i;
      EXPECT_EQ(got[i].name, want[i].name) << when << " " << i;
      EXPECT_EQ(got[i].value, want[i].value) << when << " " << i;
      EXPECT_EQ(got[i].played, want[i].played) << when << " " << i;
    }
  };
  check("first start");

  // A second start while playing: back to the start, every cue waits once more, in place of
  // what still waited (here the cues after 4 s).
  EXPECT_EQ(play_until(4000), (std::vector<std::string>{"1000 insert a.sta", "4000 insert d.sta",
                                                        "4000 fx_scene_fade 800,cross,10"}));
  clock_seek(7000);
  snd_seek(timeline_music_slot, 7.0);
  gui_timeline_start();
  EXPECT_EQ(eng_time_ms, 1500);
  EXPECT_EQ(snd_last_seek(timeline_music_slot), 1.5);
  EXPECT_TRUE(snd_playing(timeline_music_slot));
  EXPECT_EQ(play_until(30000), (std::vector<std::string>{"1000 insert a.sta", "4000 insert d.sta",
                                                         "4000 fx_scene_fade 800,cross,10",
                                                         "18500 fx_scene_fade 3001,motion,10",
                                                         "20000 insert b.sta"}));
  EXPECT_TRUE(play_until(30000).empty());

  gui_timeline_stop();
  EXPECT_EQ(timeline_playing, 0);
  EXPECT_EQ(eng_time_ms, 0);
  EXPECT_TRUE(record_list().empty());
  EXPECT_FALSE(snd_playing(timeline_music_slot));
  EXPECT_EQ(snd_slots[timeline_music_slot].open, 1);  // stopped, not closed

  // After a stop a start posts the cues again, once.
  gui_timeline_start();
  check("start after stop");
}

TEST_F(Timeline, LoopOnStartsAtTheLoopStartWithEarlierCuesPlayed) {
  testsup::write_file("dat/cues.ctd", "a.sta 1000 0 0 cross 1\r\nb.sta 12000 0 0 cross 1\r\n");
  cfg_add_line("timeline=cues.ctd");
  gui_timeline_load();
  timeline_state.loop_on = 1;
  timeline_state.loop_start = 10000;
  timeline_state.loop_end = 60000;
  gui_timeline_start();
  EXPECT_EQ(eng_time_ms, 10000);
  const std::vector<seen_event> got = record_list();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].played, 1);
  EXPECT_EQ(got[1].played, 0);
}

TEST_F(Timeline, MissingMusicIsLoggedAndTheTimelineRunsWithout) {
  cfg_add_line("timeline_music=nothing-here.mp3");
  const int mark = log_count();
  gui_timeline_load();
  EXPECT_TRUE(log_has_since(mark, "> timeline < error init sound file: nothing-here.mp3"));
  EXPECT_EQ(timeline_state.music_loaded, 0);
  EXPECT_EQ(timeline_state.count, 0);  // no timeline file either
  gui_timeline_start();
  EXPECT_EQ(timeline_playing, 1);
  EXPECT_FALSE(snd_playing(timeline_music_slot));
}

TEST_F(Timeline, ToggleStopsWhenPlayingElseStarts) {
  gui_timeline_load();
  gui_timeline_toggle();
  EXPECT_EQ(timeline_playing, 1);
  gui_timeline_toggle();
  EXPECT_EQ(timeline_playing, 0);
}

TEST_F(Timeline, FileLinesFollowTheReadingRules) {
  const std::string long_name(timeline_name_max, 'n');
  struct row {
    const char* name;
    std::string text;
    int32_t count;
    int32_t cue;  // the cue checked
    const char* preset;
    int32_t time, xfade_time;
    uint8_t type, active;
    const char* log;  // a line logged, or null
  } rows[] = {
      {"time abc: the record is refused", "a 100 1 300 adds 1\r\nb abc 0 0 cross 0\r\n", 1, 0, "a", 100, 300, 1, 1,
       "TIMELINE: record refused, a field is missing or bad: b abc 0 0 cross 0"},
      {"digits 5 give motion", "a 100 1 300 5 1\r\n", 1, 0, "a", 100, 300, 5, 1, nullptr},
      {"the name motion too", "a 100 1 300 motion 1\r\n", 1, 0, "a", 100, 300, 5, 1, nullptr},
      {"an unknown name keeps the index", "a 1 0 0 blow 1\r\nb 2 0 0 fade 0\r\n", 2, 1, "b", 2, 0, 2, 0, nullptr},
      {"an empty line is passed over", "a 7 1 9 adds_blur 1\r\n\r\n  \r\nb 8 0 0 cross 0\r\n", 2, 1, "b", 8, 0, 0, 0,
       nullptr},
      {"comment lines are passed over", "a 7 1 9 cross 1\r\n# more\r\n; and more\r\nb 8 0 0 cross 1\r\n", 2, 1, "b",
       8, 0, 0, 1, nullptr},
      {"a cut last record is refused", "a 7 1 9 cross 1\r\nb 8 0", 1, 0, "a", 7, 9, 0, 1,
       "TIMELINE: record refused, a field is missing or bad: b 8 0"},
      {"an over-long name is refused", "a 7 1 9 cross 1\r\n" + long_name + " 8 0 0 cross 1\r\nc 9 0 0 cross 0\r\n", 2,
       1, "c", 9, 0, 0, 0, "TIMELINE: record refused, a field is missing or bad: nnnn"},
  };
  for (const row& r : rows) {
    testsup::write_file("dat/cues.ctd", r.text);
    cfg_reset();
    cfg_add_line("timeline=cues.ctd");
    const int mark = log_count();
    gui_timeline_load();
    ASSERT_EQ(timeline_state.count, r.count) << r.name;
    const timeline_cue& c = timeline_state.cues[r.cue];
    EXPECT_STREQ(c.name, r.preset) << r.name;
    EXPECT_EQ(c.time, r.time) << r.name;
    EXPECT_EQ(c.xfade_time, r.xfade_time) << r.name;
    EXPECT_EQ(c.xfade_type, r.type) << r.name;
    EXPECT_EQ(c.active, r.active) << r.name;
    EXPECT_EQ(c.bank, 0) << r.name;
    EXPECT_EQ(c.slot, 0) << r.name;
    if (r.log) EXPECT_TRUE(log_has_since(mark, r.log)) << r.name;
    else EXPECT_FALSE(log_has_since(mark, "TIMELINE:")) << r.name;
  }
  // Cues past the table's 1,024 are counted in one log line.
  std::string many;
  for (int i = 0; i < 1030; ++i) many += "p" + std::to_string(i) + " " + std::to_string(i) + " 0 0 cross 1\r\n";
  testsup::write_file("dat/cues.ctd", many + "# end\r\n");
  const int mark = log_count();
  gui_timeline_load();
  EXPECT_EQ(timeline_state.count, 1024);
  EXPECT_STREQ(timeline_state.cues[1023].name, "p1023");
  EXPECT_TRUE(log_has_since(mark, "TIMELINE: 6 records past the limit of 1024 skipped"));
  // A damaged list names its first eight bad records and counts the rest.
  std::string damaged = "a 1 0 0 cross 1\r\n";
  for (int i = 0; i < 12; ++i) damaged += "bad" + std::to_string(i) + " x\r\n";
  testsup::write_file("dat/cues.ctd", damaged + "b 2 0 0 cross 1\r\n");
  const int bad = log_count();
  gui_timeline_load();
  EXPECT_EQ(timeline_state.count, 2);
  int named = 0;
  for (const std::string& l : testsup::log_lines_since(bad)) named += l.find("TIMELINE: record refused") != std::string::npos;
  EXPECT_EQ(named, 8);
  EXPECT_TRUE(log_has_since(bad, "TIMELINE: 4 more records refused"));
}

TEST_F(Timeline, StartTimeFiresEarlierCuesInTheFirstFrame) {
  testsup::write_file("dat/song.wav", small_wav());
  testsup::write_file("dat/cues.ctd",
                      "late 70000 0 0 cross 1\r\nb 30000 0 0 cross 1\r\na 1000 0 0 cross 1\r\noff 2000 0 0 cross 0\r\n");
  cfg_add_line("timeline_music=song.wav");
  cfg_add_line("timeline=cues.ctd");
  cfg_add_line("timeline_time=65000");
  gui_timeline_load();
  gui_timeline_start();
  EXPECT_EQ(eng_time_ms, 65000);
  EXPECT_EQ(snd_last_seek(timeline_music_slot), 65.0);
  EXPECT_EQ(play_until(eng_time_ms), (std::vector<std::string>{"1000 insert a", "30000 insert b"}));
  EXPECT_EQ(play_until(70000), (std::vector<std::string>{"70000 insert late"}));
}

TEST_F(Timeline, LoopReturnsToItsStartAndFiresTheCuesFromThereOnceMore) {
  testsup::write_file("dat/song.wav", small_wav());
  testsup::write_file("dat/cues.ctd", "a 5000 0 0 cross 1\r\nb 12000 0 0 cross 1\r\nc 25000 0 0 cross 1\r\n");
  cfg_add_line("timeline_music=song.wav");
  cfg_add_line("timeline=cues.ctd");
  gui_timeline_load();
  timeline_cursor = 10000;
  gui_timeline_set_range(2);
  timeline_cursor = 20000;
  EXPECT_EQ(gui_timeline_set_range(3), 20000);
  timeline_state.loop_on = 1;
  gui_timeline_start();
  EXPECT_EQ(eng_time_ms, 10000);
  EXPECT_TRUE(play_until(10000).empty());  // "a" lies before the loop: never fired
  EXPECT_EQ(play_until(19999), (std::vector<std::string>{"12000 insert b"}));
  EXPECT_EQ(snd_last_seek(timeline_music_slot), 10.0);
  clock_seek(20000);
  snd_seek(timeline_music_slot, 20.0);
  gui_timeline_loop_check();
  EXPECT_EQ(eng_time_ms, 10000);
  EXPECT_EQ(snd_last_seek(timeline_music_slot), 10.0);  // the music returns with the clock
  EXPECT_EQ(play_until(19999), (std::vector<std::string>{"12000 insert b"}));
  EXPECT_TRUE(play_until(19999).empty());  // once per pass
  gui_timeline_loop_check();             // before the end: nothing
  EXPECT_EQ(eng_time_ms, 10000);
  // A loop end set before the start is kept at the start.
  timeline_cursor = 3000;
  EXPECT_EQ(gui_timeline_set_range(3), 10000);
}

// A cue dragged to another time while the timeline plays fires at its new time after the
// next start, not at the old one too; a cue switched off meanwhile does not fire.
TEST_F(Timeline, StartWhilePlayingTakesTheCuesAsTheyAreNow) {
  testsup::write_file("dat/cues.ctd", "a 1000 0 0 cross 1\r\nb 5000 0 0 cross 1\r\nc 6000 0 0 cross 1\r\n");
  cfg_add_line("timeline=cues.ctd");
  gui_timeline_load();
  gui_timeline_start();
  EXPECT_EQ(play_until(2000), (std::vector<std::string>{"1000 insert a"}));
  clock_seek(2000);
  timeline_state.cues[1].time = 8000;
  timeline_state.cues[2].active = 0;
  gui_timeline_start();
  EXPECT_EQ(eng_time_ms, 0);
  EXPECT_EQ(play_until(10000), (std::vector<std::string>{"1000 insert a", "8000 insert b"}));
}

// Each loop pass posts the cues in place of those of the pass before that still wait (a cue
// after the loop end never fires in the loop): with the loop switched off after three passes,
// that cue fires once, not once for every pass.
TEST_F(Timeline, LoopPassesLeaveNoCueWaitingTwice) {
  testsup::write_file("dat/cues.ctd", "a 12000 0 0 cross 1\r\nc 25000 1 400 cross 1\r\n");
  cfg_add_line("timeline=cues.ctd");
  gui_timeline_load();
  timeline_state.loop_on = 1;
  timeline_state.loop_start = 10000;
  timeline_state.loop_end = 20000;
  gui_timeline_start();
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_EQ(play_until(19999), (std::vector<std::string>{"12000 insert a"})) << pass;
    clock_seek(20000);
    gui_timeline_loop_check();
    EXPECT_EQ(eng_time_ms, 10000) << pass;
  }
  // The cue after the end waits once in the list, not once a pass.
  int held_c = 0;
  for (const seen_event& e : record_list()) held_c += e.value == "c" || e.value == "400,cross,10";
  EXPECT_EQ(held_c, 2);  // its "insert" and its fade
  timeline_state.loop_on = 0;
  EXPECT_EQ(play_until(19999), (std::vector<std::string>{"12000 insert a"}));
  clock_seek(30000);
  gui_timeline_loop_check();
  EXPECT_EQ(play_until(30000), (std::vector<std::string>{"25000 insert c", "25000 fx_scene_fade 400,cross,10"}));
  EXPECT_TRUE(play_until(40000).empty());
}

// A cut of the list ("timeline_delete_up") takes the cues after it until the next start: a
// seek back later brings again those before the cut, not those it took.
TEST_F(Timeline, SeekBackAfterACutBringsOnlyWhatTheCutLeft) {
  testsup::write_file("dat/cues.ctd", "a 1000 0 0 cross 1\r\nb 3000 0 0 cross 1\r\nc 6000 0 0 cross 1\r\n");
  cfg_add_line("timeline=cues.ctd");
  gui_timeline_load();
  gui_timeline_start();
  EXPECT_EQ(play_until(2000), (std::vector<std::string>{"1000 insert a"}));
  clock_seek(2000);
  rec_cut_after(4000);
  gui_timeline_loop_check();
  EXPECT_EQ(play_until(3000), (std::vector<std::string>{"3000 insert b"}));
  rec_seek_back(500, 3000);
  clock_seek(500);
  gui_timeline_loop_check();
  EXPECT_EQ(play_until(10000), (std::vector<std::string>{"1000 insert a", "3000 insert b"}));
  // The next start posts every cue again.
  gui_timeline_start();
  EXPECT_EQ(play_until(10000), (std::vector<std::string>{"1000 insert a", "3000 insert b", "6000 insert c"}));
}

// A loop whose end is at or before its start (equal ends from the buttons, crossed handles)
// never restarts: the clock runs on and no cue is posted again.
TEST_F(Timeline, EmptyOrInvertedLoopDoesNotRestart) {
  testsup::write_file("dat/cues.ctd", "a 5000 0 0 cross 1\r\nb 12000 0 0 cross 1\r\n");
  cfg_add_line("timeline=cues.ctd");
  gui_timeline_load();
  const struct {
    int32_t start, end;
  } ranges[] = {{10000, 10000}, {10000, 3000}};
  for (const auto& r : ranges) {
    gui_timeline_stop();
    timeline_state.loop_on = 1;
    timeline_state.loop_start = r.start;
    timeline_state.loop_end = r.end;
    gui_timeline_start();
    const size_t posted = record_list().size();
    for (int32_t t : {10000, 10020, 15000}) {
      clock_seek(t);
      gui_timeline_loop_check();
      EXPECT_EQ(eng_time_ms, t) << r.start << ".." << r.end;
    }
    EXPECT_EQ(record_list().size(), posted) << r.start << ".." << r.end;
  }
}

TEST_F(Timeline, StopSavesTheTakeBeforeEmptyingTheList) {
  cfg_add_line("record=take.ctl");
  rec_take_begin(cfg_get("record"));  // as the run start does
  gui_timeline_load();
  gui_timeline_start();
  rec_insert(100, "log", "first", 1);
  rec_insert(200, "log", "second", 1);
  gui_timeline_stop();
  EXPECT_TRUE(record_list().empty());
  const std::string take = testsup::read_file("dat/take.ctl");
  EXPECT_NE(take.find("log,first"), std::string::npos);
  EXPECT_NE(take.find("log,second"), std::string::npos);
  rec_insert(300, "log", "after", 1);
  rec_shutdown();
  const std::string next = testsup::read_file("dat/take001.ctl");
  EXPECT_NE(next.find("log,after"), std::string::npos);
  EXPECT_EQ(next.find("log,first"), std::string::npos);
  EXPECT_EQ(testsup::read_file("dat/take.ctl"), take);  // never overwritten
  // With "norecord" nothing is saved.
  rec_recording_off = 1;
  gui_timeline_start();
  rec_insert(100, "log", "x", 1);
  gui_timeline_stop();
  rec_recording_off = 0;
  EXPECT_FALSE(std::filesystem::exists("dat/take002.ctl"));
}

TEST_F(Timeline, EditedCuesSaveAndReadBackAndWinOverThePack) {
  testsup::write_file("one.crs", "log,one\r\n");
  testsup::write_file("two.crs", "log,two\r\n");
  ASSERT_EQ(lp_add_preset("one.crs", 0), 0);
  ASSERT_EQ(lp_add_preset("two.crs", 0), 0);
  testsup::write_file("bad name.crs", "log,x\r\n");
  ASSERT_EQ(lp_add_preset("bad name.crs", 0), 0);
  cfg_add_line("timeline=edited.ctd");
  gui_timeline_load();
  timeline_cursor = 4000;
  gui_timeline_add_slot_cue(0, 1);
  timeline_cursor = 1000;
  gui_timeline_add_slot_cue(0, 0);
  const int mark = log_count();
  gui_timeline_add_slot_cue(0, 2);  // a blank would split the name in the file
  EXPECT_TRUE(log_has_since(mark, "> timeline < preset name refused"));
  ASSERT_EQ(timeline_state.count, 2);
  EXPECT_STREQ(timeline_state.cues[0].name, "two.crs");
  EXPECT_EQ(timeline_state.cues[0].time, 4000);
  EXPECT_EQ(timeline_state.cues[0].slot, 1);
  gui_timeline_select_cue(0);
  EXPECT_EQ(timeline_state.edit_time, 4000);
  timeline_state.cues[0].xfade = 1;
  timeline_state.cues[0].xfade_time = 2000;
  timeline_state.cues[0].xfade_type = 5;
  gui_timeline_step(1);
  EXPECT_EQ(timeline_state.selected, 1);
  gui_timeline_step(1);
  EXPECT_EQ(timeline_state.selected, 0);
  gui_timeline_step(0);
  EXPECT_EQ(timeline_state.selected, 1);
  gui_timeline_set_cue_slot(0, 1);
  EXPECT_STREQ(timeline_state.cues[1].name, "two.crs");
  EXPECT_EQ(timeline_state.cues[1].time, 1000);
  gui_timeline_set_cue_slot(0, 0);
  timeline_mode_on = 1;
  gui_timeline_add_cue("one.crs");
  gui_timeline_add_cue("nothing.crs");
  ASSERT_EQ(timeline_state.count, 3);
  gui_timeline_select_cue(2);
  gui_timeline_delete_cue();
  EXPECT_EQ(timeline_state.count, 2);
  EXPECT_EQ(timeline_state.selected, -1);
  EXPECT_EQ(timeline_row_shown, 0);

  const int saved_mark = log_count();
  ASSERT_EQ(gui_timeline_save(), 0);
  EXPECT_TRUE(log_has_since(saved_mark, "timeline saved"));
  EXPECT_EQ(testsup::read_file("dat/edited.ctd"), "two.crs 4000 1 2000 motion 1\r\none.crs 1000 0 0 cross 1\r\n");

  // A pack with an older copy of the same list: the saved one is read.
  std::vector<pack_source> src(1);
  src[0].name = "edited.ctd";
  const std::string old = "old.crs 5 0 0 cross 1\r\n";
  src[0].bytes.assign(old.begin(), old.end());
  std::string error;
  ASSERT_EQ(pack_write_file("test.dat", src, &error), 0) << error;
  ASSERT_EQ(pack_open("test.dat"), 0);
  ASSERT_EQ(pack_count, 1);
  gui_timeline_load();
  pack_close();
  ASSERT_EQ(timeline_state.count, 2);
  EXPECT_STREQ(timeline_state.cues[0].name, "two.crs");
  EXPECT_EQ(timeline_state.cues[0].xfade_type, 5);
  EXPECT_EQ(timeline_state.cues[0].slot, 0);  // cues from the file name slot 0 of bank 0
  EXPECT_STREQ(timeline_state.cues[1].name, "one.crs");
}

// A timeline name that is no readable file (a folder, a FIFO, far too large) is refused with
// one line, not once for the saved copy and again for the loose file; the pack's own copy of
// the name still stands in.
TEST_F(Timeline, FileThatIsNoFileIsRefusedOnce) {
  const struct {
    const char* kind;
    const char* refusal;
  } cases[] = {
      {"folder", "! dat/cues.ctd is a folder, not a file - not read"},
      {"fifo", "! dat/cues.ctd is a FIFO, not a file - not read"},
      {"huge", "! dat/cues.ctd holds 67108865 bytes, more than the 67108864 it may - not read"},
  };
  cfg_add_line("timeline=cues.ctd");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    std::filesystem::remove_all("dat/cues.ctd");
    const std::string kind = c.kind;
    if (kind == "folder") { ASSERT_EQ(::mkdir("dat/cues.ctd", 0755), 0); }
    if (kind == "fifo") { ASSERT_EQ(::mkfifo("dat/cues.ctd", 0600), 0); }
    if (kind == "huge") {
      testsup::write_file("dat/cues.ctd", "a.sta 1000 0 0 cross 1\r\n");
      ASSERT_EQ(::truncate("dat/cues.ctd", (int64_t{64} << 20) + 1), 0);
    }
    int mark = log_count();
    gui_timeline_load();
    EXPECT_EQ(timeline_state.count, 0);
    EXPECT_EQ(testsup::log_lines_since(mark),
              (std::vector<std::string>{c.refusal, "FILEREAD ERROR: dat/cues.ctd",
                                        "TIMELINE: can't open default config: cues.ctd"}));
    // With the pack holding the list, its copy is read after the one refusal.
    std::vector<pack_source> src(1);
    src[0].name = "cues.ctd";
    const std::string packed = "p.sta 5 0 0 cross 1\r\n";
    src[0].bytes.assign(packed.begin(), packed.end());
    std::string error;
    ASSERT_EQ(pack_write_file("test.dat", src, &error), 0) << error;
    ASSERT_EQ(pack_open("test.dat"), 0);
    mark = log_count();
    gui_timeline_load();
    pack_close();
    ASSERT_EQ(timeline_state.count, 1);
    EXPECT_STREQ(timeline_state.cues[0].name, "p.sta");
    EXPECT_EQ(testsup::log_lines_since(mark),
              (std::vector<std::string>{c.refusal, "FILEREAD ERROR: dat/cues.ctd"}));
  }
}

TEST_F(Timeline, FailedSaveIsNotReportedAsSaved) {
  cfg_add_line("timeline=sub/cues.ctd");
  gui_timeline_load();
  testsup::write_file("dat/sub", "a file where the folder should be");
  const int mark = log_count();
  EXPECT_EQ(gui_timeline_save(), 1);
  EXPECT_TRUE(log_has_since(mark, "confman: error saving config TIMELINE"));
  EXPECT_FALSE(log_has_since(mark, "timeline saved"));
}

// Cues are the operator's own lines whatever starts the timeline (here MIDI Start, whose lines
// may not name outside files): a cue may name any regular file, and only a regular file.
TEST_F(Timeline, CuesNameAnyRegularFileWhoeverStartsThem) {
  testsup::write_file("show.sta", "log,from the cue\n");
  ASSERT_EQ(::mkfifo("pipe.sta", 0600), 0);
  const int held = ::open("pipe.sta", O_RDWR | O_NONBLOCK);  // an opener finds it empty
  ASSERT_GE(held, 0);
  const std::string show = dir_.path() + "/show.sta", pipe = dir_.path() + "/pipe.sta";
  testsup::write_file("dat/cues.ctd", show + " 100 0 0 cross 1\r\n" + pipe + " 200 0 0 cross 1\r\n");
  cfg_add_line("timeline=cues.ctd");
  gui_timeline_load();
  ASSERT_EQ(timeline_state.count, 2);
  rec_insert_origin = rec_origin_midi;  // as while MIDI Start is dispatched
  gui_timeline_start();
  rec_insert_origin = rec_origin_live;
  int cues = 0;
  for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next) {
    EXPECT_EQ(e->origin, rec_origin_timeline) << e->name;
    ++cues;
  }
  EXPECT_EQ(cues, 2);
  const int mark = log_count();
  rec_play_due(300, evt_special, evt_apply_entry);
  const auto lines = testsup::log_lines_since(mark);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "from the cue"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "! " + pipe + " is a FIFO, not a file - not read"),
            lines.end());
  ::close(held);
}

// The save goes to a temporary beside the list and is renamed over it: a write that fails
// half-way (the disk full) leaves the saved list as it was and no temporary behind.
TEST_F(Timeline, SaveThatFailsKeepsTheSavedList) {
  const std::string old = "old.crs 5 0 0 cross 1\r\n";
  testsup::write_file("dat/cues.ctd", old);
  cfg_add_line("timeline=cues.ctd");
  gui_timeline_load();
  ASSERT_EQ(timeline_state.count, 1);
  for (int i = 0; i < 200; ++i) {
    timeline_cursor = 1000 * i;
    timeline_cue c{};
    c.time = 1000 * i;
    c.active = 1;
    c.name = static_cast<char*>(std::malloc(16));
    std::snprintf(c.name, 16, "cue%03d.crs", i);
    timeline_state.cues[timeline_state.count++] = c;
  }
  {
    testsup::FileSizeLimit limit(1000);
    const int mark = log_count();
    EXPECT_EQ(gui_timeline_save(), 1);
    EXPECT_TRUE(log_has_since(mark, "confman: error saving config TIMELINE to file cues.ctd"));
  }
  EXPECT_EQ(testsup::read_file("dat/cues.ctd"), old);
  EXPECT_FALSE(std::filesystem::exists("dat/cues.ctd.tmp"));
  // With room, the whole list replaces it; a link planted at the temporary's name is not
  // written through.
  testsup::write_file("victim.txt", "mine");
  std::filesystem::create_symlink(std::filesystem::absolute("victim.txt"), "dat/cues.ctd.tmp");
  ASSERT_EQ(gui_timeline_save(), 0);
  EXPECT_EQ(testsup::read_file("victim.txt"), "mine");
  const std::string saved = testsup::read_file("dat/cues.ctd");
  EXPECT_EQ(saved.rfind("old.crs 5 0 0 cross 1\r\ncue000.crs 0 0 0 cross 1\r\n", 0), 0u);
  EXPECT_NE(saved.find("cue199.crs 199000 0 0 cross 1\r\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("dat/cues.ctd.tmp"));
}

namespace {
// Frames as the engine runs them, 40 ms apart: the playback, then the timeline's check; the
// clock goes on from where they left it. The music's last seek after each frame, in ms.
std::vector<int64_t> frames_seeing_music(int n) {
  std::vector<int64_t> seen;
  for (int f = 0; f < n; ++f) {
    rec_play_due(eng_time_ms, evt_special, evt_apply_entry);
    gui_timeline_loop_check();
    seen.push_back(std::llround(snd_last_seek(timeline_music_slot) * 1000.0));
    eng_time_ms += 40;
  }
  return seen;
}
}  // namespace

// A seek made by a goto, the replay loop or a take's seek line (a goto's in the run) that goes
// to where the music starts (the timeline's start time) is a loop's new pass: the music goes
// back there with the clock. Any other seek leaves the music where it ran, and a stopped
// timeline's music stays stopped.
TEST_F(Timeline, ASeekToWhereTheMusicStartsTakesItBack) {
  const struct {
    const char* what;
    int32_t start;       // "timeline_time"
    int32_t target;      // where the seek at 600 ms goes
    char by;             // 'g' a script's goto, 'l' the replay loop, 't' a take's seek line
    bool stopped;        // the timeline was stopped (and its clock set back) first
    int64_t music_ms;    // the music's last seek after the jump
  } cases[] = {
      {"a goto to the start", 0, 0, 'g', false, 0},
      {"the replay loop to the start", 0, 0, 'l', false, 0},
      {"a take's seek line to the start", 0, 0, 't', false, 0},
      {"a goto elsewhere", 0, 200, 'g', false, 5000},
      {"the replay loop elsewhere", 0, 200, 'l', false, 5000},
      {"a take's seek line elsewhere", 0, 200, 't', false, 5000},
      {"a goto to a later start", 300, 300, 'g', false, 300},
      {"a goto to 0 before a later start", 300, 0, 'g', false, 5000},
      {"a goto to the start, stopped", 0, 0, 'g', true, 5000},
  };
  testsup::write_file("dat/song.wav", small_wav());
  testsup::write_file("dat/cues.ctd", "a.sta 100 0 0 cross 0\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cfg_reset();
    rec_clear();
    rec_range_loop = {};
    cfg_add_line("timeline_music=song.wav");
    cfg_add_line("timeline=cues.ctd");
    cfg_add_line(("timeline_time=" + std::to_string(c.start)).c_str());
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "00:00:00.%03d", static_cast<int>(c.target));
    if (c.by == 't') {
      const std::string take = std::string("# sormandelix take\r\n# 00:00:00.600,goto,") + stamp +
                               "\r\n00:00:00.600,seek," + stamp + "\r\n";
      rec_load_text(take.data(), static_cast<int32_t>(take.size()));
      ASSERT_TRUE(rec_replay_is_take());
    }
    gui_timeline_load();
    gui_timeline_start();
    ASSERT_EQ(eng_time_ms, c.start);
    if (c.stopped) gui_timeline_stop();
    // The music ran on to 5 s: only a seek of its own moves it from there.
    snd_seek(timeline_music_slot, 5.0);
    if (c.by == 'g') rec_insert(600, "goto", stamp, 0);
    if (c.by == 'l') rec_range_loop = {1, 1, c.target, 600};
    bool jumped = false;
    for (int f = 0; f < 40 && !jumped; ++f) {
      const int32_t before = eng_time_ms;
      rec_play_due(eng_time_ms, evt_special, evt_apply_entry);
      // The frame update's replay loop.
      if (rec_range_loop.on && eng_time_ms >= rec_range_loop.end) {
        rec_seek_back(rec_range_loop.start, eng_time_ms, rec_range_loop.end);
        clock_seek(rec_range_loop.start);
      }
      gui_timeline_loop_check();
      jumped = eng_time_ms < before;
      if (!jumped) eng_time_ms += 40;
    }
    ASSERT_TRUE(jumped);
    EXPECT_EQ(eng_time_ms, c.target);
    EXPECT_EQ(std::llround(snd_last_seek(timeline_music_slot) * 1000.0), c.music_ms);
    EXPECT_EQ(snd_playing(timeline_music_slot), !c.stopped);
    gui_timeline_stop();
  }
}

// A take replayed: the timeline's start before the first frame sets clock and music as the
// run's start did, but posts no cue; its loop makes no jump and a start while it plays moves
// nothing (with a line saying why); the take's seek line that the timeline's loop made takes
// the music with the clock, a goto's does not. A stop ends the replay: the next start posts
// the cues again.
TEST_F(Timeline, ATakeReplayedLeavesItsCuesAndJumpsToIt) {
  testsup::write_file("dat/song.wav", small_wav());
  testsup::write_file("dat/cues.ctd", "a.sta 1000 0 0 cross 1\r\nb.sta 3000 0 0 cross 1\r\n");
  cfg_add_line("timeline_music=song.wav");
  cfg_add_line("timeline=cues.ctd");
  const std::string take = "# sormandelix take\r\n"
                           "00:00:00.300,log,t:first\r\n"
                           "# 00:00:01.000 the timeline loops\r\n"
                           "00:00:01.000,seek,00:00:00.200\r\n"
                           "00:00:00.300,log,t:second\r\n"
                           "# 00:00:00.800,goto,00:00:00.100\r\n"
                           "00:00:00.800,seek,00:00:00.100\r\n"
                           "00:00:00.300,log,t:third\r\n";
  rec_load_text(take.data(), static_cast<int32_t>(take.size()));
  ASSERT_TRUE(rec_replay_is_take());
  gui_timeline_load();
  timeline_state.loop_on = 1;  // a loop set in the panel: the take holds its jumps
  timeline_state.loop_start = 200;
  timeline_state.loop_end = 600;
  gui_timeline_start();
  EXPECT_EQ(eng_time_ms, 200);
  EXPECT_EQ(snd_last_seek(timeline_music_slot), 0.2);
  EXPECT_TRUE(snd_playing(timeline_music_slot));
  for (const seen_event& e : record_list()) EXPECT_NE(e.name, "insert") << e.time;
  const int mark = log_count();
  // 200 .. 960 (no jump at 600), the seek at 1000 back to 200; 200 .. 760, the goto's at 800.
  std::vector<int64_t> music = frames_seeing_music(21);
  EXPECT_EQ(eng_time_ms, 240);
  EXPECT_EQ(music.back(), 200);
  snd_seek(timeline_music_slot, 5.0);
  const int32_t before = eng_time_ms;
  gui_timeline_start();
  EXPECT_EQ(eng_time_ms, before);
  EXPECT_TRUE(log_has_since(mark, "> timeline < a take plays: the timeline starts and loops where the take does"));
  music = frames_seeing_music(15);
  EXPECT_EQ(eng_time_ms, 140);  // the goto's seek line at 800: to 100, then one frame
  EXPECT_EQ(music.back(), 5000);  // the music runs on
  frames_seeing_music(5);
  int played = 0;
  for (const std::string& l : testsup::log_lines_since(mark)) played += l.rfind("t:", 0) == 0;
  EXPECT_EQ(played, 3);
  for (const seen_event& e : record_list()) EXPECT_EQ(e.name.rfind("insert", 0), std::string::npos) << e.time;

  gui_timeline_stop();
  EXPECT_FALSE(rec_replay_is_take());
  gui_timeline_start();
  int cues = 0;
  for (const seen_event& e : record_list()) cues += e.name == "insert";
  EXPECT_EQ(cues, 2);
}

// A take written beside the timeline: the seek lines its loop and its start while playing
// made each follow a note saying so; a goto's follows the goto's note only.
TEST_F(Timeline, ItsJumpsAreNotedInTheTake) {
  testsup::write_file("dat/cues.ctd", "a.sta 100 0 0 cross 0\r\n");
  cfg_add_line("timeline=cues.ctd");
  rec_take_begin("t.ctl");
  gui_timeline_load();
  timeline_state.loop_on = 1;
  timeline_state.loop_start = 0;
  timeline_state.loop_end = 400;
  gui_timeline_start();
  rec_insert(700, "goto", "00:00:00.200", 0);
  frames_seeing_music(11);  // 0 .. 400, where the loop goes back to 0
  frames_seeing_music(4);   // 40 .. 160
  timeline_state.loop_on = 0;
  gui_timeline_start();     // play pressed in the frame at 160
  frames_seeing_music(20);  // 0 .. 720, where the goto goes to 200; 240
  rec_take_end();
  const std::string text = testsup::read_file("dat/t.ctl");
  EXPECT_EQ(text,
            "# sormandelix take\r\n"
            "00:00:00.000,replay_loop,off\r\n"
            "# 00:00:00.400 the timeline loops\r\n"
            "00:00:00.400,seek,00:00:00.000\r\n"
            "# 00:00:00.160 the timeline starts again\r\n"
            "00:00:00.160,seek,00:00:00.000\r\n"
            "# 00:00:00.700,goto,00:00:00.200\r\n"
            "00:00:00.720,seek,00:00:00.200\r\n"
            "00:00:00.280,end\r\nEOF")
      << text;
}

namespace {
// Frames of 40 ms as the frame update runs them (the playback with the interpreter, the sweep,
// the replay loop's jump, the timeline's loop) until the clock reaches `until` or jumps back.
// The lines that reach the interpreter are counted by value.
std::map<std::string, int> applied_values;
void count_and_apply(rec_event* ev) {
  if (ev->value) ++applied_values[ev->value];
  evt_apply_entry(ev);
}
void show_frames(int32_t until) {
  for (int f = 0; f < 10000 && eng_time_ms < until; ++f) {
    eng_time_ms += 40;
    const int32_t now = eng_time_ms;
    rec_play_due(now, evt_special, count_and_apply);
    rec_free_played(now);
    if (rec_range_loop.on && eng_time_ms >= rec_range_loop.end) {
      rec_seek_back(rec_range_loop.start, eng_time_ms, rec_range_loop.end);
      clock_seek(rec_range_loop.start);
    }
    gui_timeline_loop_check();
    if (eng_time_ms < now) return;
  }
}
void line_sent_live(const char* text) {
  char address[] = "/sormandelix";
  std::string command = text;
  osc_on_message(address, command.data());
}
}  // namespace

// The timeline's start while it plays and its loop send the clock back and leave what played
// as played, whatever the list let go meanwhile (100 s: past the minute a live seek reaches
// and the newest lines kept). A seek back afterwards (a goto sent live, the replay loop) plays
// again from its target up to where the clock stood, never the lines after it that played
// before the start: every script line ("l<s>:0" at s seconds, its macro "l<s>:1" 200 ms later)
// plays once, the cue twice. (The loader writes the lines in lower case.)
TEST_F(Timeline, ARestartAndASeekAfterItReplayNoLineThatPlayedBefore) {
  constexpr int lines = 100;
  const std::string script = testsup::seconds_script(lines);
  testsup::write_file("dat/q.crs", "log,q\r\n");
  testsup::write_file("dat/cues.ctd", "q.crs 500 0 0 cross 1\r\n");
  cfg_add_line("timeline=cues.ctd");
  const struct {
    const char* what;
    bool loop;    // the timeline's loop (0 to 100 s), else its start pressed at 100 s
    bool replay;  // the replay loop (45.4 to 45.8 s, one pass), else a goto sent live at 45.8 s
  } cases[] = {{"start, a goto sent live", false, false},
               {"loop, a goto sent live", true, false},
               {"start, the replay loop", false, true},
               {"loop, the replay loop", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gui_timeline_stop();
    applied_values.clear();
    rec_load_text(script.data(), static_cast<int32_t>(script.size()));
    gui_timeline_load();
    timeline_state.loop_on = c.loop ? 1 : 0;
    timeline_state.loop_start = 0;
    timeline_state.loop_end = 100000;
    gui_timeline_start();
    ASSERT_EQ(eng_time_ms, 0);
    show_frames(100000);
    ASSERT_EQ(eng_time_ms, c.loop ? 0 : 100000);
    if (!c.loop) gui_timeline_start();
    timeline_state.loop_on = 0;
    ASSERT_EQ(eng_time_ms, 0);
    const int mark = log_count();
    show_frames(45800);
    if (c.replay) rec_range_loop = {1, 1, 45400, 45800};
    else line_sent_live("goto,00:00:45.400");
    show_frames(INT32_MAX);  // the jump, in the next frame
    rec_range_loop = {};
    ASSERT_EQ(eng_time_ms, 45400);
    show_frames(101000);
    for (int s = 0; s < lines; ++s)
      for (const char* half : {":0", ":1"}) {
        const std::string want = "l" + std::to_string(s) + half;
        EXPECT_EQ(applied_values[want], 1) << want;
      }
    EXPECT_EQ(applied_values["q.crs"], 2);
    EXPECT_EQ(applied_values["q"], 2);
    EXPECT_FALSE(log_has_since(mark, "! seek back"));
  }
}
