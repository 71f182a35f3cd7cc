// The settings-key table: one row per key drives parsing, defaults and writing of a stage
// block. The rows stand in the order the writer emits them; rows without a written form are
// parse-only spellings.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/log.h"
#include "core/mem.h"
#include "core/str.h"
#include "mixer/xfade/fader_maps.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/chain/pe_settings.h"

// Turns text lines such as "blur_size,3" into fields of a settings block, and a block back into
// lines, both from one table that ties a key to a field offset, a range, a default and its text
// forms. A line is split at commas, offered to the keys with work of their own, and otherwise
// looked up in the table and applied. Defaults come from the same table. The writer starts with
// "init" and then walks the rows in order, so reading starts from the defaults and values left at
// them may be omitted.
int32_t lens_level = 64;
// Both levels stand outside the settings block, so all stages share them, and pe_settings_defaults
// leaves them as they are.
int32_t twirl_level = 64;
namespace {
int32_t fader_maps_count() { return fader_map_count; }
// Gives null outside the list, which the writer takes as a picture without a name and answers with
// the index.
const char* fader_maps_name(int32_t i) { return i >= 0 && i < fader_map_count ? fader_maps[i].name : nullptr; }
}  // namespace

// Starts with null functions, so code that uses a list has to test count, name and find before
// calling them.
pe_picture_list pe_overlay_pictures{};
pe_picture_list pe_fader_map_pictures{fader_maps_count, fader_maps_name, fader_map_find_name};
// While a count is 0, range_of would get -1 as the upper end and raises it to the lower one, so
// the matching key can only store 0.
int32_t pe_font_face_count = 0;
int32_t pe_offset_entry_count = 0;
// Nonzero tells offset_pair_missing that the list was cut short, which turns a too large
// offset_map number from a clamp into a refusal.
int32_t pe_offset_cut_for_room = 0;

