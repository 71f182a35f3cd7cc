// The settings-key table: one row per key drives parsing, defaults and writing of a stage
// block. The rows stand in the order the writer emits them; rows without a written form are
// parse-only spellings.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/mem.h"
#include "core/str.h"
#include "mixer/xfade/fader_maps.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/chain/pe_settings.h"

int32_t lens_level = 64;
int32_t twirl_level = 64;
namespace {
int32_t fader_maps_count() { return fader_map_count; }
const char* fader_maps_name(int32_t i) { return i >= 0 && i < fader_map_count ? fader_maps[i].name : nullptr; }
}  // namespace

pe_picture_list pe_overlay_pictures{};
pe_picture_list pe_fader_map_pictures{fader_maps_count, fader_maps_name, fader_map_find_name};
int32_t pe_font_face_count = 0;
int32_t pe_offset_entry_count = 0;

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

#define FLD(f) static_cast<uint16_t>(offsetof(pe_settings, f)), static_cast<uint8_t>(sizeof(pe_settings::f))

void post_strobo(pe_settings* b) {
  b->strobo2 = b->strobo;
  b->strobo_dir = b->strobo ? 1 : 0;
}
void post_zoom2x(pe_settings* b) { b->zoom2x_target = b->zoom2x; }
void post_zoom_size(pe_settings* b) { b->zoom_size_built = -1; }
void post_gapper(pe_settings* b) { b->gapper_period = b->gapper_frames; }

constexpr const char* fader_modes = "cross|lumakey|lumashade|colorize|add|addsatur|dif|offset|lumacut|lumacutinv";
constexpr const char* overlay_modes =
    "cross|lumakey|lumashade|colorize|add|addsatur|dif|offset|lumacut|lumacutinv|alfa";
constexpr const char* luma4 = "light_luma|dark_luma|light_rgb|dark_rgb";
constexpr const char* up_down = "up|down";

// Row makers: switch, switch with parameters, value, on/off, option, generator.
constexpr key_row sw(const char* k, uint16_t o, uint8_t w, write_form wf = W_S, uint8_t fl = 0,
                     void (*post)(pe_settings*) = nullptr) {
  return {k, P_STRICT, wf, o, w, 0, 1, 0, R_FIX, fl, nullptr, post};
}
constexpr key_row swp(const char* k, uint16_t o, uint8_t w, const char* params = nullptr,
                      uint8_t fl = 0, int32_t def = 0, write_form wf = W_S,
                      void (*post)(pe_settings*) = nullptr) {
  return {k, P_SWP, wf, o, w, 0, 1, def, R_FIX, fl, params, post};
}
constexpr key_row num(const char* k, uint16_t o, uint8_t w, int32_t lo, int32_t hi, int32_t def,
                      dyn_range dyn = R_FIX, void (*post)(pe_settings*) = nullptr) {
  return {k, P_INT, W_V, o, w, lo, hi, def, dyn, 0, nullptr, post};
}
constexpr key_row onoff(const char* k, uint16_t o, uint8_t w, int32_t def, write_form wf = W_O) {
  return {k, P_ONOFF, wf, o, w, 0, 1, def, R_FIX, 0, nullptr, nullptr};
}
constexpr key_row opt(const char* k, uint16_t o, uint8_t w, const char* opts, uint8_t fl,
                      int32_t def = 0, write_form wf = W_L) {
  return {k, P_OPT, wf, o, w, 0, 255, def, R_FIX, fl, opts, nullptr};
}
constexpr key_row gen(const char* k, uint16_t o, uint8_t w, int32_t def = 0, write_form wf = W_G) {
  return {k, P_GEN, wf, o, w, 0, 77, def, R_FIX, 0, nullptr, nullptr};
}
constexpr key_row col(const char* k, uint16_t o, uint8_t w, int32_t high) {
  return {k, P_COLOR, W_C, o, w, high ? 0 : 1, 255, high ? 255 : 0, R_FIX, 0, nullptr, nullptr};
}
constexpr key_row lvl(const char* k, uint16_t o, uint8_t w) {
  return {k, P_INT, W_N, o, w, 0, 255, 255, R_FIX, 0, nullptr, nullptr};
}
constexpr key_row pic(const char* k, uint16_t o, uint8_t w, uint8_t fl) {
  return {k, P_PIC, W_P, o, w, 0, 0, 0, R_FIX, fl, nullptr, nullptr};
}

