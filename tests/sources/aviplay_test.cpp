// The clip player: its reset and configuration defaults, list lines into the clip table, the
// playback clock on a real clip, frames of every test clip in a headless run against ffmpeg's
// decode, thumbnails and their cache, parameter lines that restore a row, and the faults of
// shared state between rows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/eng_run.h"
#include "app/engine.h"
#include "control/evt_apply.h"
#include "core/time_text.h"
#include "core/midi_controls.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "gfx/coltab.h"
#include "gfx/picture.h"
#include "gfx/scale.h"
#include "mixer/mixer.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/xfade.h"
#include "gfx/pe_kernels.h"
#include "posteffects/posteffects.h"
#include "gui/src_panel.h"
#include "sources/media/aviplay.h"
#include "sources/media/aviplay_panel.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {
const char* const kClips[] = {"clip_mjpeg_320.avi", "clip_raw_160.avi", "clip_field_720.avi",
                              "clip_hd_1280.avi", "clip_one_frame.avi"};

std::string built_clip(const char* name) { return testsup::build_dir() + "/dat/aviplay/" + name; }

// The build's clips linked into the scratch folder, so thumbnails land there.
void link_clips() {
  fs::create_directories("dat/aviplay");
  for (const char* c : kClips) fs::create_symlink(built_clip(c), std::string("dat/aviplay/") + c);
}

// ffmpeg's decode of a clip: frames of B, G, R, A, top row first.
std::vector<uint8_t> ffmpeg_frames(const std::string& path, int frames = 0) {
  const std::string limit = frames ? " -frames:v " + std::to_string(frames) : std::string();
  char tmpl[] = "/tmp/sorm-aviplay-XXXXXX";
  const int fd = ::mkstemp(tmpl);
  EXPECT_GE(fd, 0);
  ::close(fd);
  int status = 0;
  testsup::run_command("ffmpeg -nostdin -loglevel error -y -threads 1 -i '" + path +
                           "' -map 0:v:0 -fps_mode passthrough" + limit +
                           " -f rawvideo -pix_fmt bgra '" +
                           tmpl + "'",
                       &status);
  EXPECT_EQ(status, 0);
  std::ifstream in(tmpl, std::ios::binary | std::ios::ate);
  std::vector<uint8_t> out(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  std::remove(tmpl);
  return out;
}

void list_text(const std::string& text) {
  std::string s = text;
  avi_list_read_mem(s.data(), static_cast<int32_t>(s.size()));
}

class ClipPlayer : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  int32_t old_w = screen_width, old_h = screen_height, old_time = eng_time_ms;
  uint8_t old_gui = eng_gui_shown;

  void SetUp() override {
    img_build_bilinear_weights();  // start-up's table
    pack_close();
    cfg_reset();
    screen_width = 320;
    screen_height = 240;
    eng_time_ms = 0;
    eng_gui_shown = 0;
    avi_table_reset();
    avi_free_bank_start = 0;
    avi_xfade_default = 0;
    avi_xfade_time_default = 1000;
    avi_bank_start = 0;
    link_clips();
  }
  void TearDown() override {
    avi_render_rows_release();
    avi_table_reset();
    avi_free_bank_start = 0;
    cfg_reset();
    screen_width = old_w;
    screen_height = old_h;
    eng_time_ms = old_time;
    eng_gui_shown = old_gui;
  }
  static aviplay_params fresh() {
    aviplay_params p;
    aviplay_reset(&p);
    return p;
  }
  static void tick_at(aviplay_params* p, int32_t ms) {
    const int32_t step = ms - eng_time_ms;
    eng_time_ms = ms;
    avi_tick(p, step);
  }
};

// --- Reset -------------------------------------------------------------------------------