namespace {

// How a line's value sets the field.
enum parse_form : uint8_t {
  P_STRICT,  // on/1, off/0; other values leave the field
  P_SWP,     // switch with parameters
  P_INT,     // number clamped into the range
  P_ONOFF,   // off 0, on 1, else number != 0
  P_OPT,     // option list
  P_COLOR,   // three values r, g, b (interleaved ints)
  P_PIC,     // picture index or name
  P_GEN,     // generator code
  P_NONE,
};
// How the writer emits it.
enum write_form : uint8_t { W_S, W_V, W_O, W_L, W_G, W_GA, W_N, W_C, W_P, W_T, W_NONE };
// Ranges that depend on the frame or a list.
enum dyn_range : uint8_t { R_FIX, R_W1, R_H1, R_H, R_FONT, R_OFFS };
// Option and switch flags.
constexpr uint8_t O_NAMES = 1;         // option names only (no index digits)
constexpr uint8_t SW_EMPTY1 = 2;       // an empty value 1 still sets parameter 1 (as 0)
constexpr uint8_t SW_NOVALUE_KEEP = 4; // strict switch: no value changes nothing
constexpr uint8_t K_OVERLAY_LOG = 8;   // picture key of the overlay list
constexpr uint8_t K_FADERMAP = 16;     // picture key of the fader maps

// One row serves reading, defaults, writing and the key view, so a change here changes all four.
// The field is reached by byte offset and width, and post, where given, runs after a line has set
// the field, to keep dependent fields in step.
struct key_row {
  const char* key;
  parse_form parse;
  write_form write;
  uint16_t off;
  uint8_t width;  // 1 byte, 4 int
  int32_t lo, hi, def;
  dyn_range dyn;
  uint8_t flags;
  const char* opts;  // option list, or for P_SWP the keys of values 1 and 2 ("a|b")
  void (*post)(pe_settings* b);
};

// Expands to two arguments, offset and size. For a colour array the size is that of the whole
// array, so the colour code passes a width of 4 itself.
#define FLD(f) static_cast<uint16_t>(offsetof(pe_settings, f)), static_cast<uint8_t>(sizeof(pe_settings::f))

// Keeps the two companion fields in step with the switch: strobo2 copies it, and strobo_dir starts
// at 1 when it is on.
void post_strobo(pe_settings* b) {
  b->strobo2 = b->strobo;
  b->strobo_dir = b->strobo ? 1 : 0;
}
void post_zoom2x(pe_settings* b) { b->zoom2x_target = b->zoom2x; }
// A new size makes the zoom map stale; -1 is outside the size range, so the marker cannot match.
void post_zoom_size(pe_settings* b) { b->zoom_size_built = -1; }
// Runs for the switch as well as for the frame count, because "gapper,12" sets both through the
// switch row.
void post_gapper(pe_settings* b) { b->gapper_period = b->gapper_frames; }

constexpr const char* fader_modes = "cross|lumakey|lumashade|colorize|add|addsatur|dif|offset|lumacut|lumacutinv";
constexpr const char* overlay_modes =
    "cross|lumakey|lumashade|colorize|add|addsatur|dif|offset|lumacut|lumacutinv|alfa";
constexpr const char* luma4 = "light_luma|dark_luma|light_rgb|dark_rgb";
constexpr const char* up_down = "up|down";

// What a kind of row fixes: how a line sets the field, how the writer emits it, the range and
// the default. A row names its key and field and only what differs from its kind.
struct row_kind {
  parse_form parse;
  write_form write;
  int32_t lo, hi, def;
};
constexpr row_kind SW{P_STRICT, W_S, 0, 1, 0};       // switch: on/off, or the bare key
constexpr row_kind SWP{P_SWP, W_S, 0, 1, 0};         // switch whose values set its parameters
constexpr row_kind NUM{P_INT, W_V, 0, 0, 0};         // number in the row's range
constexpr row_kind ONOFF{P_ONOFF, W_O, 0, 1, 0};     // on/off or a number
constexpr row_kind OPT{P_OPT, W_L, 0, 255, 0};       // item of the row's option list
constexpr row_kind GEN{P_GEN, W_G, 0, 77, 0};        // generator code
constexpr row_kind LEVEL{P_INT, W_N, 0, 255, 255};   // colour level, written by its name where it has one
constexpr row_kind HIGH{P_COLOR, W_C, 0, 255, 255};  // high colour: lo 0 takes the even ints
constexpr row_kind LOW{P_COLOR, W_C, 1, 255, 0};     // low colour: lo 1 takes the odd ints
constexpr row_kind PIC{P_PIC, W_P, 0, 0, 0};         // picture of a list, by index or name
constexpr row_kind TWIRL{P_NONE, W_T, 0, 1, 0};      // lens/twirl: read by its own keys

// A row's own values; those left out are its kind's.
struct row_more {
  // An optional tells a given 0 from a value left out, so a row can state 0 even where its kind
  // has another number.
  std::optional<int32_t> lo = {}, hi = {}, def = {};
  dyn_range dyn = R_FIX;
  const char* opts = nullptr;
  uint8_t flags = 0;
  std::optional<write_form> write = {};
  void (*post)(pe_settings* b) = nullptr;
};

// Lays a row's own values over those of its kind. The zoom row, for instance, keeps the parse form
// and range of SWP but takes default 1 and write form W_V, so it is written as "zoom,1" or
// "zoom,0".
constexpr key_row row(const row_kind& k, const char* key, uint16_t off, uint8_t width, const row_more& m = {}) {
  return {key, k.parse, m.write.value_or(k.write), off, width, m.lo.value_or(k.lo), m.hi.value_or(k.hi),
          m.def.value_or(k.def), m.dyn, m.flags, m.opts, m.post};
}

// A switch row must stand before the rows of its parameters. Reading a bare "posterize" sets
// posterize_level to 0 because of SW_EMPTY1, and the "posterize_level,64" line written after it
// puts the level right; in the other order the level would be lost. Keys must be unique too, since
// the search takes the first match.
const key_row key_rows[] = {
    row(SW, "nega", FLD(nega)),
    row(SW, "strobo", FLD(strobo), {.post = post_strobo}),
    row(NUM, "strobo_delay", FLD(strobo_delay), {.lo = 0, .hi = 255}),
    row(ONOFF, "strobo_xfd", FLD(strobo_xfd)),
    row(SW, "flip_hor", FLD(flip_hor)),
    row(SW, "flip_ver", FLD(flip_ver)),
    row(SW, "mirror_hor", FLD(mirror_hor)),
    row(SW, "mirror_ver", FLD(mirror_ver)),
    row(SW, "mirror_hor_cross", FLD(mirror_hor_cross)),
    row(SW, "mirror_ver_cross", FLD(mirror_ver_cross)),
    row(SWP, "zoom", FLD(zoom), {.def = 1, .opts = "zoom_size", .write = W_V}),
    row(NUM, "zoom_size", FLD(zoom_size), {.lo = 0, .hi = 640, .post = post_zoom_size}),
    row(SWP, "zoom_aa", FLD(zoom_aa), {.write = W_O}),
    row(GEN, "zoom_size_gen", FLD(zoom_size_gen)),
    row(SWP, "zoom2x", FLD(zoom2x), {.post = post_zoom2x}),
    row(ONOFF, "zoom2x_mouse", FLD(zoom2x_mouse), {.def = 1, .write = W_V}),
    row(NUM, "zoom2x_pos_x", FLD(zoom2x_pos_x), {.dyn = R_W1}),
    row(NUM, "zoom2x_pos_y", FLD(zoom2x_pos_y), {.dyn = R_H1}),
    row(SWP, "mosaic", FLD(mosaic), {.def = 1, .opts = "mosaic_size", .write = W_V}),
    row(OPT, "mosaic_type", FLD(mosaic_type), {.opts = "sqr|hor|ver"}),
    row(NUM, "mosaic_size", FLD(mosaic_size), {.lo = 0, .hi = 255}),
    row(GEN, "mosaic_size_gen", FLD(mosaic_size_gen)),
    row(SWP, "mosaic816", FLD(mosaic816), {.opts = "mosaic816_type"}),
    row(OPT, "mosaic816_type", FLD(mosaic816_type), {.opts = "8|8_interpol|8_smooth|16|16_interpol|16_smooth"}),
    row(SWP, "vectorize", FLD(vectorize), {.opts = "vectorize_level"}),
    row(NUM, "vectorize_level", FLD(vectorize_level), {.lo = 200, .hi = 1000, .def = 200}),
    row(GEN, "vectorize_level_gen", FLD(vectorize_level_gen)),
    row(OPT, "vectorize_type", FLD(vectorize_type), {.def = 1, .opts = "wire_luma|flat_luma", .flags = O_NAMES}),
    row(SWP, "blur", FLD(blur), {.opts = "blur_size"}),
    row(NUM, "blur_size", FLD(blur_size), {.lo = 1, .hi = 6, .def = 1}),
    row(NUM, "pos_x", FLD(pos_x), {.dyn = R_W1}),
    row(NUM, "pos_y", FLD(pos_y), {.dyn = R_H1}),
    row(GEN, "pos_gen", FLD(pos_gen), {.def = 12, .write = W_GA}),
    row(NUM, "shift_x", FLD(shift_x), {.lo = -64, .hi = 64}),
    row(NUM, "shift_y", FLD(shift_y), {.lo = -64, .hi = 64}),
    row(NUM, "shift_delay", FLD(shift_delay), {.lo = 0, .hi = 255}),
    row(SWP, "gray", FLD(gray)),
    row(SWP, "trashhold", FLD(trashhold), {.opts = "trashhold_level|trashhold_mix"}),
    row(OPT, "trashhold_mix", FLD(trashhold_mix), {.opts = "luma|rgb", .flags = O_NAMES}),
    row(NUM, "trashhold_level", FLD(trashhold_level), {.lo = 0, .hi = 255, .def = 128}),
    row(GEN, "trashhold_level_gen", FLD(trashhold_level_gen)),
    row(HIGH, "high_color", FLD(trash_color)),
    row(LOW, "low_color", FLD(trash_color)),
    row(SWP, "posterize", FLD(posterize), {.opts = "posterize_level", .flags = SW_EMPTY1}),
    row(NUM, "posterize_level", FLD(posterize_level), {.lo = 0, .hi = 255, .def = 64}),
    row(GEN, "posterize_level_gen", FLD(posterize_level_gen)),
    row(SWP, "dither", FLD(dither), {.opts = "dither_level|dither_type", .flags = SW_EMPTY1}),
    row(NUM, "dither_type", FLD(dither_type), {.lo = 0, .hi = 4}),
    row(NUM, "dither_level", FLD(dither_level), {.lo = 0, .hi = 127}),
    row(GEN, "dither_level_gen", FLD(dither_level_gen)),
    row(TWIRL, "lens_twirl", FLD(lens_twirl)),
    row(SWP, "font", FLD(font), {.opts = "font_face|font_mix", .flags = SW_EMPTY1}),
    row(NUM, "font_face", FLD(font_face), {.dyn = R_FONT}),
    row(OPT, "font_mix", FLD(font_mix), {.opts = "luma|rgb", .flags = O_NAMES}),
    row(SWP, "hue", FLD(hue), {.opts = "hue_level", .flags = SW_EMPTY1}),
    row(NUM, "hue_level", FLD(hue_level), {.lo = 0, .hi = 383}),
    row(GEN, "hue_level_gen", FLD(hue_level_gen)),
    row(LEVEL, "red_level", FLD(red_level)),
    row(GEN, "red_level_gen", FLD(red_level_gen)),
    row(LEVEL, "green_level", FLD(green_level)),
    row(GEN, "green_level_gen", FLD(green_level_gen)),
    row(LEVEL, "blue_level", FLD(blue_level)),
    row(GEN, "blue_level_gen", FLD(blue_level_gen)),
    row(SWP, "vertical3d", FLD(vertical3d), {.opts = "vertical3d_size|vertical3d_type"}),
    row(OPT, "vertical3d_type", FLD(vertical3d_type), {.opts = "line_luma|line_rgb|wire_luma|wire_rgb|alfa_luma"}),
    row(NUM, "vertical3d_size", FLD(vertical3d_size), {.lo = 0, .hi = 255}),
    row(GEN, "vertical3d_size_gen", FLD(vertical3d_size_gen)),
    row(SWP, "3dsphere", FLD(sphere3d), {.opts = "3dsphere_size|3dsphere_type"}),
    row(OPT, "3dsphere_type", FLD(sphere3d_type), {.opts = "light|dark", .flags = O_NAMES}),
    row(NUM, "3dsphere_size", FLD(sphere3d_size), {.lo = 0, .hi = 255}),
    row(GEN, "3dsphere_size_gen", FLD(sphere3d_size_gen)),
    row(SWP, "emboss", FLD(emboss), {.opts = "emboss_type"}),
    row(OPT, "emboss_type", FLD(emboss_type), {.opts = "normal|light|shadow", .flags = O_NAMES}),
    row(NUM, "emboss_level", FLD(emboss_level), {.lo = 0, .hi = 127, .def = 127}),
    row(NUM, "emboss_x", FLD(emboss_x), {.lo = -32, .hi = 32}),
    row(NUM, "emboss_y", FLD(emboss_y), {.lo = -32, .hi = 32}),
    row(SWP, "difference", FLD(difference), {.opts = "difference_type"}),
    row(OPT, "difference_type", FLD(difference_type), {.opts = "normal|light|shadow", .flags = O_NAMES}),
    row(SWP, "luma_pixel", FLD(luma_pixel), {.opts = "luma_pixel_size|luma_pixel_type"}),
    row(OPT, "luma_pixel_type", FLD(luma_pixel_type), {.opts = luma4, .flags = O_NAMES}),
    row(NUM, "luma_pixel_size", FLD(luma_pixel_size), {.lo = 0, .hi = 255}),
    row(GEN, "luma_pixel_size_gen", FLD(luma_pixel_size_gen)),
    row(SWP, "luma_blur", FLD(luma_blur), {.opts = "luma_blur_size|luma_blur_type"}),
    row(OPT, "luma_blur_type", FLD(luma_blur_type), {.opts = luma4, .flags = O_NAMES}),
    row(NUM, "luma_blur_size", FLD(luma_blur_size), {.lo = 0, .hi = 255}),
    row(GEN, "luma_blur_size_gen", FLD(luma_blur_size_gen)),
    row(SWP, "emboss_blur", FLD(emboss_blur), {.opts = "emboss_blur_size"}),
    row(NUM, "emboss_blur_size", FLD(emboss_blur_size), {.lo = 0, .hi = 255}),
    row(GEN, "emboss_blur_size_gen", FLD(emboss_blur_size_gen)),
    row(SWP, "pixelate_interpol", FLD(pixelate_interpol), {.opts = "pixelate_interpol_size"}),
    row(NUM, "pixelate_interpol_size", FLD(pixelate_interpol_size), {.lo = 0, .hi = 255}),
    row(GEN, "pixelate_interpol_size_gen", FLD(pixelate_interpol_size_gen)),
    row(SWP, "offset", FLD(offset), {.opts = "offset_level"}),
    row(ONOFF, "offset_antialias", FLD(offset_antialias), {.def = 1}),
    row(NUM, "offset_map", FLD(offset_map), {.dyn = R_OFFS}),
    row(NUM, "offset_level", FLD(offset_level), {.lo = 0, .hi = 255, .def = 255}),
    row(GEN, "offset_level_gen", FLD(offset_level_gen)),
    row(SWP, "gausian", FLD(gausian), {.opts = "gausian_size"}),
    row(NUM, "gausian_size", FLD(gausian_size), {.lo = 0, .hi = 255, .def = 32}),
    row(NUM, "gausian_type", FLD(gausian_type), {.lo = 0, .hi = 2}),
    row(GEN, "gausian_size_gen", FLD(gausian_size_gen)),
    row(SWP, "modulo", FLD(modulo), {.opts = "modulo_type"}),
    row(NUM, "modulo_type", FLD(modulo_type), {.lo = 0, .hi = 2}),
    row(SWP, "countour", FLD(countour), {.opts = "countour_step|countour_type"}),
    row(OPT, "countour_type", FLD(countour_type),
        {.opts = "cntr_luma|light_luma|dark_luma|cntr_rgb|light_rgb|dark_rgb", .flags = O_NAMES}),
    row(NUM, "countour_step", FLD(countour_step), {.lo = 16, .hi = 255, .def = 64}),
    row(GEN, "countour_step_gen", FLD(countour_step_gen)),
    row(SWP, "feedback", FLD(feedback), {.opts = "feedback_level|feedback_fader"}),
    row(OPT, "feedback_fader", FLD(feedback_fader), {.opts = fader_modes}),
    row(NUM, "feedback_level", FLD(feedback_level), {.lo = 0, .hi = 255}),
    row(OPT, "feedback_level_dir", FLD(feedback_level_dir), {.opts = up_down, .flags = O_NAMES}),
    row(GEN, "feedback_level_gen", FLD(feedback_level_gen)),
    row(SWP, "merge", FLD(merge), {.opts = "merge_level|merge_fader"}),
    row(OPT, "merge_fader", FLD(merge_fader), {.opts = fader_modes}),
    row(NUM, "merge_level", FLD(merge_level), {.lo = 0, .hi = 255}),
    row(OPT, "merge_level_dir", FLD(merge_level_dir), {.opts = up_down, .flags = O_NAMES}),
    row(GEN, "merge_level_gen", FLD(merge_level_gen)),
    row(SWP, "merge_swap", FLD(merge_swap)),
    row(SWP, "gamma", FLD(gamma), {.opts = "gamma_level"}),
    row(NUM, "gamma_level", FLD(gamma_level), {.lo = 0, .hi = 255, .def = 128}),
    row(GEN, "gamma_level_gen", FLD(gamma_level_gen)),
    row(SWP, "gapper", FLD(gapper), {.opts = "gapper_frames", .post = post_gapper}),
    row(NUM, "gapper_frames", FLD(gapper_frames), {.lo = 2, .hi = 64, .def = 8, .post = post_gapper}),
    row(ONOFF, "gapper_xfd", FLD(gapper_xfd), {.def = 1}),
    row(SWP, "saturation", FLD(saturation), {.opts = "saturation_level"}),
    row(NUM, "saturation_level", FLD(saturation_level), {.lo = 0, .hi = 127, .def = 64}),
    row(GEN, "saturation_level_gen", FLD(saturation_level_gen)),
    row(SWP, "3dplane", FLD(plane3d)),
    row(NUM, "3dplane_angle_x", FLD(plane3d_angle_x), {.lo = 0, .hi = 511, .def = 256}),
    row(NUM, "3dplane_angle_y", FLD(plane3d_angle_y), {.lo = 0, .hi = 511, .def = 256}),
    row(NUM, "3dplane_angle_z", FLD(plane3d_angle_z), {.lo = 0, .hi = 511, .def = 256}),
    row(GEN, "3dplane_angle_gen", FLD(plane3d_angle_gen)),
    row(OPT, "3dplane_angle_control", FLD(plane3d_angle_control), {.def = 2, .opts = "x|y|z", .flags = O_NAMES}),
    row(NUM, "3dplane_scale", FLD(plane3d_scale), {.lo = 0, .hi = 255, .def = 64}),
    row(NUM, "3dplane_pos_x", FLD(plane3d_pos_x), {.lo = -64, .hi = 64}),
    row(NUM, "3dplane_pos_y", FLD(plane3d_pos_y), {.lo = -64, .hi = 64}),
    row(SWP, "raster", FLD(raster), {.opts = "raster_type"}),
    row(NUM, "raster_type", FLD(raster_type), {.lo = 0, .hi = 7}),
    row(SWP, "stretch", FLD(stretch), {.opts = "stretch_level|stretch_type"}),
    row(OPT, "stretch_type", FLD(stretch_type), {.opts = "hor|ver|skew_hor|skew_ver", .flags = O_NAMES}),
    row(NUM, "stretch_level", FLD(stretch_level), {.lo = 0, .hi = 255, .def = 128}),
    row(GEN, "stretch_level_gen", FLD(stretch_level_gen)),
    row(SWP, "tile", FLD(tile), {.opts = "tile_size"}),
    row(NUM, "tile_size", FLD(tile_size), {.lo = 0, .hi = 255}),
    row(GEN, "tile_size_gen", FLD(tile_size_gen)),
    row(SWP, "copper", FLD(copper), {.opts = "copper_level|copper_type"}),
    row(OPT, "copper_type", FLD(copper_type),
        {.opts = "left|right|top|bottom|all|left_right|top_bottom", .flags = O_NAMES}),
    row(NUM, "copper_level", FLD(copper_level), {.lo = 0, .hi = 255}),
    row(GEN, "copper_level_gen", FLD(copper_level_gen)),
    row(SW, "copper_shade", FLD(copper_shade), {.flags = SW_NOVALUE_KEEP, .write = W_O}),
    row(SWP, "kaleido", FLD(kaleido), {.opts = "kaleido_size|kaleido_type"}),
    row(OPT, "kaleido_type", FLD(kaleido_type), {.opts = "v1|v2", .flags = O_NAMES}),
    row(NUM, "kaleido_size", FLD(kaleido_size), {.lo = 32, .hi = 0, .def = 256, .dyn = R_H}),
    row(GEN, "kaleido_size_gen", FLD(kaleido_size_gen)),
    row(NUM, "kaleido_rot", FLD(kaleido_rot), {.lo = -64, .hi = 64}),
    row(NUM, "kaleido_pos_x", FLD(kaleido_pos_x), {.lo = -64, .hi = 64}),
    row(NUM, "kaleido_pos_y", FLD(kaleido_pos_y), {.lo = -64, .hi = 64}),
    row(SWP, "histodistort", FLD(histodistort), {.opts = "histodistort_level"}),
    row(NUM, "histodistort_level", FLD(histodistort_level), {.lo = 0, .hi = 320}),
    row(GEN, "histodistort_level_gen", FLD(histodistort_level_gen)),
    row(SWP, "anaglyph", FLD(anaglyph), {.opts = "anaglyph_level|anaglyph_type"}),
    row(NUM, "anaglyph_level", FLD(anaglyph_level), {.lo = 0, .hi = 320}),
    row(GEN, "anaglyph_level_gen", FLD(anaglyph_level_gen)),
    row(OPT, "anaglyph_type", FLD(anaglyph_type), {.opts = "r-b|r-g", .flags = O_NAMES}),
    row(SWP, "median", FLD(median), {.opts = "median_level|median_type", .flags = SW_EMPTY1}),
    row(OPT, "median_type", FLD(median_type), {.opts = "hor|ver"}),
    row(NUM, "median_level", FLD(median_level), {.lo = 0, .hi = 127}),
    row(GEN, "median_level_gen", FLD(median_level_gen)),
    row(SWP, "crt", FLD(crt)),
    row(OPT, "crt_type", FLD(crt_type), {.opts = "v1|v2|v3", .write = W_V}),
    row(SWP, "sharpen", FLD(sharpen)),
    row(SWP, "pixel_sort", FLD(pixel_sort), {.opts = "pixel_sort_type"}),
    row(OPT, "pixel_sort_type", FLD(pixel_sort_type), {.opts = "rgb_asc|rgb_dsc|gray_asc|gray_dsc"}),
    row(SWP, "rgb_split", FLD(rgb_split)),
    row(NUM, "rgb_split_level", FLD(rgb_split_level), {.lo = 0, .hi = 127, .def = 127}),
    row(OPT, "rgb_split_level_type", FLD(rgb_split_level_type), {.opts = "int|rot|int+rot"}),
    row(GEN, "rgb_split_level_gen", FLD(rgb_split_level_gen)),
    row(NUM, "rgb_split_rx", FLD(rgb_split_rx), {.lo = -9999, .hi = 9999}),
    row(NUM, "rgb_split_ry", FLD(rgb_split_ry), {.lo = -9999, .hi = 9999}),
    row(GEN, "rgb_split_r_gen", FLD(rgb_split_r_gen)),
    row(NUM, "rgb_split_r_wrap", FLD(rgb_split_r_wrap), {.lo = 0, .hi = 1}),
    row(NUM, "rgb_split_gx", FLD(rgb_split_gx), {.lo = -9999, .hi = 9999}),
    row(NUM, "rgb_split_gy", FLD(rgb_split_gy), {.lo = -9999, .hi = 9999}),
    row(GEN, "rgb_split_g_gen", FLD(rgb_split_g_gen)),
    row(NUM, "rgb_split_g_wrap", FLD(rgb_split_g_wrap), {.lo = 0, .hi = 1}),
    row(NUM, "rgb_split_bx", FLD(rgb_split_bx), {.lo = -9999, .hi = 9999}),
    row(NUM, "rgb_split_by", FLD(rgb_split_by), {.lo = -9999, .hi = 9999}),
    row(GEN, "rgb_split_b_gen", FLD(rgb_split_b_gen)),
    row(NUM, "rgb_split_b_wrap", FLD(rgb_split_b_wrap), {.lo = 0, .hi = 1}),
    row(SWP, "grad_map", FLD(grad_map), {.opts = "grad_map_level"}),
    row(PIC, "grad_map_pic", FLD(grad_map_pic), {.flags = K_FADERMAP}),
    row(NUM, "grad_map_inv", FLD(grad_map_inv), {.lo = 0, .hi = 1}),
    row(NUM, "grad_map_level", FLD(grad_map_level), {.lo = 0, .hi = 255}),
    row(OPT, "grad_map_level_dir", FLD(grad_map_level_dir), {.opts = up_down, .flags = O_NAMES}),
    row(GEN, "grad_map_level_gen", FLD(grad_map_level_gen)),
    row(OPT, "grad_map_fader", FLD(grad_map_fader), {.opts = fader_modes}),
    row(HIGH, "grad_high_color", FLD(grad_color)),
    row(LOW, "grad_low_color", FLD(grad_color)),
    row(NUM, "grad_interval", FLD(grad_interval), {.lo = 0, .hi = 256, .def = 256}),
    row(NUM, "grad_interval_pos", FLD(grad_interval_pos), {.lo = 0, .hi = 255}),
    row(OPT, "grad_interval_type", FLD(grad_interval_type), {.opts = "saw|trg|sin|sqr|rnd"}),
    row(GEN, "grad_interval_gen", FLD(grad_interval_gen)),
    row(GEN, "grad_interval_pos_gen", FLD(grad_interval_pos_gen)),
    row(SWP, "overlay", FLD(overlay), {.opts = "overlay_level|overlay_fader"}),
    row(PIC, "overlay_pic", FLD(overlay_pic), {.flags = K_OVERLAY_LOG}),
    row(OPT, "overlay_fader", FLD(overlay_fader), {.opts = overlay_modes}),
    row(NUM, "overlay_level", FLD(overlay_level), {.lo = 0, .hi = 255}),
    row(OPT, "overlay_level_dir", FLD(overlay_level_dir), {.opts = up_down, .flags = O_NAMES}),
    row(GEN, "overlay_level_gen", FLD(overlay_level_gen)),
    row(NUM, "overlay_pic_len", FLD(overlay_pic_len), {.lo = 0, .hi = 999}),
    row(GEN, "overlay_pic_len_gen", FLD(overlay_pic_len_gen)),
    row(NUM, "overlay_pos_x", FLD(overlay_pos_x), {.lo = -9999, .hi = 9999}),
    row(NUM, "overlay_pos_y", FLD(overlay_pos_y), {.lo = -9999, .hi = 9999}),
    row(GEN, "overlay_pos_gen", FLD(overlay_pos_gen), {.write = W_GA}),
    row(SWP, "block_swap", FLD(block_swap), {.opts = "block_swap_rand"}),
    row(NUM, "block_swap_size", FLD(block_swap_size), {.lo = 16, .hi = 512, .def = 64}),
    row(GEN, "block_swap_size_gen", FLD(block_swap_size_gen)),
    row(OPT, "block_swap_type", FLD(block_swap_type), {.opts = "sqr|hor|ver"}),
    row(NUM, "block_swap_rand", FLD(block_swap_rand), {.lo = 0, .hi = 512}),
    row(GEN, "block_swap_rand_gen", FLD(block_swap_rand_gen)),
    row(OPT, "block_swap_rand_type", FLD(block_swap_rand_type), {.opts = "all|hor|ver"}),
    row(NUM, "block_swap_rand_seed", FLD(block_swap_rand_seed), {.lo = 0, .hi = 256, .def = 23}),
    row(SW, "gpf_on", FLD(gpf_on), {.write = W_V}),
    row(SW, "gpf_fill", FLD(gpf_fill), {.write = W_V}),
    row(NUM, "gpf_shader", FLD(gpf_shader), {.lo = 0, .hi = 4}),
    row(NUM, "gpf_alfa", FLD(gpf_alfa), {.lo = 0, .hi = 255, .def = 255}),
    row(NUM, "gpf_pixel_start_dist", FLD(gpf_pixel_start_dist), {.lo = 0, .hi = 255, .def = 8}),
    row(NUM, "gpf_pixel_dist", FLD(gpf_pixel_dist), {.lo = 0, .hi = 255, .def = 64}),
    row(NUM, "gpf_pixel_similiar", FLD(gpf_pixel_similiar), {.lo = 1, .hi = 128, .def = 1}),
    row(NUM, "gpf_angle_start", FLD(gpf_angle_start), {.lo = 0, .hi = 359}),
    row(NUM, "gpf_angle_start_rand", FLD(gpf_angle_start_rand), {.lo = 0, .hi = 359, .def = 359}),
    // Its default is the range's top, as the start angles' is: a written block reads back the same.
    row(NUM, "gpf_arc_length", FLD(gpf_arc_length), {.lo = 0, .hi = 359, .def = 359}),
    row(NUM, "gpf_dist_fade", FLD(gpf_dist_fade), {.lo = 0, .hi = 100, .def = 100}),
    row(NUM, "gpf_steps", FLD(gpf_steps), {.lo = 0, .hi = 5000, .def = 100}),
    row(NUM, "gpf_walk_steps", FLD(gpf_walk_steps), {.lo = 0, .hi = 500, .def = 50}),
};
#undef FLD

// The width decides between an unsigned byte and an int. The int is copied with memcpy, because
// reading it through a cast byte pointer would depend on alignment and aliasing.
int32_t get(const pe_settings* b, uint16_t off, uint8_t width) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(b) + off;
  if (width == 1) return *p;
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Must use the same widths as get. A value for a byte field is cut to eight bits, so callers bring
// it into range first.
void put(pe_settings* b, uint16_t off, uint8_t width, int32_t v) {
  uint8_t* p = reinterpret_cast<uint8_t*>(b) + off;
  if (width == 1) {
    *p = static_cast<uint8_t>(v);
    return;
  }
  std::memcpy(p, &v, 4);
}

// Gives the range that holds right now, as frame size and list lengths can change. At a width of
// 640, R_W1 allows 0 to 639.
void range_of(const key_row& r, int32_t* lo, int32_t* hi) {
  *lo = r.lo;
  *hi = r.hi;
  switch (r.dyn) {
    case R_W1: *hi = screen_width - 1; break;
    case R_H1: *hi = screen_height - 1; break;
    case R_H: *hi = screen_height; break;
    case R_FONT: *hi = pe_font_face_count - 1; break;
    case R_OFFS: *hi = pe_offset_entry_count - 1; break;
    case R_FIX: break;
  }
  // Keeps the range valid when a list is empty or the frame is small: with no fonts hi is -1 and
  // becomes 0, and kaleido_size never gets an upper end below 32.
  if (*hi < *lo) *hi = *lo;
}

// Compares whole keys with case, and gives null for an unknown one, which callers then ignore.
const key_row* find_row(const char* key) {
  for (const key_row& r : key_rows)
    if (std::strcmp(r.key, key) == 0) return &r;
  return nullptr;
}

// Item `index` of an "a|b|c" list into out; false past the end.
bool option_item(const char* opts, int32_t index, char* out, size_t size) {
  if (!opts || index < 0) return false;
  // Skips one bar for each item before the wanted one: index 2 of "sqr|hor|ver" passes two bars
  // and stops at "ver".
  const char* p = opts;
  for (int32_t i = 0; i < index; ++i) {
    p = std::strchr(p, '|');
    if (!p) return false;
    ++p;
  }
  size_t n = std::strcspn(p, "|");
  // An empty item, or one too long for the buffer, counts as missing. Loops over a list stop at
  // the first missing item, so such an item would hide those behind it.
  if (n == 0 || n >= size) return false;
  std::memcpy(out, p, n);
  out[n] = 0;
  return true;
}

// Names first, so a list whose names are digits ("8", "16") reads them as names. Digits are an
// index where the list takes them, and no digits at all is index 0: an empty value selects the
// first item. A names-only list keeps its value for an empty one, as for any name it lacks.
int32_t option_index(const char* opts, uint8_t flags, const char* text) {
  char item[32];
  // For mosaic816_type, "16" is found as a name and gives 3, while "1" is no name and goes on to
  // be read as index 1, "8_interpol".
  for (int32_t i = 0; option_item(opts, i, item, sizeof item); ++i)
    if (std::strcmp(item, text) == 0) return i;
  if (flags & O_NAMES) return -1;
  for (const char* p = text; *p; ++p)
    if (*p < '0' || *p > '9') return -1;
  const int32_t v = str_atoi(text);
  // An index is accepted only if the list has that item; -1 tells the caller to leave the field
  // alone.
  return option_item(opts, v, item, sizeof item) ? v : -1;
}

// Has three answers: 1, 0, and -1 for any other text, the empty one included. Switch rows depend
// on the -1 to notice that the value is a parameter.
int bool_word(const char* v) {
  if (!std::strcmp(v, "on") || !std::strcmp(v, "1")) return 1;
  if (!std::strcmp(v, "off") || !std::strcmp(v, "0")) return 0;
  return -1;
}

// Zero comes from the word "off" alone. The pair codes 12, 34 and 56 stay as they are, and other
// numbers are brought into 1..6, so 9 becomes 6.
int32_t gen_code(const char* v) {
  if (!std::strcmp(v, "off")) return 0;
  const int32_t n = str_atoi(v);
  if (n == 12 || n == 34 || n == 56) return n;
  return eng_clamp(n, 1, 6);
}

// Rows without the fader map flag use the overlay list, so a further picture list needs a flag and
// a branch here.
const pe_picture_list& list_of(const key_row& r) {
  return (r.flags & K_FADERMAP) ? pe_fader_map_pictures : pe_overlay_pictures;
}

// An offset pair the list holds but that was left out for room at this frame size is refused
// with one line: the line must not show another pair's map in its place. Past a list that was
// read whole, the number is taken into range as every number key is.
bool offset_pair_missing(const char* v) {
  const int32_t n = str_atoi(v);
  // Refuses only when the list was cut and still holds something. With 10 pairs left, number 9
  // passes and number 10 is refused.
  if (!pe_offset_cut_for_room || pe_offset_entry_count <= 0 || n < pe_offset_entry_count) return false;
  log_msg(". posteffects: offset_map %d refused: offset pairs past the first %d are not there at %dx%d", n,
          pe_offset_entry_count, screen_width, screen_height);
  return true;
}

// Applies value `v` (values 2 and 3 in v2, v3) by the row's form.
void apply_row(const key_row& r, pe_settings* b, const char* v, const char* v2, const char* v3) {
  int32_t lo, hi;
  // Worked out for every line, because the frame size or a list may have changed since the last
  // one.
  range_of(r, &lo, &hi);
  switch (r.parse) {
    case P_STRICT: {
      if (!v[0] && (r.flags & SW_NOVALUE_KEEP)) return;
      // A key without a value means on, which is how W_S writes a switch.
      const int on = v[0] ? bool_word(v) : 1;
      // An unknown word leaves the field and also skips the post step.
      if (on < 0) return;
      put(b, r.off, r.width, on);
      break;
    }
    case P_SWP: {
      // A switch word sets only the switch. Any other value turns the effect on and goes to its
      // first parameter: "zoom,300" sets zoom to 1 and zoom_size to 300, whereas "zoom,1" does not
      // touch the size.
      const int on = bool_word(v);
      if (on >= 0) {
        put(b, r.off, r.width, on);
        break;
      }
      put(b, r.off, r.width, 1);
      char p[2][32] = {};
      // Up to two parameter names come out of opts; a missing one stays empty and is skipped
      // below.
      if (r.opts) {
        str_field(r.opts, p[0], sizeof p[0], 0, '|', 0);
        str_field(r.opts, p[1], sizeof p[1], 1, '|', 0);
      }
      const char* vals[2] = {v, v2};
      for (int i = 0; i < 2; ++i) {
        if (!p[i][0]) continue;
        // An empty value normally leaves its parameter alone. The exception is the first parameter
        // of a row with SW_EMPTY1, which is set from "0".
        if (!vals[i][0] && !(i == 0 && (r.flags & SW_EMPTY1))) continue;
        // Goes through the parameter's own row, so its range, option list and post step apply.
        // Parameter rows are numbers or option lists, so this goes one level deep.
        if (const key_row* t = find_row(p[i])) apply_row(*t, b, vals[i][0] ? vals[i] : "0", "", "");
      }
      break;
    }
    case P_INT:
      // Returns before anything is stored, so a refused number keeps the earlier map.
      if (r.dyn == R_OFFS && offset_pair_missing(v)) return;
      put(b, r.off, r.width, eng_clamp(str_atoi(v), lo, hi));
      break;
    case P_ONOFF:
      put(b, r.off, r.width, str_parse_onoff(v));
      break;
    case P_OPT: {
      const int32_t i = option_index(r.opts, r.flags, v);
      // A name the list lacks keeps the earlier choice.
      if (i < 0) return;
      put(b, r.off, r.width, i);
      break;
    }
    case P_COLOR: {
      const char* c[3] = {v, v2, v3};
      // High and low colours are interleaved in one int array. The row's lo is 0 or 1 and picks
      // the half: low green is i = 1 with lo = 1, index 3, so 12 bytes past the start.
      for (int i = 0; i < 3; ++i)
        put(b, static_cast<uint16_t>(r.off + (2 * i + r.lo) * 4), 4, eng_clamp(str_atoi(c[i]), 0, 255));
      break;
    }
    case P_PIC: {
      const pe_picture_list& l = list_of(r);
      const int32_t n = l.count ? l.count() : 0;
      // Starts false for an empty value, which is then looked up as a name and not taken as index
      // 0.
      bool digits = v[0] != 0;
      for (const char* p = v; *p; ++p) digits = digits && *p >= '0' && *p <= '9';
      if (digits) {
        // An empty list leaves 0 as the only index; otherwise the number is held to the last
        // picture.
        put(b, r.off, 4, eng_clamp(str_atoi(v), 0, n > 0 ? n - 1 : 0));
        break;
      }
      // A missing find function counts as not found, and the field then keeps its picture.
      const int32_t i = l.find ? l.find(v) : -1;
      if (i >= 0) {
        put(b, r.off, 4, i);
      } else if (r.flags & K_FADERMAP) {
        log_fmt("Posteffects grad map: offset map image %s not found", v);
      } else if (b->overlay) {
        log_fmt("Posteffects overlay map: image %s not found", v);
      }
      break;
    }
    case P_GEN:
      put(b, r.off, r.width, gen_code(v));
      break;
    case P_NONE:
      return;
  }
  // Reached only by the branches that break, so a value that was refused with a return starts no
  // follow-up work.
  if (r.post) r.post(b);
}

// Splits a line into key and three values, spaces trimmed, each cut to its size.
struct line_fields {
  char key[32];
  // The first value gets the most room because it may be a picture name; the second and third hold
  // numbers or short words.
  char v1[512];
  char v2[16];
  char v3[16];
};

// Takes the text up to the next comma, trims spaces on both sides and moves p past the comma. A
// comma cannot be part of a value, and there is no quoting.
void take_field(const char*& p, char* out, size_t size) {
  while (*p == ' ') ++p;
  const char* end = p;
  while (*end && *end != ',') ++end;
  // Walks back from the comma, but not past the start, so a field of spaces becomes empty.
  const char* last = end;
  while (last > p && last[-1] == ' ') --last;
  size_t n = static_cast<size_t>(last - p);
  // Text that is too long is cut and still terminated; p moves on by the full field, so the next
  // one starts in the right place.
  if (n >= size) n = size - 1;
  std::memcpy(out, p, n);
  out[n] = 0;
  // At the end of the line p stays on the terminator, so further calls give empty strings. That is
  // how missing values become empty.
  p = *end == ',' ? end + 1 : end;
}

void split_line(const char* line, line_fields* f) {
  const char* p = line;
  take_field(p, f->key, sizeof f->key);
  take_field(p, f->v1, sizeof f->v1);
  take_field(p, f->v2, sizeof f->v2);
  take_field(p, f->v3, sizeof f->v3);
}

struct named_level {
  const char* suffix;
  int32_t value;
};
// Used both ways: "red_75%" reads as 191, and a level of 191 is written as "red_75%". The values
// are the percentages of 255 with the fraction dropped, such as 191.25 to 191.
constexpr named_level named_levels[] = {{"on", 255}, {"75%", 191}, {"50%", 127}, {"25%", 63}, {"off", 0}};
constexpr const char* level_keys[3] = {"red", "green", "blue"};

int32_t* level_field(pe_settings* b, int i) {
  return i == 0 ? &b->red_level : i == 1 ? &b->green_level : &b->blue_level;
}

// The position in this list is the field number for gen_max, gen_int, gen_get and gen_set, so an
// insertion must be made in all of them.
constexpr const char* gen_fields[9] = {"wave", "rand", "sin", "freq", "off", "len", "inv", "neg", "hold"};
constexpr int32_t gen_max[9] = {7, 127, 127, 128, 127, 127, 1, 1, 127};

// Gives the address of an int field. Fields 6 and 7 are bytes and give null, so gen_get and
// gen_set deal with them before they call this.
int32_t* gen_int(param_gen* g, int i) {
  switch (i) {
    case 0: return &g->wave;
    case 1: return &g->rand;
    case 2: return &g->sin;
    case 3: return &g->freq;
    case 4: return &g->off;
    case 5: return &g->len;
    case 8: return &g->hold;
    default: return nullptr;
  }
}

int32_t gen_get(const param_gen* g, int i) {
  if (i == 6) return g->inv;
  if (i == 7) return g->neg;
  // The cast only lets the address helper be shared; the value is read and not changed. The index
  // must be 0 to 8, or a null pointer would be followed.
  return *gen_int(const_cast<param_gen*>(g), i);
}

void gen_set(param_gen* g, int i, int32_t v) {
  if (i == 6) g->inv = static_cast<uint8_t>(v);
  else if (i == 7) g->neg = static_cast<uint8_t>(v);
  else *gen_int(g, i) = v;
}

// Keys that are not a field's own: header, reset, generators, pipeline, lens/twirl and the
// named levels. True when the key was one of them.
bool parse_generic(const line_fields& f, pe_settings* b, int32_t stage) {
  const char* k = f.key;
  // The defaults are built in the shared live block and then copied to b, so a reset of any stage
  // overwrites the live block and clears that stage's frame memories.
  if (!std::strcmp(k, "init") || !std::strcmp(k, "reset")) {
    pe_defaults_message(stage);
    std::memcpy(b, &pe_live_block, sizeof *b);
    return true;
  }
  if (!std::strcmp(k, "allfx_on")) return b->allfx = 1, true;
  if (!std::strcmp(k, "allfx_off")) return b->allfx = 0, true;
  if (!std::strcmp(k, "plusfx_on")) return b->plusfx = 1, true;
  if (!std::strcmp(k, "plusfx_off")) return b->plusfx = 0, true;
  if (!std::strcmp(k, "plusfx_pos")) return b->plusfx_pos = static_cast<uint8_t>(eng_clamp(str_atoi(f.v1), 0, 3)), true;
  if (!std::strcmp(k, "gen")) {
    const int32_t n = str_atoi(f.v1);
    // A number outside 1..6 is dropped, but the key counts as handled, so the table is not
    // searched for it.
    if (n < 1 || n > 6) return true;
    // The name must match one of the nine; an unknown one changes nothing. For example
    // "gen,2,freq,200" reaches the second generator, and the value is held to 128.
    for (int i = 0; i < 9; ++i)
      if (!std::strcmp(f.v2, gen_fields[i])) gen_set(&b->pe_gen_set[n - 1], i, eng_clamp(str_atoi(f.v3), 0, gen_max[i]));
    return true;
  }
  if (!std::strcmp(k, "pipeline")) {
    // Finds the effect by key and stores its position with both coordinates held to 0..360. A name
    // no effect has is dropped.
    for (int32_t e = 0; e < pe_effect_count; ++e)
      if (!std::strcmp(pe_effects[e].key, f.v1))
        b->pos[e] = {eng_clamp(str_atoi(f.v2), 0, 360), eng_clamp(str_atoi(f.v3), 0, 360)};
    return true;
  }
  if (!std::strcmp(k, "lens") || !std::strcmp(k, "twirl")) {
    const int twirl = k[0] == 't';
    const int on = bool_word(f.v1);
    // Off clears the common switch whichever of the two words was used, and lens_or_twirl keeps
    // the last kind.
    if (on == 0) {
      b->lens_twirl = 0;
      return true;
    }
    b->lens_twirl = 1;
    b->lens_or_twirl = static_cast<uint8_t>(twirl);
    // Any value that is no switch word becomes the level, an empty one included. The writer puts
    // the level line after the bare "lens" or "twirl", so the right level is set last.
    if (on < 0) (twirl ? twirl_level : lens_level) = eng_clamp(str_atoi(f.v1), 0, 255);
    return true;
  }
  if (!std::strcmp(k, "lens_level")) return lens_level = eng_clamp(str_atoi(f.v1), 0, 255), true;
  if (!std::strcmp(k, "twirl_level")) return twirl_level = eng_clamp(str_atoi(f.v1), 0, 255), true;
  if (!std::strcmp(k, "strobo_nega")) {
    // A second spelling of the strobo key, sent through that row so that its post step runs too.
    // The result of the search is used unchecked, so the "strobo" row has to stay in the table.
    apply_row(*find_row("strobo"), b, f.v1, f.v2, f.v3);
    return true;
  }
  if (!std::strcmp(k, "rgb_level")) {
    // Without a value the three levels stay as they are, and the line still counts as handled.
    if (!f.v1[0]) return true;
    for (int i = 0; i < 3; ++i) *level_field(b, i) = eng_clamp(str_atoi(f.v1), 0, 255);
    return true;
  }
  for (int i = 0; i < 3; ++i) {
    const size_t n = std::strlen(level_keys[i]);
    // The underscore has to follow the colour directly. "red_level" passes this test as well, but
    // "level" is no named suffix, so it falls through to the table row.
    if (std::strncmp(k, level_keys[i], n) != 0 || k[n] != '_') continue;
    for (const named_level& l : named_levels)
      if (!std::strcmp(k + n + 1, l.suffix)) {
        *level_field(b, i) = l.value;
        return true;
      }
  }
  return false;
}

bool is_switch(const key_row& r) { return r.parse == P_STRICT || r.parse == P_SWP || r.parse == P_ONOFF; }

// The format must take the key as a string first and the number second.
void emit(pe_line_writer write, const char* fmt, const char* key, int32_t v) {
  char line[600];
  std::snprintf(line, sizeof line, fmt, key, v);
  write(line);
}

void write_row(const key_row& r, const pe_settings* b, pe_line_writer write) {
  const int32_t v = get(b, r.off, r.width);
  char line[600];
  char item[32];
  switch (r.write) {
    case W_S:
      // Nothing is written for off, because the leading "init" already gives it. This form
      // therefore suits only switches with default 0; rows with default 1, such as zoom and
      // mosaic, use a form that writes off as well.
      if (v) write(r.key);
      break;
    case W_V:
      // A switch is written as 0 or 1: any other number would read back as its parameter.
      emit(write, "%s,%d", r.key, is_switch(r) ? v != 0 : v);
      break;
    case W_O:
      std::snprintf(line, sizeof line, "%s,%s", r.key, v ? "on" : "off");
      write(line);
      break;
    case W_L:
      // The plane's angle control is written only beside a generator that uses it.
      if (r.off == offsetof(pe_settings, plane3d_angle_control) && !b->plane3d_angle_gen) break;
      if (option_item(r.opts, v, item, sizeof item)) std::snprintf(line, sizeof line, "%s,%s", r.key, item);
      else std::snprintf(line, sizeof line, "%s,%d", r.key, v);
      write(line);
      break;
    case W_G:
      // Zero is the default of the rows with this form, so it can be left out.
      if (v) emit(write, "%s,%d", r.key, v);
      break;
    case W_GA:
      emit(write, "%s,%d", r.key, v);
      break;
    case W_N: {
      const char* base = r.key;
      // Takes the colour word from the key: red_level at 255 becomes "red_on", and at 100, which
      // has no name, "red_level,100".
      const size_t n = std::strcspn(base, "_");
      for (const named_level& l : named_levels)
        if (l.value == v) {
          std::snprintf(line, sizeof line, "%.*s_%s", static_cast<int>(n), base, l.suffix);
          write(line);
          return;
        }
      emit(write, "%s,%d", r.key, v);
      break;
    }
    case W_C: {
      const int32_t* c = reinterpret_cast<const int32_t*>(reinterpret_cast<const uint8_t*>(b) + r.off);
      // Reads the same interleaved ints that P_COLOR sets: 0, 2, 4 for a high colour and 1, 3, 5
      // for a low one.
      std::snprintf(line, sizeof line, "%s,%d,%d,%d", r.key, c[r.lo], c[2 + r.lo], c[4 + r.lo]);
      write(line);
      break;
    }
    case W_P: {
      const pe_picture_list& l = list_of(r);
      // A name with a comma is not used, since the reader would cut it there.
      const char* name = l.name ? l.name(v) : nullptr;
      // A picture without a name (or no list) is written by its index, which reads back.
      if (name && name[0] && !std::strchr(name, ',')) std::snprintf(line, sizeof line, "%s,%s", r.key, name);
      else std::snprintf(line, sizeof line, "%s,%d", r.key, v);
      write(line);
      break;
    }
    case W_T:
      // With the effect off no line is written, so the shared level is not saved either.
      if (!b->lens_twirl) break;
      write(b->lens_or_twirl ? "twirl" : "lens");
      emit(write, "%s,%d", b->lens_or_twirl ? "twirl_level" : "lens_level",
           b->lens_or_twirl ? twirl_level : lens_level);
      break;
    case W_NONE:
      break;
  }
}

}  // namespace

