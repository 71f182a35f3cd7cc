// The named mixer parameters: table shape, text forms, clamping, words, fader maps by name,
// the "mixer" event and what the recorder sees.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/log.h"
#include "mixer/mix_params.h"
#include "mixer/mixer.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/fader_maps.h"
#include "tests/test_support.h"

namespace {

// Ten named maps without pictures: the name converters only read names and the count.
class MapNames {
 public:
  // The first n entries of the global map table are renamed in place, so n must not exceed the
  // table's size. MapNames(4) gives MapA to MapD at indexes 0 to 3, and MapNames(0) renames
  // nothing and only sets the count to 0.
  explicit MapNames(int n) {
    saved_ = fader_map_count;
    for (int i = 0; i < n; ++i) {
      // The old name has to be copied before the next line overwrites it.
      saved_names_.emplace_back(fader_maps[i].name);
      std::snprintf(fader_maps[i].name, sizeof fader_maps[i].name, "Map%c", 'A' + i);
    }
    fader_map_count = n;
  }
  // Only the entries that were saved are written back, so a test may rename maps 0 to n - 1 again
  // while the object lives and the table still ends up as it was.
  ~MapNames() {
    for (size_t i = 0; i < saved_names_.size(); ++i)
      std::snprintf(fader_maps[i].name, sizeof fader_maps[i].name, "%s", saved_names_[i].c_str());
    fader_map_count = saved_;
  }

 private:
  int32_t saved_;
  std::vector<std::string> saved_names_;
};

// A missing name is recorded as a failure but does not stop the test, and the callers use the
// pointer at once, so name must be one from the table.
mixer_param* row(const char* name) {
  mixer_param* p = mix_param_find(name);
  EXPECT_NE(p, nullptr) << name;
  return p;
}

// Runs the text through the row's own converter and returns the stored value. The check on last
// holds the rule the recorder relies on: a change made by text leaves last equal to the value, so
// it does not count as a direct change afterwards.
int32_t set(const char* name, const char* text) {
  mixer_param* p = row(name);
  mix_param_set_text(p, text);
  EXPECT_EQ(p->last, *p->value) << name;
  return *p->value;
}

std::string text_of(const char* name) {
  char buf[mix_param_text_size];
  mix_param_text(row(name), buf, sizeof buf);
  return buf;
}

TEST(MixParams, TableOrderNamesAndRanges) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  // The table has no separate length; a row with a null name ends it.
  for (const mixer_param* p = mixer_params; p->name; ++p) {
    names.push_back(p->name);
    // Rows are looked up by name, so a second row with the same name would be ambiguous.
    EXPECT_TRUE(seen.insert(p->name).second) << "twice: " << p->name;
    EXPECT_LE(p->min, p->max) << p->name;
  }
  // This one is an ASSERT because the fixed indexes below, up to 121, would read past the vector
  // if rows were missing.
  ASSERT_EQ(names.size(), 122u);
  EXPECT_EQ(names[0], "cross_fade");
  EXPECT_EQ(names[3], "fader_map");
  EXPECT_EQ(names[21], "cross_fade_gen");
  EXPECT_EQ(names[28], "cross_fade_gen_hold");
  EXPECT_EQ(names[45], "mouse_gen_wave");
  EXPECT_EQ(names[52], "gen_wave");
  EXPECT_EQ(names[59], "time_distort");
  EXPECT_EQ(names[60], "time_distort_map");
  const char* twelve[] = {"mix",      "invert",     "outline",    "outline_fade",
                          "outline_fade_dir", "rotate", "rotate_gen", "rotate_add",
                          "rotate_dir", "rotate_pos", "seq_play",  "seq_delay"};
  const char* pre[] = {"fader_", "fader2_", "fader3_"};
  // Each fader has a block of twelve rows, the blocks standing back to back from row 61. The last
  // row of the third block, fader3_seq_delay, is therefore 61 + 12 * 2 + 11 = 96.
  for (int f = 0; f < 3; ++f)
    for (int i = 0; i < 12; ++i)
      EXPECT_EQ(names[61 + 12 * f + i], std::string(pre[f]) + twelve[i]);
  EXPECT_EQ(names[100], "blur_seq_play");
  EXPECT_EQ(names[110], "time_distort_type");
  EXPECT_EQ(names[113], "effect_row_start");
  EXPECT_EQ(names[121], "midi_note");
  struct Range { const char* name; int32_t lo, hi; };
  // Samples of each kind of range. Direction rows are the ones that go below zero, and
  // cross_fade2_gen_freq reaches 128 where the other two generator frequencies listed stop at 127.
  const Range ranges[] = {{"cross_fade3", 0, 255},       {"fader_map_3rd", 0, 1},
                          {"blur", 0, 127},              {"colorize_color", 0, 255},
                          {"cross_fade2_gen_wave", 0, 7}, {"cross_fade2_gen_freq", 0, 128},
                          {"mouse_gen_freq", 0, 127},    {"gen_freq", 0, 127},
                          {"fader_outline_fade_dir", -1, 1}, {"fader3_rotate_dir", -1, 1},
                          {"fader2_rotate_pos", 0, 255}, {"fader3_seq_delay", 0, 127},
                          {"fader2_key_level", 0, 127},  {"time_distort_type", 0, 3},
                          {"midi_note", 0, 255}};
  for (const Range& r : ranges) {
    const mixer_param* p = row(r.name);
    EXPECT_EQ(p->min, r.lo) << r.name;
    EXPECT_EQ(p->max, r.hi) << r.name;
  }
}

