// The message protocol: sending to a row and to the chain, the loader, the tick time steps.
#include "sources/host/source_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cfg.h"
#include "core/eng_settings.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/mem.h"
#include "gui/gui.h"
#include "mixer/mix_routing.h"
#include "sources/host/source_host_internal.h"

source_proc src_pfx_proc = nullptr;

namespace {
// Remainders of the tick: rows 0..3 and the master.
int32_t tick_rem[5] = {};
}  // namespace

bool src_row_ok(int32_t row) { return row >= 0 && row <= 5; }

source_entry* src_row_entry(int32_t row) {
  if (!src_row_ok(row)) return nullptr;
  const int32_t s = source_rows[row].source;
  if (s < 0 || s >= src_registry_count) return nullptr;
  source_entry* e = &source_registry[s];
  return e->proc ? e : nullptr;
}

source_entry source_registry[src_registry_count + 1] = {};

int32_t src_registry_find(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < src_registry_count; ++i)
    if (source_registry[i].name && std::strcmp(source_registry[i].name, name) == 0) return i;
  return -1;
}

void src_row_empty(int32_t row) {
  source_rows[row].source = -1;
  source_rows[row].pending[0] = 0;
}

// Calls the row's source with the row fields set; the caller's other fields pass unchanged.
// Returns 0 when nothing was sent (empty row, bad index).
int src_row_call(int32_t row, int32_t msg, source_ctx* ctx, input_record* copy) {
  ctx->close_request = 0;
  ctx->solo_request = 0;
  source_entry* e = src_row_entry(row);
  if (!e || msg < 0 || msg >= src_msg_count) return 0;
  *copy = app_input;
  app_ctx_set_mouse(copy, row + 3);
  ctx->input = copy;
  ctx->row = static_cast<uint8_t>(row);
  ctx->params = source_rows[row].params;
  e->proc(msg, ctx);
  return 1;
}

void src_row_send(int32_t row, int32_t msg, source_ctx* ctx) {
  if (!ctx || !src_row_ok(row)) return;
  input_record copy;
  if (!src_row_call(row, msg, ctx, &copy)) return;
  ctx->input = nullptr;  // the copy dies here
  src_row_answers(row, ctx);
}

void src_row_answers(int32_t row, source_ctx* ctx) {
  if (ctx->close_request) {
    ctx->close_request = 0;
    source_ctx c{};
    input_record copy;
    // A source asking to close while closing gets message 7 once more, no further.
    src_row_call(row, SRC_MSG_CLOSE, &c, &copy);
    src_row_empty(row);
  }
  if (ctx->solo_request) source_rows[row].solo = 1;
}

uint8_t src_row_pfx_send(int32_t stage, int32_t msg, source_ctx* ctx) {
  if (!ctx || stage < 0 || stage > 3 || !src_pfx_proc || msg < 0 || msg >= src_msg_count) return 0;
  input_record copy = app_input;
  app_ctx_set_mouse(&copy, stage + 3);
  ctx->row = static_cast<uint8_t>(stage);
  ctx->input = &copy;
  ctx->params = stage_blocks[stage];
  src_pfx_proc(msg, ctx);
  ctx->input = nullptr;
  source_rows[stage].pfx_active = ctx->pfx_active;
  return ctx->pfx_active;
}

void src_broadcast_pool_add(uint8_t kind, image* item) {
  for (int32_t i = 0; i < src_registry_count; ++i) {
    source_entry& e = source_registry[i];
    if (!e.proc || e.load_state == 0) continue;
    source_ctx c{};
    c.name = e.name;
    c.pool_kind = kind;
    c.pool_item = item;
    e.proc(SRC_MSG_POOL_ADD, &c);
  }
}

bool src_startup_marks[src_registry_count] = {};