void pe_invalidate_tables(pe_settings* b) {
  // -1 lies below the ranges of zoom_size, emboss_level, offset_level and offset_map, so these
  // markers cannot equal a value the keys set, and the tables no longer pass as built.
  b->zoom_size_built = -1;
  b->emboss_level_built = -1;
  b->emboss_x_built = -1;
  b->emboss_y_built = -1;
  b->offset_level_built = -1;
  b->offset_map_built = -1;
}

void pe_settings_defaults(pe_settings* b) {
  // Everything is zeroed first, so fields without a row start at 0 and the loop need store only
  // defaults that differ from it.
  std::memset(b, 0, sizeof *b);
  b->allfx = 1;
  for (const key_row& r : key_rows) {
    if (r.parse == P_COLOR) {
      // A colour row stands for three ints, all with the same default: 255 for the high half, 0
      // for the low one.
      for (int i = 0; i < 3; ++i) put(b, static_cast<uint16_t>(r.off + (2 * i + r.lo) * 4), 4, r.def);
      continue;
    }
    if (r.def) put(b, r.off, r.width, r.def);
  }
  // Depends on the frame, so it cannot stand in the table; screen_width and screen_height must be
  // set before the defaults are made. The middle of 640 by 480 is 320, 240.
  b->zoom2x_pos_x = screen_width / 2;
  b->zoom2x_pos_y = screen_height / 2;
  // The loop stores defaults without calling post steps, so what post_gapper would do is done
  // here, after gapper_frames has its value.
  b->gapper_period = b->gapper_frames;
  pe_invalidate_tables(b);
  for (param_gen& g : b->pe_gen_set) gen_init(&g);
  // Starts with each effect at its own number, so the order holds every effect exactly once.
  for (int32_t i = 0; i < pe_effect_count; ++i) b->order[i] = i;
}