// Every parameter set from its own text form gives back the value it was written from.
TEST(MixParams, EveryRowRoundTripsThroughItsText) {
  MapNames maps(10);
  mix_reset();
  for (mixer_param* p = mixer_params; p->name; ++p) {
    // Map rows are known by their converter. Their table maximum can lie above the maps loaded,
    // and such an index would come back clamped, so the highest value tried for them is 9, the
    // last of the ten maps.
    const bool map_row = p->from_text == fadermap_from_text;
    const int32_t hi = map_row ? 9 : p->max;
    // Both ends and the middle are tried: a row of 0..127 gets 0, 127 and 63, and a direction row
    // of -1..1 gets -1, 1 and 0.
    for (int32_t v : {p->min, hi, (p->min + hi) / 2}) {
      *p->value = v;
      char text[mix_param_text_size];
      mix_param_text(p, text, sizeof text);
      if (map_row) {
        EXPECT_EQ(std::string(text), std::string("Map") + static_cast<char>('A' + v));
      }
      *p->value = v == p->min ? hi : p->min;
      // The value was moved away from v just before this call, so a setter that did nothing would
      // not pass.
      mix_param_set_text(p, text);
      EXPECT_EQ(*p->value, v) << p->name << " from \"" << text << "\"";
      EXPECT_EQ(p->last, v) << p->name;
    }
  }
}

TEST(MixParams, NumbersClampAndWordsMap) {
  mix_reset();
  struct Case { const char* name; int32_t before; const char* text; int32_t after; };
  // Numbers are read from the front of the text, so " 42x" gives 42 and "abc" gives 0, and are
  // then held to the row's range. A number too big for 32 bits ends at the maximum instead of
  // wrapping. Words match by exact case: "fast" is 2, but "Fast" is no known word and reads as 0.
  const Case cases[] = {
      {"cross_fade", 7, "300", 255},     {"cross_fade", 7, "-5", 0},
      {"cross_fade", 7, "abc", 0},       {"cross_fade", 7, " 42x", 42},
      {"blur", 0, "128", 127},           {"midi_note", 0, "99999999999", 255},
      {"gray", 0, "on", 1},              {"gray", 1, "off", 0},
      {"gray", 0, "1", 1},               {"gray", 1, "2", 1},
      {"gray", 0, "yes", 0},             {"fader_map_3rd", 1, "0", 0},
      {"time_distort_type", 0, "norm", 1}, {"time_distort_type", 0, "fast", 2},
      {"time_distort_type", 0, "framemap", 3}, {"time_distort_type", 0, "7", 3},
      {"time_distort_type", 3, "-2", 0}, {"time_distort_type", 0, "2", 2},
      {"time_distort_type", 2, "Fast", 0},
  };
  for (const Case& c : cases) {
    *row(c.name)->value = c.before;
    EXPECT_EQ(set(c.name, c.text), c.after) << c.name << " \"" << c.text << "\"";
  }
}

