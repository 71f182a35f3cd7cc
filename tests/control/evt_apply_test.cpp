// The event-line interpreter: exact names in table order, values split into fields, the word
// sets, and what each family does to the mixer, the rows and the input record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/requests.h"
#include "control/evt_apply.h"
#include "control/evt_script.h"
#include "core/clock.h"
#include "core/eng_settings.h"
#include "core/globals.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "mixer/mix_frame.h"
#include "mixer/mix_params.h"
#include "mixer/mix_routing.h"
#include "mixer/mixer_state.h"
#include "mixer/overlays/overlay_gen.h"
#include "mixer/xfade/xfade.h"
#include "posteffects/combo/combo.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
// Runs one line "name" or "name,value" through the interpreter as the playback hands it.
void apply(const char* name, const char* value) {
  // The event points into these local copies, so its texts live just until apply returns and
  // whatever must last has to be copied by the handler. A null value stays null, which stands for
  // a line without a comma; an empty string stands for a line that ends in its comma. The two take
  // different paths in the tests below.
  std::string n = name;
  std::string v = value ? value : "";
  rec_event ev{};
  ev.name = n.data();
  ev.value = value ? v.data() : nullptr;
  evt_apply(&ev);
}

// Collects the lines that mix_params_record_changes hands to keep, one entry per changed
// parameter. It outlives a single test, so the fixture empties it and tests that record repeatedly
// clear it themselves.
std::vector<std::string> recorded;
void keep(const char* line) { recorded.emplace_back(line); }

// Starts a test from a reset mixer. The start mark is set after the reset, so what the reset
// itself changed does not turn up later as a recorded change.
class EvtMixer : public ::testing::Test {
 protected:
  void SetUp() override {
    mix_reset();
    mix_params_mark_start();
    recorded.clear();
  }
  // The two engine flags are set back by hand because EngineFlags ends with whatever its last case
  // wrote, and its first case counts on master_with_fx being 0.
  void TearDown() override {
    mix_reset();
    eng_master_last = 0;
    eng_master_with_fx = 0;
  }
  // The name must be one that mix_param_find knows, since the result is dereferenced without a
  // check.
  static int32_t param(const char* name) { return *mix_param_find(name)->value; }
};

TEST(EvtTable, NamesAreDistinctAndMatchedExactly) {
  // Looking up an entry's own name must give its own index back. If two entries shared a name, one
  // lookup could return just one of the two indexes and the other entry would fail here.
  for (int i = 0; i < evt_name_count; ++i) EXPECT_EQ(evt_find(evt_table[i].name), i) << evt_table[i].name;
  struct {
    const char* name;
    evt_handler want;
  } cases[] = {{"insert", evt_insert},           {"insert+", evt_insert_plus},
               {"insert_rand", evt_insert_rand}, {"fader", evt_fader},
               {"fader_param", evt_fader_param}, {"fader_param_seq", evt_fader_param_seq},
               {"midiOFF", evt_midi_off},        {"midioff", evt_midi_off},
               {"goto", evt_goto},               {"timeline_delete_up", evt_timeline_delete_up}};
  // The handler is compared as well as the index, which pins neighbours such as "fader",
  // "fader_param" and "fader_param_seq" to different functions, and both spellings "midiOFF" and
  // "midioff" to the same one.
  for (const auto& c : cases) {
    const int i = evt_find(c.name);
    ASSERT_GE(i, 0) << c.name;
    EXPECT_EQ(evt_table[i].handler, c.want) << c.name;
  }
  // Near misses of real names: another case ("Log"), a trailing space ("insert "), a bare prefix
  // ("fade") and the empty name. A lookup that trimmed, folded case or matched prefixes would find
  // one of them.
  for (const char* other : {"midi", "Source", "insert ", "set", "trigger", "", "fade", "Log"})
    EXPECT_EQ(evt_find(other), -1) << other;
}

