// The mixer rows: render with the post-effect stage, plain render, copy, exchange, rotation,
// close, reset, unload and the parameter copies.
#include <cstdlib>
#include <cstring>

#include "core/bands.h"
#include "core/eng_settings.h"
#include "core/mem.h"
#include "mixer/mix_routing.h"
#include "sources/host/render_order.h"
#include "sources/host/source_host.h"
#include "sources/host/source_host_internal.h"

namespace {
// Takes a row's frame through its source and post-effect stage, and moves sources with their
// parameter blocks between rows. Row threads may run src_row_render side by side, so work that
// would touch another row or needs the engine thread is parked in per-row slots, which
// src_run_chained_pass and src_render_pass_end empty later. The blocks come from src_rows_alloc
// and src_pfx_stages_alloc; a copy to or from a null block is skipped. Exchange and rotation tell
// the sources first and move the data afterwards, while a row copy moves it first.
constexpr mixer_row row_start[source_row_count] = {
    {"down", "s1", -1, "", nullptr, 0, 0, 100, 0},
    {"up", "s2", -1, "", nullptr, 0, 0, 100, 0},
    {"right", "s3", -1, "", nullptr, 0, 0, 100, 0},
    {"master", "mst", -1, "", nullptr, 0, 0, 100, 0},
    {"tool", "tl", -1, "", nullptr, 0, 0, 100, 0},
    {"tool2", "tl", -1, "", nullptr, 0, 0, 100, 0},
    {"", "", -1, "", nullptr, 0, 0, 0, 0},
};

// A chained stage runs on the thread of the row that named it while its own row may be running
// it elsewhere: it gets a private copy of its block, one per naming row.
uint8_t* chain_copy[4] = {};
// The source a render pass took out of a row (its message 7 waits for the engine thread),
// with a copy of its block: the row may be refilled before the message goes out.
int32_t closed_in_render[5] = {-1, -1, -1, -1, -1};
uint8_t* closed_block[5] = {};
// Bytes allocated for each row copy and each closed block; the two must stay equally long, because
// a closing row is copied with this length.
size_t row_block_bytes = 0;

std::atomic<src_test_render_fn> test_render{nullptr};

size_t frame_size() {
  if (screen_width <= 0 || screen_height <= 0) return 0;
  return static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height) * 4;
}

void clear_frame(uint32_t** var) {
  if (var && *var && frame_size()) row_bands_copy_pixels(*var, nullptr, screen_width, screen_height);
}

// Focus value 4 stands for rows 0 and 1 together, so row 4 cannot use its own number and answers
// to 8 instead.
uint8_t has_focus(int32_t row) {
  if (row == 4) return input_focus == 8;
  return input_focus == row || (input_focus == 4 && (row == 0 || row == 1));
}

// Length of a copy between a live block and a row's block, cut to eng_max_block: with a limit of
// 4096, a block of 5000 bytes copies 4096 and one of 300 copies 300. The callers take 0 as nothing
// to copy.
size_t entry_bytes(const source_entry* e) {
  if (!e || e->block_size <= 0) return 0;
  const int32_t n = e->block_size < eng_max_block ? e->block_size : eng_max_block;
  return n > 0 ? static_cast<size_t>(n) : 0;
}

// Marks the thread with the row it renders and keeps the render order of shared-state
// sources, for as long as one message 4 runs.
struct row_render_scope {
  // `outer` keeps the thread's previous mark, so a render nested in another puts the outer row
  // back when it ends.
  int32_t row, outer;
  explicit row_render_scope(int32_t r) : row(r), outer(eng_render_row) {
    src_render_order_wait(row);
    eng_render_row = row;
  }
  ~row_render_scope() {
    eng_render_row = outer;
    src_render_order_done(row);
  }
  row_render_scope(const row_render_scope&) = delete;
  row_render_scope& operator=(const row_render_scope&) = delete;
};

