// The source host: the table of sources and tools, the message protocol that drives them, and
// the mixer rows with their operations. Every source, tool and the post-effect chain is one
// `source_proc`; senders build a cleared `source_ctx` per message and read answers back from it.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/input.h"

struct image;
struct gui_window;

// Message numbers.
constexpr int32_t SRC_MSG_INIT = 0;
constexpr int32_t SRC_MSG_RESET = 1;
constexpr int32_t SRC_MSG_TICK = 2;
constexpr int32_t SRC_MSG_INPUT = 3;
constexpr int32_t SRC_MSG_RENDER = 4;
constexpr int32_t SRC_MSG_SAVE = 5;
constexpr int32_t SRC_MSG_LOAD_LINE = 6;
constexpr int32_t SRC_MSG_CLOSE = 7;
constexpr int32_t SRC_MSG_ROW_COPIED = 8;
constexpr int32_t SRC_MSG_SHUTDOWN = 9;
constexpr int32_t SRC_MSG_ROW_SWAP = 10;
constexpr int32_t SRC_MSG_BUILD_PANEL = 11;
constexpr int32_t SRC_MSG_12 = 12;
constexpr int32_t SRC_MSG_POOL_READY = 13;
constexpr int32_t SRC_MSG_POOL_ADD = 14;
constexpr int32_t SRC_MSG_ROW_ROTATE = 15;
constexpr int32_t SRC_MSG_PARAMS_RESTORED = 16;
constexpr int32_t src_msg_count = 17;
// Older spellings kept for the callers written before the protocol.
constexpr int32_t src_msg_init = SRC_MSG_INIT;
constexpr int32_t src_msg_defaults = SRC_MSG_RESET;
constexpr int32_t src_msg_tick = SRC_MSG_TICK;
constexpr int32_t src_msg_input = SRC_MSG_INPUT;
constexpr int32_t src_msg_render = SRC_MSG_RENDER;
constexpr int32_t src_msg_unload = SRC_MSG_SHUTDOWN;
constexpr int32_t src_msg_pool_ready = SRC_MSG_POOL_READY;

using src_line_writer = void (*)(const char* line);

// The message context. Senders start from a cleared one ({}); a field a message does not
// list means nothing for it.
struct source_ctx {
  int32_t time_step;       // in (2): ms, or whole 20-ms ticks in tick mode; never wraps
  input_record* input;     // in: the row's copy of the input record (mouse of view row + 3)
  uint8_t focus;           // in (4): the row has the input focus
  uint8_t row;             // in: mixer row 0..5, or the stage 0..3 for the chain
  uint8_t pfx_active;      // out (chain): the stage's active flag
  uint8_t close_request;   // out: take me out of this row
  uint8_t solo_request;    // out: show this row alone
  uint8_t init_error;      // out (0)
  uint8_t wants_ticks;     // out (1): time_step in whole 20-ms ticks
  uint8_t tool_flag;       // out (0)
  uint8_t other_row;       // in (8 to the chain)
  uint8_t swap_first;      // in (10)
  uint8_t swap_second;     // in (10)
  uint8_t rotate_four;     // in (15): 0 rows 0..2, 1 rows 0..3
  int32_t speed;           // in (4): the row's speed percent
  int32_t chain_next;      // in/out (4 to the chain): -1, or the stage to run next
  const char* name;        // in (0, 13, 14): the entry's registry name
  src_line_writer write_line;  // in (5)
  const char* line;        // in (6): one parameter line
  int32_t block_size;      // out (0; the chain: every message)
  struct gui_window* panel1;      // out (11)
  struct gui_window* panel2;      // out (11)
  void* live_block;        // out (0; the chain: every message)
  void* params;            // in: the row's parameter copy, or the stage block
  uint32_t** frame;        // in (4): the variable holding the frame to render into
  uint8_t pool_kind;       // in (14)
  image* pool_item;        // in (14)
};

using source_proc = int (*)(int32_t msg, source_ctx* ctx);

// Kind flags.
constexpr uint8_t src_kind_source = 1;
constexpr uint8_t src_kind_tool = 2;
constexpr uint8_t src_kind_tool_flagged = 8;

struct source_entry {
  source_proc proc = nullptr;  // null: not built here (an enabled entry logs its skip line)
  const char* name = nullptr;  // "source_%s" / "tool_%s", data folder, picture group
  const char* short_name = nullptr;  // GUI buttons
  uint8_t kind = 0;            // bit 0 source, bit 1 tool, bit 3 tool that answered tool_flag
  uint8_t load_state = 0;      // 0 not loaded, 1 loaded, 4 initialised at start-up, never counted
  uint8_t pad[2] = {};
  struct gui_window* panel1 = nullptr;
  struct gui_window* panel2 = nullptr;
  void* live_block = nullptr;
  int32_t block_size = 0;
};
// The fixed table: src_registry_count entries, then an end row with a null procedure and name.
// Adding a source is one row in sources/table/source_table.cpp.
constexpr int32_t src_registry_count = 57;
extern source_entry source_registry[src_registry_count + 1];
// Registry index by name, -1 when no entry has it.
int32_t src_registry_find(const char* name);