const key_row key_rows[] = {
    sw("nega", FLD(nega)),
    sw("strobo", FLD(strobo), W_S, 0, post_strobo),
    num("strobo_delay", FLD(strobo_delay), 0, 255, 0),
    onoff("strobo_xfd", FLD(strobo_xfd), 0),
    sw("flip_hor", FLD(flip_hor)),
    sw("flip_ver", FLD(flip_ver)),
    sw("mirror_hor", FLD(mirror_hor)),
    sw("mirror_ver", FLD(mirror_ver)),
    sw("mirror_hor_cross", FLD(mirror_hor_cross)),
    sw("mirror_ver_cross", FLD(mirror_ver_cross)),
    swp("zoom", FLD(zoom), "zoom_size", 0, 1, W_V),
    num("zoom_size", FLD(zoom_size), 0, 640, 0, R_FIX, post_zoom_size),
    onoff("zoom_aa", FLD(zoom_aa), 0),
    gen("zoom_size_gen", FLD(zoom_size_gen)),
    sw("zoom2x", FLD(zoom2x), W_S, 0, post_zoom2x),
    onoff("zoom2x_mouse", FLD(zoom2x_mouse), 1, W_V),
    num("zoom2x_pos_x", FLD(zoom2x_pos_x), 0, 0, 0, R_W1),
    num("zoom2x_pos_y", FLD(zoom2x_pos_y), 0, 0, 0, R_H1),
    swp("mosaic", FLD(mosaic), "mosaic_size", 0, 1, W_V),
    opt("mosaic_type", FLD(mosaic_type), "sqr|hor|ver", 0),
    num("mosaic_size", FLD(mosaic_size), 0, 255, 0),
    gen("mosaic_size_gen", FLD(mosaic_size_gen)),
    swp("mosaic816", FLD(mosaic816), "mosaic816_type"),
    opt("mosaic816_type", FLD(mosaic816_type), "8|8_interpol|8_smooth|16|16_interpol|16_smooth", 0),
    swp("vectorize", FLD(vectorize), "vectorize_level"),
    num("vectorize_level", FLD(vectorize_level), 200, 1000, 200),
    gen("vectorize_level_gen", FLD(vectorize_level_gen)),
    opt("vectorize_type", FLD(vectorize_type), "wire_luma|flat_luma", O_NAMES, 1),
    swp("blur", FLD(blur), "blur_size"),
    num("blur_size", FLD(blur_size), 1, 6, 1),
    num("pos_x", FLD(pos_x), 0, 0, 0, R_W1),
    num("pos_y", FLD(pos_y), 0, 0, 0, R_H1),
    gen("pos_gen", FLD(pos_gen), 12, W_GA),
    num("shift_x", FLD(shift_x), -64, 64, 0),
    num("shift_y", FLD(shift_y), -64, 64, 0),
    num("shift_delay", FLD(shift_delay), 0, 255, 0),
    swp("gray", FLD(gray)),
    swp("trashhold", FLD(trashhold), "trashhold_level|trashhold_mix"),
    opt("trashhold_mix", FLD(trashhold_mix), "luma|rgb", O_NAMES),
    num("trashhold_level", FLD(trashhold_level), 0, 255, 128),
    gen("trashhold_level_gen", FLD(trashhold_level_gen)),
    col("high_color", FLD(trash_color), 1),
    col("low_color", FLD(trash_color), 0),
    swp("posterize", FLD(posterize), "posterize_level", SW_EMPTY1),
    num("posterize_level", FLD(posterize_level), 0, 255, 64),
    gen("posterize_level_gen", FLD(posterize_level_gen)),
    swp("dither", FLD(dither), "dither_level|dither_type", SW_EMPTY1),
    num("dither_type", FLD(dither_type), 0, 4, 0),
    num("dither_level", FLD(dither_level), 0, 127, 0),
    gen("dither_level_gen", FLD(dither_level_gen)),
    {"lens_twirl", P_NONE, W_T, FLD(lens_twirl), 0, 1, 0, R_FIX, 0, nullptr, nullptr},
    swp("font", FLD(font), "font_face|font_mix", SW_EMPTY1),
    num("font_face", FLD(font_face), 0, 0, 0, R_FONT),
    opt("font_mix", FLD(font_mix), "luma|rgb", O_NAMES),
    swp("hue", FLD(hue), "hue_level", SW_EMPTY1),
    num("hue_level", FLD(hue_level), 0, 383, 0),
    gen("hue_level_gen", FLD(hue_level_gen)),
    lvl("red_level", FLD(red_level)),
    gen("red_level_gen", FLD(red_level_gen)),
    lvl("green_level", FLD(green_level)),
    gen("green_level_gen", FLD(green_level_gen)),
    lvl("blue_level", FLD(blue_level)),
    gen("blue_level_gen", FLD(blue_level_gen)),
    swp("vertical3d", FLD(vertical3d), "vertical3d_size|vertical3d_type"),
    opt("vertical3d_type", FLD(vertical3d_type), "line_luma|line_rgb|wire_luma|wire_rgb|alfa_luma", 0),
    num("vertical3d_size", FLD(vertical3d_size), 0, 255, 0),
    gen("vertical3d_size_gen", FLD(vertical3d_size_gen)),
    swp("3dsphere", FLD(sphere3d), "3dsphere_size|3dsphere_type"),
    opt("3dsphere_type", FLD(sphere3d_type), "light|dark", O_NAMES),
    num("3dsphere_size", FLD(sphere3d_size), 0, 255, 0),
    gen("3dsphere_size_gen", FLD(sphere3d_size_gen)),
    swp("emboss", FLD(emboss), "emboss_type"),
    opt("emboss_type", FLD(emboss_type), "normal|light|shadow", O_NAMES),
    num("emboss_level", FLD(emboss_level), 0, 127, 127),
    num("emboss_x", FLD(emboss_x), -32, 32, 0),
    num("emboss_y", FLD(emboss_y), -32, 32, 0),
    swp("difference", FLD(difference), "difference_type"),
    opt("difference_type", FLD(difference_type), "normal|light|shadow", O_NAMES),
    swp("luma_pixel", FLD(luma_pixel), "luma_pixel_size|luma_pixel_type"),
    opt("luma_pixel_type", FLD(luma_pixel_type), luma4, O_NAMES),
    num("luma_pixel_size", FLD(luma_pixel_size), 0, 255, 0),
    gen("luma_pixel_size_gen", FLD(luma_pixel_size_gen)),
    swp("luma_blur", FLD(luma_blur), "luma_blur_size|luma_blur_type"),
    opt("luma_blur_type", FLD(luma_blur_type), luma4, O_NAMES),
    num("luma_blur_size", FLD(luma_blur_size), 0, 255, 0),
    gen("luma_blur_size_gen", FLD(luma_blur_size_gen)),
    swp("emboss_blur", FLD(emboss_blur), "emboss_blur_size"),
    num("emboss_blur_size", FLD(emboss_blur_size), 0, 255, 0),
    gen("emboss_blur_size_gen", FLD(emboss_blur_size_gen)),
    swp("pixelate_interpol", FLD(pixelate_interpol), "pixelate_interpol_size"),
    num("pixelate_interpol_size", FLD(pixelate_interpol_size), 0, 255, 0),
    gen("pixelate_interpol_size_gen", FLD(pixelate_interpol_size_gen)),
    swp("offset", FLD(offset), "offset_level"),
    onoff("offset_antialias", FLD(offset_antialias), 1),
    num("offset_map", FLD(offset_map), 0, 0, 0, R_OFFS),
    num("offset_level", FLD(offset_level), 0, 255, 255),
    gen("offset_level_gen", FLD(offset_level_gen)),
    swp("gausian", FLD(gausian), "gausian_size"),
    num("gausian_size", FLD(gausian_size), 0, 255, 32),
    num("gausian_type", FLD(gausian_type), 0, 2, 0),
    gen("gausian_size_gen", FLD(gausian_size_gen)),
    swp("modulo", FLD(modulo), "modulo_type"),
    num("modulo_type", FLD(modulo_type), 0, 2, 0),
    swp("countour", FLD(countour), "countour_step|countour_type"),
    opt("countour_type", FLD(countour_type), "cntr_luma|light_luma|dark_luma|cntr_rgb|light_rgb|dark_rgb", O_NAMES),
    num("countour_step", FLD(countour_step), 16, 255, 64),
    gen("countour_step_gen", FLD(countour_step_gen)),
    swp("feedback", FLD(feedback), "feedback_level|feedback_fader"),
    opt("feedback_fader", FLD(feedback_fader), fader_modes, 0),
    num("feedback_level", FLD(feedback_level), 0, 255, 0),
    opt("feedback_level_dir", FLD(feedback_level_dir), up_down, O_NAMES),
    gen("feedback_level_gen", FLD(feedback_level_gen)),
    swp("merge", FLD(merge), "merge_level|merge_fader"),
    opt("merge_fader", FLD(merge_fader), fader_modes, 0),
    num("merge_level", FLD(merge_level), 0, 255, 0),
    opt("merge_level_dir", FLD(merge_level_dir), up_down, O_NAMES),
    gen("merge_level_gen", FLD(merge_level_gen)),
    swp("merge_swap", FLD(merge_swap)),
    swp("gamma", FLD(gamma), "gamma_level"),
    num("gamma_level", FLD(gamma_level), 0, 255, 128),
    gen("gamma_level_gen", FLD(gamma_level_gen)),
    swp("gapper", FLD(gapper), "gapper_frames", 0, 0, W_S, post_gapper),
    num("gapper_frames", FLD(gapper_frames), 2, 64, 8, R_FIX, post_gapper),
    onoff("gapper_xfd", FLD(gapper_xfd), 1),
    swp("saturation", FLD(saturation), "saturation_level"),
    num("saturation_level", FLD(saturation_level), 0, 127, 64),
    gen("saturation_level_gen", FLD(saturation_level_gen)),
    swp("3dplane", FLD(plane3d)),
    num("3dplane_angle_x", FLD(plane3d_angle_x), 0, 511, 256),
    num("3dplane_angle_y", FLD(plane3d_angle_y), 0, 511, 256),
    num("3dplane_angle_z", FLD(plane3d_angle_z), 0, 511, 256),
    gen("3dplane_angle_gen", FLD(plane3d_angle_gen)),
    opt("3dplane_angle_control", FLD(plane3d_angle_control), "x|y|z", O_NAMES, 2),
    num("3dplane_scale", FLD(plane3d_scale), 0, 255, 64),
    num("3dplane_pos_x", FLD(plane3d_pos_x), -64, 64, 0),
    num("3dplane_pos_y", FLD(plane3d_pos_y), -64, 64, 0),
    swp("raster", FLD(raster), "raster_type"),
    num("raster_type", FLD(raster_type), 0, 7, 0),
    swp("stretch", FLD(stretch), "stretch_level|stretch_type"),
    opt("stretch_type", FLD(stretch_type), "hor|ver|skew_hor|skew_ver", O_NAMES),
    num("stretch_level", FLD(stretch_level), 0, 255, 128),
    gen("stretch_level_gen", FLD(stretch_level_gen)),
    swp("tile", FLD(tile), "tile_size"),
    num("tile_size", FLD(tile_size), 0, 255, 0),
    gen("tile_size_gen", FLD(tile_size_gen)),
    swp("copper", FLD(copper), "copper_level|copper_type"),
    opt("copper_type", FLD(copper_type), "left|right|top|bottom|all|left_right|top_bottom", O_NAMES),
    num("copper_level", FLD(copper_level), 0, 255, 0),
    gen("copper_level_gen", FLD(copper_level_gen)),
    sw("copper_shade", FLD(copper_shade), W_O, SW_NOVALUE_KEEP),
    swp("kaleido", FLD(kaleido), "kaleido_size|kaleido_type"),
    opt("kaleido_type", FLD(kaleido_type), "v1|v2", O_NAMES),
    num("kaleido_size", FLD(kaleido_size), 32, 0, 256, R_H),
    gen("kaleido_size_gen", FLD(kaleido_size_gen)),
    num("kaleido_rot", FLD(kaleido_rot), -64, 64, 0),
    num("kaleido_pos_x", FLD(kaleido_pos_x), -64, 64, 0),
    num("kaleido_pos_y", FLD(kaleido_pos_y), -64, 64, 0),
    swp("histodistort", FLD(histodistort), "histodistort_level"),
    num("histodistort_level", FLD(histodistort_level), 0, 320, 0),
    gen("histodistort_level_gen", FLD(histodistort_level_gen)),
    swp("anaglyph", FLD(anaglyph), "anaglyph_level"),
    num("anaglyph_level", FLD(anaglyph_level), 0, 320, 0),
    gen("anaglyph_level_gen", FLD(anaglyph_level_gen)),
    opt("anaglyph_type", FLD(anaglyph_type), "r-b|r-g", O_NAMES),
    swp("median", FLD(median), "median_level|median_type", SW_EMPTY1),
    opt("median_type", FLD(median_type), "hor|ver", 0),
    num("median_level", FLD(median_level), 0, 127, 0),
    gen("median_level_gen", FLD(median_level_gen)),
    swp("crt", FLD(crt)),
    opt("crt_type", FLD(crt_type), "v1|v2|v3", 0, 0, W_V),
    swp("sharpen", FLD(sharpen)),
    swp("pixel_sort", FLD(pixel_sort), "pixel_sort_type"),
    opt("pixel_sort_type", FLD(pixel_sort_type), "rgb_asc|rgb_dsc|gray_asc|gray_dsc", 0),
    swp("rgb_split", FLD(rgb_split)),
    num("rgb_split_level", FLD(rgb_split_level), 0, 127, 127),
    opt("rgb_split_level_type", FLD(rgb_split_level_type), "int|rot|int+rot", 0),
    gen("rgb_split_level_gen", FLD(rgb_split_level_gen)),
    num("rgb_split_rx", FLD(rgb_split_rx), -9999, 9999, 0),
    num("rgb_split_ry", FLD(rgb_split_ry), -9999, 9999, 0),
    gen("rgb_split_r_gen", FLD(rgb_split_r_gen)),
    num("rgb_split_r_wrap", FLD(rgb_split_r_wrap), 0, 1, 0),
    num("rgb_split_gx", FLD(rgb_split_gx), -9999, 9999, 0),
    num("rgb_split_gy", FLD(rgb_split_gy), -9999, 9999, 0),
    gen("rgb_split_g_gen", FLD(rgb_split_g_gen)),
    num("rgb_split_g_wrap", FLD(rgb_split_g_wrap), 0, 1, 0),
    num("rgb_split_bx", FLD(rgb_split_bx), -9999, 9999, 0),
    num("rgb_split_by", FLD(rgb_split_by), -9999, 9999, 0),
    gen("rgb_split_b_gen", FLD(rgb_split_b_gen)),
    num("rgb_split_b_wrap", FLD(rgb_split_b_wrap), 0, 1, 0),
    swp("grad_map", FLD(grad_map), "grad_map_level"),
    pic("grad_map_pic", FLD(grad_map_pic), K_FADERMAP),
    num("grad_map_inv", FLD(grad_map_inv), 0, 1, 0),
    num("grad_map_level", FLD(grad_map_level), 0, 255, 0),
    opt("grad_map_level_dir", FLD(grad_map_level_dir), up_down, O_NAMES),
    gen("grad_map_level_gen", FLD(grad_map_level_gen)),
    opt("grad_map_fader", FLD(grad_map_fader), fader_modes, 0),
    col("grad_high_color", FLD(grad_color), 1),
    col("grad_low_color", FLD(grad_color), 0),
    num("grad_interval", FLD(grad_interval), 0, 256, 256),
    num("grad_interval_pos", FLD(grad_interval_pos), 0, 255, 0),
    opt("grad_interval_type", FLD(grad_interval_type), "saw|trg|sin|sqr|rnd", 0),
    gen("grad_interval_gen", FLD(grad_interval_gen)),
    gen("grad_interval_pos_gen", FLD(grad_interval_pos_gen)),
    swp("overlay", FLD(overlay), "overlay_level|overlay_fader"),
    pic("overlay_pic", FLD(overlay_pic), K_OVERLAY_LOG),
    opt("overlay_fader", FLD(overlay_fader), overlay_modes, 0),
    num("overlay_level", FLD(overlay_level), 0, 255, 0),
    opt("overlay_level_dir", FLD(overlay_level_dir), up_down, O_NAMES),
    gen("overlay_level_gen", FLD(overlay_level_gen)),
    num("overlay_pic_len", FLD(overlay_pic_len), 0, 999, 0),
    gen("overlay_pic_len_gen", FLD(overlay_pic_len_gen)),
    num("overlay_pos_x", FLD(overlay_pos_x), -9999, 9999, 0),
    num("overlay_pos_y", FLD(overlay_pos_y), -9999, 9999, 0),
    gen("overlay_pos_gen", FLD(overlay_pos_gen), 0, W_GA),
    swp("block_swap", FLD(block_swap), "block_swap_rand"),
    num("block_swap_size", FLD(block_swap_size), 16, 512, 64),
    gen("block_swap_size_gen", FLD(block_swap_size_gen)),
    opt("block_swap_type", FLD(block_swap_type), "sqr|hor|ver", 0),
    num("block_swap_rand", FLD(block_swap_rand), 0, 512, 0),
    gen("block_swap_rand_gen", FLD(block_swap_rand_gen)),
    opt("block_swap_rand_type", FLD(block_swap_rand_type), "all|hor|ver", 0),
    num("block_swap_rand_seed", FLD(block_swap_rand_seed), 0, 256, 23),
    sw("gpf_on", FLD(gpf_on), W_V),
    sw("gpf_fill", FLD(gpf_fill), W_V),
    num("gpf_shader", FLD(gpf_shader), 0, 4, 0),
    num("gpf_alfa", FLD(gpf_alfa), 0, 255, 255),
    num("gpf_pixel_start_dist", FLD(gpf_pixel_start_dist), 0, 255, 8),
    num("gpf_pixel_dist", FLD(gpf_pixel_dist), 0, 255, 64),
    num("gpf_pixel_similiar", FLD(gpf_pixel_similiar), 1, 128, 1),
    num("gpf_angle_start", FLD(gpf_angle_start), 0, 359, 0),
    num("gpf_angle_start_rand", FLD(gpf_angle_start_rand), 0, 359, 359),
    num("gpf_arc_length", FLD(gpf_arc_length), 0, 359, 360),
    num("gpf_dist_fade", FLD(gpf_dist_fade), 0, 100, 100),
    num("gpf_steps", FLD(gpf_steps), 0, 5000, 100),
    num("gpf_walk_steps", FLD(gpf_walk_steps), 0, 500, 50),
};
#undef FLD