// The one rule for the six direction rows, whatever road the text comes by (the "mixer" and
// "value" event lines of scripts and states, the setter): "down" is -1, a whole number is
// itself held to -1..1 (the empty text reads as the number 0), and any other text is 1.
TEST(MixParams, DirectionTextsAreDownOrANumber) {
  mix_reset();
  struct Case {
    const char* name;
    int32_t before;
    const char* text;
    int32_t after;
  };
  // The start value differs from the expected one in each case, so the setter has to write. "12"
  // and "-7" are numbers and clamp to 1 and -1, while "--1" is not a whole number and so counts as
  // other text, giving 1. "Down" also gives 1, because only the lower-case word is known.
  const Case cases[] = {
      {"fader_rotate_dir", 1, "down", -1},         {"fader_outline_fade_dir", 1, "down", -1},
      {"fader2_outline_fade_dir", 1, "down", -1},  {"fader3_rotate_dir", 1, "down", -1},
      {"fader_rotate_dir", -1, "up", 1},           {"fader_rotate_dir", -1, "1", 1},
      {"fader_rotate_dir", 1, "-1", -1},           {"fader2_rotate_dir", -1, "0", 0},
      {"fader3_outline_fade_dir", 1, "-7", -1},    {"fader2_rotate_dir", -1, "12", 1},
      {"fader_outline_fade_dir", 1, "-0", 0},      {"fader_rotate_dir", -1, "sideways", 1},
      {"fader3_rotate_dir", -1, "", 0},            {"fader_rotate_dir", -1, "Down", 1},
      {"fader2_rotate_dir", 0, "1x", 1},           {"fader3_rotate_dir", 0, "--1", 1},
      {"fader_rotate_dir", 1, "-99999999999", -1},
  };
  for (const Case& c : cases) {
    *row(c.name)->value = c.before;
    EXPECT_EQ(set(c.name, c.text), c.after) << c.name << " \"" << c.text << "\"";
    *row(c.name)->value = c.before;
    // The same text goes in again as an event line, from the same start value, to show that both
    // roads end in the same result.
    mix_event_value((std::string(c.name) + "," + c.text).c_str());
    EXPECT_EQ(*row(c.name)->value, c.after) << "event " << c.name << "," << c.text;
  }
}

TEST(MixParams, FaderMapsByNameAndIndex) {
  MapNames maps(10);
  mix_reset();
  EXPECT_EQ(set("fader_map", "MapC"), 2);
  EXPECT_EQ(text_of("fader_map"), "MapC");
  // Indexes are held to the loaded maps, so with ten of them 99 becomes 9.
  EXPECT_EQ(set("fader2_map", "99"), 9);
  EXPECT_EQ(set("fader3_map", "-4"), 0);
  EXPECT_EQ(set("time_distort_map", "MapJ"), 9);
  EXPECT_EQ(set("fader_map", ""), 0);
  EXPECT_EQ(set("fader_map", "mapc"), 0);  // names compare exactly
  // The mark limits the log search to lines written after this point.
  int mark = log_count();
  // Starting from 5 shows that an unknown name selects map 0 and does not leave the old map in
  // place.
  mix_state.fader3_map = 5;
  EXPECT_EQ(set("fader3_map", "nosuchmap"), 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "fadermap nosuchmap not found"));
  // An index beyond the loaded maps (the GUI slider reaches 255) is written as its number and
  // comes back clamped to the maps there are.
  mix_state.fader_map = 200;
  EXPECT_EQ(text_of("fader_map"), "200");
  EXPECT_EQ(set("fader_map", text_of("fader_map").c_str()), 9);
}

TEST(MixParams, NoMapsLoadedGivesMapZero) {
  MapNames maps(0);
  mix_reset();
  // With a count of 0 the last index would be -1, so the lower bound of 0 has to win.
  EXPECT_EQ(set("fader_map", "7"), 0);
  EXPECT_EQ(set("fader_map", "MapA"), 0);
}

TEST(MixParams, RotationPositionSetsItsOwnFadersAccumulator) {
  mix_reset();
  // Position and accumulator differ by a half on purpose: a write to the wrong fader would change
  // at least one of them.
  mix_state.fader2_rotate_pos = 17;
  mix_state.fader2_rotate_accum = 17.5f;
  // The accumulator takes the clamped position, 255, not the 300 of the text.
  EXPECT_EQ(set("fader3_rotate_pos", "300"), 255);
  EXPECT_EQ(mix_state.fader3_rotate_accum, 255.0f);
  EXPECT_EQ(mix_state.fader2_rotate_pos, 17);
  EXPECT_EQ(mix_state.fader2_rotate_accum, 17.5f);
  EXPECT_EQ(set("fader_rotate_pos", "40"), 40);
  EXPECT_EQ(mix_state.fader_rotate_accum, 40.0f);
  EXPECT_EQ(text_of("fader_rotate_pos"), "40");
}

