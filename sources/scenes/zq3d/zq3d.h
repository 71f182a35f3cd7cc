// zq-3d, the 3D model viewer: two model layers of the models in "3dview/list.txt", drawn by the
// software 3D renderer as textured, filled, outlined and dotted faces, with morph sequences
// between models, a master transform and a kept background. All rows share the model list,
// the sequences, the textures and the dot settings; everything a render writes is per row.
#pragma once
#include <atomic>
#include <cstdint>

#include "gfx/model.h"
#include "sources/host/source_host.h"

struct face;
struct gui_window;

// A layer's placement: 26 ints in this order (the master store keeps two of them per row).
struct zq3d_transform {
  int32_t scale, scale_time, scale_amp, hor_s, hor_e;
  int32_t pos_x, pos_xs, pos_xa, pos_y, pos_ys, pos_ya, pos_z, pos_zs, pos_za;
  int32_t rot_x, rot_xs, rot_xa, rot_xadd;
  int32_t rot_y, rot_ys, rot_ya, rot_yadd;
  int32_t rot_z, rot_zs, rot_za, rot_zadd;
};
static_assert(sizeof(zq3d_transform) == 26 * 4);

// What a layer draws and with which switches.
struct zq3d_layer {
  int32_t model, txt, line;
  uint8_t tmap, on, flat;
  int32_t flat_level;
  uint8_t dots;
  int32_t alfa, dots_alfa;
};

// A layer's sound-driven distortion and object morph.
struct zq3d_distort {
  uint8_t fft_distort;
  int32_t level, type, style;
  uint8_t component, dir;  // masks: 4 x, 2 y, 1 z
  uint8_t obj_morph;
  int32_t obj_morph_type, obj_morph_level, obj_morph_speed, obj_morph_stamp;
};

struct zq3d_params {
  int32_t reset_stamp;
  zq3d_layer l1;
  zq3d_transform t1;
  int32_t pos_x_add, pos_y_add, pos_z_add;
  int32_t pos_x_add_stamp, pos_y_add_stamp, pos_z_add_stamp;
  zq3d_layer l2;
  zq3d_transform t2;
  int32_t render_effect, render2_effect, render_effect_level, render2_effect_level;
  uint8_t merge_on, merge_dir;
  int32_t merge_line, merge_skip, merge_alfa;
  uint8_t merge_dots;
  int32_t merge_dots_alfa;
  uint8_t keep_bg, clear_bg;
  int32_t levels;
  uint8_t col[5][3];  // colours 1..5 as r, g, b
  uint8_t overlay;
  zq3d_distort d1, d2;
  int32_t master_rot_x, master_rot_y, master_rot_z;
  int32_t master_pos_x, master_pos_y, master_pos_z;
  int32_t master_scale, master_morph_time, master_morph_stamp, master_hor_s;
  uint8_t master_on, master_obj1_on, master_obj2_on;
  uint8_t show_effect_obj1, show_effect_obj2;
  int32_t show_effect_obj1_time, show_effect_obj2_time;
  int32_t show_effect_obj1_stamp, show_effect_obj2_stamp;
  int32_t fft_bins, fft_gain, fft_floor;
};

// ---- model list and sequences ----------------------------------------------------------------
constexpr int32_t zq3d_max_models = 100;
constexpr int32_t zq3d_max_sequences = 20;
constexpr int32_t zq3d_max_steps = 20;

struct model_sequence {
  std::atomic<int32_t> start_ms;  // -1 not started; written by the renders of several rows
  int32_t count;
  int32_t durations[zq3d_max_steps];
  int32_t models[zq3d_max_steps];
  int32_t repeat;
};

extern model zq3d_base1[zq3d_max_models][4];
extern model zq3d_base2[zq3d_max_models][4];
extern model zq3d_working[zq3d_max_models][4];
extern int32_t zq3d_model_count;
extern int32_t zq3d_sequence_of[zq3d_max_models];
extern model_sequence zq3d_sequences[zq3d_max_sequences];
extern int32_t zq3d_sequence_last;

// Reads "3dview/list.txt" into the tables and the sequences; an empty list when it is missing.
void zq3d_load_list();
// The same over a list text in memory (tests, the fuzz harness); loads the models it names.
void zq3d_load_list_text(const char* text, int32_t size);
// Releases every model and forgets the list and the sequences.
void zq3d_list_release();
// The sequence of entry m played into row r's working copy of m at `now`. 0 when m belongs to
// no sequence (nothing written).
int zq3d_sequence_step(int32_t row, int32_t m, int32_t now);
// Working copy of `into` = from + (to - from) x t / duration for every vertex of the first mesh.
void zq3d_sequence_morph(int32_t row, int32_t into, int32_t from, int32_t to, int32_t t,
                         int32_t duration);

// ---- layer geometry --------------------------------------------------------------------------
// The mesh layer 0 or 1 draws this frame in `row`: a sequence member plays its sequence into the
// row's working copy, then its object morph, then its distortion; any other model is distorted
// from its own base copy, then morphed from base copy 2 or the distorted copy, or drawn as
// loaded when both switches are off. Null when the layer has no mesh.
mesh* zq3d_layer_geometry(const zq3d_params* p, int32_t layer, int32_t row);
// Twist (type 0) or pulse (type 1) of every source vertex into the same vertex of dst (the
// same mesh for a deformation in place); other types write nothing.
void zq3d_object_morph(const zq3d_params* p, int32_t layer, const mesh* src, mesh* dst);
// Moves the vertices of model m's row copy along the masked axes by the spectrum bins their
// height or index picks, into the working copy; in place reads the working copy itself.
void zq3d_fft_distort(const zq3d_params* p, int32_t layer, int32_t m, int32_t row, bool in_place);
// On, the distortion takes its plain vertex loop (tests: the same vertices, bit for bit).
extern bool zq3d_distort_plain;

