// The Launchpad grid: eight pages of 8 x 8 pads with a row of page buttons above and a column
// of sub-bank buttons to the right, all with red/green LEDs the engine sets over MIDI. The grid
// holds the pads' targets (source texts, record states), draws pages, keeps the selected pad
// of each page and the two one-message latches the MIDI input callback fills.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "gfx/image.h"

constexpr int lp_page_count = 8;
constexpr int lp_pads_per_page = 64;
// Targets are stored without gaps: column 8 of a row is column 0 of the next row and pad 64
// of a page is pad 0 of the next page, so the list loader fills across these seams.
constexpr int lp_target_count = lp_page_count * lp_pads_per_page;
constexpr uint8_t lp_none = 255;
constexpr uint8_t lp_off = 12;  // the colour of a dark LED, ORed into every drawn colour

struct lp_pad_pos {
  uint8_t column, row;  // 255 both: none
};

struct lp_grid_t {
  uint8_t lp_page;
  uint8_t lp_sub_bank[lp_page_count];
  lp_pad_pos lp_selected[lp_page_count][8];
  char* lp_target[lp_target_count];  // owned whole file texts; null: no target
  uint8_t lp_enabled[lp_target_count];
  char* lp_target_name[lp_target_count];  // owned paths of record targets
  image lp_target_picture[lp_target_count];
  int32_t lp_record_count;
  int32_t lp_toggle_count;  // the engine has no sample toggles: stays 0
};
extern lp_grid_t lp_grid;

// Index of pad (column, row) of a page in the flat target arrays.
constexpr int32_t lp_pad_index(int32_t page, int32_t row, int32_t column) {
  return page * lp_pads_per_page + row * 8 + column;
}

// Set by the engine thread (page changes), cleared by the UI thread's redraw when it begins,
// so a request made while a redraw runs brings another one.
extern std::atomic<uint8_t> lp_redraw_request;

// Launches the frame input and the random pick leave for the engine thread's runner.
struct lp_pending_launch_t {
  const char* target;  // a source text of page 0; null: none
  int32_t half;        // the sub-bank shifted right by one: the mixer row the text goes to
};
extern lp_pending_launch_t lp_pending_launch;
extern const char* lp_pending_record;
struct lp_pending_combo_t {
  int32_t stage, slot;  // slot -1: none
};
extern lp_pending_combo_t lp_pending_combo;

// One short message handed from the MIDI callback's thread to the engine thread. The three
// values are published before `pending`.
struct lp_latch_t {
  std::atomic<uint8_t> pending;
  std::atomic<int32_t> status, data1, data2;
};
extern lp_latch_t lp_latch;
extern lp_latch_t midi_note_latch;
void lp_latch_message(uint8_t status, uint8_t data1, uint8_t data2);
void midi_latch_note(uint8_t status, uint8_t note, uint8_t velocity);
// Takes a pending message; 1 taken (and pending cleared), 0 none.
int lp_latch_take(lp_latch_t* latch, int32_t* status, int32_t* data1, int32_t* data2);

// Colour bytes: bits 0-1 red, 4-5 green.
extern const uint8_t lp_color_bright[8][8];
extern const uint8_t lp_color_dim[8][8];
extern const uint8_t lp_page_color[8];

// The grid state is shared by the engine thread and the UI thread's redraw: every operation
// below holds this lock. Code that changes `lp_page` or a sub-bank takes it too.
std::mutex& lp_grid_mutex();

// LED output: the port "midi_launch_device_out" names; without it messages are dropped.
void lp_out_open();
void lp_out_close();

void lp_draw_page_buttons();
void lp_draw_grid();
void lp_select_pad(int32_t column, int32_t row);
void lp_leds_off();
void lp_add_record_target(const char* path);
void lp_reload_record_target(const char* path);
void lp_pick_random_record_target();
// Copies text to out (out_size bytes) with every "%source%" replaced by the row's short word.
void lp_expand_source(char* out, size_t out_size, const char* text, int32_t row);

// Start-up with a Launchpad: LEDs to their start colours, the grid reset, the launcher list
// "sormandelix/launcher/list.txt" read, with "launchpad_load_states" the saved states added,
// the record pads counted and the page drawn.
void lp_startup();
// Releases every target, name and picture and resets the grid (end of a run, tests).
void lp_grid_free();
// Engine thread, once a frame: a pending record target or source launch is inserted as events
// at the engine time; a pending combo is applied to its stage.
void lp_grid_run_pending();