// Message 4 to the row's source (or the test renderer); a close is held for the engine thread.
void render_source(int32_t row, uint32_t** var, int32_t speed) {
  // Lives to the end of the function, so the early returns for the test renderer and an empty row
  // also report the row done.
  const row_render_scope scope(row);
  if (src_test_render_fn fn = test_render.load(std::memory_order_acquire)) {
    if (*var) fn(row, *var);
    return;
  }
  source_entry* e = src_row_entry(row);
  if (!e) {
    clear_frame(var);
    return;
  }
  input_record copy = app_input;
  app_ctx_set_mouse(&copy, row + 3);
  source_ctx c{};
  c.input = &copy;
  c.frame = var;
  c.focus = has_focus(row);
  c.row = static_cast<uint8_t>(row);
  c.speed = speed;
  c.params = source_rows[row].params;
  e->proc(SRC_MSG_RENDER, &c);
  if (c.close_request) {
    // Empty the row now; message 7 goes out from the engine thread after the pass.
    closed_in_render[row] = source_rows[row].source;
    if (closed_block[row] && source_rows[row].params)
      std::memcpy(closed_block[row], source_rows[row].params, row_block_bytes);
    src_row_empty(row);
  }
  if (c.solo_request) source_rows[row].solo = 1;
}

// Chained passes held back while render workers run (filled by each row's own thread).
struct pending_chain {
  int32_t next;
  // Address of the caller's frame pointer, not of the frame: the later pass follows a buffer
  // exchanged in between, and the variable must stay valid until then.
  uint32_t** var;
};
std::atomic<uint8_t> defer_chains{0};
pending_chain chains_pending[5] = {{-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}};

// Runs the post-effects with the settings of `stage` on the frame of `naming_row`. If they are
// equal, the stage's own block is passed and can be changed in place. If row 1 names stage 2,
// stage_blocks[2] is copied to chain_copy[1], and changes made to that copy do not reach the
// stage.
uint8_t run_stage(int32_t stage, int32_t naming_row, uint32_t** var, int32_t* chain_next) {
  if (!src_pfx_proc || stage < 0 || stage > 3) return 0;
  input_record copy = app_input;
  app_ctx_set_mouse(&copy, stage + 3);
  source_ctx c{};
  c.input = &copy;
  c.row = static_cast<uint8_t>(stage);
  c.frame = var;
  // A chained pass tells the chain so: it runs the pipeline even with `allfx` off.
  c.chain_next = stage == naming_row ? -1 : stage;
  if (stage == naming_row) {
    c.params = stage_blocks[stage];
  } else {
    if (!chain_copy[naming_row] || !stage_blocks[stage]) return 0;
    std::memcpy(chain_copy[naming_row], stage_blocks[stage], static_cast<size_t>(stage_block_size));
    c.params = chain_copy[naming_row];
  }
  src_pfx_proc(SRC_MSG_RENDER, &c);
  // Chained passes give null here, so a chain goes one stage beyond the row's own and stops.
  if (chain_next) *chain_next = c.chain_next;
  return c.pfx_active;
}
}  // namespace

mixer_row source_rows[source_row_count] = {
    row_start[0], row_start[1], row_start[2], row_start[3], row_start[4], row_start[5], row_start[6],
};
uint8_t* stage_blocks[4] = {};
int32_t stage_block_size = 0;
// The post-effect processor's working block, as src_pfx_stage_reset learns it from the answer;
// while it is null, copies between it and the stages do nothing.
void* live_stage_block = nullptr;
int32_t input_focus = 0;
uint8_t src_tool_render_asked = 0;

void src_set_test_render(src_test_render_fn fn) { test_render.store(fn, std::memory_order_release); }

// Puts the start values back but keeps each params pointer: row_start holds null there, and taking
// that over would lose the allocation.
void src_rows_init() {
  for (int32_t r = 0; r < source_row_count; ++r) {
    uint8_t* keep = source_rows[r].params;
    source_rows[r] = row_start[r];
    source_rows[r].params = keep;
  }
  for (auto& c : closed_in_render) c = -1;
  input_focus = 0;
  src_tool_render_asked = 0;
  src_tick_reset();
}

// May be called again, as old blocks are freed first. A size of 0 or less still asks for one byte,
// because calloc may return null for 0 bytes and null reads as no block.
void src_rows_alloc(int32_t size) {
  const size_t n = size > 0 ? static_cast<size_t>(size) : 1;
  for (auto& r : source_rows) {
    std::free(r.params);
    r.params = static_cast<uint8_t*>(std::calloc(n, 1));
  }
  for (auto& b : closed_block) {
    std::free(b);
    b = static_cast<uint8_t*>(std::calloc(n, 1));
  }
  row_block_bytes = n;
}