struct mixer_row {
  char word[16];
  char short_word[16];
  int32_t source;          // registry index, -1 empty
  char pending[32];
  uint8_t* params;         // max_block_size bytes
  uint8_t pfx_active;
  uint8_t solo;
  uint8_t speed;           // percent
  uint8_t tick_mode;       // 1: whole 20-ms ticks
};
// Source 1, 2, 3, M, tool row, spare row, exchange buffer.
constexpr int32_t source_row_count = 7;
extern mixer_row source_rows[source_row_count];
extern uint8_t* stage_blocks[4];
extern int32_t stage_block_size;
extern void* live_stage_block;
extern int32_t input_focus;   // 0..3 row, 4 rows 0 and 1, 5..7 fader mixes, 8 tool row
// Set by a tool's panel button whose request the tool carries out when its row renders: the
// tool row then renders at the next frame even while the GUI shows another view, so the button
// acts at once. Engine thread.
extern uint8_t src_tool_render_asked;
// The loader's results live with the engine: eng_max_block (the largest live block, every
// row's parameter copy size), eng_tool_count and eng_overcontrol_row (0 none) in app/engine.h.

// The post-effect chain procedure the host calls (the chain's own by default; tests may set
// another). Null: no stage runs.
extern source_proc src_pfx_proc;

// Loader (engine thread, once after the configuration is filled): messages 0 and 13, then the
// seven row parameter copies.
void src_load_all();
// Puts the rows back to their start state (words, speed 100, empty) without messages.
void src_rows_init();
// Allocates the four stage blocks and the chain scratch copies (`stage_block_size` bytes).
void src_pfx_stages_alloc(int32_t size);

// Sending primitives.
void src_row_send(int32_t row, int32_t msg, source_ctx* ctx);
// The message to the loaded source that holds the controls (`eng_overcontrol_row`), called
// directly, without row fields; nothing when there is none.
void src_overcontrol_send(int32_t msg, source_ctx* ctx);
uint8_t src_row_pfx_send(int32_t stage, int32_t msg, source_ctx* ctx);
void src_broadcast_pool_add(uint8_t kind, image* item);

// Message 2 to rows 0..3, the tool row, the over-control source and stages 0..3 for dt ms.
void src_tick_all(int32_t elapsed_ms);
// The time step of one row for dt ms (advances the row's remainder); row 0..3, master 4.
int32_t src_tick_step(int32_t which, int32_t elapsed_ms, int32_t speed, int32_t tick_mode);
void src_tick_reset();

// Row operations.
void src_row_load_params(int32_t row);
void src_row_save_params(int32_t row);
void src_pfx_stage_to_live(int32_t stage);
void src_pfx_live_to_stage(int32_t stage);
uint8_t src_row_render(int32_t row, uint32_t** frame_var);
void src_row_render_plain(int32_t row, uint32_t** frame_var);
// With render workers a row's chained pass would run beside the chained stage's own row: while
// deferring is on, src_row_render keeps the pass, and the engine thread runs it after the rows
// (src_run_chained_pass, row by row) on the same private copy of the chained stage's block.
void src_defer_chained_passes(int on);
void src_run_chained_pass(int32_t row);
// 1 while the row's render left a chained pass to run (the thread that rendered it asks).
int src_chained_pass_pending(int32_t row);
void src_row_copy(int32_t from, int32_t to, int32_t with_post_effects);
void src_row_swap(int32_t a, int32_t b, int32_t with_post_effects);
void src_rows_rotate(int32_t count, int32_t with_post_effects);
void src_row_close(int32_t row);
void src_row_reset(int32_t row);
void src_pfx_stage_reset(int32_t stage);
void src_unload_all();
// Loading a source into a row: close, set, reset. Returns 0 for a bad row or entry.
int src_row_load(int32_t row, int32_t entry);
// Engine thread, after the rows were rendered: the closes asked for during the render pass
// get their message 7 here.
void src_render_pass_end();
// Releases the rows' parameter copies and the stage blocks (end of a run).
void src_rows_release();

// Test renderer: called for every row render in place of the row's source. It must write the
// whole frame (screen_width x screen_height) and may run on several threads at once.
using src_test_render_fn = void (*)(int32_t row, uint32_t* frame);
void src_set_test_render(src_test_render_fn fn);

// Source panels (message 11). The answer: both panels built over the same layout
// (src_panel_build), into the context's out-fields. A null p2 answers the first panel alone,
// and the second column then shows its no-panel picture.
struct gui_layout_row;
void src_panel_answer(source_ctx* ctx, gui_window* p1, gui_window* p2, const char* title,
                      const gui_layout_row* rows);
// Renders row 0..3 once without post-effects into the panels' own scratch frame (the source's
// render refreshes its preview) and returns that frame; null for other rows.
const uint32_t* src_panel_preview_render(int32_t row);
