// The post-effect chain: the effect table, the live block, the per-stage buffers and the
// chain procedure's pieces that effects and tests reach.
#pragma once
#include <cstdint>

#include "posteffects/chain/pe_settings.h"
#include "posteffects/combo/combo.h"
#include "sources/host/source_host.h"

struct pe_effect {
  const char* label;
  const char* key;  // the "pipeline" line's name for the effect
  void (*process)(source_ctx* ctx);
  bool (*active)(const pe_settings* block);
};
// Sixty rows; the row index is the effect number. An effect not built yet has no process and
// no predicate (never active).
extern pe_effect pe_effects[pe_effect_count];

extern pe_settings pe_live_block;

// Message 1's work on the live block for a stage (defaults, generators, order, layout, combo
// state, cleared frame memories).
void pe_defaults_message(int32_t stage);

// Per-stage buffers. Frames are W x (H + 1) pixels like the pool's; the frame kinds move
// between stages by exchange.
extern uint32_t* pe_shot_buf[4];
extern uint32_t* pe_feedback_buf[4];
extern uint32_t* pe_merge_buf[4];
extern uint32_t* pe_gapper_bufs[4][2];
extern int32_t* pe_zoom_map[4];
extern uint8_t* pe_emboss_table[4];
extern int32_t* pe_offset_map[4];
extern int32_t* pe_lens_map[4];
extern int32_t* pe_twirl_map[4];
// A stage's frame-sized buffer in one of the slots above (shot, feedback, merge, gapper, zoom or
// offset map): made zeroed, like the pool's, by the first effect of the stage that needs it
// (the stage's own thread, so no two threads share a slot), kept until pe_release. Null when
// memory ran out.
uint32_t* pe_stage_frame(uint32_t*& slot);
int32_t* pe_stage_map(int32_t*& slot);
// The second work frame of a stage (the pool's frame_work2).
uint32_t*& pe_work_frame2(int32_t stage);

// The stage's block as the context carries it.
inline pe_settings* pe_block(source_ctx* ctx) { return static_cast<pe_settings*>(ctx->params); }
inline int32_t pe_stage(const source_ctx* ctx) { return ctx->row; }

// A parameter modulated for this frame: g 0 the stored value; 1..6 generator g added and
// clamped; 76/77 the touch-pad stores into the field (this frame keeps the old value); pair
// codes on a single value add nothing.
int32_t pe_mod_value(pe_settings* block, int32_t stage, int32_t* field, uint8_t g, int32_t lo, int32_t hi);
// An (x, y) pair modulated by a pair code (12, 34, 56) or the touch-pad pair (75).
void pe_mod_pair(pe_settings* block, int32_t stage, int32_t* x, int32_t* y, uint8_t g, int32_t xlo,
                 int32_t xhi, int32_t ylo, int32_t yhi, int32_t* out_x, int32_t* out_y);

int32_t pe_count_active(int32_t stage);
void pe_active_names(int32_t stage, char* out, int32_t size);

// The runner of message 4 on a block (sorts the order, runs the active effects); sets
// *chain_next when the block chains.
void pe_run_pipeline(source_ctx* ctx, pe_settings* block, int32_t chained);
// Scroll position step of message 2.
void pe_tick_scroll(pe_settings* block, int32_t step);

// Start-up (message 0) and the overlay list; pe_release frees what start-up made (also done
// before a second start-up).
void pe_startup();
// Rebuilds the overlay list from the picture pool; with the GUI present it then calls the
// hook the console installs, which refits the editor's ranges to the new list.
void pe_refresh_picture_list();
extern void (*pe_picture_list_hook)();
void pe_release();
// A stage's exchanged buffers could not be allocated: the effects that need them stay off.
extern uint8_t pe_buffers_ok;