void src_pfx_stages_alloc(int32_t size) {
  stage_block_size = size > 0 ? size : 0;
  const size_t n = size > 0 ? static_cast<size_t>(size) : 1;
  for (int32_t s = 0; s < 4; ++s) {
    std::free(stage_blocks[s]);
    std::free(chain_copy[s]);
    stage_blocks[s] = static_cast<uint8_t*>(std::calloc(n, 1));
    chain_copy[s] = static_cast<uint8_t*>(std::calloc(n, 1));
  }
}

void src_rows_release() {
  for (auto& r : source_rows) {
    std::free(r.params);
    r.params = nullptr;
  }
  for (auto& b : closed_block) {
    std::free(b);
    b = nullptr;
  }
  row_block_bytes = 0;
  for (int32_t s = 0; s < 4; ++s) {
    std::free(stage_blocks[s]);
    std::free(chain_copy[s]);
    stage_blocks[s] = chain_copy[s] = nullptr;
  }
  stage_block_size = 0;
  live_stage_block = nullptr;
  src_rows_init();
}

// An entry has one live block however many rows show it, so a row's copy is loaded before the live
// block is used for that row, and src_row_save_params brings changes back.
void src_row_load_params(int32_t row) {
  source_entry* e = src_row_entry(row);
  const size_t n = entry_bytes(e);
  if (n && e->live_block && source_rows[row].params)
    std::memcpy(e->live_block, source_rows[row].params, n);
}

void src_row_save_params(int32_t row) {
  source_entry* e = src_row_entry(row);
  const size_t n = entry_bytes(e);
  if (n && e->live_block && source_rows[row].params)
    std::memcpy(source_rows[row].params, e->live_block, n);
}

void src_pfx_stage_to_live(int32_t stage) {
  if (stage < 0 || stage > 3 || !live_stage_block || !stage_blocks[stage] || stage_block_size <= 0)
    return;
  std::memcpy(live_stage_block, stage_blocks[stage], static_cast<size_t>(stage_block_size));
}

void src_pfx_live_to_stage(int32_t stage) {
  if (stage < 0 || stage > 3 || !live_stage_block || !stage_blocks[stage] || stage_block_size <= 0)
    return;
  std::memcpy(stage_blocks[stage], live_stage_block, static_cast<size_t>(stage_block_size));
}

// If row 0 names stage 2, stage 0 runs first and stage 2 follows on the same frame, at once or,
// while passes are deferred, in src_run_chained_pass. The result is the flag of the last stage run
// here, so a deferred chain returns stage 0's flag.
uint8_t src_row_render(int32_t row, uint32_t** frame_var) {
  uint32_t** var = frame_var ? frame_var : &frame_target;
  if (row < 0 || row > 4) {
    clear_frame(var);
    return 0;
  }
  render_source(row, var, source_rows[row].speed);
  // Row 4 has no stage, as the stage arrays have four places. On this return pfx_active keeps its
  // old value.
  if (row == 4 || (row == 3 && !eng_master_with_fx)) return 0;
  int32_t next = -1;
  uint8_t active = run_stage(row, row, var, &next);
  source_rows[row].pfx_active = active;
  if (next >= 0 && next <= 3) {
    if (defer_chains.load(std::memory_order_acquire)) {
      // The chained stage's own row may be rendering on another thread: the pass waits for
      // the engine thread (src_run_chained_pass) once the rows are done.
      chains_pending[row] = {next, var};
      return active;
    }
    // Row `next`'s own record belongs to its render thread: the chained answer stays here.
    active = run_stage(next, row, var, nullptr);
  }
  return active;
}

void src_defer_chained_passes(int on) {
  defer_chains.store(on ? 1 : 0, std::memory_order_release);
  src_render_order_open(on);
}

int src_chained_pass_pending(int32_t row) {
  return row >= 0 && row <= 4 && chains_pending[row].next >= 0 ? 1 : 0;
}

// The slot is emptied before the pass, so a second call does nothing until a new render fills it.
void src_run_chained_pass(int32_t row) {
  if (row < 0 || row > 4) return;
  const pending_chain p = chains_pending[row];
  chains_pending[row] = {-1, nullptr};
  if (p.next >= 0 && p.next <= 3 && p.var && *p.var) run_stage(p.next, row, p.var, nullptr);
}

// Runs no post-effects and passes speed 0. The source can still ask to close, so
// src_render_pass_end has to follow to send its message 7.
void src_row_render_plain(int32_t row, uint32_t** frame_var) {
  uint32_t** var = frame_var ? frame_var : &frame_target;
  if (row < 0 || row > 3) {
    clear_frame(var);
    return;
  }
  render_source(row, var, 0);
}

