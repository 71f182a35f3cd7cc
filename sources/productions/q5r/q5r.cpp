/*
 * Drives the q5r source from host messages: init reads the event table, reset builds the cell list
 * and empties the slots, a tick stores the step count, and render draws. Timed records and key
 * presses both act by writing a slot, which the next rendered frame picks up. Each frame copies
 * the due records into their slots, then steps the active figures in a fixed order, and a figure's
 * return value decides whether its slot stays active.
 */
#include "sources/productions/q5r/q5r.h"

#include <cstring>
#include <vector>

#include "core/clock.h"
#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
#include "gfx/raster.h"

const char q5r_table_name[] = "demos/q5r/inst.dat";
q5r_block q5r_live{};
q5r_slot q5r_slots[q5r_slot_count]{};
q5r_event q5r_events[q5r_event_count]{};
int32_t q5r_event_total = 0;
int32_t q5r_event_next = 0;
q5r_point q5r_cells[q5r_cell_count]{};
// Later entries paint over earlier ones: kind 5 lies at the back, kind 12 in front.
const int32_t q5r_draw_order[11] = {5, 1, 2, 3, 10, 6, 9, 7, 8, 13, 12};

namespace {
// One line per table for records naming a slot outside 0..63.
bool q5r_bad_slot_logged = false;

// Each byte is widened to unsigned before its shift, so a top byte of 128 or more never shifts
// into a signed int's sign bit. Bytes 16, 39, 0, 0 give 16 + 39 * 256 = 10000.
int32_t q5r_le32_at(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

int32_t q5r_run_kind(int32_t k, q5r_block* b, uint32_t* f, const q5r_slot& s) {
  const int32_t n = b->step_count;
  switch (k) {
    case 1: return q5r_draw_cell_trail(b, f, s.launch, n);
    case 2: return q5r_draw_pinwheel_tunnel(b, f, s.launch, n);
    case 3: return q5r_draw_drift_rings(b, f, s.launch, n);
    case 5: return q5r_draw_spiral(b, f, s.launch, n);
    case 6: return q5r_draw_rising_beads(b, f, s.launch, n);
    case 7: return q5r_draw_ray_burst(b, f, s.launch, n, s.size);
    case 8: return q5r_draw_ring_fractal(b, f, s.launch, n);
    case 9: return q5r_draw_ring_chains(b, f, s.launch, n);
    case 10: return q5r_draw_bolt(b, f, s.launch, n);
    // Here size comes before the step count, unlike kind 7. Both are int32_t, so swapping them
    // would still compile.
    case 12: return q5r_draw_star(b, f, s.launch, s.size, n);
    case 13: return q5r_draw_targets(b, f, s.launch, n);
    default: return 0;
  }
}
}  // namespace

int32_t q5r_load_table(const uint8_t* data, size_t size) {
  std::memset(q5r_events, 0, sizeof q5r_events);
  // The division drops a trailing partial record: 50 bytes hold two records. Null data counts as
  // none, which turns the call into a way to empty the table.
  size_t n = data ? size / q5r_record_bytes : 0;
  if (n > static_cast<size_t>(q5r_event_count)) n = q5r_event_count;
  // Field by field: the file's byte order, not the machine's record layout.
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = data + i * q5r_record_bytes;
    q5r_event& e = q5r_events[i];
    e.time = q5r_le32_at(p);
    e.slot = q5r_le32_at(p + 4);
    e.state.launch = q5r_le32_at(p + 8);
    e.state.active = q5r_le32_at(p + 12);
    e.state.param = q5r_le32_at(p + 16);
    e.state.size = q5r_le32_at(p + 20);
  }
  q5r_event_total = static_cast<int32_t>(n);
  q5r_event_next = 0;
  q5r_bad_slot_logged = false;
  return q5r_event_total;
}

void q5r_init() {
  std::vector<uint8_t> buf(static_cast<size_t>(q5r_table_bytes));
  int64_t got = -1;
  const int fd = file_open_read(q5r_table_name);
  if (fd >= 0) {
    // A pack entry or a file can hand its bytes over in pieces.
    got = 0;
    while (got < q5r_table_bytes) {
      const int64_t r = plat_read(fd, buf.data() + got, q5r_table_bytes - got);
      // End of data and a read error both stop the loop; the total is compared afterwards, so a
      // short read is rejected whole.
      if (r <= 0) break;
      got += r;
    }
    plat_close(fd);
  }
  if (got != q5r_table_bytes) {
    log_msg("q5r: cannot read %s", q5r_table_name);
    q5r_load_table(nullptr, 0);
    return;
  }
  q5r_load_table(buf.data(), buf.size());
}

void q5r_state_clear() {
  std::memset(&q5r_live, 0, sizeof q5r_live);
  std::memset(q5r_slots, 0, sizeof q5r_slots);
  std::memset(q5r_cells, 0, sizeof q5r_cells);
  q5r_load_table(nullptr, 0);
  q5r_trail_start = q5r_trail_fade = 0;
  q5r_pinwheel_next = q5r_pinwheel_steps = 0;
  q5r_pinwheel_turn = 0.0f;
  q5r_spiral_fade = 0;
  q5r_spiral_phase = 0.0f;
  q5r_burst_fade = q5r_burst_count = 0;
  q5r_burst_radius = 0.0f;
  q5r_fractal_size = q5r_fractal_growth = q5r_fractal_divisor = q5r_fractal_angle = 0.0f;
  q5r_fractal_turn = 0;
  q5r_chain_cursor = 0;
  q5r_bolt_steps = 0;
  std::memset(q5r_bolt_segments, 0, sizeof q5r_bolt_segments);
  q5r_star_scale = 0;
  q5r_target_head = q5r_target_corner = 0;
}

