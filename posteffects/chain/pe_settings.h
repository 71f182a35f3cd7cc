// The settings block of a post-effect stage: one plain record, always copied whole. Four stage
// blocks, the chain's live block and every combo share this layout.
#pragma once
#include <cstdint>

#include "mixer/param_gen.h"

constexpr int32_t pe_effect_count = 60;

struct pe_pos {
  int32_t x;
  int32_t y;
};

struct pe_settings {
  // Header.
  uint8_t allfx, plusfx, plusfx_pos;
  // Colour and geometry switches.
  uint8_t nega;
  uint8_t strobo;
  int32_t strobo_delay;
  uint8_t strobo_xfd, strobo2, strobo_count, strobo_xcount, strobo_dir;
  uint8_t flip_hor, flip_ver, mirror_hor, mirror_ver, mirror_hor_cross, mirror_ver_cross;
  uint8_t zoom;
  int32_t zoom_size;
  uint8_t zoom_size_gen;
  int32_t zoom_size_built;
  uint8_t zoom_aa;
  uint8_t zoom2x;
  int32_t zoom2x_pos_x, zoom2x_pos_y;
  uint8_t zoom2x_mouse, zoom2x_target, zoom2x_step;
  uint8_t mosaic, mosaic_type;
  int32_t mosaic_size;
  uint8_t mosaic_size_gen;
  uint8_t mosaic816, mosaic816_type;
  uint8_t vectorize;
  int32_t vectorize_level;
  uint8_t vectorize_level_gen, vectorize_type;
  uint8_t blur;
  int32_t blur_size;
  uint8_t screenshot_take, screenshot_held;
  int32_t pos_x, pos_y;
  uint8_t pos_gen;
  int32_t shift_x, shift_y, shift_delay;
  uint8_t gray;
  uint8_t trashhold, trashhold_mix;
  int32_t trashhold_level;
  uint8_t trashhold_level_gen;
  int32_t trash_color[6];  // high R, low R, high G, low G, high B, low B
  uint8_t posterize;
  int32_t posterize_level;
  uint8_t posterize_level_gen;
  uint8_t dither, dither_type;
  int32_t dither_level;
  uint8_t dither_level_gen;
  uint8_t fader_snap_take;
  uint8_t lens_twirl, lens_or_twirl;
  uint8_t font, font_face, font_mix;
  int32_t red_level;
  uint8_t red_level_gen;
  int32_t green_level;
  uint8_t green_level_gen;
  int32_t blue_level;
  uint8_t blue_level_gen;
  uint8_t hue;
  int32_t hue_level;
  uint8_t hue_level_gen;
  uint8_t vertical3d, vertical3d_size_gen, vertical3d_type;
  int32_t vertical3d_size;
  uint8_t sphere3d, sphere3d_size_gen, sphere3d_type;
  int32_t sphere3d_size;
  uint8_t emboss, emboss_type;
  int32_t emboss_level, emboss_level_built, emboss_x, emboss_y, emboss_x_built, emboss_y_built;
  uint8_t difference, difference_type;
  uint8_t luma_pixel, luma_pixel_type;
  int32_t luma_pixel_size;
  uint8_t luma_pixel_size_gen;
  uint8_t luma_blur, luma_blur_type;
  int32_t luma_blur_size;
  uint8_t luma_blur_size_gen;
  uint8_t emboss_blur;
  int32_t emboss_blur_size;
  uint8_t emboss_blur_size_gen;
  uint8_t pixelate_interpol;
  int32_t pixelate_interpol_size;
  uint8_t pixelate_interpol_size_gen;
  uint8_t offset, offset_antialias;
  int32_t offset_level, offset_level_built;
  uint8_t offset_level_gen;
  int32_t offset_map, offset_map_built;
  uint8_t gausian;
  int32_t gausian_size;
  uint8_t gausian_type, gausian_size_gen;
  uint8_t modulo, modulo_type;
  uint8_t countour;
  int32_t countour_step;
  uint8_t countour_step_gen, countour_type;
  uint8_t feedback;
  int32_t feedback_level;
  uint8_t feedback_level_gen, feedback_level_dir, feedback_fader;
  uint8_t gapper, gapper_xfd;
  int32_t gapper_frames, gapper_period;
  uint8_t gapper_count, gapper_primed;
  uint8_t gamma;
  int32_t gamma_level;
  uint8_t gamma_level_gen;
  uint8_t merge;
  int32_t merge_level;
  uint8_t merge_level_gen, merge_level_dir, merge_fader, merge_swap;
  uint8_t saturation;
  int32_t saturation_level;
  uint8_t saturation_level_gen;
  uint8_t median, median_type;
  int32_t median_level;
  uint8_t median_level_gen;
  uint8_t sharpen;
  uint8_t crt, crt_type;
  uint8_t pixel_sort, pixel_sort_type;
  uint8_t rgb_split;
  int32_t rgb_split_level;
  uint8_t rgb_split_level_gen, rgb_split_level_type;
  int32_t rgb_split_rx, rgb_split_ry, rgb_split_gx, rgb_split_gy, rgb_split_bx, rgb_split_by;
  uint8_t rgb_split_r_gen, rgb_split_g_gen, rgb_split_b_gen;
  uint8_t rgb_split_r_wrap, rgb_split_g_wrap, rgb_split_b_wrap;
  int32_t grad_color[6];  // as trash_color
  uint8_t grad_map, grad_map_inv;
  int32_t grad_map_level;
  uint8_t grad_map_level_gen, grad_map_level_dir, grad_map_fader;
  int32_t grad_map_pic, grad_interval;
  uint8_t grad_interval_gen, grad_interval_type;
  int32_t grad_interval_pos;
  uint8_t grad_interval_pos_gen;
  uint8_t overlay;
  int32_t overlay_pic, overlay_pic_len;
  uint8_t overlay_pic_len_gen;
  int32_t overlay_level;
  uint8_t overlay_level_gen, overlay_level_dir, overlay_fader;
  int32_t overlay_pos_x, overlay_pos_y;
  uint8_t overlay_pos_gen;
  uint8_t block_swap;
  int32_t block_swap_size;
  uint8_t block_swap_type, block_swap_size_gen;
  int32_t block_swap_rand;
  uint8_t block_swap_rand_type, block_swap_rand_gen;
  int32_t block_swap_rand_seed;
  uint8_t hologram;
  int32_t delux_percent;
  uint8_t delux_trashhold, delux_dither, delux_difference, delux_flip_hor, delux_flip_ver,
      delux_mirror_hor, delux_mirror_ver, delux_mirror_hor_cross, delux_mirror_ver_cross;
  uint8_t plane3d_angle_control;
  uint8_t histodistort;
  int32_t histodistort_level;
  uint8_t histodistort_level_gen;
  uint8_t tile;
  int32_t tile_size;
  uint8_t tile_size_gen;
  uint8_t kaleido;
  int32_t kaleido_size;
  uint8_t kaleido_size_gen;
  int32_t kaleido_rot, kaleido_pos_x, kaleido_pos_y;
  uint8_t kaleido_type;
  uint8_t anaglyph;
  int32_t anaglyph_level;
  uint8_t anaglyph_level_gen, anaglyph_type;
  uint8_t plane3d, plane3d_angle_gen;
  int32_t plane3d_angle_x, plane3d_angle_y, plane3d_angle_z, plane3d_scale, plane3d_pos_x,
      plane3d_pos_y;
  uint8_t raster, raster_type;
  uint8_t stretch;
  int32_t stretch_level;
  uint8_t stretch_level_gen, stretch_type;
  uint8_t copper;
  int32_t copper_level;
  uint8_t copper_level_gen, copper_type, copper_shade;
  uint8_t rotate_90, rotate_90_dir, rotate_90_stretch;
  uint8_t gpf_on, gpf_fill, gpf_shader;
  int32_t gpf_alfa, gpf_pixel_start_dist, gpf_pixel_dist, gpf_pixel_similiar, gpf_angle_start,
      gpf_angle_start_rand, gpf_arc_length, gpf_dist_fade, gpf_steps, gpf_walk_steps;
  // Generators 1..6, pipeline order, editor positions.
  param_gen pe_gen_set[6];
  int32_t order[pe_effect_count];
  pe_pos pos[pe_effect_count];
};

