// Combos: named copies of a whole post-effect settings block, the table they live in, their
// files, and the per-stage state that applies, changes and cross-fades them.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "posteffects/chain/pe_settings.h"

struct source_ctx;

constexpr int32_t combo_rows = 450;    // loadable and savable rows 0..449
constexpr int32_t combo_def_row = 450;  // the "def" row: only its settings are used
constexpr int32_t combo_text_size = 64;

struct combo_slot {
  uint8_t used;
  char name[combo_text_size];         // upper case, at most 63 characters
  char description[combo_text_size];  // at most 63 characters
  image label;                        // 8-bit name picture (empty without a GUI)
  image icon;                         // 32-bit picture shown for the combo
  pe_settings* settings;              // owned by the slot
};
extern combo_slot combo_table[combo_rows + 1];
// Used rows 0..449: counted at the end of loading, kept by save and delete.
extern int32_t combo_count;

struct combo_state {
  uint8_t mark[combo_rows];
  uint8_t selected[combo_rows];
  uint8_t autochange;
  int32_t mode;  // 0 upward, 1 downward, 2 pingpong, 3 rand
  int32_t time;  // 1..255: one combo lasts time x 50 steps
  int32_t step;  // last autochange step taken
  uint8_t fade;
  uint8_t fading;
  int32_t target;
  int32_t fade_time;  // the fade lasts fade_time x 10 steps
  int32_t position;
  int32_t percent;  // 0..255
  uint8_t manual;
  uint8_t fade_delux;
  uint8_t page;
  pe_settings source;  // the stage's block when the fade started
  pe_settings target_block;  // the target row's block when the fade started
  int32_t counter;
  int32_t end_x, end_y;
};
extern combo_state pe_combo_state[4];
// All zero, then time 1, step -1, fade time 5.
void pe_combo_state_reset(int32_t stage);

// Start-up: every "*.cmb" of "dat/sormandelix/combos/" into the table, the def row, the
// count. Returns 1. A second call releases what the first loaded.
int combo_load_all();
// Frees every row's settings and pictures and clears the table.
void combo_release();
// Frees one row (the GUI's delete) and clears its used byte.
void combo_free_row(int32_t row);

// Writes the first free row from the live block and its .cmb file from the stage's lines,
// plus the icon (a 64 x 24 32-bit picture, or null for a blank one). The row, or -1. An icon
// that cannot be written is logged and the file names none (the row keeps the picture).
int32_t combo_save(int32_t stage, const char* name, const char* description, const image* icon);
// How the last combo_save ended, for the page that asked for it (each fault is logged once).
enum : int32_t {
  combo_saved = 0,
  combo_saved_without_icon = 1,  // the icon's file could not be written
  combo_unsaved_no_name = 2,
  combo_unsaved_table_full = 3,
  combo_unsaved_no_file = 4,  // the .cmb file could not be written
  combo_unsaved_no_memory = 5,
};
extern int32_t combo_save_result;
// The icon's writer, tga_save's form without its own log line (the save logs the failure);
// a test puts one here that fails.
extern int (*combo_icon_writer)(const char* name, const uint8_t* pixels, int32_t width, int32_t height,
                                int kind, bool in_dat);

// One "combo" command line for the stage in ctx->row ("select", "apply", "autochange"...).
void combo_command(source_ctx* ctx);
// Applies a row to a stage: at once, or as the start of a cross-fade.
void combo_apply(int32_t stage, int32_t row);
// Message 2's step of a stage: the running fade, else scroll and autochange; then the
// generators.
void combo_tick(source_ctx* ctx);
// The interpolated settings of the stage's running fade written into block.
void combo_crossfade(int32_t stage, pe_settings* block);
// The GUI's fade slider: switching manual off ends a running fade where it stands.
void combo_set_manual(int32_t stage, uint8_t on);
// Clears the fade percent and every transition byte of a block.
void combo_clear_transitions(pe_settings* block);