// A reset (message 1) after the start-up read the three configuration defaults: every field of
// the block holds its listed reset value, the three defaults as the keys give them (the bank
// as written, the cross-fade switch on for a present key whatever its value, the time clamped
// to 0..5000), and every byte the reset does not name is 0 whatever the block held before.
TEST_F(ClipPlayer, ResetValuesFollowTheThreeConfigurationDefaults) {
  struct cfg_case {
    std::vector<const char*> lines;
    int32_t bank, xfade, xfade_time;
  } cases[] = {
      {{}, 0, 0, 1000},
      {{"aviplay_bank_start=150", "aviplay_xfd=0", "aviplay_xfd_time=7000"}, 150, 1, 5000},
      {{"aviplay_bank_start=-3", "aviplay_xfd_time=-5"}, -3, 0, 0},
      {{"aviplay_xfd", "aviplay_xfd_time=2500"}, 0, 1, 2500},
      {{"aviplay_bank_start=42", "aviplay_xfd_time=9000"}, 42, 0, 5000},
      {{"aviplay_xfd_time=0"}, 0, 0, 0},
  };
  for (const cfg_case& c : cases) {
    cfg_reset();
    cfg_add_line("aviplay_list=<none>");
    for (const char* l : c.lines) cfg_add_line(l);
    aviplay_init();
    aviplay_params p;
    std::memset(static_cast<void*>(&p), 0xA5, sizeof p);
    aviplay_reset(&p);
    const struct {
      const char* field;
      int64_t got, want;
    } rows[] = {{"vector_mode", p.vector_mode, 0},
                {"bank", p.bank, c.bank},
                {"clip", p.clip, -1},
                {"frame_asked", p.frame_asked, 0},
                {"clip_start", p.clip_start, 0},
                {"clip_length", p.clip_length, 0},
                {"ref_frame", p.ref_frame, 0},
                {"ref_time", p.ref_time, 0},
                {"frame", p.frame, 0},
                {"manual_frame", p.manual_frame, 0},
                {"direction", p.direction, 0},
                {"frame_start", p.frame_start, -1},
                {"frame_end", p.frame_end, -1},
                {"fps_scale_in_force", p.fps_scale_in_force, 0},
                {"fps_scale", p.fps_scale, 0},
                {"fps_scale_pending", p.fps_scale_pending, -1},
                {"rewind_forward", p.rewind_forward, 0},
                {"rewind_backward", p.rewind_backward, 0},
                {"rand_frame", p.rand_frame, 0},
                {"mouse_pos", p.mouse_pos, 0},
                {"scratch", p.scratch, 0},
                {"keep_frame", p.keep_frame, 0},
                {"jog", p.jog, 0},
                {"touch_offset", p.touch_offset, 0},
                {"group_timer", p.group_timer, 0},
                {"group_interval", p.group_interval, 10000},
                {"stop_export_at_end", p.stop_export_at_end, 0},
                {"solo", p.solo, 0},
                {"xfade", p.xfade, c.xfade},
                {"xfade_start", p.xfade_start, -1},
                {"xfade_time", p.xfade_time, c.xfade_time},
                {"vector_save", p.vector_save, 0}};
    for (const auto& r : rows) EXPECT_EQ(r.got, r.want) << r.field << " after " << c.lines.size() << " keys";
    EXPECT_EQ(p.frame_pos, 0.0f);
    EXPECT_EQ(p.frame_bits, nullptr);
    const auto* stream = reinterpret_cast<const uint8_t*>(&p.stream);
    EXPECT_TRUE(std::all_of(stream, stream + sizeof p.stream, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(p.group_name, p.group_name + sizeof p.group_name, [](char b) { return b == 0; }));
  }
}

// --- Clip list lines --------------------------------------------------------------------

TEST_F(ClipPlayer, ListLinesFillRecords) {
  fs::create_directories("dat/aviplay/loops");
  for (const char* f : {"dat/aviplay/loops/fire.avi", "dat/aviplay/fire.avi",
                        "dat/aviplay/my fire.avi"})
    testsup::write_file(f, "x");
  struct Case {
    const char* line;
    int bank;
    char key;
    const char* path;
    int loop, pingpong;
    const char* name;
    const char* thumb;
  } cases[] = {
      {"3 q loops\\fire.avi noloop pingpong", 3, 'Q', "dat/aviplay/loops/fire.avi", 0, 1, "fire",
       "dat/aviplay/loops/fire.tga"},
      {"3 q fire.avi  noloop", 3, 'Q', "dat/aviplay/fire.avi", 1, 0, "fire",
       "dat/aviplay/fire.tga"},
      {"3 q \"my fire.avi\" noloop", 3, 'Q', "dat/aviplay/my fire.avi", 0, 0, "my fire",
       "dat/aviplay/my fire.tga"},
      {"12 W Fire.AVI NoLoop name=Fire", 12, 'W', "dat/aviplay/fire.avi", 0, 0, "fire",
       "dat/aviplay/fire.tga"},
      {"260 e fire.avi pingpong noloop", 4, 'E', "dat/aviplay/fire.avi", 0, 1, "fire",
       "dat/aviplay/fire.tga"},
  };
  for (const Case& c : cases) {
    avi_table_reset();
    list_text(c.line);
    ASSERT_EQ(avi_clip_count, 1) << c.line;
    const avi_clip& r = avi_clips[0];
    EXPECT_EQ(r.bank, c.bank) << c.line;
    EXPECT_EQ(r.key, c.key) << c.line;
    EXPECT_STREQ(r.path, c.path) << c.line;
    EXPECT_EQ(r.loop, c.loop) << c.line;
    EXPECT_EQ(r.pingpong, c.pingpong) << c.line;
    EXPECT_STREQ(r.name, c.name) << c.line;
    EXPECT_STREQ(r.thumb_path, c.thumb) << c.line;
  }
  avi_table_reset();
  list_text("0 a fire.avi start_time=00:01:05.250 end_frame=77 midi_note=60 group=g1 "
            "next=a prev=b sound=s.wav deinterlace even_field zoom_all nostretch preload "
            "direct_stream");
  ASSERT_EQ(avi_clip_count, 1);
  const avi_clip& r = avi_clips[0];
  EXPECT_EQ(r.start_time, 65250);
  EXPECT_EQ(r.end_frame, 77);
  EXPECT_EQ(r.midi_note, 60);
  EXPECT_STREQ(r.group, "g1");
  EXPECT_STREQ(r.next, "a");
  EXPECT_STREQ(r.prev, "b");
  EXPECT_EQ(r.has_sound, 1);
  EXPECT_STREQ(r.sound, "dat/aviplay/s.wav");
  EXPECT_EQ(r.deinterlace + r.first_field + r.zoom_all + r.nostretch + r.preload +
                r.direct_stream,
            6);
  EXPECT_EQ(script_parse_time("00:01:05.250"), 65250);
  EXPECT_EQ(script_parse_time("01:00"), 3600000);  // a short text: the rest counts as 0
}

// Each of the four bounds of a clip goes to its own field, alone or beside the others, and
// the fields it does not name stay -1.
TEST_F(ClipPlayer, ListLinesFillEachBoundFromItsOwnKey) {
  testsup::write_file("dat/aviplay/fire.avi", "x");
  struct bounds_case {
    const char* words;
    int32_t start_frame, end_frame, start_time, end_time;
  } cases[] = {
      {"start_frame=12", 12, -1, -1, -1},
      {"end_frame=34", -1, 34, -1, -1},
      {"start_time=00:00:01.500", -1, -1, 1500, -1},
      {"end_time=00:00:02.750", -1, -1, -1, 2750},
      {"start_time=00:00:01.500 end_time=00:00:02.750", -1, -1, 1500, 2750},
      {"end_time=00:01:00.000 start_time=00:00:00.250", -1, -1, 250, 60000},
      {"start_frame=5 end_frame=9 start_time=00:00:03.000 end_time=00:00:04.040", 5, 9, 3000, 4040},
  };
  for (const bounds_case& c : cases) {
    avi_table_reset();
    list_text((std::string("0 a fire.avi ") + c.words).c_str());
    ASSERT_EQ(avi_clip_count, 1) << c.words;
    const avi_clip& r = avi_clips[0];
    EXPECT_EQ(r.start_frame, c.start_frame) << c.words;
    EXPECT_EQ(r.end_frame, c.end_frame) << c.words;
    EXPECT_EQ(r.start_time, c.start_time) << c.words;
    EXPECT_EQ(r.end_time, c.end_time) << c.words;
  }
}

TEST_F(ClipPlayer, BankLinesAndFreeSlots) {
  testsup::write_file("dat/aviplay/a.avi", "x");
  struct Case {
    const char* line;
    int into, free_start;
  } cases[] = {{"Into_Bank=5", 5, 0},  {"into_bank=250", 50, 0}, {"into_bank=-3", 0, 0},
               {"bank_free", -1, 0},   {"bank_free=10", -1, 10}, {"bank_free=100", -1, 100}};
  for (const Case& c : cases) {
    avi_into_bank = 9;
    avi_free_bank_start = 7;
    list_text(c.line);
    EXPECT_EQ(avi_into_bank, c.into) << c.line;
    if (c.into == -1) {
      EXPECT_EQ(avi_free_bank_start, c.free_start) << c.line;
    }
    EXPECT_EQ(avi_clip_count, 0);
  }
  // bank_free=100: every free-slot line adds nothing.
  list_text("_ _ a.avi");
  EXPECT_EQ(avi_clip_count, 0);

  // A fresh table: Q, W, E ... then the 27th line goes to bank 1, letter Q.
  avi_table_reset();
  avi_free_bank_start = 0;
  std::string lines;
  for (int i = 0; i < 27; ++i) lines += "_ _ a.avi\n";
  list_text(lines);
  ASSERT_EQ(avi_clip_count, 27);
  for (int i = 0; i < 26; ++i) {
    EXPECT_EQ(avi_clips[i].bank, 0);
    EXPECT_EQ(avi_clips[i].key, avi_key_row[i]);
  }
  EXPECT_EQ(avi_clips[26].bank, 1);
  EXPECT_EQ(avi_clips[26].key, 'Q');

  // into_bank 7 with Q and E held: W, then R.
  avi_table_reset();
  list_text("7 q a.avi\n7 e a.avi\ninto_bank=7\n_ _ a.avi\n_ _ a.avi\n");
  ASSERT_EQ(avi_clip_count, 4);
  EXPECT_EQ(avi_clips[2].key, 'W');
  EXPECT_EQ(avi_clips[3].key, 'R');

  // A bank whose counter reached 26 is skipped though explicit lines left letters free.
  avi_table_reset();
  lines.clear();
  for (int i = 0; i < 26; ++i) lines += "0 q a.avi\n";
  lines += "bank_free\n_ _ a.avi\n";
  list_text(lines);
  ASSERT_EQ(avi_clip_count, 27);
  EXPECT_EQ(avi_clips[26].bank, 1);
  EXPECT_EQ(avi_clips[26].key, 'Q');
}

TEST_F(ClipPlayer, FullTableStopsTheReader) {
  testsup::write_file("dat/aviplay/a.avi", "x");
  std::string lines;
  for (int i = 0; i < AVI_MAX_CLIPS; ++i) lines += "1 q a.avi\n";
  list_text(lines);
  ASSERT_EQ(avi_clip_count, AVI_MAX_CLIPS);
  const uint32_t hash = avi_list_hash;
  int mark = log_count();
  list_text("2 w a.avi\n# note\ninto_bank=3\n3 e a.avi\n");
  EXPECT_EQ(avi_clip_count, AVI_MAX_CLIPS);
  EXPECT_EQ(avi_list_hash, hash);  // not even folded into the hash
  EXPECT_TRUE(testsup::log_has_since(mark, "aviplay: clip table full (2600 clips) - 2 clips of the list dropped"));
  // Files a pattern matches past the end count too.
  fs::create_directories("dat/aviplay/full");
  testsup::write_file("dat/aviplay/full/a.avi", "x");
  testsup::write_file("dat/aviplay/full/b.avi", "x");
  mark = log_count();
  list_text("_ _ full/*.avi\n");
  EXPECT_TRUE(testsup::log_has_since(mark, "aviplay: clip table full (2600 clips) - 2 clips of the list dropped"));
  aviplay_params p = fresh();
  source_ctx ctx{};
  ctx.params = &p;
  ctx.line = "load,2 w a.avi";
  aviplay_proc(SRC_MSG_LOAD_LINE, &ctx);
  EXPECT_EQ(avi_clip_count, AVI_MAX_CLIPS);
  EXPECT_EQ(avi_bank_used[1], AVI_MAX_CLIPS);
  EXPECT_EQ(avi_bank_used[2], 0);
}

TEST_F(ClipPlayer, MissingFilesCommentsAndPatterns) {
  for (const char* f : {"dat/aviplay/p1.avi", "dat/aviplay/p2.avi", "dat/aviplay/p3.avi"})
    testsup::write_file(f, "x");
  const int mark = log_count();
  list_text("# comment\n; comment\n_ _ missing.avi\n/* into_bank=3\ninto_bank=4 */\n"
            "*/\n/* one line */\n_ _ p1.avi\n*/\n_ _ p*.avi pingpong\n5 z p*\n");
  EXPECT_TRUE(testsup::log_has_since(mark, "AVIPLAY: aviplay/missing.avi does not exists!"));
  EXPECT_EQ(avi_into_bank, -1);  // the block hid both bank lines
  ASSERT_EQ(avi_clip_count, 6);
  // The missing file left Q free; the pattern filled three slots in listing order.
  const char* names[] = {"p1", "p2", "p3"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(avi_clips[i].key, avi_key_row[i]);
    EXPECT_STREQ(avi_clips[i].name, names[i]);
    EXPECT_EQ(avi_clips[i].pingpong, 1);
    EXPECT_EQ(avi_clips[3 + i].bank, 5);
    EXPECT_EQ(avi_clips[3 + i].key, 'Z');
    EXPECT_STREQ(avi_clips[3 + i].name, names[i]);
  }
  // The hash folds every line; "ab" then "c" hash as "abc".
  EXPECT_EQ(avi_hash_line(0, "abc"), 66392183u);
  EXPECT_EQ(avi_hash_line(avi_hash_line(0, "ab"), "c"), 66392183u);
}

TEST_F(ClipPlayer, DemoListFromThePack) {
  const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
  ASSERT_EQ(pack_open(pack.c_str()), 0);
  const int mark = log_count();
  aviplay_init();
  pack_close();
  EXPECT_FALSE(testsup::log_has_since(mark, "NOT found"));
  // Four named clips in bank 0, then the pattern's five in bank 1.
  ASSERT_EQ(avi_clip_count, 9);
  EXPECT_STREQ(avi_clips[0].name, "mjpeg");
  EXPECT_EQ(avi_clips[2].deinterlace, 1);
  EXPECT_STREQ(avi_clips[3].next, "mjpeg");
  for (int i = 4; i < 9; ++i) EXPECT_EQ(avi_clips[i].bank, 1);
  EXPECT_STREQ(avi_clips[8].name, "clip_raw_160");
}

// --- Playback clock ---------------------------------------------------------------------

TEST_F(ClipPlayer, ClockFollowsTheEngineTime) {
  list_text("0 q clip_mjpeg_320.avi\n0 w clip_mjpeg_320.avi name=pp pingpong\n");
  ASSERT_EQ(avi_clip_count, 2);
  aviplay_params p = fresh();
  avi_clip_select(&p, 0);
  ASSERT_EQ(p.clip, 0);
  EXPECT_EQ(avi_clips[0].frame_count, 100);
  EXPECT_DOUBLE_EQ(avi_clips[0].fps, 25.0);
  EXPECT_EQ(p.frame_start, 0);
  EXPECT_EQ(p.frame_end, 99);
  tick_at(&p, 2000);
  EXPECT_EQ(p.frame, 50);
  // 101 comes out: wraps to 1 for this tick, counts from 0 after it.
  tick_at(&p, 4040);
  EXPECT_EQ(p.frame, 1);
  tick_at(&p, 4080);
  EXPECT_EQ(p.frame, 1);
  tick_at(&p, 4400);
  EXPECT_EQ(p.frame, 9);

  // Speed: taken over at the second tick after the change.
  p.fps_scale = 128;
  tick_at(&p, 4440);
  EXPECT_EQ(p.frame, 10);
  EXPECT_EQ(p.fps_scale_in_force, 0);
  tick_at(&p, 4480);
  EXPECT_EQ(p.fps_scale_in_force, 128);
  EXPECT_EQ(p.frame, 10);
  tick_at(&p, 5480);
  EXPECT_EQ(p.frame, 60);
  p.fps_scale = -128;
  tick_at(&p, 5500);
  tick_at(&p, 5520);
  const int32_t held = p.frame;
  tick_at(&p, 9000);
  EXPECT_EQ(p.frame, held);
  avi_clip_release(&p);
  EXPECT_EQ(avi_clips[0].users, 0);

  // Ping-pong: the end turns backward at hi, the start forward at lo + 1.
  eng_time_ms = 0;
  p = fresh();
  avi_clip_select(&p, 1);
  tick_at(&p, 4000);
  EXPECT_EQ(p.frame, 99);
  EXPECT_EQ(p.direction, 1);
  tick_at(&p, 8000);
  EXPECT_EQ(p.frame, 1);
  EXPECT_EQ(p.direction, 0);
  avi_clip_release(&p);
}

TEST_F(ClipPlayer, NextAndPreviousLinks) {
  list_text("0 q clip_mjpeg_320.avi name=one next=two noloop\n"
            "0 w clip_raw_160.avi name=two prev=one\n"
            "0 e clip_raw_160.avi name=lost next=nowhere\n");
  aviplay_params p = fresh();
  avi_clip_select(&p, 0);
  tick_at(&p, 4040);  // past 99: "two" starts at its loop start, forward
  EXPECT_EQ(p.clip, 1);
  EXPECT_EQ(p.frame, 0);
  EXPECT_EQ(p.direction, 0);
  EXPECT_EQ(p.ref_time, 4040);
  p.direction = 1;
  p.ref_frame = 0;
  p.ref_time = eng_time_ms;
  tick_at(&p, 4080);  // before 0: "one" starts at its end, backward
  EXPECT_EQ(p.clip, 0);
  EXPECT_EQ(p.frame, 99);
  EXPECT_EQ(p.direction, 1);
  avi_clip_release(&p);
  EXPECT_EQ(avi_clips[1].users, 0);

  const int mark = log_count();
  p = fresh();
  avi_clip_select(&p, 2);
  tick_at(&p, eng_time_ms + 2100);
  EXPECT_TRUE(testsup::log_has_since(mark, "AVIPLAY: next file nowhere not found"));
  EXPECT_EQ(p.clip, 2);
  avi_clip_release(&p);
  // Without loop and next, the end leaves the row idle.
  list_text("0 r clip_raw_160.avi noloop\n");
  p = fresh();
  avi_clip_select(&p, 3);
  tick_at(&p, eng_time_ms + 2100);
  EXPECT_EQ(p.clip, -1);
  EXPECT_EQ(avi_clips[3].users, 0);
}

TEST_F(ClipPlayer, BoundsAndFailedOpens) {
  list_text("0 q clip_mjpeg_320.avi start_time=00:00:02.000\n"
            "0 w clip_mjpeg_320.avi start_frame=10 end_frame=5\n"
            "0 e clip_one_frame.avi\n");
  aviplay_params p = fresh();
  avi_clip_select(&p, 0);
  EXPECT_EQ(avi_clips[0].start_frame, 50);
  EXPECT_EQ(p.clip_start, 50);
  EXPECT_EQ(p.clip_length, 50);
  int mark = log_count();
  avi_clip_select(&p, 1);
  EXPECT_TRUE(testsup::log_has_since(mark, "aviplay: illegal start/end frame/time"));
  EXPECT_EQ(p.clip_length, 100);
  EXPECT_EQ(avi_clips[0].users, 0);
  mark = log_count();
  avi_clip_select(&p, 2);
  EXPECT_TRUE(testsup::log_has_since(
      mark, "AVI AT LEAST 2 FRAMES LONG :-) (dat/aviplay/clip_one_frame.avi)"));
  EXPECT_EQ(p.clip, -1);
  EXPECT_EQ(avi_clips[2].open_failed, 1);
  avi_clip_release(&p);
}

TEST_F(ClipPlayer, DegenerateLoopRangesStayPut) {
  list_text("0 q clip_mjpeg_320.avi\n");
  aviplay_params p = fresh();
  avi_clip_select(&p, 0);
  struct Case {
    int32_t start, end, frame, shown;
  } cases[] = {{5, 5, 40, 5}, {30, 10, 40, 30}, {30, 10, 3, 30}, {5, 5, 5, 5}};
  for (const Case& c : cases) {
    p.frame_start = c.start;
    p.frame_end = c.end;
    p.ref_frame = c.frame;
    p.ref_time = eng_time_ms;
    tick_at(&p, eng_time_ms + 40);
    tick_at(&p, eng_time_ms + 40);
    int32_t pos = -1, src = -1;
    avi_frame_choose(&p, 0, &pos, &src);
    EXPECT_EQ(pos, c.shown) << c.start << ".." << c.end;
    EXPECT_EQ(src, c.shown);
  }
  // A huge position wraps at once (no step-by-step loop).
  p.frame_start = 0;
  p.frame_end = 99;
  p.frame = 2000000000;
  int32_t pos = -1, src = -1;
  avi_frame_choose(&p, 0, &pos, &src);
  EXPECT_GE(pos, 0);
  EXPECT_LE(pos, 99);
  EXPECT_EQ(2000000000 - pos, ((2000000000 - pos) / 99) * 99);
  avi_clip_release(&p);
}

TEST_F(ClipPlayer, FrameChoiceOffsetsAndGroupChange) {
  screen_width = 1280;
  screen_height = 720;
  list_text("0 q clip_mjpeg_320.avi group=g\n0 w clip_mjpeg_320.avi group=g\n"
            "0 e clip_raw_160.avi group=other\n");
  aviplay_params p = fresh();
  avi_clip_select(&p, 0);
  // f += (hi - lo) (width / 2 - x) / (width - 1) over the loop range 0..99: on a frame 3 wide,
  // x = 0 gives 99 x 1 / 2 = 49 and x = 2 gives -49, wrapped by 99 to 20 - 49 + 99.
  struct Case {
    int32_t width, x, shown;
  } mouse[] = {{1280, 0, 20 + 49}, {1280, 1279, 20 - 49 + 99}, {1280, 640, 20},
               {3, 0, 20 + 49},    {3, 2, 20 - 49 + 99}};
  p.mouse_pos = 1;
  for (const Case& c : mouse) {
    screen_width = c.width;
    p.frame = 20;
    int32_t pos, src;
    avi_frame_choose(&p, c.x, &pos, &src);
    EXPECT_EQ(pos, c.shown) << c.width << " wide, x " << c.x;
  }
  screen_width = 1280;
  p.mouse_pos = 0;
  p.rand_frame = 1;
  for (int i = 0; i < 200; ++i) {
    p.frame = 20;
    int32_t pos, src;
    avi_frame_choose(&p, 0, &pos, &src);
    EXPECT_TRUE((pos >= 0 && pos <= 4) || (pos >= 72 && pos <= 98)) << pos;
  }
  p.rand_frame = 0;
  // The group change: armed with the interval, a clip of the group starts when it runs out.
  std::memcpy(p.group_name, "g", 2);
  p.group_interval = 500;
  p.group_timer = 500;
  tick_at(&p, 400);
  EXPECT_EQ(p.group_timer, 100);
  tick_at(&p, 520);
  EXPECT_EQ(p.group_timer, 500);
  EXPECT_TRUE(p.clip == 0 || p.clip == 1);
  EXPECT_EQ(avi_clips[0].users + avi_clips[1].users, 1);
  std::memcpy(p.group_name, "none", 5);
  p.group_timer = 1;
  tick_at(&p, 560);
  EXPECT_EQ(p.group_timer, 0);  // no clip of that group: the change stops
  avi_clip_release(&p);
}

// --- Frames into the row ----------------------------------------------------------------

TEST_F(ClipPlayer, ScaleTablesForTheClipSizes) {
  screen_width = 1280;
  screen_height = 720;
  list_text("0 q clip_field_720.avi\n0 w clip_hd_1280.avi\n0 e clip_hd_1280.avi zoom_all\n"
            "0 r clip_mjpeg_320.avi\n");
  aviplay_params p = fresh();
  avi_clip_select(&p, 0);
  const int32_t* t = avi_clips[0].scale_buffer;
  ASSERT_NE(t, nullptr);
  // 720 x 576: fitted to the width, the middle 405 source rows, 489 down to 85.
  EXPECT_EQ(t[0], 489 * 720 * 4);
  EXPECT_EQ(t[1279], 489 * 720 * 4 + ((((1279 * ((720 << 16) / 1280)) >> 14) & ~3)));
  EXPECT_EQ(t[719 * 1280] / (720 * 4), 85);
  EXPECT_EQ(t[360 * 1280] / (720 * 4), 287);
  avi_clip_select(&p, 1);
  EXPECT_EQ(avi_clips[0].scale_buffer, nullptr);  // freed by its last player
  EXPECT_EQ(avi_clips[1].scale_buffer, nullptr);  // straight copy
  avi_clip_select(&p, 2);
  ASSERT_NE(avi_clips[2].scale_buffer, nullptr);  // zoom_all: a table all the same
  EXPECT_EQ(avi_clips[2].scale_buffer[0], 719 * 1280 * 4);
  avi_clip_release(&p);
  // Wider than the output's proportions: 320 x 240 on 1280 x 1000 (sfit 960 < 1000, wfit 1333)
  // stretches the whole clip; output row r shows source row (239 << 16 - r x ystep) >> 16 with
  // ystep = (239 << 16) / 1000 = 15663, worked by hand: rows 0, 67, 113, 300, 996 show 239, 222,
  // 211, 167, 0; the last column reads pixel 319.
  screen_height = 1000;
  avi_clip_select(&p, 3);
  const int32_t* wide = avi_clips[3].scale_buffer;
  ASSERT_NE(wide, nullptr);
  const int32_t rows[][2] = {{0, 239}, {67, 222}, {113, 211}, {300, 167}, {996, 0}, {999, 0}};
  for (const auto& r : rows) {
    EXPECT_EQ(wide[r[0] * 1280], r[1] * 320 * 4) << r[0];
    EXPECT_EQ(wide[r[0] * 1280 + 1279], r[1] * 320 * 4 + 319 * 4) << r[0];
  }
  avi_clip_release(&p);
}

// Worked by hand: a start time of 1.999 s at 25 frames a second starts at trunc(1999 x 25 /
// 1000) = frame 49; the 160 x 120 clip without stretching sits in a 200 x 150 frame at
// ((200 - 160) / 2, (150 - 120) / 2) = (20, 15), its bitmap rows bottom-up, the rest black.
TEST_F(ClipPlayer, StartTimeAndUnstretchedPlace) {
  list_text("0 q clip_mjpeg_320.avi start_time=00:00:01.999\n0 w clip_raw_160.avi nostretch\n");
  aviplay_params p = fresh();
  avi_clip_select(&p, 0);
  EXPECT_EQ(avi_clips[0].start_frame, 49);
  EXPECT_EQ(p.clip_start, 49);
  screen_width = 200;
  screen_height = 150;
  avi_clip_select(&p, 1);
  std::vector<uint32_t> frame(200 * 151, 0x55u);
  uint32_t* fp = frame.data();
  source_ctx ctx{};
  ctx.frame = &fp;
  ctx.row = 0;
  p.frame = 3;
  avi_render(&ctx, &p);
  avi_reader r{};
  ASSERT_EQ(avi_open(built_clip("clip_raw_160.avi").c_str(), &r), 0);
  const uint32_t* src = avi_bitmap_pixels(avi_get_frame(&r, 3));
  for (int y : {0, 1, 60, 119})
    for (int x : {0, 1, 80, 159})
      EXPECT_EQ(frame[(15 + y) * 200 + 20 + x], src[(119 - y) * 160 + x]) << x << "," << y;
  for (int y : {0, 14, 135, 149}) EXPECT_EQ(frame[y * 200 + 100], 0u) << y;
  for (int x : {0, 19, 180, 199}) EXPECT_EQ(frame[75 * 200 + x], 0u) << x;
  avi_close(&r);
  avi_clip_release(&p);
}

TEST_F(ClipPlayer, FieldsAndCrossFade) {
  list_text("0 q clip_raw_160.avi deinterlace\n0 w clip_raw_160.avi nostretch\n");
  screen_width = 160;
  screen_height = 120;
  aviplay_params p = fresh();
  avi_clip_select(&p, 0);
  EXPECT_DOUBLE_EQ(avi_clips[0].fps, 50.0);
  int32_t lo, hi;
  avi_loop_range(&p, &lo, &hi);
  EXPECT_EQ(hi, 98);
  std::vector<uint32_t> frame(160 * 121, 0);
  uint32_t* fp = frame.data();
  source_ctx ctx{};
  ctx.frame = &fp;
  ctx.row = 0;
  p.frame = 7;  // field 7: frame 3, the second field (even rows kept)
  avi_render(&ctx, &p);
  EXPECT_EQ(p.frame_asked, 3);
  avi_reader r{};
  ASSERT_EQ(avi_open(built_clip("clip_raw_160.avi").c_str(), &r), 0);
  const uint32_t* src = avi_bitmap_pixels(avi_get_frame(&r, 3));
  // Output row y shows bitmap row 119 - y; bitmap rows 0, 2, ... kept, odd ones averaged (the
  // last odd row has one neighbour only and is not written).
  for (int y : {1, 2, 57, 118}) {
    const int b = 119 - y;
    for (int x : {0, 80, 159}) {
      uint32_t want = src[b * 160 + x];
      if (b & 1) {
        const uint32_t a = src[(b - 1) * 160 + x], c = src[(b + 1) * 160 + x];
        want = ((a >> 1) & 0x7F7F7F7Fu) + ((c >> 1) & 0x7F7F7F7Fu);
      }
      EXPECT_EQ(frame[y * 160 + x], want) << y << "," << x;
    }
  }
  // Cross-fade half-way through 1000 ms: level 255 - 500 x 255 / 1000 = 255 - 127 = 128, and
  // every byte of the new frame d moves towards the old output f by floor((f - d) x 128 / 256).
  std::vector<uint32_t> old(frame.begin(), frame.begin() + 160 * 120);
  p.xfade = 1;
  p.xfade_time = 1000;
  eng_time_ms = 10000;
  avi_clip_select(&p, 1);  // nostretch at the same size: a plain flipped copy
  eng_time_ms = 10500;
  p.frame = 20;  // far from frame 3, so the two pictures differ
  avi_render(&ctx, &p);
  const uint32_t* s2 = avi_bitmap_pixels(avi_get_frame(&r, 20));
  constexpr int level = 128;
  int differing = 0;
  for (int i = 0; i < 160 * 120; ++i) {
    const uint32_t n = s2[(119 - i / 160) * 160 + i % 160];
    for (int k = 0; k < 32; k += 8) {
      const int d = static_cast<int>((n >> k) & 0xFF), f = static_cast<int>((old[i] >> k) & 0xFF);
      const int diff = f - d;
      // Floor division by 256 (the product may be negative).
      const int step = diff * level >= 0 ? diff * level / 256 : -((-diff * level + 255) / 256);
      differing += diff != 0;
      ASSERT_EQ(static_cast<int>((frame[i] >> k) & 0xFF), d + step) << i << " byte " << k / 8;
    }
  }
  EXPECT_GT(differing, 160 * 120);  // most bytes of the two pictures differ
  eng_time_ms = 11000;
  avi_render(&ctx, &p);
  EXPECT_EQ(p.xfade_start, -1);
  avi_close(&r);
  avi_clip_release(&p);
}

// Two rows of one de-interlaced clip rendered at once on two threads, on opposite fields:
// each must get its own field picture.
TEST_F(ClipPlayer, RowsOnThreadsKeepTheirOwnFields) {
  list_text("0 q clip_raw_160.avi deinterlace\n");
  screen_width = 160;
  screen_height = 120;
  aviplay_params a = fresh(), b = fresh();
  avi_clip_select(&a, 0);
  avi_clip_select(&b, 0);
  EXPECT_EQ(avi_clips[0].users, 2);
  a.frame = 10;
  b.frame = 11;
  std::vector<uint32_t> fa(160 * 121), fb(160 * 121), wa, wb;
  auto render = [](aviplay_params* p, std::vector<uint32_t>* f, uint8_t row) {
    uint32_t* fp = f->data();
    source_ctx ctx{};
    ctx.frame = &fp;
    ctx.row = row;
    avi_render(&ctx, p);
  };
  render(&a, &fa, 1);
  render(&b, &fb, 2);
  wa = fa;
  wb = fb;
  ASSERT_NE(wa, wb);
  for (int round = 0; round < 20; ++round) {
    std::thread t1([&] { render(&a, &fa, 1); });
    std::thread t2([&] { render(&b, &fb, 2); });
    t1.join();
    t2.join();
    ASSERT_EQ(fa, wa) << round;
    ASSERT_EQ(fb, wb) << round;
  }
  // One row closes while the other keeps rendering: the buffers stay until the last goes.
  std::thread t([&] {
    for (int i = 0; i < 20; ++i) render(&a, &fa, 1);
  });
  avi_clip_release(&b);
  t.join();
  EXPECT_EQ(fa, wa);
  EXPECT_EQ(avi_clips[0].users, 1);
  avi_clip_release(&a);
  EXPECT_EQ(avi_clips[0].users, 0);
}

// --- Procedure and parameter lines ------------------------------------------------------

std::vector<std::string> saved;
void keep_line(const char* l) { saved.push_back(l); }

TEST_F(ClipPlayer, SavedLinesReplayIntoAFreshRow) {
  list_text("0 q clip_mjpeg_320.avi name=a\n0 w clip_raw_160.avi name=b\n");
  aviplay_params p = fresh();
  source_ctx ctx{};
  ctx.params = &p;
  ctx.line = "file,b";
  aviplay_proc(SRC_MSG_LOAD_LINE, &ctx);
  ASSERT_EQ(p.clip, 1);
  p.frame = 17;
  p.frame_start = 4;
  p.frame_end = 30;
  p.fps_scale = 40;
  p.bank = 12;
  p.rand_frame = 1;
  saved.clear();
  ctx.write_line = keep_line;
  aviplay_proc(SRC_MSG_SAVE, &ctx);
  const std::vector<std::string> want = {"file,dat/aviplay/clip_raw_160.avi", "frame,17",
                                         "frame_start,4", "frame_end,30", "dir_forward", "loop",
                                         "rand_frame", "fps_scale,40", "bank,12"};
  EXPECT_EQ(saved, want);
  EXPECT_EQ(ctx.block_size, static_cast<int32_t>(sizeof(aviplay_params)));

  aviplay_params q = fresh();
  source_ctx c2{};
  c2.params = &q;
  for (const std::string& l : saved) {
    c2.line = l.c_str();
    aviplay_proc(SRC_MSG_LOAD_LINE, &c2);
  }
  EXPECT_EQ(q.clip, 1);
  EXPECT_EQ(q.ref_frame, 17);
  EXPECT_EQ(q.frame_start, 4);
  EXPECT_EQ(q.frame_end, 30);
  EXPECT_EQ(q.fps_scale, 40);
  EXPECT_EQ(q.bank, 12);
  EXPECT_EQ(avi_clips[1].users, 2);
  for (aviplay_params* r : {&p, &q}) {
    source_ctx c{};
    c.params = r;
    aviplay_proc(SRC_MSG_CLOSE, &c);
    EXPECT_EQ(r->clip, -1);
  }
  EXPECT_EQ(avi_clips[1].users, 0);

  // Without a clip: exactly these lines.
  saved.clear();
  aviplay_params idle = fresh();
  ctx.params = &idle;
  aviplay_proc(SRC_MSG_SAVE, &ctx);
  EXPECT_EQ(saved, (std::vector<std::string>{"nofile", "fps_scale,0", "bank,0"}));
  struct Case {
    const char* line;
    int32_t scale;
  } scales[] = {{"fps_scale,300", 128}, {"fps_scale,-300", -128}, {"fps_scale,x", 0}};
  for (const Case& s : scales) {
    ctx.line = s.line;
    aviplay_proc(SRC_MSG_LOAD_LINE, &ctx);
    EXPECT_EQ(idle.fps_scale, s.scale) << s.line;
  }
}

TEST_F(ClipPlayer, LoadLinesFromOutsideStayInTheDataFolders) {
  testsup::write_file("dat/aviplay/ok.avi", "x");
  aviplay_params p = fresh();
  source_ctx ctx{};
  ctx.params = &p;
  const int mark = log_count();
  for (const char* l : {"load,_ _ ../../etc/passwd", "load,_ _ /etc/passwd",
                        "load,0 q \"../x/../../ok.avi\""}) {
    ctx.line = l;
    aviplay_proc(SRC_MSG_LOAD_LINE, &ctx);
  }
  EXPECT_EQ(avi_clip_count, 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "AVIPLAY: ../../etc/passwd not allowed"));
  ctx.line = "load,_ _ ok.avi";
  aviplay_proc(SRC_MSG_LOAD_LINE, &ctx);
  EXPECT_EQ(avi_clip_count, 1);
  // The operator's own list may name an absolute clip (lists are lower case).
  const std::string folder = "/tmp/sorm-aviplay-abs-" + std::to_string(::getpid());
  fs::create_directories(folder);
  testsup::write_file(folder + "/ok.avi", "x");
  list_text("_ _ " + folder + "/ok.avi");
  fs::remove_all(folder);
  EXPECT_EQ(avi_clip_count, 2);
}