void src_load_all() {
  const bool off = cfg_has("sources_off") != 0;
  eng_max_block = 0;
  eng_tool_count = 0;
  eng_overcontrol_row = 0;
  for (int32_t i = 0; i < src_registry_count; ++i) {
    // A quit (SIGINT, the close box) between sources ends the loading: the start-up goes on
    // to the ordered shutdown with the sources loaded so far, the rest untouched.
    if (eng_state.load(std::memory_order_acquire) == 2) break;
    source_entry& e = source_registry[i];
    if (!e.name) continue;  // a free place in the table
    const bool is_source = (e.kind & src_kind_source) != 0;
    const char* word = is_source ? "SOURCE" : "TOOL";
    char key[96];
    std::snprintf(key, sizeof key, is_source ? "source_%s" : "tool_%s", e.name);
    const bool enabled = !off && cfg_has(key);
    if (e.load_state == 4) {
      e.load_state = 0;
      src_startup_marks[i] = true;
    } else if (enabled && e.load_state == 0) {
      log_msg("%s > %s < loading", word, e.name);
      e.load_state = 1;
    } else {
      continue;
    }
    source_ctx ctx{};
    ctx.name = e.name;
    if (!e.proc) {
      // Not built here: skipped as a failed initialisation.
      ctx.init_error = 1;
    } else {
      const int64_t before = mem_total.load();
      e.proc(SRC_MSG_INIT, &ctx);
      const int64_t grown_mb = (mem_total.load() - before) / (1 << 20);
      if (e.load_state != 0 && grown_mb > 32)
        log_msg("%s > %s < use %d MB", word, e.name, static_cast<int>(grown_mb));
    }
    // Rows take only loaded entries: a place initialised from load state 4 sizes no copy.
    if (!src_startup_marks[i] && ctx.block_size > eng_max_block) eng_max_block = ctx.block_size;
    if (ctx.init_error) {
      log_msg("source > %s < skipping due to error", e.name);
      e.load_state = 0;
      e.live_block = nullptr;
      e.block_size = 0;
      continue;
    }
    e.live_block = ctx.live_block;
    e.block_size = ctx.block_size < 0 ? 0 : ctx.block_size;
    if (e.kind & src_kind_tool) {
      if (ctx.tool_flag) e.kind |= src_kind_tool_flagged;
      ++eng_tool_count;
    }
    char over[112];
    std::snprintf(over, sizeof over, "source_%s_overcontrol", e.name);
    if (cfg_has(over)) eng_overcontrol_row = i;
  }
  for (int32_t i = 0; i < src_registry_count; ++i) {
    source_entry& e = source_registry[i];
    if (!e.proc || e.load_state == 0) continue;
    source_ctx c{};
    c.name = e.name;
    e.proc(SRC_MSG_POOL_READY, &c);
  }
  src_rows_alloc(eng_max_block);
}

void src_tick_reset() {
  for (auto& r : tick_rem) r = 0;
}

int32_t src_tick_step(int32_t which, int32_t elapsed_ms, int32_t speed, int32_t tick_mode) {
  if (which < 0 || which > 4) return 0;
  // A stalled clock must not turn into a negative or huge step.
  int64_t dt = elapsed_ms < 0 ? 0 : elapsed_ms;
  int64_t d = which == 4 ? dt : dt * (speed < 0 ? 0 : speed) / 100;
  const int64_t sum = tick_rem[which] + d;
  tick_rem[which] = static_cast<int32_t>(sum % 20);
  const int64_t ticks = sum / 20;
  const int64_t step = (which == 4 || tick_mode) ? ticks : d;
  return static_cast<int32_t>(step > 0x7FFFFFFF ? 0x7FFFFFFF : step);
}

void src_tick_all(int32_t elapsed_ms) {
  const int32_t m = src_tick_step(4, elapsed_ms, 100, 1);
  // The context of the last row send, as that send left it: the over-control source's.
  source_ctx last{};
  for (int32_t r = 0; r < 4; ++r) {
    source_ctx c{};
    c.time_step = src_tick_step(r, elapsed_ms, source_rows[r].speed, source_rows[r].tick_mode);
    src_row_send(r, SRC_MSG_TICK, &c);
    last = c;
  }
  if (eng_tool_count > 0) {
    // The tool row has no remainder of its own: it gets row 3's step.
    source_ctx c{};
    c.time_step = last.time_step;
    src_row_send(4, SRC_MSG_TICK, &c);
    last = c;
  }
  // The row's copy of the input record died with its send: the engine's own stands in.
  last.time_step = m;
  last.input = &app_input;
  src_overcontrol_send(SRC_MSG_TICK, &last);
  for (int32_t s = 0; s < 4; ++s) {
    source_ctx c{};
    c.time_step = m;
    src_row_pfx_send(s, SRC_MSG_TICK, &c);
  }
}

void src_overcontrol_send(int32_t msg, source_ctx* ctx) {
  if (eng_overcontrol_row <= 0 || eng_overcontrol_row >= src_registry_count) return;
  source_entry& e = source_registry[eng_overcontrol_row];
  if (e.proc && e.load_state != 0) e.proc(msg, ctx);
}