// Stores the rectangle's midpoint, then recurses into its four quadrants, two diagonal pairs in
// turn. Depth d yields (4^d - 1) / 3 points, so depth 6 gives 1365. Four such calls plus the
// screen centre make 5461, exactly q5r_cell_count.
void q5r_split_quadrants(q5r_block* b, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                         int32_t depth) {
  const int32_t mx = (x0 + x1) / 2;
  const int32_t my = (y0 + y1) / 2;
  if (depth <= 0) return;
  if (b->cell_count >= 0 && b->cell_count < q5r_cell_count) q5r_cells[b->cell_count] = {mx, my};
  // Counts the point even when the bounds test above skipped the write.
  ++b->cell_count;
  q5r_split_quadrants(b, x0, y0, mx, my, depth - 1);
  q5r_split_quadrants(b, mx, my, x1, y1, depth - 1);
  q5r_split_quadrants(b, mx, y0, x1, my, depth - 1);
  q5r_split_quadrants(b, x0, my, mx, y1, depth - 1);
}

void q5r_reset(q5r_block* b, source_ctx* ctx) {
  b->centre_y = screen_height >> 1;
  b->centre_x = screen_width >> 1;
  if (ctx) ctx->wants_ticks = 1;
  b->cell_count = 1;
  q5r_cells[0] = {screen_width / 2, screen_height / 2};
  b->step_count = 0;
  const int32_t w = screen_width / 2, h = screen_height / 2;
  q5r_split_quadrants(b, 0, 0, w, h, 6);
  q5r_split_quadrants(b, w, h, screen_width, screen_height, 6);
  q5r_split_quadrants(b, w, 0, screen_width, h, 6);
  q5r_split_quadrants(b, 0, h, w, screen_height, 6);
  b->cell_total = b->cell_count;
  b->spot_x = b->spot_y = 0;
  // The idle marks differ by figure. Chain rings and beads are idle when their coordinate is
  // negative, so zeroed memory would count as live for them.
  for (q5r_target& t : b->targets) t.age = 255;
  for (int32_t& y : b->bead_y) y = -1;
  for (q5r_chain_ring& r : b->chain_rings) r.x = -1;
  for (q5r_pinwheel& p : b->pinwheels) p.live = 0;
  for (int32_t& a : b->drift_age) a = -1;
  for (q5r_slot& s : q5r_slots) s.launch = s.active = 0;
  // Event times count from here. Records already applied are not replayed, because the reset
  // leaves q5r_event_next alone.
  b->start_ms = eng_time_ms;
}

// Relies on records sorted by time, since the loop stops at the first one not yet due. Several due
// records for one slot collapse into the last: with records at 100 and 110 ms and a frame at 120
// ms, only the second state is seen.
void q5r_apply_events(const q5r_block* b) {
  const int64_t now = int64_t{eng_time_ms} - b->start_ms;
  while (q5r_event_next < q5r_event_total && q5r_events[q5r_event_next].time <= now) {
    const q5r_event& e = q5r_events[q5r_event_next++];
    if (e.slot < 0 || e.slot >= q5r_slot_count) {
      if (!q5r_bad_slot_logged) log_msg("q5r: event for slot %d skipped", e.slot);
      q5r_bad_slot_logged = true;
      continue;
    }
    // Replaces the whole slot, so a record with active 0 switches the figure off.
    q5r_slots[e.slot] = e.state;
  }
}

void q5r_input(const input_record* in) {
  if (!in || in->kind != 2 || in->ctrl) return;
  if (in->key < 'A' || in->key > 'Z') return;
  // 'A' is slot 0, so 'B' starts kind 1 and 'N' kind 13. Letters whose slot is not in the draw
  // order set flags that no frame reads.
  q5r_slot& s = q5r_slots[in->key - 'A'];
  s.active = 1;
  s.launch = 1;
  s.size = 0;
}

void q5r_frame(q5r_block* b, uint32_t* frame) {
  gfx_clear(frame);
  q5r_apply_events(b);
  for (const int32_t k : q5r_draw_order) {
    q5r_slot& s = q5r_slots[k];
    if (!s.active) continue;
    s.active = q5r_run_kind(k, b, frame, s);
    // Cleared after the step, so one launch restarts the figure for a single frame.
    s.launch = 0;
  }
}

int q5r_proc(int32_t msg, source_ctx* ctx) {
  switch (msg & 0xFF) {
    case SRC_MSG_INIT:
      q5r_init();
      break;
    case SRC_MSG_RESET:
      q5r_reset(&q5r_live, ctx);
      break;
    case SRC_MSG_TICK:
      if (ctx && ctx->params)
        static_cast<q5r_block*>(ctx->params)->step_count = (ctx->time_step & 0xFF) + 1;
      break;
    case SRC_MSG_INPUT:
      if (ctx) q5r_input(ctx->input);
      break;
    case SRC_MSG_RENDER:
      if (ctx && ctx->params && ctx->frame && *ctx->frame)
        q5r_frame(static_cast<q5r_block*>(ctx->params), *ctx->frame);
      break;
    default:
      break;
  }
  if (ctx) {
    // Published on every message, so the host has the block whichever message comes first.
    ctx->live_block = &q5r_live;
    ctx->block_size = sizeof q5r_live;
  }
  return 0;
}
