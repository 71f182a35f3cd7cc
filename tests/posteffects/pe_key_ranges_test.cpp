// Settings lines at the ends of every numeric key's range: at each end, one below and one above,
// read into a block and read back after the block is written. The ranges are typed here from
// the effects' own key descriptions, never taken from the key table under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/mem.h"
#include "posteffects/chain/pe_chain.h"

namespace {

using field_fn = std::function<int32_t(const pe_settings&)>;
// Builds a reader for one settings field and casts the result to int32_t, so fields of different
// types fit the same table. The reader names the field while the row's string names the key,
// because the two can differ: a C++ name cannot begin with a digit, so the key 3dsphere_size goes
// with sphere3d_size.
#define FIELD(f) [](const pe_settings& b) { return static_cast<int32_t>(b.f); }

// The frame and lists the ranges that depend on them are taken at.
constexpr int32_t kW = 320, kH = 200, kFaces = 4, kOffsets = 3;

// One check of one key against one field, with both limits inclusive. A key that sets several
// fields gets a row for each, as rgb_level does for red, green and blue.
struct range_row {
  const char* key;
  field_fn field;
  int32_t lo, hi;
  const char* before = nullptr;  // a line read first, where the key is written only beside it
};

// Every key that takes a number clamped into its range.
const std::vector<range_row>& number_keys() {
  // Limits built from kW, kH, kFaces and kOffsets hold only while the fixture has set the frame
  // and the lists to those values: pos_x ends at 319, pos_y at 199 and font_face at 3. A change to
  // those constants moves these limits along with the fixture. The gapper_frames key appears twice
  // because it sets both gapper_frames and gapper_period.
  static const std::vector<range_row> rows = {
      {"strobo_delay", FIELD(strobo_delay), 0, 255},
      {"zoom_size", FIELD(zoom_size), 0, 640},
      {"zoom2x_pos_x", FIELD(zoom2x_pos_x), 0, kW - 1},
      {"zoom2x_pos_y", FIELD(zoom2x_pos_y), 0, kH - 1},
      {"mosaic_size", FIELD(mosaic_size), 0, 255},
      {"vectorize_level", FIELD(vectorize_level), 200, 1000},
      {"blur_size", FIELD(blur_size), 1, 6},
      {"pos_x", FIELD(pos_x), 0, kW - 1},
      {"pos_y", FIELD(pos_y), 0, kH - 1},
      {"shift_x", FIELD(shift_x), -64, 64},
      {"shift_y", FIELD(shift_y), -64, 64},
      {"shift_delay", FIELD(shift_delay), 0, 255},
      {"trashhold_level", FIELD(trashhold_level), 0, 255},
      {"posterize_level", FIELD(posterize_level), 0, 255},
      {"dither_type", FIELD(dither_type), 0, 4},
      {"dither_level", FIELD(dither_level), 0, 127},
      {"font_face", FIELD(font_face), 0, kFaces - 1},
      {"hue_level", FIELD(hue_level), 0, 383},
      {"red_level", FIELD(red_level), 0, 255},
      {"green_level", FIELD(green_level), 0, 255},
      {"blue_level", FIELD(blue_level), 0, 255},
      {"vertical3d_size", FIELD(vertical3d_size), 0, 255},
      {"3dsphere_size", FIELD(sphere3d_size), 0, 255},
      {"emboss_level", FIELD(emboss_level), 0, 127},
      {"emboss_x", FIELD(emboss_x), -32, 32},
      {"emboss_y", FIELD(emboss_y), -32, 32},
      {"luma_pixel_size", FIELD(luma_pixel_size), 0, 255},
      {"luma_blur_size", FIELD(luma_blur_size), 0, 255},
      {"emboss_blur_size", FIELD(emboss_blur_size), 0, 255},
      {"pixelate_interpol_size", FIELD(pixelate_interpol_size), 0, 255},
      {"offset_map", FIELD(offset_map), 0, kOffsets - 1},
      {"offset_level", FIELD(offset_level), 0, 255},
      {"gausian_size", FIELD(gausian_size), 0, 255},
      {"gausian_type", FIELD(gausian_type), 0, 2},
      {"modulo_type", FIELD(modulo_type), 0, 2},
      {"countour_step", FIELD(countour_step), 16, 255},
      {"feedback_level", FIELD(feedback_level), 0, 255},
      {"merge_level", FIELD(merge_level), 0, 255},
      {"gamma_level", FIELD(gamma_level), 0, 255},
      {"gapper_frames", FIELD(gapper_frames), 2, 64},
      {"gapper_frames", FIELD(gapper_period), 2, 64},
      {"saturation_level", FIELD(saturation_level), 0, 127},
      {"3dplane_angle_x", FIELD(plane3d_angle_x), 0, 511},
      {"3dplane_angle_y", FIELD(plane3d_angle_y), 0, 511},
      {"3dplane_angle_z", FIELD(plane3d_angle_z), 0, 511},
      {"3dplane_scale", FIELD(plane3d_scale), 0, 255},
      {"3dplane_pos_x", FIELD(plane3d_pos_x), -64, 64},
      {"3dplane_pos_y", FIELD(plane3d_pos_y), -64, 64},
      {"raster_type", FIELD(raster_type), 0, 7},
      {"stretch_level", FIELD(stretch_level), 0, 255},
      {"tile_size", FIELD(tile_size), 0, 255},
      {"copper_level", FIELD(copper_level), 0, 255},
      {"kaleido_size", FIELD(kaleido_size), 32, kH},
      {"kaleido_rot", FIELD(kaleido_rot), -64, 64},
      {"kaleido_pos_x", FIELD(kaleido_pos_x), -64, 64},
      {"kaleido_pos_y", FIELD(kaleido_pos_y), -64, 64},
      {"histodistort_level", FIELD(histodistort_level), 0, 320},
      {"anaglyph_level", FIELD(anaglyph_level), 0, 320},
      {"median_level", FIELD(median_level), 0, 127},
      {"rgb_split_level", FIELD(rgb_split_level), 0, 127},
      {"rgb_split_rx", FIELD(rgb_split_rx), -9999, 9999},
      {"rgb_split_ry", FIELD(rgb_split_ry), -9999, 9999},
      {"rgb_split_r_wrap", FIELD(rgb_split_r_wrap), 0, 1},
      {"rgb_split_gx", FIELD(rgb_split_gx), -9999, 9999},
      {"rgb_split_gy", FIELD(rgb_split_gy), -9999, 9999},
      {"rgb_split_g_wrap", FIELD(rgb_split_g_wrap), 0, 1},
      {"rgb_split_bx", FIELD(rgb_split_bx), -9999, 9999},
      {"rgb_split_by", FIELD(rgb_split_by), -9999, 9999},
      {"rgb_split_b_wrap", FIELD(rgb_split_b_wrap), 0, 1},
      {"grad_map_inv", FIELD(grad_map_inv), 0, 1},
      {"grad_map_level", FIELD(grad_map_level), 0, 255},
      {"grad_interval", FIELD(grad_interval), 0, 256},
      {"grad_interval_pos", FIELD(grad_interval_pos), 0, 255},
      {"overlay_level", FIELD(overlay_level), 0, 255},
      {"overlay_pic_len", FIELD(overlay_pic_len), 0, 999},
      {"overlay_pos_x", FIELD(overlay_pos_x), -9999, 9999},
      {"overlay_pos_y", FIELD(overlay_pos_y), -9999, 9999},
      {"block_swap_size", FIELD(block_swap_size), 16, 512},
      {"block_swap_rand", FIELD(block_swap_rand), 0, 512},
      {"block_swap_rand_seed", FIELD(block_swap_rand_seed), 0, 256},
      {"gpf_shader", FIELD(gpf_shader), 0, 4},
      {"gpf_alfa", FIELD(gpf_alfa), 0, 255},
      {"gpf_pixel_start_dist", FIELD(gpf_pixel_start_dist), 0, 255},
      {"gpf_pixel_dist", FIELD(gpf_pixel_dist), 0, 255},
      {"gpf_pixel_similiar", FIELD(gpf_pixel_similiar), 1, 128},
      {"gpf_angle_start", FIELD(gpf_angle_start), 0, 359},
      {"gpf_angle_start_rand", FIELD(gpf_angle_start_rand), 0, 359},
      {"gpf_arc_length", FIELD(gpf_arc_length), 0, 359},
      {"gpf_dist_fade", FIELD(gpf_dist_fade), 0, 100},
      {"gpf_steps", FIELD(gpf_steps), 0, 5000},
      {"gpf_walk_steps", FIELD(gpf_walk_steps), 0, 500},
      // Keys that are no field's own.
      {"plusfx_pos", FIELD(plusfx_pos), 0, 3, "plusfx_on"},
      {"rgb_level", FIELD(red_level), 0, 255},
      {"rgb_level", FIELD(green_level), 0, 255},
      {"rgb_level", FIELD(blue_level), 0, 255},
  };
  return rows;
}

// Switches whose first value, when it is no switch word, switches on and sets a parameter.
const std::vector<range_row>& switch_keys() {
  // The parameter a switch sets is not always a level: modulo and raster set their type, and
  // block_swap sets block_swap_rand, not the size. The limits repeat those of the parameter's own
  // key above, so a range that changes has to be changed in both tables.
  static const std::vector<range_row> rows = {
      {"zoom", FIELD(zoom_size), 0, 640},
      {"mosaic", FIELD(mosaic_size), 0, 255},
      {"vectorize", FIELD(vectorize_level), 200, 1000},
      {"blur", FIELD(blur_size), 1, 6},
      {"trashhold", FIELD(trashhold_level), 0, 255},
      {"posterize", FIELD(posterize_level), 0, 255},
      {"dither", FIELD(dither_level), 0, 127},
      {"font", FIELD(font_face), 0, kFaces - 1},
      {"hue", FIELD(hue_level), 0, 383},
      {"vertical3d", FIELD(vertical3d_size), 0, 255},
      {"3dsphere", FIELD(sphere3d_size), 0, 255},
      {"luma_pixel", FIELD(luma_pixel_size), 0, 255},
      {"luma_blur", FIELD(luma_blur_size), 0, 255},
      {"emboss_blur", FIELD(emboss_blur_size), 0, 255},
      {"pixelate_interpol", FIELD(pixelate_interpol_size), 0, 255},
      {"offset", FIELD(offset_level), 0, 255},
      {"gausian", FIELD(gausian_size), 0, 255},
      {"modulo", FIELD(modulo_type), 0, 2},
      {"countour", FIELD(countour_step), 16, 255},
      {"feedback", FIELD(feedback_level), 0, 255},
      {"merge", FIELD(merge_level), 0, 255},
      {"gamma", FIELD(gamma_level), 0, 255},
      {"gapper", FIELD(gapper_frames), 2, 64},
      {"saturation", FIELD(saturation_level), 0, 127},
      {"raster", FIELD(raster_type), 0, 7},
      {"stretch", FIELD(stretch_level), 0, 255},
      {"tile", FIELD(tile_size), 0, 255},
      {"copper", FIELD(copper_level), 0, 255},
      {"kaleido", FIELD(kaleido_size), 32, kH},
      {"histodistort", FIELD(histodistort_level), 0, 320},
      {"anaglyph", FIELD(anaglyph_level), 0, 320},
      {"median", FIELD(median_level), 0, 127},
      {"overlay", FIELD(overlay_level), 0, 255},
      {"grad_map", FIELD(grad_map_level), 0, 255},
      {"block_swap", FIELD(block_swap_rand), 0, 512},
  };
  return rows;
}
#undef FIELD

// The callback receives nothing but the line, so the list it fills has to be reachable from file
// scope. The pointer is set only while read_and_reload is writing a block and is null otherwise.
std::vector<std::string>* written_sink = nullptr;
// Each line is copied into a std::string, so the text need not outlive the call.
void collect_written(const char* line) { written_sink->push_back(line); }

class PeKeyRanges : public ::testing::Test {
 protected:
  // The frame size and list counts have to be in place before a line is parsed, because several
  // clamps depend on them. The old screen size is kept for TearDown, while the counts simply go
  // back to zero.
  void SetUp() override {
    w_ = screen_width;
    h_ = screen_height;
    screen_width = kW;
    screen_height = kH;
    pe_font_face_count = kFaces;
    pe_offset_entry_count = kOffsets;
  }
  void TearDown() override {
    screen_width = w_;
    screen_height = h_;
    pe_font_face_count = pe_offset_entry_count = 0;
    // The lens and twirl levels are globals outside pe_settings, so a fresh block does not reset
    // them and a test that changes them would leak into later ones.
    lens_level = twirl_level = 64;
  }
  // The block after the line, and the same block written and read back into a fresh one.
  static void read_and_reload(const std::string& line, pe_settings* read, pe_settings* reloaded,
                              const char* before = nullptr) {
    // Parsing starts from the defaults, so apart from the line under test and the optional line
    // before it, the block is the same for each probe.
    pe_settings_defaults(read);
    if (before) pe_parse_line(before, read, 0);
    pe_parse_line(line.c_str(), read, 0);
    // The written lines are gathered first and parsed only when the writer has finished, so the
    // reload works from the complete output.
    std::vector<std::string> lines;
    written_sink = &lines;
    pe_write_block(read, collect_written);
    // The list is local to this function, so the pointer is cleared before it could dangle.
    written_sink = nullptr;
    // The reload target starts as a repeated byte pattern instead of the defaults. If the writer
    // leaves a setting out, the pattern stays in that field and does not pass for a default that
    // happens to match.
    std::memset(reloaded, 0x5A, sizeof *reloaded);
    for (const std::string& l : lines) pe_parse_line(l.c_str(), reloaded, 0);
  }
  // The screen size found by SetUp, put back by TearDown.
  int32_t w_ = 0, h_ = 0;
};

// At each end, one inside and one outside it.
std::vector<int32_t> probes(int32_t lo, int32_t hi) { return {lo - 1, lo, lo + 1, hi - 1, hi, hi + 1}; }

TEST_F(PeKeyRanges, NumbersAreClampedIntoTheirRangeAndReloadAsRead) {
  for (const range_row& r : number_keys()) {
    // Where the range is only 0 to 1 the inner probes coincide and the list is -1, 0, 1, 0, 1, 2.
    // The repeats cost time but change nothing.
    for (const int32_t v : probes(r.lo, r.hi)) {
      // For vectorize_level, 199 must become 200 and 1001 must become 1000, while 200, 201, 999
      // and 1000 stay as they are.
      const int32_t want = std::clamp(v, r.lo, r.hi);
      const std::string line = std::string(r.key) + "," + std::to_string(v);
      pe_settings read, reloaded;
      // Most keys are read on their own, without the switch of their effect, so the writer has to
      // save the number even when no line has turned the effect on. A row with a before line is
      // the exception.
      read_and_reload(line, &read, &reloaded, r.before);
      // The first check covers the parser's clamp. The second covers the writer as well, since its
      // output has to bring back the same value.
      EXPECT_EQ(r.field(read), want) << line;
      EXPECT_EQ(r.field(reloaded), want) << line << " (written and read back)";
    }
  }
}

// "0" and "1" are switch words there: they switch and set nothing, so they are left out.
TEST_F(PeKeyRanges, SwitchValuesSetTheirParameterInItsRange) {
  for (const range_row& r : switch_keys()) {
    for (const int32_t v : probes(r.lo, r.hi)) {
      // For blur, with range 1 to 6, this leaves 2, 5, 6 and 7, and 7 must come back as 6. A value
      // of -1 is no switch word, so it is still probed and clamped up to the lower limit.
      if (v == 0 || v == 1) continue;
      const int32_t want = std::clamp(v, r.lo, r.hi);
      const std::string line = std::string(r.key) + "," + std::to_string(v);
      pe_settings read, reloaded;
      read_and_reload(line, &read, &reloaded);
      EXPECT_EQ(r.field(read), want) << line;
      EXPECT_EQ(r.field(reloaded), want) << line << " (written and read back)";
    }
  }
}

// The shared lens and twirl levels, the generators' fields and the editor positions.
TEST_F(PeKeyRanges, SharedLevelsGeneratorsAndPositions) {
  struct global_row {
    const char* key;
    // Points at the global itself, so the check reads the level directly and not through a block.
    int32_t* level;
    bool is_switch;  // "0" and "1" switch it and set no level
  };
  for (const global_row& r : {global_row{"lens_level", &lens_level, false}, global_row{"twirl_level", &twirl_level, false},
                              global_row{"lens", &lens_level, true}, global_row{"twirl", &twirl_level, true}}) {
    for (const int32_t v : probes(0, 255)) {
      if (r.is_switch && (v == 0 || v == 1)) continue;
      // Both levels are reset before each line. The expected results are 0, 1, 254 and 255, so a
      // line that had no effect would leave 64 and fail.
      lens_level = twirl_level = 64;
      pe_settings b;
      pe_settings_defaults(&b);
      const std::string line = std::string(r.key) + "," + std::to_string(v);
      pe_parse_line(line.c_str(), &b, 0);
      // Only the parse is checked here. There is no write and reload, because the block handed to
      // the writer does not hold these levels.
      EXPECT_EQ(*r.level, std::clamp(v, 0, 255)) << line;
    }
  }
  // No lower limit is stored, since the generator fields all start at 0.
  struct gen_row {
    const char* name;
    int32_t hi;
    std::function<int32_t(const param_gen&)> field;
  };
  // The upper limits are not uniform: freq reaches 128 where most of the others stop at 127, wave
  // stops at 7, and inv and neg are flags limited to 0 and 1.
  const gen_row gens[] = {
      {"wave", 7, [](const param_gen& g) { return g.wave; }},
      {"rand", 127, [](const param_gen& g) { return g.rand; }},
      {"sin", 127, [](const param_gen& g) { return g.sin; }},
      {"freq", 128, [](const param_gen& g) { return g.freq; }},
      {"off", 127, [](const param_gen& g) { return g.off; }},
      {"len", 127, [](const param_gen& g) { return g.len; }},
      {"inv", 1, [](const param_gen& g) { return static_cast<int32_t>(g.inv); }},
      {"neg", 1, [](const param_gen& g) { return static_cast<int32_t>(g.neg); }},
      {"hold", 127, [](const param_gen& g) { return g.hold; }},
  };
  for (const gen_row& g : gens)
    for (const int32_t n : {1, 6})
      for (const int32_t v : probes(0, g.hi)) {
        // Generators count from 1 in the line and from 0 in the array, so "gen,6,wave,7" lands in
        // pe_gen_set[5].
        const std::string line = "gen," + std::to_string(n) + "," + g.name + "," + std::to_string(v);
        pe_settings read, reloaded;
        read_and_reload(line, &read, &reloaded);
        EXPECT_EQ(g.field(read.pe_gen_set[n - 1]), std::clamp(v, 0, g.hi)) << line;
        EXPECT_EQ(g.field(reloaded.pe_gen_set[n - 1]), std::clamp(v, 0, g.hi)) << line << " (reloaded)";
      }
  // BLUR is effect 15 of the table; both coordinates are clamped into 0..360.
  for (const int32_t v : probes(0, 360)) {
    // The second coordinate mirrors the first, so one probe tests opposite ends at once: v = -1
    // writes "-1,361", which must read as 0 and 360, and v = 361 writes "361,-1", which must read
    // as 360 and 0.
    const std::string line = "pipeline,blur," + std::to_string(v) + "," + std::to_string(360 - v);
    pe_settings read, reloaded;
    read_and_reload(line, &read, &reloaded);
    // The line names the effect while the block stores positions by table index, so a change in
    // the order of the effect table means changing the 15 in these four checks.
    EXPECT_EQ(read.pos[15].x, std::clamp(v, 0, 360)) << line;
    EXPECT_EQ(read.pos[15].y, std::clamp(360 - v, 0, 360)) << line;
    EXPECT_EQ(reloaded.pos[15].x, std::clamp(v, 0, 360)) << line << " (reloaded)";
    EXPECT_EQ(reloaded.pos[15].y, std::clamp(360 - v, 0, 360)) << line << " (reloaded)";
  }
}

}  // namespace
