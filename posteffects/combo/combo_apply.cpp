// Applying a combo to a stage, the per-tick step (fade, scroll, automatic change) and the
// GUI's manual fade switch.
#include <cstring>

#include "core/mem.h"
#include "core/rng.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/combo/combo.h"
#include "sources/host/source_host.h"

namespace {
// Puts a combo's settings into a stage, either at once or as a cross-fade that later ticks carry
// out. combo_apply copies the stage's block and the row's block into the stage's combo_state, and
// combo_tick then mixes the two until the fade time is up. Outside a fade, combo_tick scrolls the
// picture and lets autochange pick the next row, which goes back through combo_apply. Every fade
// ends in end_fade, which clears the fade state and the block's transition bytes.
pe_settings* stage_block(int32_t stage) {
  if (stage < 0 || stage > 3) return nullptr;
  return reinterpret_cast<pe_settings*>(stage_blocks[stage]);
}

int32_t wrap(int64_t v, int32_t size) {
  if (size <= 0) return 0;
  // The remainder keeps the sign of v, so negative positions need size added: -30 in a width of
  // 640 becomes 610.
  v %= size;
  return static_cast<int32_t>(v < 0 ? v + size : v);
}

// Where the target's scroll position will be when the fade ends.
int32_t predicted(int32_t pos, int32_t shift, int32_t delay, int32_t steps, int32_t size) {
  // A delay of 256 stops the movement and 0 gives the full shift per step. With shift 3, delay 128
  // and 50 steps it is 75, so 1250 on a 1280 wide frame ends at 45.
  const int64_t moved = static_cast<int64_t>(shift) * (256 - delay) * steps / 256;
  return wrap(pos + moved, size);
}

// The ends of a fade, however it ends, leave no transition running.
void end_fade(combo_state& cs, pe_settings* block) {
  cs.fading = 0;
  cs.percent = 0;
  combo_clear_transitions(block);
}

// The row an autochange step picks, counting only rows still in use.
int32_t nth_selected(const combo_state& cs, int32_t index) {
  for (int32_t r = 0; r < combo_rows; ++r) {
    // Must be the same test as the count in autochange, or an index below that count could find no
    // row.
    if (!cs.selected[r] || !combo_table[r].used || !combo_table[r].settings) continue;
    if (index-- == 0) return r;
  }
  return -1;
}

void autochange(int32_t stage, combo_state& cs, int32_t dt) {
  cs.counter += dt;
  int32_t c = 0;
  for (int32_t r = 0; r < combo_rows; ++r)
    c += cs.selected[r] && combo_table[r].used && combo_table[r].settings ? 1 : 0;
  if (c == 0) return;
  const int32_t time = cs.time < 1 ? 1 : cs.time;
  // Length of one round in steps. Pingpong has 2c - 1 turns: three rows at time 2 give 500 steps,
  // and k = 0..4 picks rows 0, 1, 2, 2, 1 before starting over.
  const int64_t limit = cs.mode == 2 ? (100LL * c - 50) * time : 50LL * time * c;
  if (cs.counter >= limit || cs.counter < 0) cs.counter = 0;
  const int32_t k = cs.counter / (time * 50);
  // A row is applied only when the turn changes. The reset value -1 makes the first tick apply
  // one, and a single selected row is not applied again.
  if (k == cs.step) return;
  cs.step = k;
  int32_t index = k;
  if (cs.mode == 1) index = c - 1 - k;
  else if (cs.mode == 2) index = k < c ? k : 2 * c - 1 - k;
  else if (cs.mode == 3) index = eng_rand() % c;
  const int32_t row = nth_selected(cs, index);
  if (row >= 0) combo_apply(stage, row);
}
}  // namespace

void combo_apply(int32_t stage, int32_t row) {
  pe_settings* p = stage_block(stage);
  if (!p || row < 0 || row > combo_def_row) return;
  const combo_slot& slot = combo_table[row];
  // The def row is exempt from the used test and needs only settings.
  if (!slot.settings || (row < combo_rows && !slot.used)) return;
  combo_state& cs = pe_combo_state[stage];
  if (cs.fade) {
    // The target is copied now: a row deleted during the fade is never read again.
    std::memcpy(&cs.source, p, sizeof cs.source);
    std::memcpy(&cs.target_block, slot.settings, sizeof cs.target_block);
    cs.target = row;
    cs.fading = 1;
    cs.position = 0;
    cs.percent = 0;
    p->delux_percent = 0;
    pe_live_block.delux_percent = 0;
    const int32_t d = (cs.fade_time < 1 ? 1 : cs.fade_time) * 10;
    const pe_settings& g = cs.target_block;
    cs.end_x = predicted(g.pos_x, g.shift_x, g.shift_delay, d, screen_width);
    cs.end_y = predicted(g.pos_y, g.shift_y, g.shift_delay, d, screen_height);
  } else {
    std::memcpy(p, slot.settings, sizeof *p);
    // The copied cache keys describe tables built for another block, so they are dropped to force
    // a rebuild.
    pe_invalidate_tables(p);
    end_fade(cs, p);
  }
  src_pfx_stage_to_live(stage);
}

void combo_set_manual(int32_t stage, uint8_t on) {
  if (stage < 0 || stage > 3) return;
  combo_state& cs = pe_combo_state[stage];
  cs.manual = on ? 1 : 0;
  // The block keeps the mixed values it had reached.
  if (!on && cs.fading) end_fade(cs, stage_block(stage));
}

void combo_tick(source_ctx* ctx) {
  if (!ctx) return;
  const int32_t stage = pe_stage(ctx);
  pe_settings* p = pe_block(ctx);
  if (!p || stage < 0 || stage > 3) return;
  const int32_t dt = ctx->time_step;
  combo_state& cs = pe_combo_state[stage];
  if (cs.fading) {
    const int32_t ft = cs.fade_time < 1 ? 1 : cs.fade_time;
    const int32_t t_end = ft * 10;
    // The slider sets the position in manual mode, and time sets the percent otherwise. With fade
    // time 5, percent 128 gives position 25, and position 25 gives percent 127.
    if (cs.manual) cs.position = cs.percent * 10 * ft / 255;
    else cs.percent = static_cast<int32_t>(static_cast<int64_t>(cs.position) * 255 / t_end);
    if (cs.fade_delux) p->delux_percent = cs.percent;
    combo_crossfade(stage, p);
    cs.position += dt;
    if (cs.position >= t_end && !cs.manual) {
      // Ends on the exact target values instead of the last mix; the positions are then replaced
      // by where scrolling would have taken them.
      std::memcpy(p, &cs.target_block, sizeof *p);
      pe_invalidate_tables(p);
      p->pos_x = cs.end_x;
      p->pos_y = cs.end_y;
      end_fade(cs, p);
      return;
    }
  } else {
    // Skipped during a fade, so the autochange counter stands still until the fade is over.
    pe_tick_scroll(p, dt);
    if (cs.autochange) autochange(stage, cs, dt);
  }
  for (param_gen& g : p->pe_gen_set) gen_step(&g, dt, 1);
}