// Rows and stages share the numbers 0 to 3, and -1 means the word names none. Targets add two
// group values, 4 for the first two rows together and 32 for all, which the row and stage lookups
// refuse. "mixer" gives -1 here too, yet a key line that names it goes to the current focus.
TEST(EvtTable, WordSets) {
  src_rows_init();
  struct {
    const char* word;
    int row, stage, target;
  } cases[] = {{"down", 0, 0, 0},    {"s1", 0, 0, 0},     {"up", 1, 1, 1},      {"s2", 1, 1, 1},
               {"right", 2, 2, 2},   {"s3", 2, 2, 2},     {"master", 3, 3, 3},  {"mst", 3, 3, 3},
               {"downup", -1, -1, 4}, {"updown", -1, -1, 4}, {"s1s2", -1, -1, 4}, {"all", -1, -1, 32},
               {"tool", -1, -1, -1}, {"Down", -1, -1, -1}, {"", -1, -1, -1},     {"mixer", -1, -1, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(evt_row_word(c.word), c.row) << c.word;
    EXPECT_EQ(evt_stage_word(c.word), c.stage) << c.word;
    EXPECT_EQ(evt_target_word(c.word), c.target) << c.word;
  }
}

// Fields count from 0 and an empty one keeps its place: in " a , b ,,c" field 2 is empty and "c"
// is field 3. Asking past the last field gives an empty string, so a caller can't tell a missing
// field from an empty one.
TEST(EvtTable, FieldsAreTrimmedAndCutAt128) {
  char f[evt_field_size];
  evt_field(" a , b ,,c", 0, f);
  EXPECT_STREQ(f, "a");
  evt_field(" a , b ,,c", 1, f);
  EXPECT_STREQ(f, "b");
  evt_field(" a , b ,,c", 2, f);
  EXPECT_STREQ(f, "");
  evt_field(" a , b ,,c", 3, f);
  EXPECT_STREQ(f, "c");
  evt_field(" a , b ,,c", 4, f);
  EXPECT_STREQ(f, "");
  // Field 1 of "1," plus 300 characters comes back as exactly 128. Comparing whole strings also
  // checks that the cut text is terminated at that length.
  const std::string long_field(300, 'x');
  evt_field(("1," + long_field).c_str(), 1, f);
  EXPECT_EQ(std::string(f), std::string(128, 'x'));
  // The rest after the first comma is handed on untrimmed and with its later commas, unlike a
  // field. State and posteffect lines rely on this to pass their text to a source as written.
  // Without a comma the result is null, not an empty string.
  EXPECT_STREQ(evt_rest("down, x,y"), " x,y");
  EXPECT_EQ(evt_rest("down"), nullptr);
}

// Names with no effect change nothing and say nothing, whatever their value.
TEST_F(EvtMixer, QuietNamesDoNothing) {
  // The value used below, "cross_fade,200", is a valid mixer line. If one of these names were
  // routed to the mixer handler, cross_fade would leave 17 for 200.
  mix_state.cross_fade = 17;
  const int mark = log_count();
  for (const char* name : {"nop", "eof", "music", "music_play", "music_replay", "midi", "Source",
                           "Mixer", "trigger", "nosuch"}) {
    apply(name, "cross_fade,200");
    apply(name, nullptr);
  }
  EXPECT_EQ(mix_state.cross_fade, 17);
  EXPECT_TRUE(testsup::log_lines_since(mark).empty());
}

// A line without a comma has no value: events that read one do nothing with it.
TEST_F(EvtMixer, EventsWithoutValueDoNothing) {
  const mix_rgb keep_colour = mix_state.fader_outline_colour;
  char before[sizeof mix_state];
  // The whole state is compared byte for byte, so a write to a field that no expectation names is
  // noticed too.
  std::memcpy(before, &mix_state, sizeof mix_state);
  const int mark = log_count();
  for (const char* name : {"mixer", "value", "fader", "fader2", "fader_param", "fader_seq", "blur",
                           "blur_seq", "log", "engine", "fx_overlay", "fx_scene_fade", "shader",
                           "source", "state", "key_down", "posteffect", "combo", "midiOFF"})
    apply(name, nullptr);
  EXPECT_EQ(std::memcmp(before, &mix_state, sizeof mix_state), 0);
  EXPECT_EQ(mix_state.fader_outline_colour.r, keep_colour.r);
  EXPECT_TRUE(testsup::log_lines_since(mark).empty());
}

// A jump or a loop named without a value (typed "goto", say) is refused with a line, as one
// with a value that is no time; the clock and the loop stay.
TEST(EvtJumps, LinesWithoutAValueAreRefusedWithALine) {
  // A running loop with known ends is set up first, so a replay_loop line that switched it off or
  // rewrote its range would show. The count of seeks does the same for the clock.
  rec_range_loop = {1, 1, 7000, 9000};
  for (const char* name : {"goto", "seek", "replay_loop"}) {
    SCOPED_TRACE(name);
    const uint32_t seeks = clock_seek_count;
    const int mark = log_count();
    apply(name, nullptr);
    const std::vector<std::string> lines = testsup::log_lines_since(mark);
    ASSERT_EQ(lines.size(), 1u);
    // Finding the text at position 0 is a starts-with test: the logged line must begin with "!
    // goto," for goto, whatever wording follows.
    EXPECT_EQ(lines[0].rfind(std::string("! ") + name + ",", 0), 0u) << lines[0];
    EXPECT_EQ(clock_seek_count, seeks);
    EXPECT_EQ(rec_range_loop.on, 1);
    EXPECT_EQ(rec_range_loop.start, 7000);
    EXPECT_EQ(rec_range_loop.end, 9000);
  }
  // This test has no fixture, so the loop is cleared here; otherwise it would stay on for the
  // tests that run later.
  rec_range_loop = {};
}

// Directions end up in -1 to 1, cross_fade in 0 to 255, switches at 0 or 1 and time_distort_type
// in 0 to 3. Numbers outside are pulled to the nearest end ("300" gives 255, "-4" gives 0), words
// are accepted where a parameter has them, and "abc" for cross_fade counts as 0. Except for "yes"
// and "2" of blur_gen, the start value differs from the wanted one, so a line that did nothing
// would fail.
TEST_F(EvtMixer, ParameterValuesByRange) {
  // A whole number read past the interpreter's 128-character fields.
  const std::string long_down = "-" + std::string(200, '0') + "1";
  // Cut at 128 characters this would be nothing but zeros and give 0; read whole it is 300 and
  // ends at 255. The long negative number above would likewise lose its final 1.
  const std::string long_number = std::string(200, '0') + "300";
  struct {
    const char* name;
    int32_t start;
    const char* text;
    int32_t want;
  } cases[] = {
      {"fader_rotate_dir", 1, "-1", -1},     {"fader2_outline_fade_dir", 1, "0", 0},
      {"fader3_rotate_dir", 1, "down", -1},  {"fader_outline_fade_dir", -1, "up", 1},
      {"fader2_rotate_dir", 0, "-5", -1},    {"fader3_outline_fade_dir", 0, "left", 1},
      {"fader_rotate_dir", 1, long_down.c_str(), -1}, {"cross_fade", 0, long_number.c_str(), 255},
      {"cross_fade", 0, "300", 255},         {"cross_fade", 9, "-4", 0},
      {"cross_fade", 9, "abc", 0},           {"blur_gen", 0, "on", 1},
      {"blur_gen", 0, "yes", 0},             {"blur_gen", 1, "2", 1},
      {"blur_gen", 1, "off", 0},             {"time_distort_type", 0, "7", 3},
      {"time_distort_type", 0, "framemap", 3}, {"time_distort_type", 0, "norm", 1},
      {"time_distort_type", 0, "fast", 2},   {"time_distort_type", 2, "-5", 0},
  };
  for (const char* event : {"mixer", "value"}) {
    for (const auto& c : cases) {
      *mix_param_find(c.name)->value = c.start;
      // The mark comes after the start value is written and before the line runs. Set earlier, it
      // would let the start value itself count as a change and the check for an empty recording
      // would fail.
      mix_params_mark_start();
      apply(event, (std::string(c.name) + "," + c.text).c_str());
      EXPECT_EQ(param(c.name), c.want) << event << " " << c.name << "," << c.text;
      // The applied value is not recorded again as a change.
      recorded.clear();
      // Applying a line has to move the recorder's reference value along with the parameter. If it
      // did not, a replayed line would be written out again as if someone had just made the
      // change.
      mix_params_record_changes(keep);
      EXPECT_TRUE(recorded.empty()) << c.name << "," << c.text;
    }
  }
  // A name that is not in the parameter table and an empty name have no parameter to write to, so
  // both lines have to return without dereferencing a lookup result.
  apply("mixer", "no_such_parameter,5");
  apply("mixer", ",5");
}

// A recorded direction replays as the direction it was.
TEST_F(EvtMixer, RecordedDirectionReplays) {
  mix_state.fader2_rotate_dir = -1;
  mix_params_record_changes(keep);
  ASSERT_EQ(recorded.size(), 1u);
  // The opposite direction is put in before the replay, so the final -1 can come from nothing but
  // the recorded line. That line goes back in unchanged, which ties the recorder's format to what
  // the "mixer" event reads.
  mix_state.fader2_rotate_dir = 1;
  mix_params_mark_start();
  apply("mixer", recorded[0].c_str());
  EXPECT_EQ(mix_state.fader2_rotate_dir, -1);
}

TEST_F(EvtMixer, FaderModesAndHistories) {
  for (int f = 1; f <= 3; ++f) {
    // The first fader's events carry no number: the prefixes are "fader", "fader2" and "fader3",
    // for mix_fader indexes 0, 1 and 2.
    const std::string pre = f == 1 ? "fader" : "fader" + std::to_string(f);
    // The references point into the mixer's state, so the checks below see what each line did
    // without fetching them again.
    fader_refs r = mix_fader(f - 1);
    const int32_t h = *r.seq_index;
    apply(pre.c_str(), "cross,ignored");
    EXPECT_STREQ(r.state->name, "cross") << pre;
    // A known mode moves the history index on by one and wraps from 7 to 0. Text after the first
    // field is ignored, and an unknown mode changes neither the name nor the index.
    EXPECT_EQ(*r.seq_index, (h + 1) % 8) << pre;
    apply(pre.c_str(), "no_such_mode");
    EXPECT_STREQ(r.state->name, "cross") << pre;
    EXPECT_EQ(*r.seq_index, (h + 1) % 8) << pre;

    struct {
      int32_t pos;
      int entry;
    } params[] = {{0, 7}, {3, 2}, {1, 0}};
    // The index stands on the next entry to fill, so a parameter belongs to the entry before it:
    // index 3 writes entry 2, and index 0 wraps back to entry 7. The index stays put, which keeps
    // the parameter beside the mode it was given for.
    for (const auto& p : params) {
      *r.seq_index = p.pos;
      apply((pre + "_param").c_str(), " p1 , p2");
      EXPECT_STREQ(r.state->param, "p1") << pre;
      EXPECT_STREQ(r.param_seq[p.entry], "p1") << pre << " at " << p.pos;
      EXPECT_EQ(*r.seq_index, p.pos);
    }
    struct {
      const char* index;
      int entry;
    } seqs[] = {{"9", 7}, {"-3", 0}, {"4", 4}, {"x", 0}};
    // The entry number is held within 0 to 7, so "9" writes entry 7 and "-3" entry 0, and a text
    // that is no number counts as 0. These lines fill the history alone: the index stays at 5 and
    // the current mode stays "cross". The mode text isn't checked here, as "mode9" is stored
    // although no such mode was set up.
    for (const auto& s : seqs) {
      *r.seq_index = 5;
      // Both entries are emptied first, because "-3" and "x" land on the same entry 0 and a text
      // left by the earlier case must not be mistaken for the new one.
      std::strcpy(r.seq[s.entry], "");
      std::strcpy(r.param_seq[s.entry], "");
      apply((pre + "_seq").c_str(), (std::string(s.index) + ",mode" + s.index).c_str());
      apply((pre + "_param_seq").c_str(), (std::string(s.index) + ",par" + s.index).c_str());
      EXPECT_EQ(std::string(r.seq[s.entry]), std::string("mode") + s.index) << pre;
      EXPECT_EQ(std::string(r.param_seq[s.entry]), std::string("par") + s.index) << pre;
      EXPECT_EQ(*r.seq_index, 5);
      EXPECT_STREQ(r.state->name, "cross");
    }
  }
}

// Texts go into 30-byte fields: longer ones are cut to 29 characters.
TEST_F(EvtMixer, LongTextsAreCut) {
  const std::string t40(40, 'q');
  const std::string t29(29, 'q');
  fader_refs r = mix_fader(0);
  *r.seq_index = 1;
  // With the index at 1 the parameter belongs to entry 0. The current parameter and its history
  // copy are separate fields, so the cut is checked in both.
  apply("fader_param", t40.c_str());
  EXPECT_EQ(std::string(r.state->param), t29);
  EXPECT_EQ(std::string(r.param_seq[0]), t29);
  apply("fader_seq", ("2," + t40).c_str());
  EXPECT_EQ(std::string(r.seq[2]), t29);
  apply("fader3_param_seq", ("6," + t40).c_str());
  EXPECT_EQ(std::string(mix_fader(2).param_seq[6]), t29);
  mix_state.blur_method_history_pos = 0;
  apply("blur", t40.c_str());
  EXPECT_EQ(std::string(mix_state.blur_method), t29);
  EXPECT_EQ(std::string(mix_state.blur_method_history[0]), t29);
  apply("blur_seq", ("5," + t40).c_str());
  EXPECT_EQ(std::string(mix_state.blur_method_history[5]), t29);
}

// Blur names go into eight entries in turn. Starting at 0, the ninth name lands on entry 0 again
// and replaces "motion", and the position ends at 1. Unlike the fader modes, a name such as "x1"
// is taken without being refused.
TEST_F(EvtMixer, BlurHistoryWrapsAfterEight) {
  mix_state.blur_method_history_pos = 0;
  const char* names[9] = {"motion", "luma", "lumasatur", "horizontal", "vertical",
                          "gausian", "x1", "x2", "ninth"};
  for (const char* n : names) apply("blur", n);
  EXPECT_STREQ(mix_state.blur_method, "ninth");
  EXPECT_STREQ(mix_state.blur_method_history[0], "ninth");
  EXPECT_STREQ(mix_state.blur_method_history[1], "luma");
  EXPECT_STREQ(mix_state.blur_method_history[7], "x2");
  EXPECT_EQ(mix_state.blur_method_history_pos, 1);
  // Entry 12 is held to 7. As with the faders, a write to the history moves neither the position
  // nor the current method.
  apply("blur_seq", "12,last");
  EXPECT_STREQ(mix_state.blur_method_history[7], "last");
  EXPECT_EQ(mix_state.blur_method_history_pos, 1);
  EXPECT_STREQ(mix_state.blur_method, "ninth");
}

// The cases run in order and build on each other, so each expects what the earlier ones left:
// "other,1" changes nothing and still finds 0 and 1, and "x" counts as 0 and switches the second
// flag off.
TEST_F(EvtMixer, EngineFlags) {
  struct {
    const char* value;
    uint8_t last, with_fx;
  } cases[] = {{"master_last,1", 1, 0}, {"master_with_fx,1", 1, 1}, {"master_last,0", 0, 1},
               {"other,1", 0, 1},       {"master_with_fx,x", 0, 0}};
  for (const auto& c : cases) {
    apply("engine", c.value);
    EXPECT_EQ(eng_master_last, c.last) << c.value;
    EXPECT_EQ(eng_master_with_fx, c.with_fx) << c.value;
  }
}

int logo_resets = 0;
int logo_proc(int32_t msg, source_ctx*) {
  if (msg == SRC_MSG_RESET) ++logo_resets;
  return 0;
}

// The same event turns the screen on and off by turns. With a source present, turning it on sends
// one reset so the logo starts afresh, and turning it off sends none: the count stays at 1 after
// the second press. Both globals are put back at the end for other tests.
TEST_F(EvtMixer, LogoScreenToggles) {
  const uint8_t keep_screen = mix_logo_screen;
  const source_proc keep_proc = mix_logo_proc;
  mix_logo_screen = 0;
  mix_logo_proc = nullptr;
  apply("tolvek", nullptr);  // no logo source: the screen goes on, nothing to reset
  EXPECT_EQ(mix_logo_screen, 1);
  apply("tolvek", nullptr);
  EXPECT_EQ(mix_logo_screen, 0);
  mix_logo_proc = logo_proc;
  logo_resets = 0;
  apply("tolvek", nullptr);
  EXPECT_EQ(mix_logo_screen, 1);
  EXPECT_EQ(logo_resets, 1);
  apply("tolvek", nullptr);
  EXPECT_EQ(mix_logo_screen, 0);
  EXPECT_EQ(logo_resets, 1);
  mix_logo_proc = keep_proc;
  mix_logo_screen = keep_screen;
}

// The three times add up to the total, 100 + 200 + 300 = 600 ms, and the second number of "10-90"
// is the peak level. "off" and "on" switch visibility, while "end" makes the generator inactive.
// Generators are shared by name, hence the reset before and after.
TEST_F(EvtMixer, OverlayStartControlAndEnd) {
  overlay_gen_reset();
  overlay_gen* g = overlay_gen_find("flash");
  ASSERT_NE(g, nullptr);
  apply("fx_overlay", "100-200-300,10-90,flash,0");
  EXPECT_EQ(g->active, 1);
  EXPECT_EQ(g->total_ms, 600);
  EXPECT_EQ(g->peak_level, 90);
  apply("fx_overlay", "5-5-5,0-100,flash,0");  // a running generator is not restarted
  EXPECT_EQ(g->total_ms, 600);
  apply("fx_overlay", "off,flash");
  EXPECT_EQ(g->visible, 0);
  apply("fx_overlay", "on,flash");
  EXPECT_EQ(g->visible, 1);
  apply("fx_overlay", "end,flash");
  EXPECT_EQ(g->active, 0);
  overlay_gen_reset();
}

// The handlers tested here do little more than set global request flags and the engine state. All
// of them are zeroed after the test, or a later one would start with requests pending or the
// engine already ended.
class EvtSmall : public ::testing::Test {
 protected:
  void TearDown() override {
    eng_state = 0;
    eng_video_export = 0;
    eng_video_frames = 0;
    snap_screen_request = 0;
    snap_state_request = 0;
    app_print_request = 0;
  }
};

TEST_F(EvtSmall, RequestsAndEnd) {
  // The logged text is the value as a whole, with its comma and its trailing space, not its first
  // trimmed field.
  const int mark = log_count();
  apply("log", "hello, world ");
  apply("log", "");
  const std::vector<std::string> lines = testsup::log_lines_since(mark);
  ASSERT_GE(lines.size(), 1u);
  EXPECT_NE(lines[0].find("hello, world "), std::string::npos);

  // The print request is raised first to show that a screenshot line takes it back. The screen
  // request is then cleared before "screen_snap", so that the second name has to raise it by
  // itself.
  app_print_request = 1;
  apply("screenshot", nullptr);
  EXPECT_EQ(snap_screen_request, 1);
  EXPECT_EQ(app_print_request, 0);
  snap_screen_request = 0;
  apply("screen_snap", "x");
  EXPECT_EQ(snap_screen_request, 1);
  apply("state_snap", nullptr);
  EXPECT_EQ(snap_state_request, 1);

  // With the export already on, a record line leaves it on, starts the frame count again from 0
  // and withdraws a pending print request.
  eng_video_export = 1;
  eng_video_frames = 40;
  app_print_request = 1;
  apply("record", nullptr);
  EXPECT_EQ(eng_video_export, 1);
  EXPECT_EQ(eng_video_frames, 0);
  EXPECT_EQ(app_print_request, 0);

  EXPECT_EQ(eng_state, 0);
  apply("end", nullptr);
  EXPECT_EQ(eng_state, 2);
}

// Two test sources in the registry; rows and chains record the messages they get, the
// sources' pointers apart ("s<row>:kind x,y left,right wheel middle").
std::string calls, pointers;
// Writes each input message to two logs, so that key tests can compare calls without depending on
// where the mouse is. Both sources call this for every message they get, so anything other than
// input, and input without a record, is dropped here.
void note_input(int32_t msg, const source_ctx* ctx) {
  if (msg != SRC_MSG_INPUT || !ctx->input) return;
  const input_record& in = *ctx->input;
  // The five modifier digits stand together in the order ctrl, left ctrl, right ctrl, alt, shift:
  // left Ctrl with Shift and "a" pressed on row 0 reads "s0:2/65/-1/11001".
  calls += "s" + std::to_string(ctx->row) + ":" + std::to_string(in.kind) + "/" + std::to_string(in.key) +
           "/" + std::to_string(in.scan) + "/" + std::to_string(in.ctrl) + std::to_string(in.left_ctrl) +
           std::to_string(in.right_ctrl) + std::to_string(in.alt) + std::to_string(in.shift) + " ";
  pointers += "s" + std::to_string(ctx->row) + ":" + std::to_string(in.kind) + " " + std::to_string(in.mouse_x) +
              "," + std::to_string(in.mouse_y) + " " + std::to_string(in.left) + "," + std::to_string(in.right) +
              " " + std::to_string(in.wheel) + " " + std::to_string(in.middle) + " ";
}
int src_a(int32_t msg, source_ctx* ctx) {
  if (msg == SRC_MSG_LOAD_LINE) calls += "a" + std::to_string(ctx->row) + "[" + ctx->line + "] ";
  if (msg == SRC_MSG_RESET) calls += "reset_a" + std::to_string(ctx->row) + " ";
  if (msg == SRC_MSG_CLOSE) calls += "close_a" + std::to_string(ctx->row) + " ";
  note_input(msg, ctx);
  return 0;
}
// The same as src_a with another letter, so the log tells which source a row held when the message
// came, as in "close_b1 reset_a1" when row 1 changes from beta to alpha.
int src_b(int32_t msg, source_ctx* ctx) {
  if (msg == SRC_MSG_LOAD_LINE) calls += "b" + std::to_string(ctx->row) + "[" + ctx->line + "] ";
  if (msg == SRC_MSG_CLOSE) calls += "close_b" + std::to_string(ctx->row) + " ";
  if (msg == SRC_MSG_RESET) calls += "reset_b" + std::to_string(ctx->row) + " ";
  note_input(msg, ctx);
  return 0;
}
// Stands in for the effect chain of a row. It logs just the key of an input and leaves the pointer
// log alone, so that log holds the sources' entries and no others.
int chain(int32_t msg, source_ctx* ctx) {
  if (msg == SRC_MSG_LOAD_LINE) calls += "c" + std::to_string(ctx->row) + "[" + ctx->line + "] ";
  if (msg == SRC_MSG_INPUT && ctx->input)
    calls += "c" + std::to_string(ctx->row) + ":" + std::to_string(ctx->input->key) + " ";
  return 0;
}

// "alpha" is entry 0, "beta" entry 3, with empty table rows between them as in the real table.
constexpr int beta = 3;
// Borrows the first four entries of the source registry and the chain function, and gives them
// back afterwards. The calls log is emptied for each test but the pointer log is not, so a test
// that reads pointers has to clear it first.
class EvtRows : public ::testing::Test {
 protected:
  source_entry keep[beta + 1];
  source_proc keep_pfx = src_pfx_proc;
  void SetUp() override {
    // Entries 1 and 2 stay blank, so a search for "beta" has to step over entries without a name
    // instead of stopping at the first one.
    for (int i = 0; i <= beta; ++i) {
      keep[i] = source_registry[i];
      source_registry[i] = {};
    }
    src_rows_init();
    source_registry[0].proc = src_a;
    source_registry[0].name = "alpha";
    source_registry[0].load_state = 1;
    source_registry[beta].proc = src_b;
    source_registry[beta].name = "beta";
    source_registry[beta].load_state = 1;
    src_pfx_proc = chain;
    for (int r = 0; r < 4; ++r) source_rows[r].source = r % 2 ? beta : 0;  // a, b, a, b
    std::memset(&app_input, 0, sizeof app_input);
    calls.clear();
  }
  void TearDown() override {
    // The registry goes back before the rows are initialised again, so no row is left holding an
    // index that was meant for a test source.
    for (int i = 0; i <= beta; ++i) source_registry[i] = keep[i];
    src_pfx_proc = keep_pfx;
    src_rows_init();
    std::memset(&app_input, 0, sizeof app_input);
  }
};

// A row word that names no mixer row is reported as such, with the words that do, whether
// or not the source exists; a source no loaded entry has is reported by its name.
TEST_F(EvtRows, SourcePlacesEmptiesAndReports) {
  const std::string rows_named =
      " (row words: down, up, right, master or s1, s2, s3, mst)";
  struct {
    const char* value;
    int32_t row1_after;
    const char* calls;
    std::string log;  // the one line logged; empty: none
  } cases[] = {
      {"up,alpha", 0, "close_b1 reset_a1 ", ""},
      {"s2,beta", beta, "close_b1 reset_b1 ", ""},
      {"up,<none>", -1, "close_b1 ", ""},
      {"up,nosuch", -1, "close_b1 ", "Records: can't find source nosuch"},
      {"up,Alpha", -1, "close_b1 ", "Records: can't find source Alpha"},
      {"tool,alpha", beta, "", "Records: no row named tool for source alpha" + rows_named},
      {"left,beta", beta, "", "Records: no row named left for source beta" + rows_named},
      {"left,nosuch", beta, "", "Records: no row named left for source nosuch" + rows_named},
      {"tool,<none>", beta, "", "Records: no row named tool for source <none>" + rows_named},
  };
  // Row 1 holds beta again before each case. The old source is closed before the new one is reset,
  // and a source that can't be found still empties the row: "up,nosuch" gives "close_b1" and -1. A
  // word that names no row touches nothing, so the row keeps beta.
  for (const auto& c : cases) {
    source_rows[1].source = beta;
    calls.clear();
    const int mark = log_count();
    apply("source", c.value);
    EXPECT_EQ(source_rows[1].source, c.row1_after) << c.value;
    EXPECT_EQ(calls, c.calls) << c.value;
    std::vector<std::string> logged;
    // Other log lines may appear while a source is placed, so the count covers the interpreter's
    // own reports and nothing else.
    for (const std::string& l : testsup::log_lines_since(mark))
      if (l.find("Records:") != std::string::npos) logged.push_back(l);
    if (c.log.empty()) {
      EXPECT_TRUE(logged.empty()) << c.value << ": " << (logged.empty() ? "" : logged[0]);
    } else {
      ASSERT_EQ(logged.size(), 1u) << c.value;
      EXPECT_NE(logged[0].find(c.log), std::string::npos) << c.value << ": " << logged[0];
    }
  }
  // A source that is not loaded counts as missing.
  source_registry[0].load_state = 0;
  const int mark = log_count();
  // Row 0 held alpha itself, yet naming it again empties the row, because the lookup skips an
  // entry whose load state is 0.
  apply("source", "down,alpha");
  EXPECT_EQ(source_rows[0].source, -1);
  EXPECT_TRUE(testsup::log_has_since(mark, "Records: can't find source alpha"));
}

// The text after the first comma reaches the source or chain untouched, spaces included, as in
// "c2[ fx,1]". "all" fans a state line out to the four rows in order but does nothing for a
// posteffect line, and "downup" is no target for a state line.
TEST_F(EvtRows, StatePosteffectAndComboLines) {
  struct {
    const char* name;
    const char* value;
    const char* calls;
  } cases[] = {
      {"state", "all,speed, 5", "a0[speed, 5] b1[speed, 5] a2[speed, 5] b3[speed, 5] "},
      {"state", "up,x,1", "b1[x,1] "},
      {"state", "mst,x", "b3[x] "},
      {"state", "downup,x,1", ""},
      {"state", "nobody,x,1", ""},
      {"state", "down", ""},
      {"posteffect", "right, fx,1", "c2[ fx,1] "},
      {"posteffect", "all,fx", ""},
      {"posteffect", "s1,fx", "c0[fx] "},
  };
  for (const auto& c : cases) {
    calls.clear();
    apply(c.name, c.value);
    EXPECT_EQ(calls, c.calls) << c.name << "," << c.value;
  }
  source_rows[2].source = -1;  // an empty row takes no line
  calls.clear();
  apply("state", "all,k");
  EXPECT_EQ(calls, "a0[k] b1[k] b3[k] ");
  // A combo command reaches the stage its first word names, and no other.
  combo_table[3].used = 1;
  // "up" is stage 1, so entry 3 is selected there and stays 0 in the other three stages. "tool"
  // names no stage and must not fall back to one.
  apply("combo", "up,select,3,on");
  apply("combo", "tool,select,3,on");
  for (int s = 0; s < 4; ++s) EXPECT_EQ(pe_combo_state[s].selected[3], s == 1 ? 1 : 0) << s;
  combo_table[3].used = 0;
  for (int s = 0; s < 4; ++s) pe_combo_state_reset(s);
}

// A key line goes to the row it names, whatever the focus is: the first case runs with focus 2 and
// reaches row 0. The source gets the key before its chain, "downup" serves row 0 fully before row
// 1, and "all" delivers nothing. Letters arrive as capitals ("a" is 65), and a lone "-" is the key
// 45, not a separator after a modifier.
TEST_F(EvtRows, KeysReachTheTargetWithTheirModifiers) {
  struct {
    const char* name;
    const char* value;
    int32_t focus;
    const char* calls;
  } cases[] = {
      // kind/key/scan/ctrl lctrl rctrl alt shift
      {"key_down", "down,lctrlshift-a", 2, "s0:2/65/-1/11001 c0:65 "},
      {"key_up", "s2,b", 0, "s1:1/66/-1/00000 c1:66 "},
      {"key_down", "down,space", 1, "s0:2/32/-1/00000 c0:32 "},
      {"key_down", "master,lctrl-enter", 1, "s3:2/13/-1/11000 c3:13 "},
      {"key_down", "downup,ralt-5", 1, "s0:2/53/-1/00010 c0:53 s1:2/53/-1/00010 c1:53 "},
      {"key_down", "all,a", 1, ""},
      {"key_down", "mixer,rctrl-z", 2, "s2:2/90/-1/10100 c2:90 "},  // the current focus
      {"key_down", "down,-", 1, "s0:2/45/-1/00000 c0:45 "},
      {"key_down", "down,", 1, ""},  // no key text: nothing delivered
      {"key_down", "down", 1, ""},
  };
  for (const auto& c : cases) {
    calls.clear();
    input_focus = c.focus;
    app_input.left_alt = 1;  // live modifiers the line does not name stay as they are
    app_input.alt = 1;
    app_input.shift = 0;
    apply(c.name, c.value);
    // Any-alt is cleared for the delivery; the live left Alt byte stays and comes back.
    EXPECT_EQ(calls, c.calls) << c.name << "," << c.value;
    // The line's modifiers and target hold for the delivery alone. If they stayed in the live
    // record, a replayed Ctrl would look held down to whatever input comes next.
    EXPECT_EQ(input_focus, c.focus) << c.value;
    EXPECT_EQ(app_input.left_alt, 1) << c.value;
    EXPECT_EQ(app_input.alt, 1) << c.value;
    EXPECT_EQ(app_input.shift, 0) << c.value;
    EXPECT_EQ(app_input.left_ctrl, 0) << c.value;
    EXPECT_EQ(app_input.ctrl, 0) << c.value;
  }
}
}  // namespace

