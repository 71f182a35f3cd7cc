// Settings lines: the grammar's cases and the writer/reader round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/mem.h"
#include "posteffects/chain/pe_chain.h"
#include "tests/test_support.h"

namespace {
// Checks how settings travel between a pe_settings block and its text lines, in both directions.
// The fixture fills the globals that the parser's ranges and lookups depend on; the tests then
// feed lines through pe_parse_line, gather what pe_write_block emits, and compare fields or whole
// lists of lines. The writer reports through a plain callback, so the gathering vector is reached
// by a file-level pointer that is set just for the length of one write. lens_level and twirl_level
// live outside the block, so they are put back separately from it.
std::vector<std::string>* sink = nullptr;
void collect(const char* line) { sink->push_back(line); }

// Returns the block's lines in the order the writer emits them. Calls cannot be nested, since they
// share the one sink pointer.
std::vector<std::string> write_lines(const pe_settings& b) {
  std::vector<std::string> out;
  // The pointer has to be set before the writer's first callback, because collect dereferences it
  // unchecked. It goes back to null before the return, so it does not outlive the local vector.
  sink = &out;
  pe_write_block(&b, collect);
  sink = nullptr;
  return out;
}

// Three named pictures for the picture keys.
const char* pic_names[3] = {"alpha.tga", "beta.tga", "gamma.tga"};
int32_t pic_count() { return 3; }
// An index outside 0 to 2 gives null instead of reading past the array.
const char* pic_name(int32_t i) { return i >= 0 && i < 3 ? pic_names[i] : nullptr; }
// Exact, case-sensitive match. A name that is not in the list gives -1, which is how the parser's
// unknown-picture path gets exercised.
int32_t pic_find(const char* n) {
  for (int32_t i = 0; i < 3; ++i)
    if (!std::strcmp(n, pic_names[i])) return i;
  return -1;
}

// Gives each test a default block in b_ and a small, known environment. Tests may change the
// globals freely, because TearDown puts them back whether or not the test passed.
class PeLines : public ::testing::Test {
 protected:
  void SetUp() override {
    w_ = screen_width;
    h_ = screen_height;
    // Expected values in the cases follow from this frame size: a kaleido size of 900 is cut to
    // the height, 200, pos_y 999 to the last row, 199, and a pipeline x of 500 to 360, which is 40
    // past the width.
    screen_width = 320;
    screen_height = 200;
    // Four faces make 3 the highest index, so "font,9" selects face 3. In the same way the three
    // offset entries turn "offset_map,9" into 2.
    pe_font_face_count = 4;
    pe_offset_entry_count = 3;
    overlay_ = pe_overlay_pictures;
    fader_ = pe_fader_map_pictures;
    // Both picture keys get the same three names, so a lookup does not depend on images loaded
    // elsewhere: "overlay_pic,beta.tga" gives index 1, and the number 7 is cut to 2.
    pe_overlay_pictures = {pic_count, pic_name, pic_find};
    pe_fader_map_pictures = {pic_count, pic_name, pic_find};
    pe_settings_defaults(&b_);
  }
  void TearDown() override {
    screen_width = w_;
    screen_height = h_;
    // These two counts go to zero rather than to a saved value, unlike the frame size and the
    // picture lists.
    pe_font_face_count = pe_offset_entry_count = 0;
    pe_overlay_pictures = overlay_;
    pe_fader_map_pictures = fader_;
    // 64 is the level the cases expect from a bare "lens,on". A test that parsed "twirl,77" or set
    // lens_level would otherwise pass its level on to the next one.
    lens_level = twirl_level = 64;
  }
  // Parses the lines in order into the same block, so a later line acts on what the earlier ones
  // left. Many cases need this, such as setting a value and then sending a word that must not
  // change it.
  void apply(const std::vector<std::string>& lines) {
    for (const auto& l : lines) pe_parse_line(l.c_str(), &b_, 1);
  }
  pe_settings b_;
  int32_t w_ = 0, h_ = 0;
  pe_picture_list overlay_{}, fader_{};
};

// One case: lines applied in order to a fresh block, then one number to compare. Where several
// fields matter, the lambda packs them into decimal places. "high_color,300,-5,7" is cut to 255, 0
// and 7, and packs to 255 * 1000000 + 0 * 1000 + 7 = 255000007.
struct line_case {
  std::vector<std::string> lines;
  // Takes the block even where the result is elsewhere: the "lens,300" case ignores it and reads
  // the global lens_level.
  std::function<int32_t(const pe_settings&)> field;
  int32_t want;
};

TEST_F(PeLines, GrammarCases) {
  // Generator numbers count from 1 in the text and from 0 in the array. "gen,7,freq,5" therefore
  // lands in pe_gen_set[5] with freq 8: 7 is pulled down to 6, and 5 is raised to the lower bound.
  // At the other end, 500 becomes 128. Switching zoom off clears the switch but keeps its
  // parameter, so "zoom,100" followed by "zoom,off" packs to 100, not 0.
  const line_case cases[] = {
      {{"nega", "nega,maybe"}, [](const pe_settings& b) { return b.nega; }, 1},
      {{"nega,on", "nega,maybe"}, [](const pe_settings& b) { return b.nega; }, 1},
      {{"nega,1", "nega,off"}, [](const pe_settings& b) { return b.nega; }, 0},
      {{"zoom,100"}, [](const pe_settings& b) { return b.zoom * 1000 + b.zoom_size; }, 1100},
      {{"zoom,100", "zoom,off"}, [](const pe_settings& b) { return b.zoom * 1000 + b.zoom_size; }, 100},
      {{"gen,7,freq,5"}, [](const pe_settings& b) { return b.pe_gen_set[5].freq; }, 8},
      {{"gen,1,pitch,5"}, [](const pe_settings& b) { return b.pe_gen_set[0].freq; }, 8},
      {{"gen,1,freq,500"}, [](const pe_settings& b) { return b.pe_gen_set[0].freq; }, 128},
      {{"gen,6,inv,9"}, [](const pe_settings& b) { return b.pe_gen_set[5].inv; }, 1},
      {{"pipeline,blur,500,-3"}, [](const pe_settings& b) { return b.pos[15].x * 1000 + b.pos[15].y; }, 360000},
      {{"pipeline,nosuch,5,5"}, [](const pe_settings& b) { return b.pos[15].x + b.pos[15].y; }, 0},
      {{"feedback_fader,lumacut"}, [](const pe_settings& b) { return b.feedback_fader; }, 8},
      {{"feedback_fader,8"}, [](const pe_settings& b) { return b.feedback_fader; }, 8},
      {{"feedback_fader,8", "feedback_fader,12"}, [](const pe_settings& b) { return b.feedback_fader; }, 8},
      {{"overlay_fader,alfa"}, [](const pe_settings& b) { return b.overlay_fader; }, 10},
      {{"zoom_size_gen,0"}, [](const pe_settings& b) { return b.zoom_size_gen; }, 1},
      {{"zoom_size_gen,3", "zoom_size_gen,off"}, [](const pe_settings& b) { return b.zoom_size_gen; }, 0},
      {{"zoom_size_gen,34"}, [](const pe_settings& b) { return b.zoom_size_gen; }, 34},
      {{"zoom_size_gen,99"}, [](const pe_settings& b) { return b.zoom_size_gen; }, 6},
      {{"pos_gen,"}, [](const pe_settings& b) { return b.pos_gen; }, 1},
      // Names before digits: "8" and "16" are the kinds of those names.
      {{"mosaic816_type,16"}, [](const pe_settings& b) { return b.mosaic816_type; }, 3},
      {{"mosaic816_type,8"}, [](const pe_settings& b) { return b.mosaic816_type; }, 0},
      {{"mosaic816_type,2"}, [](const pe_settings& b) { return b.mosaic816_type; }, 2},
      {{"mosaic816,16"}, [](const pe_settings& b) { return b.mosaic816 * 10 + b.mosaic816_type; }, 13},
      // An empty value is the index 0 of a list that takes indices: its first option. A names-only
      // list keeps its value, as for a name it lacks.
      {{"mosaic816_type,3", "mosaic816_type,"}, [](const pe_settings& b) { return b.mosaic816_type; }, 0},
      {{"mosaic_type,ver", "mosaic_type,"}, [](const pe_settings& b) { return b.mosaic_type; }, 0},
      {{"mosaic_type,hor", "mosaic_type,"}, [](const pe_settings& b) { return b.mosaic_type; }, 0},
      {{"feedback_fader,lumacut", "feedback_fader,"}, [](const pe_settings& b) { return b.feedback_fader; }, 0},
      {{"feedback_fader,lumacut", "feedback_fader, "}, [](const pe_settings& b) { return b.feedback_fader; }, 0},
      {{"overlay_fader,alfa", "overlay_fader"}, [](const pe_settings& b) { return b.overlay_fader; }, 0},
      {{"grad_interval_type,rnd", "grad_interval_type,"}, [](const pe_settings& b) { return b.grad_interval_type; }, 0},
      {{"stretch_type,skew_ver", "stretch_type,"}, [](const pe_settings& b) { return b.stretch_type; }, 3},
      {{"feedback_fader,lumacut", "feedback_fader,blend"}, [](const pe_settings& b) { return b.feedback_fader; }, 8},
      {{"vectorize_type,wire_luma", "vectorize_type,"}, [](const pe_settings& b) { return b.vectorize_type; }, 0},
      {{"vectorize_type,0"}, [](const pe_settings& b) { return b.vectorize_type; }, 1},
      // A depth with a further field sets the type too; "on" leaves it.
      {{"anaglyph,200,r-g"}, [](const pe_settings& b) { return b.anaglyph * 10000 + b.anaglyph_level * 10 + b.anaglyph_type; }, 12001},
      {{"anaglyph_type,r-g", "anaglyph,on,r-b"}, [](const pe_settings& b) { return b.anaglyph * 10 + b.anaglyph_type; }, 11},
      {{"trashhold,40,rgb"}, [](const pe_settings& b) { return b.trashhold * 1000 + b.trashhold_level * 10 + b.trashhold_mix; }, 1401},
      {{"high_color,300,-5,7"}, [](const pe_settings& b) { return b.trash_color[0] * 1000000 + b.trash_color[2] * 1000 + b.trash_color[4]; }, 255000007},
      {{"low_color,1,2,3"}, [](const pe_settings& b) { return b.trash_color[1] * 100 + b.trash_color[3] * 10 + b.trash_color[5]; }, 123},
      {{"posterize"}, [](const pe_settings& b) { return b.posterize * 1000 + b.posterize_level; }, 1000},
      {{"saturation"}, [](const pe_settings& b) { return b.saturation * 1000 + b.saturation_level; }, 1064},
      {{"red_25%"}, [](const pe_settings& b) { return b.red_level; }, 63},
      {{"blue_75%"}, [](const pe_settings& b) { return b.blue_level; }, 191},
      {{"rgb_level,400"}, [](const pe_settings& b) { return b.green_level; }, 255},
      {{"lens,300"}, [](const pe_settings&) { return lens_level; }, 255},
      {{"twirl"}, [](const pe_settings& b) { return b.lens_twirl * 1000 + b.lens_or_twirl * 100 + twirl_level; }, 1100},
      {{"lens,on"}, [](const pe_settings& b) { return b.lens_twirl * 1000 + b.lens_or_twirl * 100 + lens_level; }, 1064},
      {{"copper_shade,on", "copper_shade"}, [](const pe_settings& b) { return b.copper_shade; }, 1},
      {{"gpf_on,maybe"}, [](const pe_settings& b) { return b.gpf_on; }, 0},
      {{"strobo_nega"}, [](const pe_settings& b) { return b.strobo * 10 + b.strobo2; }, 11},
      {{"gapper,12"}, [](const pe_settings& b) { return b.gapper_frames * 100 + b.gapper_period; }, 1212},
      {{"kaleido_size,900"}, [](const pe_settings& b) { return b.kaleido_size; }, 200},
      {{"pos_x,-4", "pos_y,999"}, [](const pe_settings& b) { return b.pos_x * 1000 + b.pos_y; }, 199},
      {{"font,9"}, [](const pe_settings& b) { return b.font * 10 + b.font_face; }, 13},
      // Three offset pairs, the whole list: a number past them is taken into range.
      {{"offset_map,9"}, [](const pe_settings& b) { return b.offset_map; }, 2},
      {{"offset_map,-4"}, [](const pe_settings& b) { return b.offset_map; }, 0},
      {{"overlay_pic,beta.tga"}, [](const pe_settings& b) { return b.overlay_pic; }, 1},
      {{"overlay_pic,7"}, [](const pe_settings& b) { return b.overlay_pic; }, 2},
      {{"plusfx_pos,9", "plusfx_on"}, [](const pe_settings& b) { return b.plusfx * 10 + b.plusfx_pos; }, 13},
      {{"allfx_off"}, [](const pe_settings& b) { return b.allfx; }, 0},
      {{"blur_size,3", " blur_size , 5 "}, [](const pe_settings& b) { return b.blur_size; }, 5},
      // A 40-character key matches nothing; "Nega" is not "nega".
      {{"nega_nega_nega_nega_nega_nega_nega_nega", "Nega"}, [](const pe_settings& b) { return b.nega; }, 0},
      {{"nega", "init"}, [](const pe_settings& b) { return b.nega * 10 + b.allfx; }, 1},
      {{"zoom2x_mouse,off", "zoom2x_mouse,5"}, [](const pe_settings& b) { return b.zoom2x_mouse; }, 1},
      // Strict switches: anything but off or 0 sets them, the bare key and parameters included.
      {{"zoom_aa"}, [](const pe_settings& b) { return b.zoom_aa; }, 1},
      {{"zoom_aa,lanczos"}, [](const pe_settings& b) { return b.zoom_aa; }, 1},
      {{"zoom_aa", "zoom_aa,0"}, [](const pe_settings& b) { return b.zoom_aa; }, 0},
      {{"zoom_aa", "zoom_aa,off"}, [](const pe_settings& b) { return b.zoom_aa; }, 0},
      {{"zoom2x,5,7"}, [](const pe_settings& b) { return b.zoom2x * 10 + b.zoom2x_target; }, 11},
      {{"zoom2x,2"}, [](const pe_settings& b) { return b.zoom2x * 10 + b.zoom2x_target; }, 11},
      {{"zoom2x", "zoom2x,0"}, [](const pe_settings& b) { return b.zoom2x * 10 + b.zoom2x_target; }, 0},
      {{"3dplane_angle_control,y"}, [](const pe_settings& b) { return b.plane3d_angle_control; }, 1},
      {{"copper_type,3"}, [](const pe_settings& b) { return b.copper_type; }, 0},
  };
  for (const auto& c : cases) {
    // Cases must not see each other's settings, so both the block and the two global levels start
    // afresh.
    pe_settings_defaults(&b_);
    lens_level = twirl_level = 64;
    apply(c.lines);
    EXPECT_EQ(c.field(b_), c.want) << c.lines[0];
  }
}

TEST_F(PeLines, PictureNotFoundLogs) {
  struct pic_case {
    const char* line;
    uint8_t overlay_on;
    // Null means that no "not found" message may appear at all.
    const char* log;
  };
  const pic_case cases[] = {
      {"grad_map_pic,nosuch", 0, "Posteffects grad map: offset map image nosuch not found"},
      {"overlay_pic,nosuch", 1, "Posteffects overlay map: image nosuch not found"},
      {"overlay_pic,nosuch", 0, nullptr},
  };
  for (const auto& c : cases) {
    pe_settings_defaults(&b_);
    b_.overlay = c.overlay_on;
    // Both indices start at 2, so a failed lookup that stored -1 or fell back to the first picture
    // would show up in the checks below.
    b_.overlay_pic = 2;
    b_.grad_map_pic = 2;
    // Only messages logged after this mark are searched. Without it, the last case, which expects
    // silence, would find the text logged by the case before it.
    const int mark = log_count();
    pe_parse_line(c.line, &b_, 0);
    EXPECT_EQ(b_.overlay_pic, 2);
    EXPECT_EQ(b_.grad_map_pic, 2);
    if (c.log) EXPECT_TRUE(testsup::log_has_since(mark, c.log)) << c.line;
    else EXPECT_FALSE(testsup::log_has_since(mark, "not found")) << c.line;
  }
}

// Every key set off its default, written, read after "init" and written again.
TEST_F(PeLines, RoundTripKeepsEveryField) {
  std::vector<std::string> lines;
  // Builds one line per key from the parser's own key table, choosing by kind a value that differs
  // from the default. A key added to the table under one of these kinds is covered without editing
  // the test.
  for (int32_t i = 0; i < pe_key_count(); ++i) {
    pe_key_view k;
    ASSERT_TRUE(pe_key_at(i, &k));
    std::string key = k.key;
    switch (k.kind) {
      case 's': lines.push_back(key + (k.def ? ",off" : ",on")); break;
      // Takes the upper bound, or the lower one if the default already sits at the top. Both ends
      // are in range, so clamping does not alter the value.
      case 'i': lines.push_back(key + "," + std::to_string(k.def != k.hi ? k.hi : k.lo)); break;
      // Alternates by table index between a two-digit code and a single number, so both forms go
      // through the round trip.
      case 'g': lines.push_back(key + "," + std::to_string(i % 2 ? 56 : 5)); break;
      case 'c': lines.push_back(key + ",1,2,3"); break;
      case 'p': lines.push_back(key + ",gamma.tga"); break;
      case 't': lines.push_back("twirl,77"); break;
      case 'o': {
        int n = 1;
        // Options are one string separated by bars, so there is one more option than there are
        // bars.
        for (const char* p = k.options; *p; ++p) n += *p == '|';
        std::string name = k.options;
        std::string pick;
        // Picks the last option, or the first when the last is the default. With "a|b|c", n is 3:
        // a default of 0 picks c, and a default of 2 picks a.
        int want = k.def == n - 1 ? 0 : n - 1;
        size_t pos = 0;
        for (int j = 0; j <= want; ++j) {
          size_t bar = name.find('|', pos);
          pick = name.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
          // Steps past the bar. After the final option bar is npos and the sum wraps to 0, but
          // want is at most n - 1, so the loop has ended by then and the wrapped value is not
          // used.
          pos = bar + 1;
        }
        lines.push_back(key + "," + pick);
        break;
      }
    }
  }
  // Generator lines carry a number and a parameter name, a shape the loop above does not build, so
  // all six are added by hand. The wave differs per generator, which would expose a mix-up between
  // them.
  for (int n = 1; n <= 6; ++n) {
    lines.push_back("gen," + std::to_string(n) + ",wave," + std::to_string(n));
    lines.push_back("gen," + std::to_string(n) + ",hold,9");
    lines.push_back("gen," + std::to_string(n) + ",neg,1");
  }
  // These follow the table's lines, so where they touch the same field they have the last word.
  lines.push_back("pipeline,nega,12,34");
  lines.push_back("allfx_off");
  lines.push_back("plusfx_on");
  lines.push_back("plusfx_pos,2");
  lines.push_back("3dplane_angle_gen,3");  // the angle control is written beside it
  apply(lines);
  const auto first = write_lines(b_);
  pe_settings back;
  // Fills the target with junk instead of defaults. A field that neither "init" nor a later line
  // sets would keep 0x5A bytes and could show up as a differing line.
  std::memset(&back, 0x5A, sizeof back);
  for (const auto& l : first) pe_parse_line(l.c_str(), &back, 2);
  const auto second = write_lines(back);
  // Compares the written text, not the structs byte by byte, so padding and values with the same
  // written form do not matter.
  EXPECT_EQ(first, second);
  // Every written field left its default on the way.
  pe_settings def;
  pe_settings_defaults(&def);
  const auto plain = write_lines(def);
  size_t same = 0;
  // Counts lines that also appear in the default block's output. The gen and pipeline lines are
  // left out because only some of them were changed above, and "init" because it opens both
  // outputs. rfind with position 0 is a prefix test.
  for (const auto& l : first)
    for (const auto& d : plain) same += (l == d && l.rfind("gen,", 0) != 0 && l.rfind("pipeline,", 0) != 0 && l != "init");
  EXPECT_EQ(same, 0u);
  EXPECT_EQ(first.front(), "init");
}

// A switch held as another non-zero byte (a loaded combo's zoom is 100) is written as 1, so a
// state cut down to that line reads back the switch alone, not a parameter.
TEST_F(PeLines, SwitchesAreWrittenAsZeroOrOne) {
  struct switch_case {
    // A pointer to member lets one loop set and check a different switch in each case.
    uint8_t pe_settings::*field;
    uint8_t value;
    const char* line;
  };
  const switch_case cases[] = {
      {&pe_settings::zoom, 100, "zoom,1"},         {&pe_settings::zoom, 0, "zoom,0"},
      {&pe_settings::mosaic, 7, "mosaic,1"},       {&pe_settings::zoom2x_mouse, 9, "zoom2x_mouse,1"},
      {&pe_settings::gpf_fill, 255, "gpf_fill,1"},
  };
  for (const switch_case& c : cases) {
    pe_settings_defaults(&b_);
    b_.*c.field = c.value;
    // A non-zero size in the source block shows that the switch's own line does not carry it: the
    // block read back from that line alone must still have size 0.
    b_.zoom_size = 12;
    const auto out = write_lines(b_);
    EXPECT_NE(std::find(out.begin(), out.end(), c.line), out.end()) << c.line;
    pe_settings back;
    pe_settings_defaults(&back);
    // Parses just this line into a default block. Had the writer put out "zoom,100", the 100 would
    // have been read as the size as well.
    pe_parse_line(c.line, &back, 0);
    EXPECT_EQ(back.*c.field, c.value ? 1 : 0) << c.line;
    EXPECT_EQ(back.zoom_size, 0) << c.line;
  }
}

// The block as "init" leaves it, written and read back, writes the same lines: every default
// lies in its key's range (on a frame as high as the kaleido's default size), apart from the
// overlay's pair code 0, which reads back as 1. A line an earlier build wrote past a range still
// reads as it did.
TEST_F(PeLines, DefaultBlockReadsBackAsWritten) {
  screen_width = 1280;
  screen_height = 720;
  // Taken again because SetUp made its defaults under the 320 by 200 frame.
  pe_settings_defaults(&b_);
  const auto first = write_lines(b_);
  pe_settings back;
  std::memset(&back, 0x5A, sizeof back);
  for (const auto& l : first) pe_parse_line(l.c_str(), &back, 0);
  const auto second = write_lines(back);
  // Stops the test on a length mismatch, since the loop below indexes both lists together.
  ASSERT_EQ(second.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    if (first[i] == "overlay_pos_gen,0") {
      EXPECT_EQ(second[i], "overlay_pos_gen,1");
      continue;
    }
    EXPECT_EQ(second[i], first[i]);
  }
  EXPECT_EQ(back.gpf_arc_length, 359);
  pe_parse_line("gpf_arc_length,360", &back, 0);
  EXPECT_EQ(back.gpf_arc_length, 359);
}

TEST_F(PeLines, PairCodeZeroReadsBackAsOne) {
  // Set by hand because the default pos_gen is 12. The target block starts from defaults, so the 1
  // expected here has to come from reading the written 0.
  b_.pos_gen = 0;
  b_.overlay_pos_gen = 0;
  pe_settings back;
  pe_settings_defaults(&back);
  for (const auto& l : write_lines(b_)) pe_parse_line(l.c_str(), &back, 0);
  EXPECT_EQ(back.pos_gen, 1);
  EXPECT_EQ(back.overlay_pos_gen, 1);
}

TEST_F(PeLines, WriterForms) {
  // 127 is written as a named step, "red_50%", while 100 has no such name and comes out as a
  // number. Blue is left at its default and comes out as "blue_on".
  b_.red_level = 127;
  b_.green_level = 100;
  b_.lens_twirl = 1;
  // Zero selects the lens and one the twirl. The level comes from the global and gets its own
  // line, "lens_level,17", beside the bare "lens".
  b_.lens_or_twirl = 0;
  lens_level = 17;
  b_.zoom = 0;
  // Kind 3 is written by its name, "16". That reads back as 3 because the parser tries names
  // before digits.
  b_.mosaic816_type = 3;
  const auto out = write_lines(b_);
  // Matches whole lines, so "lens" is not satisfied by "lens_level,17".
  auto has = [&](const char* l) { return std::find(out.begin(), out.end(), l) != out.end(); };
  EXPECT_TRUE(has("red_50%"));
  EXPECT_TRUE(has("green_level,100"));
  EXPECT_TRUE(has("blue_on"));
  EXPECT_TRUE(has("lens"));
  EXPECT_TRUE(has("lens_level,17"));
  EXPECT_TRUE(has("zoom,0"));
  EXPECT_TRUE(has("mosaic816_type,16"));
  EXPECT_TRUE(has("pos_gen,12"));
  EXPECT_TRUE(has("gen,6,hold,0"));
  EXPECT_TRUE(has("pipeline,hologram,0,0"));
  EXPECT_FALSE(has("3dplane_angle_control,z"));
  EXPECT_FALSE(has("nega"));
  EXPECT_FALSE(has("allfx_off"));
}
}  // namespace
