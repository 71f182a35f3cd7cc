// The slide-show source ("slider"): 36 picture banks sharing one picture table; each mixer row
// plays one bank, every picture standing still, then crossing into the next.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "sources/host/source_host.h"

constexpr int32_t slider_bank_count = 36;
constexpr int32_t slider_max_pics = 2048;
constexpr int32_t slider_rows = 4;        // rows with a random order of their own
constexpr int32_t slider_name_size = 128; // bank folder: 127 characters
constexpr int32_t slider_path_size = 129; // picture path: 128 characters

struct slider_bank {
  uint8_t key;            // upper-case key character, 0 while undefined
  uint8_t has_pictures;
  char name[slider_name_size];
  int32_t count;
  int32_t still_ms;
  int32_t cross_ms;
  uint8_t transition;     // 0 cross-fade, 1 additive, 2 luma-key reveal
  uint8_t rand;
  char thumb_name[slider_path_size + 8];
  image thumb;
};

struct slider_pic {
  uint8_t bank;
  char path[slider_path_size];
  int32_t order[slider_rows];
};

struct slider_params {
  int32_t bank;
  int32_t time_ms;
  int32_t phase_ms;
  int32_t still_ms;
  int32_t cross_ms;
  int32_t step_add_ms;
  int32_t pic_offset;
  uint8_t paused;
  image cur;
  int32_t cur_index;
  image next;
  int32_t next_index;
  uint8_t scroll;
};

extern slider_bank slider_banks[slider_bank_count];
extern slider_pic slider_pics[slider_max_pics];
extern int32_t slider_pic_count;

int slider_proc(int32_t msg, source_ctx* ctx);

// Banks and pictures (filled once at init, shared by every row).
void slider_banks_load();
void slider_bank_pics_load(int32_t bank, const char* name);
int32_t slider_thumb_load(int32_t bank);
void slider_thumb_make(int32_t bank);
int32_t slider_pic_at(int32_t bank, int32_t position, int32_t row);
void slider_shuffle(int32_t bank, int32_t keep, int32_t row);
void slider_swap_rows(int32_t a, int32_t b);
void slider_dump_pictures();
// Releases the thumbnails (end of a run, tests).
void slider_banks_free();
// The slot length of a bank: still + cross, never below 1.
int32_t slider_slot_ms(const slider_bank& b);

// Row side.
void slider_tick(slider_params* p, int32_t elapsed_ms, int32_t row);
void slider_render(const slider_params* p, uint32_t* frame, int32_t row);

// The live block the panels edit, and both picture slots of a block emptied.
slider_params* slider_live_block();
void slider_slots_empty(slider_params* p);

// The two panels (message 11) and what they share.
struct gui_window;
extern gui_window slider_panels[2];
void slider_panel_build(source_ctx* ctx);
// The render's preview of a row whose panel the GUI is serving.
void slider_preview_store(int32_t row, const uint32_t* frame);
// Cell of the key grid that shows a bank, -1 none (filled by the build).
extern int32_t slider_cell_map[40];