TEST_F(ClipPlayer, CopiedRowGetsItsOwnReaderOrNoClip) {
  list_text("0 q clip_mjpeg_320.avi\n");
  aviplay_params a = fresh();
  avi_clip_select(&a, 0);
  aviplay_params b;
  std::memcpy(static_cast<void*>(&b), &a, sizeof a);
  source_ctx ctx{};
  ctx.params = &b;
  aviplay_proc(SRC_MSG_ROW_COPIED, &ctx);
  EXPECT_EQ(b.clip, 0);
  EXPECT_EQ(b.stream.open, 1);
  EXPECT_NE(b.stream.file, a.stream.file);
  EXPECT_EQ(avi_clips[0].users, 2);
  aviplay_proc(SRC_MSG_CLOSE, &ctx);

  // The clip's file is gone and a copy arrives: the copy plays nothing rather than a reader
  // that is not open.
  fs::remove("dat/aviplay/clip_mjpeg_320.avi");
  std::memcpy(static_cast<void*>(&b), &a, sizeof a);
  const int mark = log_count();
  aviplay_proc(SRC_MSG_ROW_COPIED, &ctx);
  EXPECT_TRUE(testsup::log_has_since(mark, "AVI dat/aviplay/clip_mjpeg_320.avi UNKNOWN CODEC"));
  EXPECT_EQ(b.clip, -1);
  EXPECT_EQ(avi_clips[0].users, 1);
  std::vector<uint32_t> frame(320 * 241, 0x123456);
  uint32_t* fp = frame.data();
  ctx.frame = &fp;
  aviplay_proc(SRC_MSG_RENDER, &ctx);
  EXPECT_EQ(frame[0], 0u);  // an idle row renders black
  avi_clip_release(&a);
  EXPECT_EQ(avi_clips[0].users, 0);
}