TEST(MixParams, MixerEventLine) {
  MapNames maps(4);
  mix_reset();
  // Blanks around the name and before the value are dropped.
  mix_event_value("brightness , 70");
  EXPECT_EQ(mix_state.brightness, 70);
  // Text after a second comma is ignored, so the value is MapD, index 3.
  mix_event_value(" fader2_map ,MapD, extra");
  EXPECT_EQ(mix_state.fader2_map, 3);
  mix_event_value("time_distort_type,fast");
  EXPECT_EQ(mix_state.time_distort_type, 2);
  mix_state.contrast = 9;
  mix_event_value("contrastt,50");  // no such row: nothing happens
  // Row names compare by exact case, so this line finds no row either.
  mix_event_value("Contrast,50");
  mix_event_value("");
  mix_event_value(nullptr);
  EXPECT_EQ(mix_state.contrast, 9);
  mix_event_value("contrast");  // no value text reads as 0
  EXPECT_EQ(mix_state.contrast, 0);
  // The result tells whether the event name was accepted: "value" and "mixer" both reach the rows
  // and return 1, while another name or null returns 0 and changes nothing.
  EXPECT_EQ(mix_event_apply("value", "contrast,12"), 1);
  EXPECT_EQ(mix_state.contrast, 12);
  EXPECT_EQ(mix_event_apply("mixer", "contrast,13"), 1);
  EXPECT_EQ(mix_state.contrast, 13);
  EXPECT_EQ(mix_event_apply("fader", "contrast,14"), 0);
  EXPECT_EQ(mix_event_apply(nullptr, "contrast,14"), 0);
  EXPECT_EQ(mix_state.contrast, 13);
}

// The recorder's callback receives only the line, so the lines are collected in this shared
// vector, which each test clears before it relies on the contents.
std::vector<std::string> recorded;
void keep(const char* line) { recorded.emplace_back(line); }

TEST(MixParams, RecorderSeesDirectChangesOnly) {
  MapNames maps(3);
  mix_reset();
  mix_state.brightness = 90;  // a start-up value is not recorded
  // Takes the current values as the known ones, so it must come after the start-up values are set.
  mix_params_mark_start();
  recorded.clear();
  mix_params_record_changes(keep);
  EXPECT_TRUE(recorded.empty());
  mix_state.brightness = 65;  // GUI or MIDI write the variable directly
  mix_state.fader_map = 1;
  mix_params_record_changes(keep);
  // The lines follow the table and not the order of the writes: brightness was changed first, yet
  // fader_map comes out ahead of it. A map is written by name, so index 1 becomes MapB.
  EXPECT_EQ(recorded, (std::vector<std::string>{"fader_map,MapB", "brightness,65"}));
  recorded.clear();
  // A recorded change becomes the known value, so a second pass finds nothing new.
  mix_params_record_changes(keep);
  EXPECT_TRUE(recorded.empty());
  mix_event_value("brightness,66");  // the event is its own record
  mix_params_record_changes(keep);
  EXPECT_TRUE(recorded.empty());
  mix_state.fader_outline_fade_dir = -1;
  mix_params_record_changes(keep);
  ASSERT_EQ(recorded.size(), 1u);
  // A saved state restores -1.
  mix_state.fader_outline_fade_dir = 1;
  mix_event_value(recorded[0].c_str());
  EXPECT_EQ(mix_state.fader_outline_fade_dir, -1);
}

// Map names as long as a list line holds (127 characters), alike up to their last one: the
// "mixer" event selects the one it names and the recorder writes the whole name.
TEST(MixParams, LongestMapNamesPassWhole) {
  MapNames maps(3);
  // One character short of the limit, leaving room for the final digit that alone tells the two
  // names apart.
  const std::string stem(fader_list_line_max - 1, 'm');
  std::snprintf(fader_maps[1].name, sizeof fader_maps[1].name, "%s1", stem.c_str());
  std::snprintf(fader_maps[2].name, sizeof fader_maps[2].name, "%s2", stem.c_str());
  // Proves that snprintf did not cut the name; otherwise the checks below would compare shortened
  // names.
  ASSERT_EQ(std::strlen(fader_maps[2].name), size_t(fader_list_line_max));
  mix_reset();
  mix_params_mark_start();
  const int mark = log_count();
  for (const char* key : {"fader_map", "time_distort_map"}) {
    mix_event_value((std::string(key) + "," + stem + "2").c_str());
    EXPECT_EQ(*row(key)->value, 2) << key;
    EXPECT_EQ(text_of(key), stem + "2") << key;
  }
  EXPECT_FALSE(testsup::log_has_since(mark, "not found"));
  recorded.clear();
  mix_state.fader2_map = 1;
  mix_params_record_changes(keep);
  // Only fader2_map appears, because the two rows set by events above already count as known.
  EXPECT_EQ(recorded, (std::vector<std::string>{"fader2_map," + stem + "1"}));
  mix_state.fader2_map = 0;
  mix_event_value(recorded[0].c_str());
  EXPECT_EQ(mix_state.fader2_map, 1);
}

}  // namespace
