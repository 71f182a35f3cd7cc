// The picture-bank source ("picblur"): one picture or animated GIF of a shared table of up to
// 1024 pictures in numbered banks, moved, scaled, orbited and shaken, blended into its own
// feedback frame with fire, flash and colour-cut effects.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "gfx/gif.h"
#include "gfx/image.h"
#include "sources/host/source_host.h"

constexpr int32_t picblur_max_pics = 1024;
// Rows that can run the source (mixer rows, tool row, spare row).
constexpr int32_t picblur_rows = 6;

struct picblur_pic {
  uint8_t browse;
  uint8_t is_gif;
  uint8_t bank;
  uint8_t deferred;
  struct image image;
  gif_file* gif;
  struct image** frames;
  int32_t frame_count;
  char key;
  char name[128];
  char path[128];
  char label[32];
  char folder[128];
  int32_t browse_index;
  // A folder entry's first picture as the shared image cache holds it: its pixels stay for the
  // run while browsing swaps `image` for other files of the folder.
  struct image cached;
  uint8_t loaded;             // pixels (or frames) present for a deferred record
  uint8_t shared;             // its picture (or GIF file) belongs to an earlier record
  std::atomic<int32_t> users; // rows holding a reference on a deferred record's pixels
};

struct picblur_params {
  int32_t index;
  uint8_t is_gif;
  uint8_t bank;
  uint8_t reload;
  uint8_t load_failed;
  float pos_x, pos_y;
  int32_t shift_size, rand_size, rot_size;
  float rot_pos;
  int32_t rot_speed;
  int32_t blur;
  uint8_t blur_flash, fire, flash;
  int32_t color_cut, color_cut_type;
  uint8_t color_cut_rand;
  uint8_t red, green, blue;
  int32_t scale;
  int32_t work_scale, work_index;
  uint8_t work_row;
  uint8_t scale_anim;
  int32_t scale_anim_min;
  int32_t anim_scale;
  uint8_t anim_running;
  int32_t scale_anim_time;
  int32_t anim_start;
  float gif_pos;
  int32_t gif_frame;
  int32_t gif_speed;
};

extern picblur_pic picblur_pics[picblur_max_pics];
extern int32_t picblur_count;
extern picblur_params picblur_live;
// Per row: the size of the source the row last drew.
extern int32_t picblur_scale_wid[picblur_rows];
extern int32_t picblur_scale_hei[picblur_rows];
// Per row: the work picture (kind, width and height of its current content; pixels borrowed
// from the row's store, whose capacity picblur_work_cap gives in pixels).
extern image picblur_work[4];
extern int64_t picblur_work_cap[4];
// The record each row holds a reference on (-1 none). References belong to rows, not to
// records, so a row can never drop a hold another row still needs.
extern int32_t picblur_row_hold[picblur_rows];
extern const uint8_t picblur_cut_levels[8];

int picblur_proc(int32_t msg, source_ctx* ctx);
// Field n of text split at sep, blanks (and tabs, CR) trimmed, case kept: keys and names
// in lists and lines are case-sensitive.
void picblur_field(const char* text, char* out, size_t out_size, int n, char sep);
// Trims blanks, tabs and CR at both ends in place, case kept.
void picblur_trim(char* text);

// Table and lists.
void picblur_banks_load();
void picblur_list_read(const char* prefix, uint8_t bank, uint8_t noload, int32_t depth);
void picblur_pic_add_line(const char* text);
// The GIF at "dat/" + path (loose files only) when the player can show it; else null, its
// failure logged once for the file.
gif_file* picblur_gif_open(const char* path);
void picblur_pool_add(uint8_t flag, image* img);
void picblur_work_fit();
// Grows row's work picture store to at least w x h pixels; false when it can't.
bool picblur_work_reserve(int32_t row, int64_t w, int64_t h);
// Releases every picture, frame table, GIF file and work picture (end of run, tests).
void picblur_table_release();

// Switching (engine thread). row: the row whose copy `p` is, or -1 for a block no row holds.
void picblur_pic_select(picblur_params* p, int32_t row, int32_t index);
void picblur_pic_release(int32_t row);
void picblur_pic_unload(picblur_pic* pic);
// Frees the record's pixels, except a folder entry's cached first picture, which stays.
void picblur_pic_pixels_drop(picblur_pic* pic);
void picblur_bank_step(picblur_params* p, int32_t row, int32_t direction);

// Loading (render threads) and browsing (engine thread).
bool picblur_pic_acquire(source_ctx* ctx);
void picblur_error_frame(uint32_t* frame);
void picblur_browse_step(picblur_params* p, int32_t row, int32_t direction);

// Parameters, drawing and input.
void picblur_reset(picblur_params* p, int32_t row);
void picblur_tick(source_ctx* ctx);
void picblur_save(source_ctx* ctx);
void picblur_load_line(source_ctx* ctx);
void picblur_render(source_ctx* ctx);
void picblur_input(source_ctx* ctx);

// The zoom regime's work-picture size for a picture of iw x ih at scale s on sw x sh.
void picblur_zoom_size(int32_t iw, int32_t ih, int32_t sw, int32_t sh, int32_t s, int32_t* w,
                       int32_t* h);
// The colour cut of one frame (kernel, apart from the driver).
void picblur_color_cut(uint32_t* dst, const uint32_t* src, int64_t pixels, int32_t type,
                       int32_t index, uint8_t red, uint8_t green, uint8_t blue);
void picblur_fire(uint32_t* buf, int32_t w, int32_t h);