int32_t get(const pe_settings* b, uint16_t off, uint8_t width) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(b) + off;
  if (width == 1) return *p;
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void put(pe_settings* b, uint16_t off, uint8_t width, int32_t v) {
  uint8_t* p = reinterpret_cast<uint8_t*>(b) + off;
  if (width == 1) {
    *p = static_cast<uint8_t>(v);
    return;
  }
  std::memcpy(p, &v, 4);
}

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
  if (*hi < *lo) *hi = *lo;
}

const key_row* find_row(const char* key) {
  for (const key_row& r : key_rows)
    if (std::strcmp(r.key, key) == 0) return &r;
  return nullptr;
}

// Item `index` of an "a|b|c" list into out; false past the end.
bool option_item(const char* opts, int32_t index, char* out, size_t size) {
  if (!opts || index < 0) return false;
  const char* p = opts;
  for (int32_t i = 0; i < index; ++i) {
    p = std::strchr(p, '|');
    if (!p) return false;
    ++p;
  }
  size_t n = std::strcspn(p, "|");
  if (n == 0 || n >= size) return false;
  std::memcpy(out, p, n);
  out[n] = 0;
  return true;
}

// Names first, so a list whose names are digits ("8", "16") reads them as names.
int32_t option_index(const char* opts, uint8_t flags, const char* text) {
  char item[32];
  for (int32_t i = 0; option_item(opts, i, item, sizeof item); ++i)
    if (std::strcmp(item, text) == 0) return i;
  if ((flags & O_NAMES) || !text[0]) return -1;
  for (const char* p = text; *p; ++p)
    if (*p < '0' || *p > '9') return -1;
  const int32_t v = str_atoi(text);
  return option_item(opts, v, item, sizeof item) ? v : -1;
}

