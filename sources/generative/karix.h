// The "karix" source: a world of 256 x 256 x 256 cells, each empty or a coloured box of one of
// 33 objects, drawn isometrically (layers 0..127) with a two-colour cursor outline, edited on
// its panel and kept in text scene files.
#pragma once
#include <cstdint>

#include "sources/host/source_host.h"

struct karix_cell {
  int32_t word0;  // never set here; travels with whole-cell copies
  float size_x, size_y, size_z;
  int32_t col;    // palette entry 0..31
  int32_t obj;    // 0 empty, 1..33
  int32_t shade;  // shading mode
  int32_t id;     // 0..255, kept and saved, not drawn
};
static_assert(sizeof(karix_cell) == 32);

constexpr int32_t karix_side = 256;
constexpr int64_t karix_cells = int64_t{256} * 256 * 256;
constexpr int64_t karix_world_bytes = karix_cells * 32;
constexpr int32_t karix_rows = 256 * 256;  // x-runs of the world, one per (y, z)

struct karix_point {
  float x, y;
};

struct karix_params {
  float scale;
  int32_t red_level, green_level, blue_level;
  int32_t pan_x, pan_y;
  karix_point face_outline[3][4];
  uint8_t reserved1[1152];
  float spare_f[3];
  int32_t reset_ms;
  karix_cell held;
  int32_t cur_x, cur_y, cur_z;
  int32_t pen_size_x, pen_size_y, pen_size_z;
  int32_t cur_index;
  int32_t pen_obj;
  int32_t item;
  int32_t pen_col, pen_id, pen_shade;
  uint8_t copy_dir, copy_pad[3];
  int32_t copy_dist;
  int32_t edit_entry;
  int32_t edit_colour[3][4];  // blue, green, red, spare per face table
  uint8_t palette[3][33][3];  // r, g, b; entry 32 is the box being drawn
  uint8_t reserved2[39];
  int32_t src_obj, dst_obj;
  uint8_t step8, step_pad[3];
};
static_assert(sizeof(karix_params) == 1776);

// The shared world (null before init or when it could not be reserved) and the live block.
extern karix_cell* karix_world;
extern karix_params karix_live;

int karix_proc(int32_t msg, source_ctx* ctx);

// Reserves the world from zero pages and seeds the 200 start-up boxes; false when it can't.
bool karix_world_init();
// Marks a cell's row as possibly filled before a write (the render and scans skip rows never
// written since the last clear) and answers the cell.
karix_cell& karix_cell_w(int64_t index);
// True when the row (y, z) may hold a filled cell.
bool karix_row_used(int32_t row);
// Empties the whole world.
void karix_world_clear();

void karix_reset(karix_params* p);
void karix_render(source_ctx* ctx);
// Draws layers 0..127 back to front (use_index: skips rows never written); only the steps
// that show are drawn, in row bands that idle render threads take inside a rows' pass.
void karix_draw(karix_params* p, uint32_t* frame, bool use_index);
// The same picture drawn box after box, every step of every box.
void karix_draw_ref(karix_params* p, uint32_t* frame, bool use_index);
void karix_draw_box(karix_params* p, uint32_t* frame, int32_t x, int32_t y, float w, float h, float d,
                    int32_t entry);
// Where a box's fills and edges may write: gfx_edged_faces_reach of its faces (false: anywhere).
bool karix_box_reach(int32_t x, int32_t y, float w, float h, float d, int64_t* r);
// The same, from the faces themselves.
bool karix_box_reach_ref(int32_t x, int32_t y, float w, float h, float d, int64_t* r);
void karix_draw_box_outline(uint32_t* frame, int32_t x, int32_t y, float w, float h, float d,
                            const uint8_t* rgb);
// The nine working bytes of entry 32 under a shading mode at the cell (x, y, z).
void karix_shade(karix_params* p, int32_t shade, int32_t x, int32_t y, int32_t z);
void karix_build_face_outline(karix_params* p, int32_t edge);
void karix_paint_face_outline(const karix_params* p, uint32_t* frame, int32_t x, int32_t y, float scale,
                              uint8_t* rgb);
int32_t karix_find_obj_cell(int32_t obj, int32_t n);
int32_t karix_walk_to_obj(int32_t obj, int32_t x, int32_t y, int32_t z, int32_t dy1, int32_t dy2,
                          int32_t dz, int32_t* steps);

// Scene files: "izosave.dat" under dat/ (numbered when taken); "izoload.dat" from the pack or dat/.
// Save: true when every line was written.
bool karix_save_scene();
// Load: false (world kept) when the file can't be opened.
bool karix_load_scene();
// The reader on a text in memory (the world is cleared first); for the file and the fuzzer.
void karix_read_scene(const char* text, int32_t size);

// Editor: the panel's getters, setters and buttons, on karix_live.
void karix_place_pen();
void karix_set_cur_x(int32_t v);
void karix_set_cur_y(int32_t v);
void karix_set_cur_z(int32_t v);
void karix_set_pen_size_x(int32_t v);
void karix_set_pen_size_y(int32_t v);
void karix_set_pen_size_z(int32_t v);
void karix_set_pen_col(int32_t v);
void karix_set_pen_shade(int32_t v);
void karix_set_pen_id(int32_t v);
void karix_set_obj(int32_t n);
void karix_set_item(int32_t n);
int32_t karix_get_edit_entry();
void karix_set_edit_entry(int32_t e);
void karix_edit_button(int32_t index);
void karix_object_button(int32_t index);
void karix_move_button(int32_t index);
void karix_build_panel(source_ctx* ctx);
