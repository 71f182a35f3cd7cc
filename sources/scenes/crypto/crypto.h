// The crypto source: a staged puzzle picture (a word sequence as bit symbols on a raster around
// an M figure, group columns, barred strokes), a key walk over a board of 28 linked nodes with
// its solver, and SVG documents of what it draws, all inside one state block that every mixer
// row copies whole.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "sources/host/source_host.h"

constexpr int32_t crypto_doc_size = 262144;  // bytes of each SVG document, terminator included
constexpr int32_t crypto_board_max = 28;
constexpr int32_t crypto_positions = 256;
constexpr int32_t crypto_groups = 25;

struct crypto_wheel_node {
  int32_t x, y, tag;
};
struct crypto_node {
  int32_t x, y;
  int32_t links[8];
  int32_t open[8];
  int32_t current;
  int32_t link_count;
  int32_t dist[8];
  uint8_t bit;
};
struct crypto_pair {
  int32_t index;
  float distance;
};
struct crypto_puff {
  int32_t dx, dy, start;
};
struct crypto_enemy_shot {
  int32_t active;
  float x, y;
  int32_t fired;
};
struct crypto_enemy {
  int32_t active, gone;
  float x, y;
  int32_t start;
  int32_t path[10];
  int32_t phase, phase_time;
  uint8_t fire_mask;
  int32_t hit;
  crypto_puff puffs[16];
  int32_t hit_time;
  crypto_enemy_shot shots[8];
};
struct crypto_step {
  int32_t dir, ms, fire;
};
struct crypto_group {
  int32_t word;      // index into crypto_word_list
  int32_t count;     // candidates, 3..7
  int32_t position;  // of the real word among them
};

struct crypto_state {
  int32_t red_level, green_level, blue_level;
  crypto_wheel_node wheel_nodes[64];
  int32_t wheel_node_count;
  int32_t ang, pos;
  int32_t snap;
  char svg_frame[crypto_doc_size];
  int8_t ring_letters[3][27];
  int32_t ring_index;
  uint8_t* grid_bytes;
  uint8_t* grid_shown;
  int32_t grid_byte_count, grid_shown_count;
  int32_t caption_widths[32], caption_x[32], caption_y[32];
  int32_t caption_count;
  int32_t caption_order[32];
  int32_t stage_start;
  char svg_walk[crypto_doc_size];
  crypto_node nodes[crypto_board_max];
  uint8_t key_bits[crypto_positions];
  uint8_t walk_steps[crypto_positions];
  int32_t walk_ends[crypto_positions];
  int32_t node_count, walk_pos, steps_left;
  uint8_t walk_fresh;
  int32_t cur_node;
  uint8_t found_bits[crypto_positions];
  crypto_pair sort_pairs[crypto_board_max];
  crypto_enemy game_enemies[7];
  float player_x, player_lift;
  int32_t step_index, step_count, shot_active, shot_x, shot_y, kills, last_kill_time, shot_time;
  crypto_step player_steps[32];
  int32_t word_count;
  int32_t sequence[256];
  int32_t sequence_length;
  crypto_group groups[crypto_groups];
  // The block's own random sequence, so a reset or a row's walk never disturbs the thread's.
  uint32_t rng;
  // Set once a document has refused an append (one log line each), cleared when it restarts.
  uint8_t svg_frame_full, svg_walk_full;
};

extern crypto_state crypto_live;

int crypto_proc(int32_t msg, source_ctx* ctx);
void crypto_snap_click(int32_t index);
// Key and controller input of message 3 on a row's copy; `row` picks the knob bank.
void crypto_input(crypto_state* s, const input_record* in, int32_t row);
// Tests: the pictures of message 0 (dot, minus, signs, ltcc, ltcpriv) and the polar tables.
const image* crypto_picture(int32_t i);
const int32_t* crypto_polar_table(int32_t which);
// Builds the two polar tables for a w x h frame into a and b (w x h entries each).
void crypto_polar_build(int32_t* a, int32_t* b, int32_t w, int32_t h);

// Word puzzle.
extern const char* const crypto_word_list[];
int32_t crypto_word_index(const char* word);
void crypto_build_puzzle(crypto_state* s);