int bool_word(const char* v) {
  if (!std::strcmp(v, "on") || !std::strcmp(v, "1")) return 1;
  if (!std::strcmp(v, "off") || !std::strcmp(v, "0")) return 0;
  return -1;
}

int32_t gen_code(const char* v) {
  if (!std::strcmp(v, "off")) return 0;
  const int32_t n = str_atoi(v);
  if (n == 12 || n == 34 || n == 56) return n;
  return eng_clamp(n, 1, 6);
}

const pe_picture_list& list_of(const key_row& r) {
  return (r.flags & K_FADERMAP) ? pe_fader_map_pictures : pe_overlay_pictures;
}

// Applies value `v` (values 2 and 3 in v2, v3) by the row's form.
void apply_row(const key_row& r, pe_settings* b, const char* v, const char* v2, const char* v3) {
  int32_t lo, hi;
  range_of(r, &lo, &hi);
  switch (r.parse) {
    case P_STRICT: {
      if (!v[0] && (r.flags & SW_NOVALUE_KEEP)) return;
      const int on = v[0] ? bool_word(v) : 1;
      if (on < 0) return;
      put(b, r.off, r.width, on);
      break;
    }
    case P_SWP: {
      const int on = bool_word(v);
      if (on >= 0) {
        put(b, r.off, r.width, on);
        break;
      }
      put(b, r.off, r.width, 1);
      char p[2][32] = {};
      if (r.opts) {
        str_field(r.opts, p[0], sizeof p[0], 0, '|', 0);
        str_field(r.opts, p[1], sizeof p[1], 1, '|', 0);
      }
      const char* vals[2] = {v, v2};
      for (int i = 0; i < 2; ++i) {
        if (!p[i][0]) continue;
        if (!vals[i][0] && !(i == 0 && (r.flags & SW_EMPTY1))) continue;
        if (const key_row* t = find_row(p[i])) apply_row(*t, b, vals[i][0] ? vals[i] : "0", "", "");
      }
      break;
    }
    case P_INT:
      put(b, r.off, r.width, eng_clamp(str_atoi(v), lo, hi));
      break;
    case P_ONOFF:
      put(b, r.off, r.width, str_parse_onoff(v));
      break;
    case P_OPT: {
      const int32_t i = option_index(r.opts, r.flags, v);
      if (i < 0) return;
      put(b, r.off, r.width, i);
      break;
    }
    case P_COLOR: {
      const char* c[3] = {v, v2, v3};
      for (int i = 0; i < 3; ++i)
        put(b, static_cast<uint16_t>(r.off + (2 * i + r.lo) * 4), 4, eng_clamp(str_atoi(c[i]), 0, 255));
      break;
    }
    case P_PIC: {
      const pe_picture_list& l = list_of(r);
      const int32_t n = l.count ? l.count() : 0;
      bool digits = v[0] != 0;
      for (const char* p = v; *p; ++p) digits = digits && *p >= '0' && *p <= '9';
      if (digits) {
        put(b, r.off, 4, eng_clamp(str_atoi(v), 0, n > 0 ? n - 1 : 0));
        break;
      }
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
  if (r.post) r.post(b);
}

// Splits a line into key and three values, spaces trimmed, each cut to its size.
struct line_fields {
  char key[32];
  char v1[512];
  char v2[16];
  char v3[16];
};

void take_field(const char*& p, char* out, size_t size) {
  while (*p == ' ') ++p;
  const char* end = p;
  while (*end && *end != ',') ++end;
  const char* last = end;
  while (last > p && last[-1] == ' ') --last;
  size_t n = static_cast<size_t>(last - p);
  if (n >= size) n = size - 1;
  std::memcpy(out, p, n);
  out[n] = 0;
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
constexpr named_level named_levels[] = {{"on", 255}, {"75%", 191}, {"50%", 127}, {"25%", 63}, {"off", 0}};
constexpr const char* level_keys[3] = {"red", "green", "blue"};

int32_t* level_field(pe_settings* b, int i) {
  return i == 0 ? &b->red_level : i == 1 ? &b->green_level : &b->blue_level;
}

constexpr const char* gen_fields[9] = {"wave", "rand", "sin", "freq", "off", "len", "inv", "neg", "hold"};
constexpr int32_t gen_max[9] = {7, 127, 127, 128, 127, 127, 1, 1, 127};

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
    if (n < 1 || n > 6) return true;
    for (int i = 0; i < 9; ++i)
      if (!std::strcmp(f.v2, gen_fields[i])) gen_set(&b->pe_gen_set[n - 1], i, eng_clamp(str_atoi(f.v3), 0, gen_max[i]));
    return true;
  }
  if (!std::strcmp(k, "pipeline")) {
    for (int32_t e = 0; e < pe_effect_count; ++e)
      if (!std::strcmp(pe_effects[e].key, f.v1))
        b->pos[e] = {eng_clamp(str_atoi(f.v2), 0, 360), eng_clamp(str_atoi(f.v3), 0, 360)};
    return true;
  }
  if (!std::strcmp(k, "lens") || !std::strcmp(k, "twirl")) {
    const int twirl = k[0] == 't';
    const int on = bool_word(f.v1);
    if (on == 0) {
      b->lens_twirl = 0;
      return true;
    }
    b->lens_twirl = 1;
    b->lens_or_twirl = static_cast<uint8_t>(twirl);
    if (on < 0) (twirl ? twirl_level : lens_level) = eng_clamp(str_atoi(f.v1), 0, 255);
    return true;
  }
  if (!std::strcmp(k, "lens_level")) return lens_level = eng_clamp(str_atoi(f.v1), 0, 255), true;
  if (!std::strcmp(k, "twirl_level")) return twirl_level = eng_clamp(str_atoi(f.v1), 0, 255), true;
  if (!std::strcmp(k, "strobo_nega")) {
    apply_row(*find_row("strobo"), b, f.v1, f.v2, f.v3);
    return true;
  }
  if (!std::strcmp(k, "rgb_level")) {
    if (!f.v1[0]) return true;
    for (int i = 0; i < 3; ++i) *level_field(b, i) = eng_clamp(str_atoi(f.v1), 0, 255);
    return true;
  }
  for (int i = 0; i < 3; ++i) {
    const size_t n = std::strlen(level_keys[i]);
    if (std::strncmp(k, level_keys[i], n) != 0 || k[n] != '_') continue;
    for (const named_level& l : named_levels)
      if (!std::strcmp(k + n + 1, l.suffix)) {
        *level_field(b, i) = l.value;
        return true;
      }
  }
  return false;
}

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
      if (v) write(r.key);
      break;
    case W_V:
      emit(write, "%s,%d", r.key, v);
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
      if (v) emit(write, "%s,%d", r.key, v);
      break;
    case W_GA:
      emit(write, "%s,%d", r.key, v);
      break;
    case W_N: {
      const char* base = r.key;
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
      std::snprintf(line, sizeof line, "%s,%d,%d,%d", r.key, c[r.lo], c[2 + r.lo], c[4 + r.lo]);
      write(line);
      break;
    }
    case W_P: {
      const pe_picture_list& l = list_of(r);
      const char* name = l.name ? l.name(v) : nullptr;
      // A picture without a name (or no list) is written by its index, which reads back.
      if (name && name[0] && !std::strchr(name, ',')) std::snprintf(line, sizeof line, "%s,%s", r.key, name);
      else std::snprintf(line, sizeof line, "%s,%d", r.key, v);
      write(line);
      break;
    }
    case W_T:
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
  b->zoom_size_built = -1;
  b->emboss_level_built = -1;
  b->emboss_x_built = -1;
  b->emboss_y_built = -1;
  b->offset_level_built = -1;
  b->offset_map_built = -1;
}