TEST_F(ClipPlayer, KeysPickBanksAndStartClips) {
  list_text("3 q clip_mjpeg_320.avi\n3 w clip_raw_160.avi\n");
  aviplay_params p = fresh();
  input_record in{};
  in.kind = 2;
  source_ctx ctx{};
  ctx.params = &p;
  ctx.input = &in;
  in.key = '3';
  aviplay_proc(SRC_MSG_INPUT, &ctx);
  EXPECT_EQ(p.bank, 3);
  in.key = 'W';
  aviplay_proc(SRC_MSG_INPUT, &ctx);
  EXPECT_EQ(p.clip, 1);
  in.left_ctrl = in.ctrl = 1;
  in.key = '4';
  aviplay_proc(SRC_MSG_INPUT, &ctx);
  EXPECT_EQ(p.bank, 14);
  in.key = 'L';
  aviplay_proc(SRC_MSG_INPUT, &ctx);
  EXPECT_EQ(avi_clips[1].loop, 0);
  in.key = '+';
  aviplay_proc(SRC_MSG_INPUT, &ctx);
  EXPECT_EQ(p.bank, 24);
  in.left_ctrl = in.ctrl = 0;
  in.left_alt = in.alt = 1;
  in.key = '7';
  aviplay_proc(SRC_MSG_INPUT, &ctx);
  EXPECT_EQ(p.bank, 27);
  // '-' and '+' step the bank by 1 (by 10 with left Ctrl alone) round the hundred banks,
  // either side of each end.
  const struct {
    int32_t from;
    uint8_t key, lctrl;
    int32_t to;
  } steps[] = {{98, '+', 0, 99}, {99, '+', 0, 0},   {1, '-', 0, 0},   {0, '-', 0, 99},
               {89, '+', 1, 99}, {90, '+', 1, 0},   {95, '+', 1, 5},  {10, '-', 1, 0},
               {9, '-', 1, 99},  {5, '-', 1, 95}};
  in = input_record{};
  in.kind = 2;
  for (const auto& c : steps) {
    p.bank = c.from;
    in.key = c.key;
    in.left_ctrl = in.ctrl = c.lctrl;
    aviplay_proc(SRC_MSG_INPUT, &ctx);
    EXPECT_EQ(p.bank, c.to) << c.from << " " << c.key << (c.lctrl ? " with Ctrl" : "");
  }
  aviplay_proc(SRC_MSG_CLOSE, &ctx);
}