// Joins the vertices of equal index in the two layers' work lists with lines in colour 3 and
// dot sprites of dot set 3, skipping by merge_skip over one list (merge_dir). The pairs come
// from an index of layer 2's list; the plain double loop draws the same (tests).
void zq3d_merge(uint32_t* frame, int32_t row, const mesh* m1, const mesh* m2, const zq3d_params* p);
void zq3d_merge_plain(uint32_t* frame, const mesh* m1, const mesh* m2, const zq3d_params* p);

// ---- textures, primitive lists, draw state ---------------------------------------------------
extern image* zq3d_textures[256];
extern int32_t zq3d_texture_count;

struct zq3d_prim {
  int32_t x1, y1, x2, y2;
  uint8_t kind;    // 0 line, 1 stepped line, 2 dot sprite, 3 disc
  uint8_t colour;  // kind 2: colour index; kind 1: step
  uint8_t opacity;
  uint8_t size;    // kind 2: size index; kind 3: radius
  uint8_t r, g, b;
};
constexpr int32_t zq3d_prim_capacity = 16384;
extern zq3d_prim* zq3d_prim_lists[4];
extern int32_t zq3d_prim_counts[4];

struct zq3d_draw_state {
  int32_t opacity;
  int32_t line_step;
  const uint8_t* colour;
  int32_t effect;
  int32_t effect_level;
  int32_t flat_level;
  int32_t dot[10];  // col, size, size_wrap, sin, amp, mul, zsub, size_sin, size_amp, size_mul
};
extern zq3d_draw_state zq3d_draw[4];

// The start values of each row's placement for a master morph: layer 1's, then layer 2's.
extern zq3d_transform zq3d_master_store[4][2];

// ---- entry, lines, renderer, panel -----------------------------------------------------------
int zq3d_proc(int32_t msg, source_ctx* ctx);
zq3d_params* zq3d_live_block();
void zq3d_reset_block(zq3d_params* p);
void zq3d_load_param(source_ctx* ctx);
void zq3d_save_params(source_ctx* ctx);
void zq3d_render(source_ctx* ctx);
// Places layer 0 or 1's mesh for the row at eng_time_ms (its matrix, the slot's near and far)
// and culls, transforms and projects it.
void zq3d_place(int32_t layer, int32_t row, mesh* m, const zq3d_params* p);
void zq3d_build_panel(int32_t index);
extern gui_window zq3d_panels[2];
// The panels' button callbacks (live block).
void zq3d_copy_colors();
void zq3d_stop_spin1();
void zq3d_stop_spin2();
// The number widgets' bounds as the panels were last built.
int32_t zq3d_panel_model_max();
int32_t zq3d_panel_texture_min();
int32_t zq3d_panel_texture_max();

// Face drawers of the passes (render slot = row).
void zq3d_face_texture(uint32_t* dst, int32_t slot, face* f);
void zq3d_face_flat(uint32_t* dst, int32_t slot, face* f);
void zq3d_face_flat_tint(uint32_t* dst, int32_t slot, face* f);
void zq3d_face_lines(uint32_t* dst, int32_t slot, face* f);
void zq3d_face_dots(uint32_t* dst, int32_t slot, face* f);
// Effect 4's moved copy of a face at a level: the screen x, y of its corners a, b, c into out.
void zq3d_scatter_corners(const face* f, int32_t level, int32_t out[6]);
// The same drawers' rows y0 .. y1 - 1 only (the bands of a rows' pass); the outlines' band
// leaves the corners as they are, so it stands for zq3d_face_lines only without the fold.
void zq3d_face_texture_rows(uint32_t* dst, int32_t slot, face* f, int32_t y0, int32_t y1);
void zq3d_face_flat_rows(uint32_t* dst, int32_t slot, face* f, int32_t y0, int32_t y1);
void zq3d_face_flat_tint_rows(uint32_t* dst, int32_t slot, face* f, int32_t y0, int32_t y1);
void zq3d_face_lines_rows(uint32_t* dst, int32_t slot, face* f, int32_t y0, int32_t y1);
// Drops the dots drawer's corner index of the row (with its primitive count set to 0).
void zq3d_dots_index_clear(int32_t row);
// Off, the dots drawer searches its list with the plain scan instead of the index (tests).
extern bool zq3d_dots_use_index;
// The plain scan the index replaces: 1 when the row's list holds a sprite at (x, y) with that
// colour and size.
int zq3d_dots_find_plain(int32_t row, int32_t x, int32_t y, uint8_t colour, uint8_t size);
// Draws the row's primitive list into the frame and empties it: in bands of rows when other
// threads of the pass are free, with one check of the colour table for all its sprites.
void zq3d_draw_prims(uint32_t* frame, int32_t row, const zq3d_params* p);
// The list's pixels in rows y0 .. y1 - 1 only, the list kept (tests).
void zq3d_draw_prims_band(uint32_t* frame, int32_t row, const zq3d_params* p, int32_t y0, int32_t y1);
// The plain form: the list drawn whole, primitive after primitive (tests).
void zq3d_draw_prims_ref(uint32_t* frame, int32_t row, const zq3d_params* p);
