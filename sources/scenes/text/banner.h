// The banner source ("banner"): up to two texts of "banner/list.txt", each set once into an
// 8-bit picture at load, typed out over its show time and held until its cycle starts again.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "sources/host/source_host.h"
#include "sources/scenes/text/text_list.h"

struct banner_entry {
  text_entry t;
  image picture;  // the whole text, set at load
  // The text service refused the entry's font at load (logged then): no render sets it again,
  // the entry keeps its empty picture until it is parsed anew.
  uint8_t font_failed;
};

struct banner_params {
  int32_t banner;        // entry of banner 1, -1 none
  int32_t cycle_start;   // eng_time_ms at which banner 1's cycle began
  int32_t time_show;     // ms to type banner 1 out
  int32_t pos_x;         // left edge; -1 centred at the bottom
  int32_t pos_y;
  uint8_t show;          // 0 off, 1 showing, 2 hidden
  int32_t banner2;
  int32_t cycle_start2;
  int32_t time2_show;
  int32_t pos2_x;
  int32_t pos2_y;
  uint8_t show2;
  int32_t time_cycle;
  int32_t time2_cycle;
};

extern banner_entry banner_entries[text_list_max];
extern int32_t banner_count;
extern banner_params banner_live;

int banner_proc(int32_t msg, source_ctx* ctx);

// The list (message 0) and one list line (also the value of a "load" line).
int banner_load_list(source_ctx* ctx);
void banner_parse_entry(const char* line);
// Entries and their pictures released, the count 0 (end of a run, tests).
void banner_entries_free();

// Bytes of a text of `length` bytes shown `elapsed` ms into a show time: 1 .. length, all of
// it from the show time on; 0 for an empty text.
int32_t banner_typed(int32_t length, int64_t elapsed, int32_t show_ms);
// Top-left corner of a picture of w x h: (x, y), or centred at the bottom when x is -1.
void banner_place(int32_t x, int32_t y, int32_t w, int32_t h, int32_t* out_x, int32_t* out_y);
// Both banners of a block into the frame, with the row's own pictures (row 0..5).
void banner_render(banner_params* p, uint32_t* frame, int32_t row);

// The picture row `row` set for banner 1 (which 0) or 2 (which 1) at its last render.
const image* banner_row_picture(int32_t row, int32_t which);

// The two "BANNER" panels (message 11).
void banner_panels_build(source_ctx* ctx);