TEST_F(ClipPlayer, NotesControllersKnobsAndTouchPad) {
  list_text("3 q clip_mjpeg_320.avi midi_note=60\n5 w clip_raw_160.avi midi_cc=20\n");
  ASSERT_EQ(avi_clips[0].midi_note, 60);
  ASSERT_EQ(avi_clips[1].midi_cc, 20);
  aviplay_params p = fresh();
  input_record in{};
  source_ctx ctx{};
  ctx.params = &p;
  ctx.input = &in;
  ctx.row = 1;
  // A note starts its clip whatever the bank; a controller only at 127.
  in.kind = 5;
  in.midi_note = 60;
  aviplay_proc(SRC_MSG_INPUT, &ctx);
  EXPECT_EQ(p.clip, 0);
  in.kind = 4;
  in.midi_cc = 20;
  in.midi_value = 100;
  aviplay_proc(SRC_MSG_INPUT, &ctx);
  EXPECT_EQ(p.clip, 0);
  in.midi_value = 127;
  aviplay_proc(SRC_MSG_INPUT, &ctx);
  EXPECT_EQ(p.clip, 1);
  // Knob 1 steers the speed within -128..128; knob 3 the group interval (below 0 gives 100).
  in.midi_value = 0;
  p.fps_scale = 120;
  in.knob_changed[1][0] = 1;
  in.knob_delta[1][0] = 20;
  aviplay_proc(SRC_MSG_INPUT, &ctx);
  EXPECT_EQ(p.fps_scale, 128);
  in.knob_changed[1][0] = 0;
  p.group_interval = 300;
  p.group_timer = 250;
  in.knob_changed[1][2] = 1;
  in.knob_delta[1][2] = -5;
  aviplay_proc(SRC_MSG_INPUT, &ctx);
  EXPECT_EQ(p.group_interval, 100);
  EXPECT_EQ(p.group_timer, 100);
  in.left_ctrl = 1;
  in.knob_delta[1][2] = 2;
  aviplay_proc(SRC_MSG_INPUT, &ctx);
  EXPECT_EQ(p.group_interval, 2100);
  in.left_ctrl = 0;
  in.knob_changed[1][2] = 0;
  // Another row's knob moves nothing here.
  in.knob_changed[2][0] = 1;
  in.knob_delta[2][0] = -50;
  aviplay_proc(SRC_MSG_INPUT, &ctx);
  EXPECT_EQ(p.fps_scale, 128);
  in.knob_changed[2][0] = 0;
  // The touch pad, when it steers this row.
  cfg_add_line("midi_touchpad_x=30");
  cfg_add_line("midi_touchpad_y=31");
  testsup::midi_touchpad_steers(1);
  struct pad_case {
    int32_t cc, value, forward, backward, offset;
  };
  const pad_case pad[] = {{30, 0, 0, 180, 0},   {30, 127, 180, 0, 0}, {30, 64, 0, 0, 0},
                          {30, 59, 0, 3, 0},    {30, 68, 3, 0, 0},    {31, 48, 0, 0, 1},
                          {31, 47, 0, 0, 0},    {31, 0, 0, 0, -47},   {31, 127, 0, 0, 48},
                          {31, 60, 0, 0, 0}};
  for (const pad_case& c : pad) {
    p.rewind_forward = p.rewind_backward = p.touch_offset = 0;
    testsup::midi_cc_held(c.cc, c.value);
    in.midi_cc = static_cast<uint8_t>(c.cc);
    in.midi_value = static_cast<uint8_t>(c.value);
    aviplay_proc(SRC_MSG_INPUT, &ctx);
    EXPECT_EQ(p.rewind_forward, c.forward) << c.cc << "," << c.value;
    EXPECT_EQ(p.rewind_backward, c.backward) << c.cc << "," << c.value;
    EXPECT_EQ(p.touch_offset, c.offset) << c.cc << "," << c.value;
  }
  midi_touchpad.mouse_target = 2;  // the pad steers another row
  testsup::midi_cc_held(30, 0);
  p.rewind_backward = 0;
  aviplay_proc(SRC_MSG_INPUT, &ctx);
  EXPECT_EQ(p.rewind_backward, 0);
  testsup::midi_touchpad_release();
  cfg_remove("midi_touchpad_x");
  cfg_remove("midi_touchpad_y");
  aviplay_proc(SRC_MSG_CLOSE, &ctx);
}

TEST_F(ClipPlayer, PaintModeRecordsStrokesAndFrameEnds) {
  list_text("0 q clip_raw_160.avi\n");
  screen_width = 160;
  screen_height = 120;
  aviplay_params p = fresh();
  avi_clip_select(&p, 0);
  p.vector_mode = 1;
  p.vector_save = 1;
  std::vector<uint32_t> frame(160 * 121, 0);
  uint32_t* fp = frame.data();
  source_ctx ctx{};
  ctx.frame = &fp;
  ctx.row = 0;
  const int mark = log_count();
  for (int i = 0; i < 2; ++i) {
    p.frame = i;
    avi_render(&ctx, &p);
    // The clip picture became the painter's source: the row draws into the other buffer.
    if (i == 0) {
      EXPECT_NE(fp, frame.data());
    }
  }
  EXPECT_TRUE(testsup::log_has_since(mark, "frame 1"));
  EXPECT_TRUE(testsup::log_has_since(mark, "frame 2"));
  avi_clip_release(&p);  // a new clip or the end closes the vector file
  source_ctx close{};
  close.params = &p;
  aviplay_proc(SRC_MSG_CLOSE, &close);
  // Strokes then a 1539-byte frame end, twice.
  const std::string vec = testsup::read_file("dat/inwaters.vec");
  ASSERT_GT(vec.size(), 2u * 1539u);
  size_t ends = 0;
  for (size_t at = vec.find(std::string(7, '\xFF')); at != std::string::npos;
       at = vec.find(std::string(7, '\xFF'), at + 1539))
    ++ends;
  EXPECT_EQ(ends, 2u);
}

TEST_F(ClipPlayer, DeinterlaceKeyWheelJogAndPickList) {
  list_text("0 q clip_raw_160.avi\n");
  screen_width = 320;
  screen_height = 240;
  aviplay_params p = fresh();
  avi_clip_select(&p, 0);
  input_record in{};
  source_ctx ctx{};
  ctx.params = &p;
  ctx.input = &in;
  in.kind = 2;
  in.left_ctrl = in.ctrl = 1;
  in.key = 'D';
  aviplay_proc(SRC_MSG_INPUT, &ctx);
  EXPECT_EQ(avi_clips[0].deinterlace, 1);
  EXPECT_DOUBLE_EQ(avi_clips[0].fps, 50.0);
  EXPECT_EQ(avi_clips[0].scale_buffer, nullptr);  // half width: doubled, no table
  in.key = 'S';
  aviplay_proc(SRC_MSG_INPUT, &ctx);
  aviplay_proc(SRC_MSG_INPUT, &ctx);
  EXPECT_EQ(testsup::read_file("avi_list.txt"),
            "_ _ dat/aviplay/clip_raw_160.avi\n_ _ dat/aviplay/clip_raw_160.avi\n");
  in = input_record{};
  in.kind = 3;
  in.middle = 1;
  p.frame = 12;
  aviplay_proc(SRC_MSG_INPUT, &ctx);
  EXPECT_EQ(p.scratch, 1);
  EXPECT_EQ(p.manual_frame, 12);
  in.middle = 0;
  in.wheel = -2;
  in.shift = 1;
  aviplay_proc(SRC_MSG_INPUT, &ctx);
  EXPECT_EQ(p.jog, -50);
  in.shift = 0;
  in.wheel = 3;
  aviplay_proc(SRC_MSG_INPUT, &ctx);
  source_ctx tick{};
  tick.params = &p;
  tick.time_step = 40;
  aviplay_proc(SRC_MSG_TICK, &tick);
  EXPECT_EQ(p.frame, 15);
  aviplay_proc(SRC_MSG_CLOSE, &ctx);
}