// Lens and twirl strength shared by all four stages (64 at program start; no reset).
extern int32_t lens_level;
extern int32_t twirl_level;

// Settings lines: one line applied to a stage block; the block written as lines.
using pe_line_writer = void (*)(const char* line);
void pe_parse_line(const char* line, pe_settings* block, int32_t stage);
void pe_write_block(const pe_settings* block, pe_line_writer write);
// Defaults of every keyed field (the key table's), header switches and cache keys.
void pe_settings_defaults(pe_settings* block);
// Sets the six table cache keys to -1 so the zoom, emboss and offset tables rebuild.
void pe_invalidate_tables(pe_settings* block);

// Picture lists the picture keys index (the overlay list, the fader maps). Hooks so the lists
// can live with their owners; null hooks: empty lists.
struct pe_picture_list {
  int32_t (*count)();
  const char* (*name)(int32_t index);  // null or "" when unnamed
  int32_t (*find)(const char* name);   // index, or -1
};
extern pe_picture_list pe_overlay_pictures;
extern pe_picture_list pe_fader_map_pictures;
// Sizes of the start-up lists the key ranges depend on.
extern int32_t pe_font_face_count;
extern int32_t pe_offset_entry_count;
// 1 when the offset list goes on past the pairs the memory budget holds at this frame size.
extern int32_t pe_offset_cut_for_room;

// A read-only look at the key table (the editor's ranges, tests).
struct pe_key_view {
  const char* key;
  char kind;  // 's' switch, 'i' number, 'o' option, 'g' generator, 'c' colour, 'p' picture, 't' lens/twirl
  int32_t lo, hi, def;  // the range as the frame size and lists give it now
  const char* options;  // option names "a|b|c" ('o')
};
int32_t pe_key_count();
bool pe_key_at(int32_t i, pe_key_view* out);
