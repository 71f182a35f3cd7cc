// The source host as the engine shell sees it: the table of sources and tools, the mixer rows
// and the row render call. Until sources exist the table is empty and an empty row renders
// black; tests may install a row renderer of their own.
#pragma once
#include <atomic>
#include <cstdint>

// The message context of a source or post-effect procedure.
struct source_ctx {
  int32_t row;             // mixer row, or the post-effect stage for the chain
  uint8_t init_error;      // out
  uint8_t tool;            // out
  const char* name;        // table name
  int32_t block_size;      // out: live parameter block size
  void* block;             // out: live parameter block
  const void* input;       // message 3: the input record
  uint32_t** frame;        // message 4: the frame slot to render into
};

// Messages the shell sends.
constexpr int src_msg_init = 0;
constexpr int src_msg_defaults = 1;
constexpr int src_msg_tick = 2;
constexpr int src_msg_input = 3;
constexpr int src_msg_render = 4;
constexpr int src_msg_unload = 9;
constexpr int src_msg_pool_ready = 13;

using source_proc = int (*)(int32_t message, source_ctx* ctx);

struct source_entry {
  source_proc proc;        // null ends the table
  const char* name;
  uint8_t kind;            // bit 0 source, bit 1 tool, bit 3 tool that reported the tool flag
  uint8_t load_state;      // 0 not loaded, 1 loaded and listed, 4 preset
  void* block;
  int32_t block_size;
};
extern source_entry source_registry[];

struct mixer_row {
  int32_t source_index;    // registry index, -1 when empty
  uint8_t* params;         // parameter copy of eng_max_block bytes
};
constexpr int source_row_count = 7;  // Source 1, 2, 3, M, tool row, spare view row, swap row
extern mixer_row source_rows[source_row_count];
extern int32_t src_input_focus;

// The post-effect chain's live block where the rows find it, and the four stage copies.
extern void* pe_live_block;
extern int32_t pe_live_size;
extern uint8_t* pe_stage_copy[4];

// Renders mixer row `row` into *frame_slot: the row's source, then its post-effect stage.
void src_row_render(int32_t row, uint32_t** frame_slot);
void src_row_copy(int32_t from, int32_t to, int32_t with_post_effects);
void src_row_swap(int32_t a, int32_t b, int32_t with_post_effects);
void src_rows_rotate(int32_t count, int32_t with_post_effects);
// Releases the rows' parameter copies and stage copies (end of a run).
void src_rows_release();

// Test renderer: called for every row render in place of the row's source. It must write the
// whole frame (screen_width x screen_height) and may run on several threads at once.
using src_test_render_fn = void (*)(int32_t row, uint32_t* frame);
void src_set_test_render(src_test_render_fn fn);