void pe_settings_defaults(pe_settings* b) {
  std::memset(b, 0, sizeof *b);
  b->allfx = 1;
  for (const key_row& r : key_rows) {
    if (r.parse == P_COLOR) {
      for (int i = 0; i < 3; ++i) put(b, static_cast<uint16_t>(r.off + (2 * i + r.lo) * 4), 4, r.def);
      continue;
    }
    if (r.def) put(b, r.off, r.width, r.def);
  }
  b->zoom2x_pos_x = screen_width / 2;
  b->zoom2x_pos_y = screen_height / 2;
  b->gapper_period = b->gapper_frames;
  pe_invalidate_tables(b);
  for (param_gen& g : b->pe_gen_set) gen_init(&g);
  for (int32_t i = 0; i < pe_effect_count; ++i) b->order[i] = i;
}

void pe_parse_line(const char* line, pe_settings* block, int32_t stage) {
  if (!line || !block) return;
  line_fields f;
  split_line(line, &f);
  if (!f.key[0] || parse_generic(f, block, stage)) return;
  if (const key_row* r = find_row(f.key)) apply_row(*r, block, f.v1, f.v2, f.v3);
}

void pe_write_block(const pe_settings* b, pe_line_writer write) {
  if (!b || !write) return;
  write("init");
  if (!b->allfx) write("allfx_off");
  if (b->plusfx) {
    write("plusfx_on");
    emit(write, "%s,%d", "plusfx_pos", b->plusfx_pos);
  }
  for (const key_row& r : key_rows) write_row(r, b, write);
  char line[96];
  for (int n = 0; n < 6; ++n)
    for (int i = 0; i < 9; ++i) {
      std::snprintf(line, sizeof line, "gen,%d,%s,%d", n + 1, gen_fields[i], gen_get(&b->pe_gen_set[n], i));
      write(line);
    }
  for (int32_t e = 0; e < pe_effect_count; ++e) {
    std::snprintf(line, sizeof line, "pipeline,%s,%d,%d", pe_effects[e].key, b->pos[e].x, b->pos[e].y);
    write(line);
  }
}

int32_t pe_key_count() { return static_cast<int32_t>(sizeof key_rows / sizeof key_rows[0]); }

bool pe_key_at(int32_t i, pe_key_view* out) {
  if (i < 0 || i >= pe_key_count() || !out) return false;
  const key_row& r = key_rows[i];
  out->key = r.key;
  range_of(r, &out->lo, &out->hi);
  out->def = r.def;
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
  if (r.parse == P_ONOFF) out->kind = 's';
  return true;
}