// The source number comes from closed_in_render, since the row may hold another source by now.
// Each slot is cleared before its message, so a close is sent once.
void src_render_pass_end() {
  for (int32_t r = 0; r < 5; ++r) {
    const int32_t s = closed_in_render[r];
    closed_in_render[r] = -1;
    if (s < 0 || s >= src_registry_count || !source_registry[s].proc) continue;
    input_record copy = app_input;
    app_ctx_set_mouse(&copy, r + 3);
    source_ctx c{};
    c.input = &copy;
    c.row = static_cast<uint8_t>(r);
    c.params = closed_block[r] ? closed_block[r] : source_rows[r].params;
    source_registry[s].proc(SRC_MSG_CLOSE, &c);
  }
}

void src_row_close(int32_t row) {
  if (!src_row_ok(row)) return;
  source_ctx c{};
  src_row_send(row, SRC_MSG_CLOSE, &c);
  src_row_empty(row);
}

// The source resets its live block, and the row's copy is taken from there afterwards. The mouse
// is set in the shared app_input itself, not in a copy as when rendering.
void src_row_reset(int32_t row) {
  source_entry* e = src_row_entry(row);
  if (!e) return;
  app_ctx_set_mouse(&app_input, row + 3);
  source_ctx c{};
  c.row = static_cast<uint8_t>(row);
  e->proc(SRC_MSG_RESET, &c);
  source_rows[row].tick_mode = c.wants_ticks ? 1 : 0;
  const size_t n = entry_bytes(e);
  if (n && e->live_block && source_rows[row].params)
    std::memcpy(source_rows[row].params, e->live_block, n);
}

// The checks come before the close, so a refused entry returns 0 and leaves the old source in the
// row.
int src_row_load(int32_t row, int32_t entry) {
  if (!src_row_ok(row) || entry < 0 || entry >= src_registry_count) return 0;
  const source_entry& e = source_registry[entry];
  if (!e.proc || e.load_state == 0) return 0;
  src_row_close(row);
  source_rows[row].source = entry;
  src_row_reset(row);
  return 1;
}

void src_pfx_stage_reset(int32_t stage) {
  if (stage < 0 || stage > 3) return;
  source_ctx c{};
  src_row_pfx_send(stage, SRC_MSG_RESET, &c);
  if (c.live_block) live_stage_block = c.live_block;
  src_pfx_live_to_stage(stage);
}

// The target is closed, then given the source number and parameters, and only then told, so the
// source finds its new block in place. Without a built source to copy, the target stays empty.
// Only the low byte of with_post_effects counts: 0x100 means no.
void src_row_copy(int32_t from, int32_t to, int32_t with_post_effects) {
  // Copying a row onto itself would only empty it.
  if (from < 0 || from > 3 || to < 0 || to > 3 || from == to) return;
  src_row_close(to);
  mixer_row& t = source_rows[to];
  t.source = source_rows[from].source;
  if (source_entry* e = src_row_entry(to)) {
    const size_t n = entry_bytes(e);
    if (n && t.params && source_rows[from].params) std::memcpy(t.params, source_rows[from].params, n);
    source_ctx c{};
    src_row_send(to, SRC_MSG_ROW_COPIED, &c);
  } else {
    t.source = -1;
  }
  if (with_post_effects & 0xFF) {
    if (stage_blocks[from] && stage_blocks[to] && stage_block_size > 0)
      std::memcpy(stage_blocks[to], stage_blocks[from], static_cast<size_t>(stage_block_size));
    source_ctx c{};
    c.other_row = static_cast<uint8_t>(from);
    src_row_pfx_send(to, SRC_MSG_ROW_COPIED, &c);
  }
}