namespace {
// The mouse lines set the record's kind and reach the focus rows with their own numbers (the
// position kept inside the frame), not the live mouse of the receivers' views; once the lines
// hold no button, the live mouse is back for the next input.
TEST_F(EvtRows, MouseLinesReachTheFocusWithTheirOwnValues) {
  // With a frame of 64 by 32 the position is kept within 0 to 63 and 0 to 31, so "-5,900" arrives
  // as 0,31. The real size is put back at the end of the test.
  const int32_t w = screen_width, h = screen_height;
  screen_width = 64;
  screen_height = 32;
  const struct {
    const char* name;
    const char* value;
    int32_t focus;
    const char* pointers;
  } cases[] = {
      {"mouse_position", "10,20", 1, "s1:3 10,20 0,0 0 0 "},
      {"mouse_position", "-5,900", 0, "s0:3 0,31 0,0 0 0 "},
      {"mouse_buttons", "1,0", 4, "s0:3 0,0 1,0 0 0 s1:3 0,0 1,0 0 0 "},
      {"mouse_wheel", "3", 3, "s3:3 0,0 0,0 3 0 "},
      {"mouse_wheel_button", "1", 2, "s2:3 0,0 0,0 0 1 "},
      {"mouse_wheel_button", "1", 5, ""},  // focus 5 routes to nobody
  };
  // Fills the eight views with a live mouse unlike the values in the cases: 40,9 with the right
  // button down and wheel -2. If a view's pointer replaced the line's, the pointer log would show
  // it at once.
  auto live_views = [] {
    for (int v = 0; v < 8; ++v) {
      app_input.view_x[v] = 40;
      app_input.view_y[v] = 9;
      app_input.view_left[v] = 0;
      app_input.view_right[v] = 1;
      app_input.view_wheel[v] = -2;
      app_input.view_middle[v] = 0;
    }
  };
  for (const auto& c : cases) {
    pointers.clear();
    // Clearing the record drops what the case before left, such as the button of "1,0"; the wheel
    // case after it expects 0,0. The live views are part of the record, so they have to be filled
    // after this.
    std::memset(&app_input, 0, sizeof app_input);
    live_views();
    input_focus = c.focus;
    apply(c.name, c.value);
    EXPECT_EQ(pointers, c.pointers) << c.name << "," << c.value;
  }
  // Once the lines let go of their buttons the live mouse is back for the next input.
  apply("mouse_wheel_button", "0");
  pointers.clear();
  input_focus = 1;
  // Input is delivered without a line here, so row 1 must see its view's own pointer again, 40,9
  // with the right button and wheel -2, and nothing of the released middle button.
  mix_input_to_focus();
  EXPECT_EQ(pointers, "s1:3 40,9 0,1 -2 0 ");
  input_focus = 0;
  screen_width = w;
  screen_height = h;
}

// A button a line presses stays down over the frames until a line lets it go: after the fader
// pass has written its view's pointer back, a key line of a later frame still finds the lines'
// pointer with the button held; once released, the live mouse is back.
TEST_F(EvtRows, ALineHeldButtonStaysDownUntilALineLetsGo) {
  const int32_t w = screen_width, h = screen_height;
  screen_width = 64;
  screen_height = 32;
  for (int v = 0; v < 8; ++v) {
    app_input.view_x[v] = 40;
    app_input.view_y[v] = 9;
    app_input.view_right[v] = 1;
    app_input.view_wheel[v] = -2;
  }
  input_focus = 0;
  // Plays the start of a new frame: the input is reset, the fader pass puts view 1's live pointer
  // into the record, then a key line arrives. The order matters, as the key line has to find the
  // record already overwritten and still deliver the held pointer.
  auto key_in_next_frame = [] {
    mix_input_reset();
    app_ctx_set_mouse(&app_input, 1);  // the fader pass
    pointers.clear();
    apply("key_down", "down,A");
    return pointers;
  };
  apply("mouse_position", "10,20");
  apply("mouse_buttons", "1,0");
  // Position and button come from the lines, while the wheel is the live -2 because no line has
  // set it. The right button of the live view doesn't show through, since the lines hold the
  // buttons as a pair.
  EXPECT_EQ(key_in_next_frame(), "s0:2 10,20 1,0 -2 0 ");
  // Moving with the button held changes the position and keeps the button, which is what a
  // recorded drag needs.
  apply("mouse_position", "30,5");
  EXPECT_EQ(key_in_next_frame(), "s0:2 30,5 1,0 -2 0 ");
  apply("mouse_buttons", "0,0");
  // Letting go of the buttons gives up the lines' position as well: the key finds 40,9, not the
  // 30,5 of the last line.
  EXPECT_EQ(key_in_next_frame(), "s0:2 40,9 0,1 -2 0 ");
  screen_width = w;
  screen_height = h;
}
}  // namespace