// The record holds the wheel button's state, and every mouse event while it is held says so:
// scratch toggles once per press. A wheel jog in scratch mode lights the step button of its
// direction on the panels that show the row, while the GUI is shown.
TEST_F(ClipPlayer, WheelButtonTogglesScratchOncePerPressAndJogsLightTheStepButtons) {
  list_text("0 q clip_raw_160.avi\n");
  aviplay_params p = fresh();
  avi_clip_select(&p, 0);
  input_record in{};
  source_ctx ctx{};
  ctx.params = &p;
  ctx.input = &in;
  ctx.row = 2;
  in.kind = 3;
  const struct {
    uint8_t middle;
    uint8_t scratch;  // afterwards
  } events[] = {{1, 1}, {1, 1}, {1, 1}, {0, 1}, {0, 1}, {1, 0}, {1, 0}, {0, 0}, {1, 1}};
  int n = 0;
  for (const auto& e : events) {
    in.middle = e.middle;
    in.mouse_x = 10 + n;  // the pointer moves with the button held
    aviplay_proc(SRC_MSG_INPUT, &ctx);
    EXPECT_EQ(p.scratch, e.scratch) << "event " << n;
    ++n;
  }
  // Place 0 shows row 2, place 1 row 0.
  const gui_srcpanel_row_fn old_hook = gui_srcpanel_row_hook;
  gui_srcpanel_row_hook = [](int32_t place) { return place == 0 ? 2 : 0; };
  const auto flashes = [] {
    std::vector<int32_t> f;
    for (const aviplay_panel& s : aviplay_panel_state) f.insert(f.end(), s.flash, s.flash + 4);
    return f;
  };
  const auto clear = [] {
    for (aviplay_panel& s : aviplay_panel_state) std::fill(s.flash, s.flash + 4, 0);
  };
  const struct {
    uint8_t gui;
    int32_t wheel;
    std::vector<int32_t> flash;  // place 0's four, then place 1's
  } jogs[] = {
      {1, -1, {4, 0, 0, 0, 0, 0, 0, 0}},
      {1, 2, {0, 4, 0, 0, 0, 0, 0, 0}},
      {1, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {0, -3, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  in.middle = 0;
  for (const auto& j : jogs) {
    clear();
    eng_gui_shown = j.gui;
    in.wheel = j.wheel;
    aviplay_proc(SRC_MSG_INPUT, &ctx);
    EXPECT_EQ(p.jog, j.wheel);
    EXPECT_EQ(flashes(), j.flash) << "wheel " << j.wheel << ", GUI " << int(j.gui);
  }
  clear();
  gui_srcpanel_row_hook = old_hook;
  aviplay_proc(SRC_MSG_CLOSE, &ctx);
}

// --- Start-up and thumbnails ------------------------------------------------------------

TEST_F(ClipPlayer, ThumbnailCacheWrittenThenUsed) {
  testsup::write_file("dat/aviplay/list.txt",
                      "# three clips\n_ _ clip_mjpeg_320.avi\n_ _ clip_raw_160.avi\n"
                      "_ _ clip_hd_1280.avi\n");
  eng_gui_shown = 1;
  aviplay_init();
  ASSERT_EQ(avi_clip_count, 3);
  EXPECT_EQ(avi_thumb_opens, 3);
  for (const char* t : {"clip_mjpeg_320.tga", "clip_raw_160.tga", "clip_hd_1280.tga"})
    EXPECT_TRUE(fs::exists(std::string("dat/aviplay/") + t)) << t;
  int status = -1;
  EXPECT_EQ(testsup::run_command("identify -format '%m %w %h' tga:dat/aviplay/list.txt.thumbcache",
                                 &status),
            "TGA 36 82");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(testsup::run_command("identify -format '%m %w %h' dat/aviplay/clip_raw_160.tga",
                                 &status),
            "TGA 36 27");
  std::vector<std::vector<uint8_t>> first;
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(avi_clips[i].thumb.pixels, nullptr);
    first.emplace_back(avi_clips[i].thumb.pixels, avi_clips[i].thumb.pixels + 36 * 27 * 4);
  }
  // Not black: the clips' middle frames.
  EXPECT_NE(std::count(first[1].begin(), first[1].end(), 0), 36 * 27 * 3);

  int mark = log_count();
  aviplay_init();
  EXPECT_EQ(avi_thumb_opens, 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "aviplay: thumb cache loading"));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(0, std::memcmp(first[i].data(), avi_clips[i].thumb.pixels, first[i].size()));

  // A comment line more: the cache is rebuilt from the thumbnail files, still no clip opened.
  testsup::write_file("dat/aviplay/list.txt",
                      "# three clips!\n_ _ clip_mjpeg_320.avi\n_ _ clip_raw_160.avi\n"
                      "_ _ clip_hd_1280.avi\n");
  mark = log_count();
  aviplay_init();
  EXPECT_EQ(avi_thumb_opens, 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "aviplay: thumb cache saving"));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(0, std::memcmp(first[i].data(), avi_clips[i].thumb.pixels, first[i].size()));

  // Without the GUI nothing is read or written.
  eng_gui_shown = 0;
  fs::remove("dat/aviplay/list.txt.thumbcache");
  aviplay_init();
  EXPECT_FALSE(fs::exists("dat/aviplay/list.txt.thumbcache"));
}

TEST_F(ClipPlayer, ThumbnailNeverReplacesItsClip) {
  fs::copy_file(built_clip("clip_raw_160.avi"), "dat/aviplay/odd.tga");
  fs::copy_file(built_clip("clip_raw_160.avi"), "dat/aviplay/noext");
  const std::string before = testsup::read_file("dat/aviplay/odd.tga");
  testsup::write_file("dat/aviplay/list.txt", "_ _ odd.tga\n_ _ noext\n");
  eng_gui_shown = 1;
  aviplay_init();
  ASSERT_EQ(avi_clip_count, 2);
  EXPECT_STREQ(avi_clips[1].thumb_path, "dat/aviplay/noext.tga");
  EXPECT_EQ(testsup::read_file("dat/aviplay/odd.tga"), before);
  EXPECT_TRUE(fs::exists("dat/aviplay/noext.tga"));
  EXPECT_NE(avi_clips[0].thumb.pixels, nullptr);  // the picture is kept, only not written
}

// A picture of the user's beside a clip, under the thumbnail's name, is never replaced; a
// thumbnail-sized TGA there is an old thumbnail and is.
TEST_F(ClipPlayer, ThumbnailNeverReplacesAUserPicture) {
  int status = -1;
  testsup::run_command("convert -size 64x48 gradient:red-blue tga:dat/aviplay/clip_raw_160.tga"
                       " && convert -size 36x27 xc:green tga:dat/aviplay/clip_mjpeg_320.tga",
                       &status);
  ASSERT_EQ(status, 0);
  testsup::write_file("dat/aviplay/clip_hd_1280.tga", "not a picture at all");
  const std::string picture = testsup::read_file("dat/aviplay/clip_raw_160.tga");
  const std::string old_thumb = testsup::read_file("dat/aviplay/clip_mjpeg_320.tga");
  testsup::write_file("dat/aviplay/list.txt",
                      "_ _ clip_raw_160.avi\n_ _ clip_mjpeg_320.avi\n_ _ clip_hd_1280.avi\n");
  eng_gui_shown = 1;
  int mark = log_count();
  aviplay_init();
  ASSERT_EQ(avi_clip_count, 3);
  EXPECT_EQ(testsup::read_file("dat/aviplay/clip_raw_160.tga"), picture);
  EXPECT_EQ(testsup::read_file("dat/aviplay/clip_hd_1280.tga"), "not a picture at all");
  EXPECT_TRUE(testsup::log_has_since(
      mark, "AVI thumbnail dat/aviplay/clip_raw_160.tga is not a thumbnail - file kept"));
  EXPECT_TRUE(testsup::log_has_since(
      mark, "AVI thumbnail dat/aviplay/clip_hd_1280.tga is not a thumbnail - file kept"));
  // The green 36 x 27 TGA is loaded as the thumbnail, so the clip is not even opened for it.
  EXPECT_EQ(avi_thumb_opens, 2);
  EXPECT_EQ(testsup::read_file("dat/aviplay/clip_mjpeg_320.tga"), old_thumb);
  for (int i = 0; i < 3; ++i) EXPECT_NE(avi_clips[i].thumb.pixels, nullptr) << i;
  // A paletted thumbnail-sized file is an old thumbnail: it is rewritten.
  testsup::run_command("convert -size 36x27 xc:green -type palette tga:dat/aviplay/clip_mjpeg_320.tga",
                       &status);
  fs::remove("dat/aviplay/list.txt.thumbcache");
  aviplay_init();
  EXPECT_EQ(testsup::run_command("identify -format '%w %h %r' dat/aviplay/clip_mjpeg_320.tga", &status)
                .rfind("36 27 DirectClass", 0),
            0u);
}