// SVG documents.
enum crypto_doc_id { crypto_doc_frame = 0, crypto_doc_walk = 1 };
void crypto_svg_begin(crypto_state* s, crypto_doc_id doc);
void crypto_svg_line(crypto_state* s, crypto_doc_id doc, const char* stroke, float x1, float y1, float x2,
                     float y2);
void crypto_svg_circle(crypto_state* s, crypto_doc_id doc, const char* stroke, const char* fill, float cx,
                       float cy, float r);
void crypto_svg_text(crypto_state* s, crypto_doc_id doc, const char* text, const char* fill, float x, float y);
void crypto_svg_comment(crypto_state* s, crypto_doc_id doc, const char* text);

// Puzzle picture.
void crypto_draw_puzzle(uint32_t* frame, const crypto_state* s);
void crypto_draw_stroke_bars(uint32_t* frame, const crypto_state* s, int32_t stroke, int32_t first_group,
                             int32_t group_count, int32_t dx, int32_t dy, int32_t scale);
void crypto_draw_outlines(uint32_t* frame, int32_t dx, int32_t dy, int32_t scale);
float crypto_midline_distance(float px, float py, int32_t dx, int32_t dy, int32_t scale);
// Whether the raster spot carries a symbol: more than 50 from the mid-line.
bool crypto_spot_used(float px, float py);

// Board and key walk (on the live block unless a state is passed).
void crypto_build_board();
void crypto_build_board(crypto_state* s, const image* key_picture);
void crypto_walk_start(crypto_state* s, int32_t p);
void crypto_walk_step(crypto_state* s);
void crypto_turn_all(crypto_state* s);
void crypto_dump_and_solve(crypto_state* s);
int crypto_solve(crypto_state* s, int32_t p, int32_t depth, int32_t target);

// Links by distance and the value checksum.
void crypto_sort_by_distance(crypto_state* s, int32_t k);
void crypto_build_links(crypto_state* s);
uint32_t crypto_crc32_values(uint32_t init, const uint32_t* values, int32_t count);

// Morse and compass signs, shared by the captions and the legend line.
struct crypto_sign {
  int32_t column, row;
  const char* label;
  image label_picture;
};
constexpr int32_t crypto_sign_count = 30;
extern const char* const crypto_morse_table[];  // "C pattern" rows, null-ended
extern crypto_sign crypto_sign_table[crypto_sign_count];
extern char crypto_clue_text[];                 // changed in place by the caption builder
const char* crypto_morse_code(char c);          // pattern of c's first row, null when none
const image* crypto_star_picture();
void crypto_release_captions();

// Captions of the clue: groups of four transposed, labels and star rendered, order shuffled,
// Morse widths measured, places on the frame.
void crypto_build_captions(crypto_state* s);
// Code figures (no SVG).
void crypto_draw_byte_partition(uint32_t* frame, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t value,
                                uint8_t orient, uint8_t lsb_first);
void crypto_reveal_bits(uint32_t* frame, crypto_state* s);
// Returns the x just after line k of text (4 characters from 4k); measure draws nothing.
int32_t crypto_draw_morse_line(uint32_t* frame, int32_t x, int32_t y, const char* text, int32_t k,
                               int32_t measure);

// Wheel chain: text over 63 letters is cut, a "+" past the second is ignored.
void crypto_draw_wheel_chain(crypto_state* s, uint32_t* frame, float cx, float cy, float radius, int32_t teeth,
                             const char* text, int8_t pos, int32_t tag, float phase, int32_t start,
                             const char* controls, int32_t svg);
int crypto_wheel_collides(const crypto_state* s, int32_t x, int32_t y, int32_t r);
// Word tree: words[index] and, with branches, six half-size words; index past word_count or
// 33, or a word not starting with three letters a..z, is not drawn.
void crypto_draw_word_tree(crypto_state* s, uint32_t* frame, float x, float y, float length, float angle,
                           int32_t index, const char* const* words, int32_t word_count, uint8_t branches,
                           int32_t svg);

// Game stage.
constexpr int32_t crypto_stage_pictures = 33;
void crypto_game_init(crypto_state* s);
void crypto_game_update(crypto_state* s, int32_t dt);
void crypto_game_render(uint32_t* frame, const crypto_state* s);
const image* crypto_game_picture(int32_t i);
void crypto_game_release();
