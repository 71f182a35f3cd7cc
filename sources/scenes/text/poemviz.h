// The poem visualiser ("poemviz"): the poems of "poemviz/list.txt" as a cloud of word pictures
// in a cube of side 1024 about the origin, laid out in four layouts, drifting, and drawn rotated
// and projected with depth-driven size, opacity and colour, sentence lines and circles.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "sources/host/source_host.h"
#include "sources/scenes/text/text_list.h"

constexpr int32_t poem_word_max = 1024;  // characters a word keeps
constexpr int32_t poemviz_rows = 4;      // rows with a scratch picture and word frames

struct poem_word {
  uint16_t* text;      // zero-terminated (owned)
  image picture;       // the word with margins of 8, set at load
  int32_t length;      // bytes, 2 a character
  float x, y, z;       // place in the cube; changed by layouts and drift (engine thread)
  poem_word* next;
  uint8_t end;         // the word ends a sentence
};

struct poem_entry {
  text_entry t;
  poem_word* words;
  int32_t word_count;
};

// The per-frame fields of one word in one row.
struct poem_word_frame {
  float rx, ry, depth, sx, sy;
};

struct poem_rgb {
  uint8_t r, g, b;
};

struct poemviz_params {
  int32_t banner;      // the poem shown, -1 none
  int32_t layout;
  int32_t show_start;
  int32_t time_show;
  int32_t x, y;
  uint8_t show;
  float angle[3];      // working: rotation of the frame
  float offset[3];     // working: offsets of the frame
  float scale_now;     // working
  int32_t alfa_max, alfa_freq, alfa_fmul, alfa_amp;
  int32_t scale, scale_time, scale_fmul, scale_amp;
  int32_t hor_s, hor_e;
  int32_t pos_x, pos_xs, pos_xa;
  int32_t pos_y, pos_ys, pos_ya;
  int32_t pos_z, pos_zs, pos_za;
  int32_t rot_x, rot_xs, rot_xa, rot_xadd;
  int32_t rot_y, rot_ys, rot_ya, rot_yadd;
  int32_t rot_z, rot_zs, rot_za, rot_zadd;
  int32_t shift_x, shift_y, shift_z;
  float depth_min, depth_max, x_min, x_max, y_min, y_max;  // working
  uint8_t global_z, line, circ, circ_full, alfa_inv, alfa_mid, line_alfa_glob, circ_alfa_glob;
  int32_t line_alfa, circ_alfa, line_n, line_scale, circ_scale;
  int32_t mid_x, mid_y;
  int32_t mid_x_freq, mid_x_fmul, mid_x_amp;
  int32_t mid_y_freq, mid_y_fmul, mid_y_amp;
  int32_t font_scale, font_scale_freq, font_scale_fmul, font_scale_amp;
  poem_rgb col1, col2, col3, col4;
  uint8_t col_grad, grad_type, grad_swap;
  int32_t param1, param2;
};

extern poem_entry poem_entries[text_list_max];
extern int32_t poem_count;
extern poemviz_params poemviz_live;

int poemviz_proc(int32_t msg, source_ctx* ctx);

// The list (message 0, with the rows' scratch pictures) and one list line ("load" lines too).
int poemviz_load_list(source_ctx* ctx);
void poemviz_parse_entry(const char* line);
void poemviz_entries_free();
void poemviz_reset(poemviz_params* p);

// Words of a UTF-16LE file of `size` bytes behind its BOM, set with the entry's font; their
// first places are a random walk.
poem_word* poemviz_split(const uint8_t* file, int32_t size, const text_entry& t, int32_t* count);
// Releases a list of words.
void poemviz_words_free(poem_word* words);
// Layouts 0..3 on the shown poem's words (sets `layout`); drift by a time step in ms.
void poemviz_layout(poemviz_params* p, int32_t layout);
void poemviz_drift(const poemviz_params* p, int32_t step_ms);
// Takes colours 1..4 of the shared colour store (the colours tool's).
void poemviz_take_colours(poemviz_params* p);

// The rows' scratch pictures (2 W x H / 2) and word frames: made with the list, released.
void poemviz_rows_alloc();
void poemviz_rows_free();
// Renderer: the shown poem into the frame with row `row`'s scratch picture and word frames.
void poemviz_render(poemviz_params* p, uint32_t* frame, int32_t row);
// The row's word frames of the last render (count words of the shown poem), null before any.
const poem_word_frame* poemviz_row_frames(int32_t row);
// Pieces of the second pass: the size factor k and the opacity of word i at depth dz into a
// depth range R; the ends of a line from (px, py) to (sx, sy) by line_scale L (x0, y0, x1, y1).
float poemviz_size_factor(const poemviz_params* p, float dz, float range, int32_t i);
int32_t poemviz_opacity(const poemviz_params* p, float dz, float range, int32_t i);
void poemviz_line_ends(int32_t L, int32_t px, int32_t py, int32_t sx, int32_t sy, int32_t* out);

// The two "POEMVIZ" panels (message 11).
void poemviz_panels_build(source_ctx* ctx);
