// The chain procedure: one message procedure serving stages 0..3.
#include "posteffects/chain/pe_chain.h"

#include <cstring>

#include "core/midi_controls.h"
#include "core/globals.h"
#include "core/mem.h"
#include "gui/gui.h"
#include "gui/gui_text.h"
#include "posteffects/chain/pe_input.h"
#include "posteffects/chain/pe_order.h"
#include "posteffects/kernels/mesh.h"
#include "posteffects/posteffects.h"

// Answers host messages for one of four stages by working on that stage's settings block and frame
// buffers. The handler checks the stage number and passes the work on: rendering sorts the effects
// and runs the active ones, saving and loading go through the settings-key code, and copy, swap
// and rotate messages make the buffers follow the settings. The buffer arrays are shared and
// indexed by stage, so a swap or rotation moves pointers and no pixels. The live block is where a
// reset builds the defaults; its address is handed to the host after every message that brings a
// context.
pe_settings pe_live_block;

namespace {
bool stage_ok(int32_t s) { return s >= 0 && s < 4; }

int64_t frame_px() { return static_cast<int64_t>(screen_width) * screen_height; }

// Does nothing for a null or identical pointer, so callers can pass on a buffer that could not be
// made. The extra row the buffers carry is not copied.
void copy_frame(uint32_t* dst, const uint32_t* src) {
  if (dst && src && dst != src) std::memcpy(dst, src, static_cast<size_t>(frame_px()) * 4);
}

void clear_frame(uint32_t* f) {
  if (f) std::memset(f, 0, static_cast<size_t>(frame_px()) * 4);
}

// Runs downwards so that each slot is read before it is overwritten. With three stages slot 3
// keeps its pointer.
template <typename T>
void rotate_slots(T* (&slots)[4], int32_t four) {
  // New stage 1 = old 0, 2 = old 1, 0 = old 2 (or 3 = old 2, 0 = old 3 with the master).
  const int32_t n = four ? 4 : 3;
  T* last = slots[n - 1];
  for (int32_t i = n - 1; i > 0; --i) slots[i] = slots[i - 1];
  slots[0] = last;
}

// A buffer not made yet reads as cleared: the target then gets a cleared frame too.
void copy_stage_frame(uint32_t*& dst, const uint32_t* src) {
  // The target buffer is made here on first need and stays in its slot, which is why dst is a
  // reference.
  if (src) copy_frame(pe_stage_frame(dst), src);
  else clear_frame(dst);
}

// Copies only the frame memories whose effect is on in the given block; the others keep their old
// content.
void stage_copied(int32_t from, int32_t to, pe_settings* block) {
  if (!stage_ok(from) || !stage_ok(to) || from == to || !block) return;
  if (block->screenshot_held) copy_stage_frame(pe_shot_buf[to], pe_shot_buf[from]);
  if (block->feedback) copy_stage_frame(pe_feedback_buf[to], pe_feedback_buf[from]);
  if (block->merge) copy_stage_frame(pe_merge_buf[to], pe_merge_buf[from]);
  if (block->gapper)
    for (int k = 0; k < 2; ++k) copy_stage_frame(pe_gapper_bufs[to][k], pe_gapper_bufs[from][k]);
  // The zoom, emboss and offset tables were not copied, so their markers are reset and the target
  // cannot take its old tables for the new settings.
  pe_invalidate_tables(block);
}

// The tables change places together with the frame memories, so this path resets no markers,
// unlike a copy or a rotation.
void stages_swapped(int32_t a, int32_t b) {
  if (!stage_ok(a) || !stage_ok(b) || a == b) return;
  mem_swap_ptr(pe_shot_buf[a], pe_shot_buf[b]);
  mem_swap_ptr(pe_feedback_buf[a], pe_feedback_buf[b]);
  mem_swap_ptr(pe_merge_buf[a], pe_merge_buf[b]);
  mem_swap_ptr(pe_zoom_map[a], pe_zoom_map[b]);
  mem_swap_ptr(pe_emboss_table[a], pe_emboss_table[b]);
  mem_swap_ptr(pe_gapper_bufs[a][0], pe_gapper_bufs[b][0]);
  mem_swap_ptr(pe_gapper_bufs[a][1], pe_gapper_bufs[b][1]);
  mem_swap_ptr(pe_offset_map[a], pe_offset_map[b]);
}

void stages_rotated(int32_t stage, int32_t four, pe_settings* block) {
  if (block) pe_invalidate_tables(block);
  // The arrays are common to all stages, so stage 0 turns them for everyone. If each stage did it,
  // the pointers would move on several times.
  if (stage != 0) return;
  rotate_slots(pe_shot_buf, four);
  rotate_slots(pe_feedback_buf, four);
  rotate_slots(pe_merge_buf, four);
  // The gapper pairs are stored per stage, while rotate_slots wants one pointer per stage, so each
  // half is gathered, turned and written back.
  uint32_t* g0[4];
  uint32_t* g1[4];
  for (int s = 0; s < 4; ++s) {
    g0[s] = pe_gapper_bufs[s][0];
    g1[s] = pe_gapper_bufs[s][1];
  }
  rotate_slots(g0, four);
  rotate_slots(g1, four);
  for (int s = 0; s < 4; ++s) {
    pe_gapper_bufs[s][0] = g0[s];
    pe_gapper_bufs[s][1] = g1[s];
  }
}

// The line writer of message 5 is a plain function pointer: the context's writer is handed
// through this per-thread slot.
thread_local src_line_writer save_writer = nullptr;
void save_line(const char* line) {
  if (save_writer) save_writer(line);
}
}  // namespace