// One message is enough when both rows hold the same source, since it names both rows; with
// different sources, each has to hear of it.
void src_row_swap(int32_t a, int32_t b, int32_t with_post_effects) {
  if (a < 0 || a > 3 || b < 0 || b > 3 || a == b) return;
  source_ctx c{};
  c.swap_first = static_cast<uint8_t>(a);
  c.swap_second = static_cast<uint8_t>(b);
  if (source_rows[a].source != source_rows[b].source) {
    src_row_send(a, SRC_MSG_ROW_SWAP, &c);
    if (source_rows[b].source != -1) src_row_send(b, SRC_MSG_ROW_SWAP, &c);
  } else {
    src_row_send(a, SRC_MSG_ROW_SWAP, &c);
  }
  mixer_row& x = source_rows[a];
  mixer_row& y = source_rows[b];
  // Row 6's block serves as the buffer: the contents change places and the params pointers stay,
  // whereas the stage blocks below are exchanged by pointer.
  uint8_t* buf = source_rows[6].params;
  if (buf && x.params && y.params && eng_max_block > 0) {
    const size_t n = static_cast<size_t>(eng_max_block);
    std::memcpy(buf, x.params, n);
    std::memcpy(x.params, y.params, n);
    std::memcpy(y.params, buf, n);
  }
  std::swap(x.source, y.source);
  std::swap(x.pending, y.pending);
  std::swap(x.pfx_active, y.pfx_active);
  std::swap(x.solo, y.solo);
  std::swap(x.speed, y.speed);
  std::swap(x.tick_mode, y.tick_mode);
  if (with_post_effects & 0xFF) {
    source_ctx p{};
    p.swap_first = static_cast<uint8_t>(a);
    p.swap_second = static_cast<uint8_t>(b);
    src_row_pfx_send(a, SRC_MSG_ROW_SWAP, &p);
    std::swap(stage_blocks[a], stage_blocks[b]);
  }
}

// `count` is only a flag in its low byte: 0 turns rows 0 to 2, anything else rows 0 to 3, so 1 and
// 3 both turn four rows.
void src_rows_rotate(int32_t count, int32_t with_post_effects) {
  const int32_t n = (count & 0xFF) ? 4 : 3;
  source_ctx c{};
  c.rotate_four = n == 4 ? 1 : 0;
  for (int32_t r = 0; r < n; ++r) src_row_send(r, SRC_MSG_ROW_ROTATE, &c);
  // The last row is kept aside and the loop runs downwards, so each row is read before it is
  // overwritten: with three rows, 1 goes to 2, 0 to 1 and the saved row 2 to 0.
  const mixer_row last = source_rows[n - 1];
  for (int32_t i = n - 2; i >= 0; --i) {
    mixer_row& d = source_rows[i + 1];
    const mixer_row& s = source_rows[i];
    d.source = s.source;
    std::memcpy(d.pending, s.pending, sizeof d.pending);
    d.params = s.params;
    d.pfx_active = s.pfx_active;
    d.solo = s.solo;
    d.speed = s.speed;
    d.tick_mode = s.tick_mode;
  }
  mixer_row& z = source_rows[0];
  z.source = last.source;
  std::memcpy(z.pending, last.pending, sizeof z.pending);
  z.params = last.params;
  z.pfx_active = last.pfx_active;
  z.solo = last.solo;
  z.speed = last.speed;
  z.tick_mode = last.tick_mode;
  if (with_post_effects & 0xFF) {
    for (int32_t s = 0; s < n; ++s) {
      source_ctx p{};
      p.rotate_four = c.rotate_four;
      src_row_pfx_send(s, SRC_MSG_ROW_ROTATE, &p);
    }
    uint8_t* lastb = stage_blocks[n - 1];
    for (int32_t i = n - 2; i >= 0; --i) stage_blocks[i + 1] = stage_blocks[i];
    stage_blocks[0] = lastb;
  }
}

// Held closes go out first, so a source gets its message 7 before its shutdown. Live blocks are
// forgotten here, not freed.
void src_unload_all() {
  src_render_pass_end();
  for (int32_t i = 0; i < src_registry_count; ++i) {
    source_entry& e = source_registry[i];
    if (src_startup_marks[i]) {
      // Initialised whatever the configuration: it stays so for the next run.
      src_startup_marks[i] = false;
      source_ctx c{};
      if (e.proc) e.proc(SRC_MSG_SHUTDOWN, &c);
      e.load_state = 4;
      e.live_block = nullptr;
      e.block_size = 0;
      continue;
    }
    // 4: never initialised in this run (a quit came before the sources loaded); it keeps the
    // mark, or the next run would leave it out.
    if (e.load_state == 0 || e.load_state == 4) continue;
    e.load_state = 0;
    source_ctx c{};
    if (e.proc) e.proc(SRC_MSG_SHUTDOWN, &c);
    e.live_block = nullptr;
    e.block_size = 0;
  }
  if (src_pfx_proc) {
    source_ctx c{};
    src_pfx_proc(SRC_MSG_SHUTDOWN, &c);
  }
}