void pe_parse_line(const char* line, pe_settings* block, int32_t stage) {
  if (!line || !block) return;
  line_fields f;
  split_line(line, &f);
  // Special keys are asked first, then the table. An empty key or one that neither side knows
  // leaves the block unchanged, without a message.
  if (!f.key[0] || parse_generic(f, block, stage)) return;
  if (const key_row* r = find_row(f.key)) apply_row(*r, block, f.v1, f.v2, f.v3);
}

void pe_write_block(const pe_settings* b, pe_line_writer write) {
  if (!b || !write) return;
  // Comes first because the rows leave out some values that are at their default; without it,
  // switches already on in the reading block would stay on.
  write("init");
  // Only off needs a line, as the defaults turn allfx on.
  if (!b->allfx) write("allfx_off");
  if (b->plusfx) {
    write("plusfx_on");
    emit(write, "%s,%d", "plusfx_pos", b->plusfx_pos);
  }
  for (const key_row& r : key_rows) write_row(r, b, write);
  char line[96];
  // All 54 generator values are written, whatever they are. Generators count from 1 in the text
  // and from 0 in the array.
  for (int n = 0; n < 6; ++n)
    for (int i = 0; i < 9; ++i) {
      std::snprintf(line, sizeof line, "gen,%d,%s,%d", n + 1, gen_fields[i], gen_get(&b->pe_gen_set[n], i));
      write(line);
    }
  for (int32_t e = 0; e < pe_effect_count; ++e) {
    // Each effect's position is written in effect order; the reader finds the effect by key, so
    // the lines do not depend on that order.
    std::snprintf(line, sizeof line, "pipeline,%s,%d,%d", pe_effects[e].key, b->pos[e].x, b->pos[e].y);
    write(line);
  }
}

int32_t pe_key_count() { return static_cast<int32_t>(sizeof key_rows / sizeof key_rows[0]); }

bool pe_key_at(int32_t i, pe_key_view* out) {
  if (i < 0 || i >= pe_key_count() || !out) return false;
  const key_row& r = key_rows[i];
  out->key = r.key;
  // The limits are those of the current frame and lists, so a caller that keeps them has to ask
  // again when either changes.
  range_of(r, &out->lo, &out->hi);
  out->def = r.def;
  // opts means an option list only for P_OPT rows. For switches it holds parameter keys, which
  // must not be shown as choices.
  out->options = r.parse == P_OPT ? r.opts : nullptr;
  switch (r.parse) {
    case P_STRICT:
    case P_SWP: out->kind = 's'; break;
    case P_OPT: out->kind = 'o'; break;
    case P_GEN: out->kind = 'g'; break;
    case P_COLOR: out->kind = 'c'; break;
    case P_PIC: out->kind = 'p'; break;
    case P_NONE: out->kind = 't'; break;
    default: out->kind = 'i'; break;
  }
  // P_ONOFF went through the default branch as a number and is turned into a switch here.
  if (r.parse == P_ONOFF) out->kind = 's';
  return true;
}