// A reference has to be returned in any case, so a bad stage number falls back to slot 0.
uint32_t*& pe_work_frame2(int32_t stage) { return frame_pool.frame_work2[stage_ok(stage) ? stage : 0]; }

void pe_defaults_message(int32_t stage) {
  pe_settings_defaults(&pe_live_block);
  if (gui_present) {
    gui_pfx_layout_labels(&pe_live_block);
    gui_pfx_pipeline_dirty = 1;
  }
  pe_combo_state_reset(stage);
  if (stage_ok(stage)) {
    if (pe_offset_map[stage]) std::memset(pe_offset_map[stage], 0, static_cast<size_t>(frame_px()) * 4);
    clear_frame(pe_feedback_buf[stage]);
    clear_frame(pe_merge_buf[stage]);
  }
}

// The shift is scaled by (256 - shift_delay) / 256 for each step: shift_x 8 with shift_delay 128
// and step 1 moves 4 pixels, while shift_x 1 is truncated to no move. One wrap is enough as long
// as a call moves less than a frame.
void pe_tick_scroll(pe_settings* b, int32_t step) {
  const int64_t f = static_cast<int64_t>(256 - b->shift_delay) * step;
  b->pos_x += static_cast<int32_t>(b->shift_x * f / 256);
  b->pos_y += static_cast<int32_t>(b->shift_y * f / 256);
  if (b->pos_x < 0) b->pos_x += screen_width;
  else if (b->pos_x >= screen_width) b->pos_x -= screen_width;
  if (b->pos_y < 0) b->pos_y += screen_height;
  else if (b->pos_y >= screen_height) b->pos_y -= screen_height;
}

int32_t pe_mod_value(pe_settings* b, int32_t stage, int32_t* field, uint8_t g, int32_t lo, int32_t hi) {
  // Read first, because the touch-pad call may store a new value into the field.
  const int32_t v = *field;
  if (g == 0) return v;
  if (g == 76 || g == 77) {
    midi_touchpad_param(stage, field, g, lo, hi);
    return v;
  }
  if (g < 1 || g > 6) return v;  // pair codes add nothing to a single value
  return gen_apply(v, &b->pe_gen_set[g - 1], lo, hi, 0);
}

void pe_mod_pair(pe_settings* b, int32_t stage, int32_t* x, int32_t* y, uint8_t g, int32_t xlo,
                 int32_t xhi, int32_t ylo, int32_t yhi, int32_t* out_x, int32_t* out_y) {
  *out_x = *x;
  *out_y = *y;
  if (g == 75) {
    // Code 75 is split into 76 for x and 77 for y. The outputs already hold the old pair, which
    // this frame keeps.
    midi_touchpad_param(stage, x, 76, xlo, xhi);
    midi_touchpad_param(stage, y, 77, ylo, yhi);
    return;
  }
  gen_apply_pair(out_x, out_y, b->pe_gen_set, g, xlo, xhi, ylo, yhi, 0);
}