// A full table's thumbnails (2,600 x 27 rows would pass the TGA's 65,535) are saved in two
// columns and read back whole; short lists keep the one-column picture.
TEST_F(ClipPlayer, ThumbnailCacheOfAFullTable) {
  struct Layout { int32_t count, columns, per_column; };
  for (const Layout& l : {Layout{0, 1, 0}, Layout{2, 1, 2}, Layout{2427, 1, 2427},
                          Layout{2428, 2, 1214}, Layout{2600, 2, 1300}}) {
    int32_t cols = 0, per = 0;
    avi_thumbcache_layout(l.count, &cols, &per);
    EXPECT_EQ(cols, l.columns) << l.count;
    EXPECT_EQ(per, l.per_column) << l.count;
  }
  avi_clip_count = AVI_MAX_CLIPS;
  avi_list_hash = 0x5A17C0DEu;
  auto fill = [](int32_t i, int32_t k) {
    return static_cast<uint32_t>(i * 977 + k * 31) & 0xFFFFFFu;
  };
  for (int32_t i = 0; i < AVI_MAX_CLIPS; ++i) {
    ASSERT_TRUE(img_alloc32(&avi_clips[i].thumb, 36, 27));
    auto* px = reinterpret_cast<uint32_t*>(avi_clips[i].thumb.pixels);
    for (int32_t k = 0; k < 36 * 27; ++k) px[k] = fill(i, k);
  }
  fs::create_directories("dat/aviplay");
  int mark = log_count();
  avi_thumbcache_save("aviplay/full.thumbcache");
  EXPECT_TRUE(testsup::log_has_since(mark, "aviplay: thumb cache saving"));
  int status = -1;
  // (ImageMagick's default policy refuses pictures this tall: the header is read by Python.)
  EXPECT_EQ(testsup::run_command(
                "python3 -c \"import struct,os; h=open('dat/aviplay/full.thumbcache','rb').read(18); "
                "w,t=struct.unpack('<HH',h[12:16]); "
                "print(h[2],w,t,h[16],os.path.getsize('dat/aviplay/full.thumbcache')-18-w*t*3)\"",
                &status),
            "2 72 35101 24 0\n");
  for (int32_t i = 0; i < AVI_MAX_CLIPS; ++i) img_free(&avi_clips[i].thumb);
  image cache{};
  ASSERT_EQ(img_load_tga_file("dat/aviplay/full.thumbcache", 0, &cache), 0);
  EXPECT_EQ(avi_thumbcache_use(&cache), 1);
  mem_free(cache.pixels, 0);
  mem_free(cache.palette_channels, 0);
  mem_free(cache.palette_rgb, 0);
  for (int32_t i = 0; i < AVI_MAX_CLIPS; ++i) {
    const auto* px = reinterpret_cast<const uint32_t*>(avi_clips[i].thumb.pixels);
    ASSERT_NE(px, nullptr) << i;
    for (int32_t k = 0; k < 36 * 27; ++k)
      ASSERT_EQ(px[k] & 0xFFFFFFu, fill(i, k)) << "clip " << i << ", pixel " << k;
  }
}

TEST_F(ClipPlayer, CacheThatDoesNotFitIsRebuilt) {
  testsup::write_file("dat/aviplay/list.txt", "_ _ clip_raw_160.avi\n_ _ clip_mjpeg_320.avi\n");
  eng_gui_shown = 1;
  aviplay_init();
  const uint32_t hash = avi_list_hash;
  struct Case {
    int32_t height, stored;
    int accept;
  } cases[] = {{55, 2, 1}, {28, 1, 1}, {55, 3, 0}, {54, 2, 0}, {1, 0, 1}};
  for (const Case& c : cases) {
    image img{};
    ASSERT_TRUE(img_alloc32(&img, 36, c.height));
    for (int k = 0; k < 4; ++k) img.pixels[k * 4] = static_cast<uint8_t>(hash >> (8 * k));
    img.pixels[16] = static_cast<uint8_t>(c.stored);
    uint32_t h = 0;
    int32_t n = -1;
    EXPECT_EQ(avi_thumbcache_accept(&img, &h, &n), c.accept) << c.height << "," << c.stored;
    // A cache of fewer clips than the table is never read past its end: it is not used.
    EXPECT_EQ(avi_thumbcache_use(&img), c.accept && c.stored == 2 ? 1 : 0);
    img_free(&img);
  }
}
}  // namespace

// --- A headless run: every clip 50 frames in row 0 against ffmpeg's decode ------------------

namespace {
// The scaling table the row uses, built here from the size rules alone.
std::vector<int64_t> reference_table(int w, int h, int W, int H) {
  std::vector<int64_t> t(static_cast<size_t>(W) * H, 0);
  const int64_t sfit = static_cast<int64_t>(h) * W / w, wfit = static_cast<int64_t>(w) * H / h;
  const int64_t xstep = (static_cast<int64_t>(w) << 16) / W;
  auto row = [&](int r, int64_t x, int64_t y) {
    for (int i = 0; i < W; ++i, x += xstep) t[r * W + i] = ((x >> 14) & ~3LL) + (y >> 16) * w * 4;
  };
  if (sfit < H && wfit >= W) {
    int64_t y = static_cast<int64_t>(h - 1) << 16;
    const int64_t step = y / H;
    for (int r = 0; r < H; ++r, y -= step) row(r, (wfit - W) >> 1, y);
  } else {
    int64_t n = H, y, step;
    if (sfit <= H) {
      n = sfit;
      y = (static_cast<int64_t>(h) << 16) - 65536;
      step = y / n;
    } else {  // the middle rows, centred
      const int64_t vis = (static_cast<int64_t>(h) << 16) * H / sfit;
      y = ((static_cast<int64_t>(h) << 16) + vis) / 2 - 65536;
      step = vis / H;
    }
    for (int64_t r = 0; r < n; ++r, y -= step) row(static_cast<int>((H - n) / 2 + r), 0, y);
  }
  return t;
}

// A headless run ends with its test, also after a failed assertion; the run's settings stay
// behind in the engine's globals, and later tests expect the defaults.
struct run_restore {
  uint8_t with_fx = eng_master_with_fx;
  ~run_restore() {
    eng_shutdown();
    eng_master_with_fx = with_fx;
    mix_state.cross_fade = 0;
  }
};

struct RunClip {
  const char* name;
  const char* file;
  int w, h, frames;
};

// The largest channel difference between the 1280 x 720 output and ffmpeg's frame `ref` of the
// clip, over every third row and fifth column, after the clip player's scaling (`table`, empty
// for a clip of the output's size); `lit` is set when a sampled pixel is not black and `hash`
// receives the samples' hash.
int output_against(const RunClip& c, const std::vector<int64_t>& table, const uint8_t* ref, bool* lit,
                   uint64_t* hash) {
  const int W = 1280, H = 720;
  const uint32_t* out = frame_pool.frame_output;  // row 0 through fader 1 at 0
  int worst = 0;
  *lit = false;
  uint64_t hsh = 1469598103934665603ull;
  for (int y = 0; y < H; y += 3) {
    for (int x = 0; x < W; x += 5) {
      const uint32_t o = out[y * W + x];
      int sx = x, sy = y;
      if (!table.empty()) {
        const int64_t off = table[y * W + x] / 4;  // bottom-up pixel index
        sx = static_cast<int>(off % c.w);
        sy = c.h - 1 - static_cast<int>(off / c.w);
      }
      const uint8_t* s = ref + (static_cast<size_t>(sy) * c.w + sx) * 4;
      for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(static_cast<int>((o >> (8 * k)) & 0xFF) - s[k]));
      *lit = *lit || (o & 0xFFFFFF) != 0;
      hsh = (hsh ^ o) * 1099511628211ull;
    }
  }
  if (hash) *hash = hsh;
  return worst;
}

// One clip 50 passes in row 0 of a headless 1280x720 run: every shown frame is ffmpeg's frame
// of the same number after the scaling, lit, and a new one at every pass.
void play_in_row_zero(const RunClip& c) {
  testsup::ScratchDir dir;
  run_restore keep;
  link_clips();
  fs::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  testsup::write_file("dat/aviplay/test.txt",
                      "0 q clip_mjpeg_320.avi name=m\n0 w clip_raw_160.avi name=r\n"
                      "0 e clip_field_720.avi name=f\n0 r clip_hd_1280.avi name=h\n");
  testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nfps25\nfps_video=25\n"
                                         "fps_nolimit\nrender_mth=0\naviplay_list=test.txt\n"
                                         "source_aviplay\n");
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  ASSERT_EQ(screen_width, 1280);
  ASSERT_EQ(screen_height, 720);
  const int W = 1280, H = 720;
  ASSERT_EQ(avi_clip_count, 4);
  const int32_t idx = src_registry_find("aviplay");
  ASSERT_EQ(src_row_load(0, idx), 1);
  {
    // 50 passes from frame 0 show frames 1 to 50 at most.
    const std::vector<uint8_t> ref = ffmpeg_frames(built_clip(c.file), 51);
    const size_t fbytes = static_cast<size_t>(c.w) * c.h * 4;
    ASSERT_GE(ref.size(), fbytes * std::min(51, c.frames)) << c.file;
    std::vector<int64_t> table;
    if (c.w != W) table = reference_table(c.w, c.h, W, H);
    source_ctx ctx{};
    const std::string line = std::string("file,") + c.name;
    ctx.line = line.c_str();
    src_row_send(0, SRC_MSG_LOAD_LINE, &ctx);
    const auto* p = reinterpret_cast<const aviplay_params*>(source_rows[0].params);
    ASSERT_NE(p->clip, -1) << c.file;
    std::vector<int32_t> shown;
    uint64_t last_hash = 0;
    int changes = 0;
    for (int n = 0; n < 50; ++n) {
      ASSERT_EQ(eng_run_frames(1), 1);
      const int32_t a = p->frame_asked;
      ASSERT_GE(a, 0);
      ASSERT_LT(a, c.frames);
      shown.push_back(a);
      bool lit = false;
      uint64_t hsh = 0;
      const int worst = output_against(c, table, ref.data() + fbytes * a, &lit, &hsh);
      EXPECT_LE(worst, 1) << c.file << " frame " << a;
      EXPECT_TRUE(lit) << c.file << " frame " << a;
      if (n && hsh != last_hash) ++changes;
      last_hash = hsh;
    }
    // 40 ms a pass at 25 frames per second: a new frame every pass.
    EXPECT_EQ(changes, 49) << c.file;
    for (int n = 1; n < 50; ++n) EXPECT_EQ(shown[n], (shown[n - 1] + 1) % c.frames) << c.file;
  }
  eng_shutdown();
}

// Two clips in bank 0 and a headless 25-fps run with the clip player in row 0.
void start_two_clip_run() {
  link_clips();
  fs::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  testsup::write_file("dat/aviplay/test.txt",
                      "0 q clip_raw_160.avi name=r\n0 w clip_mjpeg_320.avi name=m\n");
  testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nfps25\nfps_video=25\n"
                                         "fps_nolimit\nrender_mth=0\naviplay_list=test.txt\n"
                                         "source_aviplay\n");
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  ASSERT_EQ(src_row_load(0, src_registry_find("aviplay")), 1);
}

