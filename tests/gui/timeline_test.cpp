// The timeline: its music in sound slot 7 follows the engine clock, its cues reach the record
// list once per start, and a stop clears both.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control/control.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/sound.h"
#include "gui/timeline.h"
#include "platform/plat_audio.h"
#include "tests/test_support.h"

using testsup::log_has_since;
using testsup::ScratchDir;

namespace {
// Half a second of a quiet 16-bit stereo tone.
std::string small_wav() {
  const uint32_t frames = 22050;
  std::string w = "RIFF";
  // Shifts put out the low byte first on any host, the order RIFF needs: 44100 (0xAC44) becomes 44
  // AC 00 00.
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w.push_back(static_cast<char>(v >> (8 * i))); };
  auto u16 = [&](uint32_t v) { for (int i = 0; i < 2; ++i) w.push_back(static_cast<char>(v >> (8 * i))); };
  // A RIFF size leaves out the eight bytes up to and including itself: 36 header bytes plus 22050
  // * 4 = 88200 data bytes gives 88236.
  u32(36 + frames * 4);
  w += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(2);
  u32(44100);
  // Bytes per second: each frame is two channels of two bytes, the 4 written again below as the
  // block size.
  u32(44100 * 4);
  u16(4);
  u16(16);
  w += "data";
  u32(frames * 4);
  for (uint32_t i = 0; i < frames; ++i) {
    const int v = static_cast<int>(std::lround(3000.0 * std::sin(i * 0.05)));
    // A negative sample wraps modulo 2^32 in the cast, so its low 16 bits are the two's complement
    // form: -1 is written as FF FF.
    u16(static_cast<uint32_t>(v));
    u16(static_cast<uint32_t>(v));
  }
  return w;
}

// Holds copies of the strings, so a snapshot stays valid after a stop empties the list.
struct seen_event {
  int32_t time;
  std::string name, value;
  uint8_t played;
};

std::vector<seen_event> record_list() {
  std::vector<seen_event> out;
  // The walk ends before the tail node, which is never reported; a list whose tail is its head
  // gives an empty vector.
  for (rec_event* e = &rec_list.head; e && e != rec_list.tail; e = e->next)
    out.push_back({e->time, e->name ? e->name : "", e->value ? e->value : "", e->played});
  return out;
}

class Timeline : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", (dir_.path() + "/played.raw").c_str(), 1);
    // SDL picks its driver when audio starts, so audio left running must go down after the
    // variables are set and before sound comes up again.
    plat_audio_quit();
    snd_init();
    cfg_reset();
    rec_clear();
    rec_range_loop = {};
    clock_seek(0);
    // Fails if dat already exists, and a fatal failure here keeps the test body from running.
    ASSERT_EQ(::mkdir("dat", 0755), 0);
  }
  void TearDown() override {
    // Runs even when an ASSERT ended the body early, so a playing timeline does not carry over
    // into the next test.
    gui_timeline_stop();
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

// Cues keep their file order, so index 2 is c.sta although its time is the smallest, and an
// inactive cue still counts towards the four.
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
  EXPECT_EQ(timeline_music_loaded, 1);
  EXPECT_EQ(snd_slots[timeline_music_slot].open, 1);
  ASSERT_EQ(timeline_cue_count, 4);
  EXPECT_STREQ(timeline_cues[1].name, "b.sta");
  EXPECT_EQ(timeline_cues[1].time, 20000);
  EXPECT_EQ(timeline_cues[1].xfade_time, 3001);
  EXPECT_EQ(timeline_cues[2].active, 0);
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

  // The list is in time order, not file order, and c.sta is absent because its last field is 0.
  // The cue at 1000 stays unplayed although the start is at 1500. The early fade is 20000 - 3001 /
  // 2 = 20000 - 1500 = 18500 in whole numbers, while the cross fade of d.sta sits at the cue's own
  // time, after its insert.
  const std::vector<seen_event> want = {
      {1000, "insert", "a.sta", 0},
      {4000, "insert", "d.sta", 0},
      {4000, "fx_scene_fade", "800,cross,10", 0},
      {18500, "fx_scene_fade", "3001,5,10", 0},  // motion starts half its time early
      {20000, "insert", "b.sta", 0},
  };
  auto check = [&](const char* when) {
    const std::vector<seen_event> got = record_list();
    // Guards the indexing below; it leaves only this lambda, so the test itself goes on.
    ASSERT_EQ(got.size(), want.size()) << when;
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].time, want[i].time) << when << " " << i;
      EXPECT_EQ(got[i].name, want[i].name) << when << " " << i;
      EXPECT_EQ(got[i].value, want[i].value) << when << " " << i;
      EXPECT_EQ(got[i].played, want[i].played) << when << " " << i;
    }
  };
  check("first start");

  // A second start while playing: back to the start, the cues are not posted again.
  clock_seek(7000);
  gui_timeline_start();
  EXPECT_EQ(eng_time_ms, 1500);
  check("second start");
  EXPECT_TRUE(snd_playing(timeline_music_slot));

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
  // Set after the load, so the start has to read the range itself. With the start at 10000, the
  // cue at 1000 is marked played and the one at 12000 still waits.
  rec_range_loop.on = 1;
  rec_range_loop.start = 10000;
  gui_timeline_start();
  EXPECT_EQ(eng_time_ms, 10000);
  const std::vector<seen_event> got = record_list();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].played, 1);
  EXPECT_EQ(got[1].played, 0);
}

TEST_F(Timeline, MissingMusicIsLoggedAndTheTimelineRunsWithout) {
  cfg_add_line("timeline_music=nothing-here.mp3");
  // Taken before the load so that only messages logged from here on can match.
  const int mark = log_count();
  gui_timeline_load();
  EXPECT_TRUE(log_has_since(mark, "> timeline < error init sound file: nothing-here.mp3"));
  EXPECT_EQ(timeline_music_loaded, 0);
  EXPECT_EQ(timeline_cue_count, 0);  // no timeline file either
  gui_timeline_start();
  EXPECT_EQ(timeline_playing, 1);
  EXPECT_FALSE(snd_playing(timeline_music_slot));
}

TEST_F(Timeline, ToggleStopsWhenPlayingElseStarts) {
  // No configuration lines are set, so the toggle is tried without music or cues.
  gui_timeline_load();
  gui_timeline_toggle();
  EXPECT_EQ(timeline_playing, 1);
  gui_timeline_toggle();
  EXPECT_EQ(timeline_playing, 0);
}