void pe_run_pipeline(source_ctx* ctx, pe_settings* block, int32_t chained) {
  const int32_t stage = pe_stage(ctx);
  // A stage reached through a chain runs its effects even with allfx off.
  if (block->allfx || chained) {
    gui_pfx_sort_order(stage, block);
    for (int32_t i = 0; i < pe_effect_count; ++i) {
      const int32_t e = block->order[i];
      if (e < 0 || e >= pe_effect_count) continue;
      const pe_effect& fx = pe_effects[e];
      if (fx.active && fx.process && fx.active(block)) fx.process(ctx);
    }
  }
  // Done even when the effects were skipped. The mask keeps the target within 0..3.
  if (block->plusfx) ctx->chain_next = block->plusfx_pos & 3;
}

int32_t pe_count_active(int32_t stage) {
  if (!stage_ok(stage) || !stage_blocks[stage]) return 0;
  const pe_settings* b = reinterpret_cast<const pe_settings*>(stage_blocks[stage]);
  int32_t n = 0;
  for (int32_t i = 0; i < pe_effect_count; ++i) {
    const int32_t e = b->order[i];
    if (e >= 0 && e < pe_effect_count && pe_effects[e].active && pe_effects[e].active(b)) ++n;
  }
  return n;
}

void pe_active_names(int32_t stage, char* out, int32_t size) {
  if (!out || size <= 0) return;
  // Set before the stage check, so a bad stage or one without a block yields an empty string.
  out[0] = 0;
  if (!stage_ok(stage) || !stage_blocks[stage]) return;
  const pe_settings* b = reinterpret_cast<const pe_settings*>(stage_blocks[stage]);
  int32_t shown = 0;
  for (int32_t i = 0; i < pe_effect_count && shown < 4; ++i) {
    const int32_t e = b->order[i];
    if (e < 0 || e >= pe_effect_count || !pe_effects[e].active || !pe_effects[e].active(b)) continue;
    const size_t used = std::strlen(out);
    // Once the text is cut, used is size - 1 and later calls have room for the terminator alone,
    // so the buffer is not overrun.
    std::snprintf(out + used, static_cast<size_t>(size) - used, "%s\n", pe_effects[e].label);
    ++shown;
  }
}

int pe_proc(int32_t message, source_ctx* ctx) {
  const int32_t msg = message & 0xFF;
  if (msg == SRC_MSG_INIT) pe_startup();
  if (msg == SRC_MSG_SHUTDOWN) pe_vectorize_mesh_free();
  if (ctx) {
    const int32_t stage = ctx->row;
    pe_settings* block = pe_block(ctx);
    if (stage_ok(stage)) switch (msg) {
        case SRC_MSG_RESET:
          pe_defaults_message(stage);
          break;
        case SRC_MSG_TICK:
          if (block) combo_tick(ctx);
          break;
        case SRC_MSG_INPUT:
          if (block) pe_chain_input(ctx, block);
          break;
        case SRC_MSG_RENDER:
          if (block && ctx->frame && *ctx->frame) {
            // Any value but -1 marks a chained run. It is read and cleared before the pipeline,
            // which may set it again for the next stage.
            const int32_t chained = ctx->chain_next != -1;
            ctx->chain_next = -1;
            pe_run_pipeline(ctx, block, chained);
          }
          break;
        case SRC_MSG_SAVE:
          if (block && ctx->write_line) {
            save_writer = ctx->write_line;
            pe_write_block(block, save_line);
            save_writer = nullptr;
          }
          break;
        case SRC_MSG_LOAD_LINE:
          if (block && ctx->line) pe_parse_line(ctx->line, block, stage);
          break;
        case SRC_MSG_ROW_COPIED:
          stage_copied(ctx->other_row, stage, block);
          break;
        case SRC_MSG_ROW_SWAP:
          stages_swapped(ctx->swap_first, ctx->swap_second);
          break;
        case SRC_MSG_ROW_ROTATE:
          stages_rotated(stage, ctx->rotate_four, block);
          break;
        case SRC_MSG_PARAMS_RESTORED:
          if (block) pe_invalidate_tables(block);
          break;
        default:
          break;
      }
    ctx->live_block = &pe_live_block;
    ctx->block_size = static_cast<int32_t>(sizeof(pe_settings));
    ctx->pfx_active = pe_live_block.screenshot_held;
  }
  return 0;
}