// A clip cross-fade in row 0 starts from the clip's own last picture, whatever fader 1's mode
// did with its frames meanwhile: shift1 at 255 shows row 1 (empty, black) whole, then the fade
// to a second clip begins with the first clip's picture almost entirely.
TEST(ClipPlayerRun, CrossFadeStartsFromTheClipsOwnPictureUnderShiftOne) {
  testsup::ScratchDir dir;
  run_restore keep;
  ASSERT_NO_FATAL_FAILURE(start_two_clip_run());
  const size_t n = static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height);
  auto* p = reinterpret_cast<aviplay_params*>(source_rows[0].params);
  auto show = [&](const char* name) {
    source_ctx ctx{};
    const std::string line = std::string("file,") + name;
    ctx.line = line.c_str();
    src_row_send(0, SRC_MSG_LOAD_LINE, &ctx);
    ASSERT_NE(p->clip, -1) << name;
    p->scratch = 1;  // held on one frame
    p->manual_frame = 5;
  };
  show("r");
  fader_set_mode("shift1");
  mix_state.cross_fade = 0;
  ASSERT_EQ(eng_run_frames(2), 2);
  const std::vector<uint32_t> still(frame_pool.frame_output, frame_pool.frame_output + n);
  size_t lit = 0;
  for (uint32_t v : still) lit += (v & 0xFFFFFF) > 0x303030;
  ASSERT_GT(lit, n / 4);

  mix_state.cross_fade = 255;
  ASSERT_EQ(eng_run_frames(1), 1);
  p->xfade = 1;
  p->xfade_time = 60000;  // level 254 or 255 for the next frames
  show("m");
  mix_state.cross_fade = 0;
  ASSERT_EQ(eng_run_frames(1), 1);
  const uint32_t* out = frame_pool.frame_output;
  size_t far = 0;
  for (size_t i = 0; i < n; ++i)
    for (int k = 0; k < 24; k += 8)
      far += std::abs(static_cast<int>((out[i] >> k) & 255) - static_cast<int>((still[i] >> k) & 255)) > 3;
  EXPECT_EQ(far, 0u);
}

// Row 0's stage: the first effect writes the negative into the stage's work frame and takes
// it, the second hands the frame through the second work frame; each then scribbles over the
// frame it gave up. Other stages are left alone.
int stage_passes = 0;
void negate_through_work(source_ctx* ctx) {
  if (ctx->row != 0 || !pe_work_frame(0)) return;
  ++stage_passes;
  const size_t n = static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height);
  uint32_t* w = pe_work_frame(0);
  for (size_t i = 0; i < n; ++i) w[i] = (*ctx->frame)[i] ^ 0x00FFFFFFu;
  mem_swap_ptr(*ctx->frame, pe_work_frame(0));
  // The frame given up is the effect's scratch now.
  std::fill_n(pe_work_frame(0), n, 0x00404040u);
}
void pass_through_work2(source_ctx* ctx) {
  if (ctx->row != 0 || !pe_work_frame2(0)) return;
  ++stage_passes;
  const size_t n = static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height);
  std::memcpy(pe_work_frame2(0), *ctx->frame, n * 4);
  mem_swap_ptr(*ctx->frame, pe_work_frame2(0));
  std::fill_n(pe_work_frame2(0), n, 0x00808080u);
}
bool fx_always(const pe_settings*) { return true; }

// The clip's cross-fade starts from the clip's own last picture, not from what its stage made
// of it: the stage negates, so a fade from the stage's frames would show the positive.
TEST(ClipPlayerRun, CrossFadeStartsFromTheClipsOwnPictureUnderExchangingStage) {
  testsup::ScratchDir dir;
  struct restore {
    uint8_t with_fx = eng_master_with_fx;
    pe_effect fx[pe_effect_count];
    restore() { std::memcpy(fx, pe_effects, sizeof fx); }
    ~restore() {
      eng_shutdown();
      eng_master_with_fx = with_fx;
      std::memcpy(pe_effects, fx, sizeof fx);
      mix_state.cross_fade = 0;
    }
  } keep;
  ASSERT_NO_FATAL_FAILURE(start_two_clip_run());
  const size_t n = static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height);
  stage_passes = 0;
  pe_effects[0] = {"NEGWORK", "negwork", negate_through_work, fx_always};
  pe_effects[1] = {"PASSWORK2", "passwork2", pass_through_work2, fx_always};
  auto* p = reinterpret_cast<aviplay_params*>(source_rows[0].params);
  auto show = [&](const char* name) {
    source_ctx ctx{};
    const std::string line = std::string("file,") + name;
    ctx.line = line.c_str();
    src_row_send(0, SRC_MSG_LOAD_LINE, &ctx);
    ASSERT_NE(p->clip, -1) << name;
    p->scratch = 1;  // held on one frame
    p->manual_frame = 5;
  };
  show("r");
  mix_state.cross_fade = 0;
  ASSERT_EQ(eng_run_frames(2), 2);
  const std::vector<uint32_t> still(frame_pool.frame_output, frame_pool.frame_output + n);
  ASSERT_GE(stage_passes, 4);  // both effects, both frames
  size_t lit = 0;
  for (uint32_t v : still) lit += (v & 0xFFFFFF) != 0;
  ASSERT_GT(lit, n / 4);

  p->xfade = 1;
  p->xfade_time = 60000;  // level 254 or 255 for the next frames
  show("m");
  for (int f = 0; f < 2; ++f) {
    ASSERT_EQ(eng_run_frames(1), 1);
    const uint32_t* out = frame_pool.frame_output;
    size_t far = 0;
    for (size_t i = 0; i < n; ++i)
      for (int k = 0; k < 24; k += 8)
        far += std::abs(static_cast<int>((out[i] >> k) & 255) - static_cast<int>((still[i] >> k) & 255)) > 3;
    EXPECT_EQ(far, 0u) << "frame " << f;
  }
}

TEST(ClipPlayerRun, MjpegClipInRowZero) { play_in_row_zero({"m", "clip_mjpeg_320.avi", 320, 240, 100}); }
TEST(ClipPlayerRun, RawClipInRowZero) { play_in_row_zero({"r", "clip_raw_160.avi", 160, 120, 50}); }
TEST(ClipPlayerRun, InterlacedClipInRowZero) {
  play_in_row_zero({"f", "clip_field_720.avi", 720, 576, 50});
}
TEST(ClipPlayerRun, FullSizeClipInRowZero) {
  play_in_row_zero({"h", "clip_hd_1280.avi", 1280, 720, 50});
}

// The event line state,<row>,file,<name> as a user types it: a clip of the list by its name
// (case aside), a clip file of dat/aviplay/ that no list names by its file name, as
// "dat/aviplay/<file>" or "aviplay/<file>" (it joins the table once), and then by its own name.
// The row shows ffmpeg's picture of the clip. A name that leaves the data folder or names
// nothing is refused with one line, and the row keeps its clip.
TEST(ClipPlayerRun, StateFileLineNamesAClipOfTheListOrOfTheFolder) {
  testsup::ScratchDir dir;
  run_restore keep;
  link_clips();
  fs::create_symlink(built_clip("clip_raw_160.avi"), "dat/aviplay/mine.avi");
  fs::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  testsup::write_file("dat/aviplay/test.txt", "0 q clip_mjpeg_320.avi name=m\n");
  testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nfps25\nfps_video=25\n"
                                         "fps_nolimit\nrender_mth=0\naviplay_list=test.txt\n"
                                         "source_aviplay\n");
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  ASSERT_EQ(avi_clip_count, 1);
  ASSERT_EQ(src_row_load(0, src_registry_find("aviplay")), 1);
  const auto* p = reinterpret_cast<const aviplay_params*>(source_rows[0].params);
  const RunClip mjpeg{"m", "clip_mjpeg_320.avi", 320, 240, 100}, raw{"r", "clip_raw_160.avi", 160, 120, 50};
  struct named {
    const char* value;    // after "state,"
    const RunClip* shown;  // null: refused
    const char* path;      // the row's clip afterwards
    int32_t clips;         // the table's records afterwards
    const char* line;      // the one log line of a refusal
  } cases[] = {
      {"down,file,m", &mjpeg, "dat/aviplay/clip_mjpeg_320.avi", 1, nullptr},
      {"down,file,mine.avi", &raw, "dat/aviplay/mine.avi", 2, nullptr},
      {"down,file,M", &mjpeg, "dat/aviplay/clip_mjpeg_320.avi", 2, nullptr},
      {"down,file,dat/aviplay/mine.avi", &raw, "dat/aviplay/mine.avi", 2, nullptr},
      {"down,file,aviplay/clip_raw_160.avi", &raw, "dat/aviplay/clip_raw_160.avi", 3, nullptr},
      {"down,file,mine", &raw, "dat/aviplay/mine.avi", 3, nullptr},
      {"down,file,../sormandelix.dat", nullptr, "dat/aviplay/mine.avi", 3, "AVIPLAY: ../sormandelix.dat not allowed"},
      {"down,file,dat/aviplay/../../sormandelix.ini", nullptr, "dat/aviplay/mine.avi", 3,
       "AVIPLAY: dat/aviplay/../../sormandelix.ini not allowed"},
      {"down,file,/etc/passwd", nullptr, "dat/aviplay/mine.avi", 3, "AVIPLAY: /etc/passwd not allowed"},
      {"down,file,nothing.avi", nullptr, "dat/aviplay/mine.avi", 3,
       "aviplay: no clip nothing.avi - neither a clip of the list nor a file in dat/aviplay/"},
  };
  for (const named& c : cases) {
    const int mark = log_count();
    std::string value = c.value;
    rec_event ev{};
    ev.name = const_cast<char*>("state");
    ev.value = value.data();
    evt_apply(&ev);
    ASSERT_NE(p->clip, -1) << c.value;
    EXPECT_STREQ(avi_clips[p->clip].path, c.path) << c.value;
    EXPECT_EQ(avi_clip_count, c.clips) << c.value;
    const std::vector<std::string> lines = testsup::log_lines_since(mark);
    if (!c.shown) {
      EXPECT_EQ(lines, std::vector<std::string>{c.line}) << c.value;
      continue;
    }
    ASSERT_EQ(eng_run_frames(1), 1);
    const RunClip& clip = *c.shown;
    const std::vector<uint8_t> ref = ffmpeg_frames(built_clip(clip.file), p->frame_asked + 1);
    const size_t fbytes = static_cast<size_t>(clip.w) * clip.h * 4;
    ASSERT_GE(ref.size(), fbytes * (p->frame_asked + 1)) << c.value;
    bool lit = false;
    const int worst = output_against(clip, reference_table(clip.w, clip.h, 1280, 720),
                                     ref.data() + fbytes * p->frame_asked, &lit, nullptr);
    EXPECT_LE(worst, 1) << c.value;
    EXPECT_TRUE(lit) << c.value;
  }
}
}  // namespace
