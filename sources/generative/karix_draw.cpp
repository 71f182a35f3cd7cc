// The karix render: layers 0..127 of the world as isometric boxes, back to front, and the
// cursor outline. Rows never written since the last clear are skipped whole.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "core/bands.h"
#include "core/mem.h"
#include "core/num.h"
#include "core/rng.h"
#include "gfx/clip.h"
#include "gfx/cover.h"
#include "gfx/lines.h"
#include "gfx/polyfill.h"
#include "gfx/raster.h"
#include "sources/generative/karix.h"

namespace karix_draw_in {
constexpr double cos30f = 0.8660253965;  // cos 30 degrees in single precision

void box_faces(poly_point (*f)[4], int32_t X, int32_t Y, float w, float h, float d) {
  const int32_t n = num_trunc_i32(w), m = num_trunc_i32(h);
  const float a = static_cast<float>(static_cast<int32_t>(cos30f * n));
  const float b = static_cast<float>(-(n / 2));
  const float c = static_cast<float>(-static_cast<int32_t>(cos30f * m));
  const float e = static_cast<float>(-(m / 2));
  const float x = static_cast<float>(X), y = static_cast<float>(Y);
  const poly_point right[4] = {{x, y - d}, {x + a, y - d + b}, {x + a, y + b}, {x, y}};
  const poly_point left[4] = {{x, y - d}, {x + c, y - d + e}, {x + c, y + e}, {x, y}};
  const poly_point top[4] = {{x, y - d}, {x + a, y - d + b}, {x + a + c, y - d + b + e}, {x + c, y - d + e}};
  std::memcpy(f[0], right, sizeof right);
  std::memcpy(f[1], left, sizeof left);
  std::memcpy(f[2], top, sizeof top);
}

// A box's reach as offsets across from its anchor and rows down, for anchors within
// reach_anchor and sizes within 2^17: every corner then stays below 2^20 (near), x sums whole
// numbers exactly (the same offsets at any such anchor), and y takes the corners' own float
// sums. False for other sizes.
constexpr int32_t reach_anchor = 524288;
struct box_reach_steps {
  int32_t x0, x1;
  int64_t y0, y1;
  void at(int32_t X, int64_t* r) const {
    r[0] = int64_t{X} + x0;
    r[1] = y0;
    r[2] = int64_t{X} + x1;
    r[3] = y1;
  }
};
bool reach_steps(int32_t Y, float w, float h, float d, box_reach_steps* q) {
  constexpr float size = 131072.0f;
  if (!(Y > -reach_anchor && Y < reach_anchor && std::fabs(w) < size && std::fabs(h) < size &&
        std::fabs(d) < size))
    return false;
  const int32_t n = static_cast<int32_t>(w), m = static_cast<int32_t>(h);
  const int32_t a = static_cast<int32_t>(cos30f * n), c = -static_cast<int32_t>(cos30f * m);
  const int32_t b = -(n / 2), e = -(m / 2);
  q->x0 = std::min({0, a, c, a + c}) - 3;
  q->x1 = std::max({0, a, c, a + c}) + 3;
  const float y = static_cast<float>(Y), fb = static_cast<float>(b), fe = static_cast<float>(e);
  const float t = y - d, tb = t + fb;
  const float lo = std::min({y, y + fb, y + fe, t, tb, t + fe, tb + fe});
  const float hi = std::max({y, y + fb, y + fe, t, tb, t + fe, tb + fe});
  // Floor and ceiling by truncation, one step back where it went the wrong way.
  const int32_t l = static_cast<int32_t>(lo), u = static_cast<int32_t>(hi);
  q->y0 = int64_t{l} - (static_cast<float>(l) > lo) - 3;
  q->y1 = int64_t{u} + (static_cast<float>(u) < hi) + 3;
  return true;
}

void edges(uint32_t* frame, const poly_point* p, const uint8_t* rgb) {
  for (int k = 0; k < 4; ++k) {
    const poly_point& a = p[k];
    const poly_point& b = p[(k + 1) & 3];
    gfx_line_aa(frame, num_trunc_i32(a.x), num_trunc_i32(a.y), num_trunc_i32(b.x), num_trunc_i32(b.y), rgb,
                255, 0);
  }
}

const uint8_t* const* face_colours(const karix_params* p, int32_t entry, const uint8_t** rgb) {
  for (int t = 0; t < 3; ++t) rgb[t] = p->palette[t][entry];
  return rgb;
}

// A box the render draws: its anchor, its sizes in pixels, its cell, and where it may write
// (gfx_edged_faces_reach; near false: anywhere).
struct box_at {
  int32_t X, Y;
  float w, h, d;
  int32_t cell;
  bool near;
  int64_t reach[4];
};

// The screen step from one column of a world row to the next.
float column_step(float s) { return static_cast<float>(2.0 * s * 0.8660254038); }

// The boxes of one world row as its walk meets them. They share Y, and mostly their sizes:
// their reach offsets are found once for each stretch of equal sizes.
struct row_boxes {
  const karix_cell* c;
  float s;
  int32_t row, Y;
  box_reach_steps q{};
  float qs[3] = {NAN, NAN, NAN};
  bool q_ok = false;
  row_boxes(int32_t world_row, int32_t y, float scale)
      : c(&karix_world[int64_t{world_row} * 256]), s(scale), row(world_row), Y(y) {}
  // The box of column x, its screen x at xs.
  box_at at(int32_t x, float xs) {
    const int32_t X = num_trunc_i32(xs);
    box_at b{X, Y, c[x].size_x * s, c[x].size_y * s, c[x].size_z * s, row * 256 + x, false, {}};
    if (!(b.w == qs[0] && b.h == qs[1] && b.d == qs[2])) {
      qs[0] = b.w, qs[1] = b.h, qs[2] = b.d;
      q_ok = reach_steps(Y, b.w, b.h, b.d, &q);
    }
    if (q_ok && X > -reach_anchor && X < reach_anchor) {
      b.near = true;
      q.at(X, b.reach);
    } else {
      b.near = karix_box_reach_ref(X, Y, b.w, b.h, b.d, b.reach);
    }
    return b;
  }
};

// Boxes a chunk of a row's walk holds: a chunk whose whole reach later fills hold is passed
// over without looking at its boxes, which are only met again (and kept) for chunks that are
// not.
constexpr int32_t chunk_boxes = 8;

// A stretch of columns x_begin .. x_end - 1 of one world row holding at most chunk_boxes
// boxes, the walk's screen x at x_begin, and where all of its boxes may write (near false:
// one of them may write anywhere).
struct box_chunk {
  int32_t x_begin, x_end;
  float xs;
  bool near;
  int64_t reach[4];
};

// One world row with boxes: its anchor row, its box count, its chunks and the rows its boxes
// may write.
struct box_run {
  int32_t row, Y, count;
  int32_t chunk_first, chunk_end;  // in the piece's chunks
  const box_chunk* chunks;
  int64_t row_lo, row_hi;
};

// The world rows the render walks, in drawing order, with the screen row of each.
struct walk_row {
  int32_t row;
  float ys;
};

// The scan is cut in a fixed number of pieces of the walked rows (any thread takes any piece;
// each writes only its own lists).
constexpr int32_t scan_pieces = 16;
struct scan_piece {
  std::vector<box_chunk> chunks;
  std::vector<box_run> runs;  // chunks pointers set once the piece is done
  int32_t last_cell = -1;     // of the piece's last box
  bool seen = false;
  int32_t ax = 0, ay = 0;
};

// The boxes the render draws by world row, in drawing order, and the cursor's anchor when it
// is among them.
struct scan_out {
  std::vector<walk_row> rows;
  scan_piece pieces[scan_pieces];
  std::vector<box_run> runs;
  int32_t last_cell = -1;  // of the last box drawn
  bool seen = false;
  int32_t ax = 0, ay = 0;
};

// The world rows the walk over the layers visits. A row above the frame has nothing to draw.
void walk_rows(const karix_params* p, bool use_index, std::vector<walk_row>* rows) {
  rows->clear();
  const float s = p->scale;
  for (int32_t z = 0; z < 128; ++z) {
    float ys = static_cast<float>(p->pan_y - 360) - static_cast<float>(z) * s;
    for (int32_t y = 0; y < 256; ++y, ys += s / 2) {
      const int32_t row = y + 256 * z;
      if (!(ys > 0) || (use_index && !karix_row_used(row))) continue;
      rows->push_back({row, ys});
    }
  }
}

// The boxes of world rows rows[first .. end - 1]. Positions only ever fall along a row while
// the column step is not negative, so a row's walk ends at its first place left of the frame.
void scan_rows(const karix_params* p, const walk_row* rows, int32_t first, int32_t end, scan_piece* out) {
  out->chunks.clear();
  out->runs.clear();
  out->last_cell = -1;
  out->seen = false;
  const float s = p->scale;
  const float hx = column_step(s);
  const bool falling = !(hx < 0.0f);
  for (int32_t k = first; k < end; ++k) {
    const int32_t row = rows[k].row, y = row & 255;
    float xs = static_cast<float>(screen_width + p->pan_x) - s;
    if (y & 1) xs -= hx / 2;
    row_boxes boxes(row, num_trunc_i32(rows[k].ys), s);
    box_run run{row, boxes.Y, 0, static_cast<int32_t>(out->chunks.size()), 0, nullptr, INT64_MAX, INT64_MIN};
    for (int32_t x = 0; x < 256; ++x, xs -= hx) {
      if (!(xs > 0)) {
        if (falling) break;
        continue;
      }
      if (!boxes.c[x].obj) continue;
      const box_at b = boxes.at(x, xs);
      run.row_lo = std::min(run.row_lo, b.near ? b.reach[1] : INT64_MIN);
      run.row_hi = std::max(run.row_hi, b.near ? b.reach[3] : INT64_MAX);
      if (run.count++ % chunk_boxes == 0) out->chunks.push_back({x, x, xs, true, {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN}});
      box_chunk& ch = out->chunks.back();
      ch.x_end = x + 1;
      ch.near = ch.near && b.near;
      if (b.near) {
        ch.reach[0] = std::min(ch.reach[0], b.reach[0]);
        ch.reach[1] = std::min(ch.reach[1], b.reach[1]);
        ch.reach[2] = std::max(ch.reach[2], b.reach[2]);
        ch.reach[3] = std::max(ch.reach[3], b.reach[3]);
      }
      out->last_cell = b.cell;
      if (b.cell == p->cur_index) {
        out->seen = true;
        out->ax = b.X;
        out->ay = b.Y;
      }
    }
    run.chunk_end = static_cast<int32_t>(out->chunks.size());
    if (run.count > 0) out->runs.push_back(run);
  }
  // The list is whole now: point the runs into it.
  for (box_run& r : out->runs) r.chunks = out->chunks.data();
}

struct scan_job {
  const karix_params* p;
  scan_out* out;
};

void scan_band(void* ctx, int32_t k0, int32_t k1) {
  const auto* j = static_cast<const scan_job*>(ctx);
  const int64_t n = static_cast<int64_t>(j->out->rows.size());
  for (int32_t k = k0; k < k1; ++k) {
    int64_t first = 0, size = 0;
    bands_share(n, 1, k, scan_pieces, &first, &size);
    scan_rows(j->p, j->out->rows.data(), static_cast<int32_t>(first), static_cast<int32_t>(first + size),
              &j->out->pieces[k]);
  }
}

// The render's walk over the layers, its rows cut in pieces that idle threads may take.
void scan(const karix_params* p, bool use_index, scan_out* out) {
  walk_rows(p, use_index, &out->rows);
  scan_job job{p, out};
  row_bands_run_in(scan_pieces, scan_pieces, scan_band, &job);
  out->runs.clear();
  out->last_cell = -1;
  out->seen = false;
  for (const scan_piece& piece : out->pieces) {
    out->runs.insert(out->runs.end(), piece.runs.begin(), piece.runs.end());
    if (piece.last_cell >= 0) out->last_cell = piece.last_cell;
    if (piece.seen) {
      out->seen = true;
      out->ax = piece.ax;
      out->ay = piece.ay;
    }
  }
}

// Entry 32 of the palette tables as the render sets it for a cell.
void working_entry(karix_params* p, int32_t cell) {
  const karix_cell& c = karix_world[cell];
  for (int t = 0; t < 3; ++t) std::memcpy(p->palette[t][32], p->palette[t][c.col & 31], 3);
  karix_shade(p, c.shade, cell & 255, (cell >> 8) & 255, cell >> 16);
}

void cursor_outline(const karix_params* p, uint32_t* frame, int32_t ax, int32_t ay) {
  if (p->cur_index < 0 || p->cur_index >= karix_cells) return;
  const karix_cell& c = karix_world[p->cur_index];
  const float s = p->scale;
  static const uint8_t white[3] = {255, 255, 255}, red[3] = {255, 0, 0};
  karix_draw_box_outline(frame, ax, ay, c.size_x * s + 2, c.size_y * s + 2, c.size_z * s + 2, white);
  karix_draw_box_outline(frame, ax, ay, c.size_x * s + 1, c.size_y * s + 1, c.size_z * s + 1, red);
}

// Bands of the draw: more than the threads, so a band that costs more than its share (the rows
// no box covers weigh little in the balance but cost the most) leaves the others to the rest.
constexpr int32_t draw_bands = 16;
struct draw_job {
  const karix_params* p;
  uint32_t* frame;
  const scan_out* scanned;
  int32_t bounds[draw_bands + 1];  // the bands' rows
};

// Rows y0 .. y1 - 1 of the picture: the boxes walked back to front against what later fills
// cover, chunk by chunk, then the steps that show drawn front to back, the cursor outline over
// them.
void draw_rows(const draw_job& j, int32_t y0, int32_t y1) {
  thread_local gfx_cover cover;
  thread_local gfx_shown_boxes shown;
  thread_local std::vector<box_at> met;  // the boxes of the chunks walked, in walk order
  thread_local std::vector<gfx_span> kept;  // the spans of the fills that show
  const int32_t W = screen_width;
  const float s = j.p->scale, hx = column_step(s);
  cover.reset(W, screen_height, y0, y1);
  const auto faces_of = [&](int32_t i, poly_point (*f)[4]) {
    const box_at& b = met[static_cast<size_t>(i)];
    if (b.near && cover.rect_hidden(b.reach[0], b.reach[1], b.reach[2], b.reach[3])) return false;
    box_faces(f, b.X, b.Y, b.w, b.h, b.d);
    return true;
  };
  shown.clear();
  met.clear();
  kept.clear();
  const std::vector<box_run>& runs = j.scanned->runs;
  for (size_t k = runs.size(); k-- > 0 && !cover.all_held();) {
    const box_run& run = runs[k];
    if (run.row_hi < y0 || run.row_lo >= y1) continue;
    row_boxes boxes(run.row, run.Y, s);
    for (int32_t c = run.chunk_end; c-- > run.chunk_first && !cover.all_held();) {
      const box_chunk& ch = run.chunks[c];
      if (c > run.chunk_first) {
        // The walk goes down the row's columns a chunk at a time: the next chunk's cells early.
        const box_chunk& up = run.chunks[c - 1];
        for (int32_t x = up.x_begin; x < up.x_end; x += 2) __builtin_prefetch(&boxes.c[x]);
      }
      if (ch.near && cover.rect_hidden(ch.reach[0], ch.reach[1], ch.reach[2], ch.reach[3])) continue;
      // The chunk's boxes met again as the scan met them: the same running screen x.
      const auto first = static_cast<int32_t>(met.size());
      float xs = ch.xs;
      for (int32_t x = ch.x_begin; x < ch.x_end; ++x, xs -= hx)
        if (xs > 0 && boxes.c[x].obj) met.push_back(boxes.at(x, xs));
      gfx_cover_boxes(&cover, first, static_cast<int32_t>(met.size()), 3, faces_of, &shown, true, &kept);
    }
  }
  cover.fill_open(j.frame, 0);
  poly_point f[3][4];
  karix_params q;
  std::memcpy(q.palette, j.p->palette, sizeof q.palette);
  const uint8_t* rgb[3];
  face_colours(&q, 32, rgb);
  constexpr size_t ahead = 8;  // the shown boxes lie far apart in met: fetch them early
  for (size_t k = shown.size(); k-- > 0;) {
    if (k >= ahead) {
      const box_at& next = met[static_cast<size_t>(shown[k - ahead].box)];
      __builtin_prefetch(&next);
      if (k >= 2 * ahead) __builtin_prefetch(&met[static_cast<size_t>(shown[k - 2 * ahead].box)]);
      __builtin_prefetch(&karix_world[next.cell]);
    }
    const box_at& b = met[static_cast<size_t>(shown[k].box)];
    working_entry(&q, b.cell);
    box_faces(f, b.X, b.Y, b.w, b.h, b.d);
    gfx_draw_edged_faces(j.frame, y0, y1, f, rgb, 3, shown[k].steps, kept.data(), shown[k].fills);
  }
  if (j.scanned->seen) {
    const gfx_row_window window(y0, y1);
    cursor_outline(j.p, j.frame, j.scanned->ax, j.scanned->ay);
  }
}

// Bands of about equal work: each screen row weighs the boxes that may write it (and one, for
// the rows no box reaches); the bands follow from the picture alone, never from the threads.
void balance(draw_job* j) {
  const int32_t H = screen_height;
  thread_local std::vector<int64_t> load;
  load.assign(static_cast<size_t>(H) + 1, 0);
  for (const box_run& r : j->scanned->runs) {
    const int64_t lo = std::clamp<int64_t>(r.row_lo, 0, H), hi = std::clamp<int64_t>(r.row_hi + 1, 0, H);
    if (hi <= lo) continue;
    load[static_cast<size_t>(lo)] += r.count;
    load[static_cast<size_t>(hi)] -= r.count;
  }
  int64_t total = 0, at = 0;
  for (int32_t y = 0; y < H; ++y) total += (at += load[static_cast<size_t>(y)]) + 1;
  j->bounds[0] = 0;
  int32_t b = 1;
  int64_t sum = 0;
  at = 0;
  for (int32_t y = 0; y < H && b < draw_bands; ++y) {
    sum += (at += load[static_cast<size_t>(y)]) + 1;
    while (b < draw_bands && sum * draw_bands >= total * b) j->bounds[b++] = y + 1;
  }
  for (; b <= draw_bands; ++b) j->bounds[b] = H;
}

void draw_band(void* ctx, int32_t k0, int32_t k1) {
  const auto* j = static_cast<const draw_job*>(ctx);
  for (int32_t k = k0; k < k1; ++k)
    if (j->bounds[k] < j->bounds[k + 1]) draw_rows(*j, j->bounds[k], j->bounds[k + 1]);
}
}  // namespace karix_draw_in
using namespace karix_draw_in;

void karix_draw_box(karix_params* p, uint32_t* frame, int32_t x, int32_t y, float w, float h, float d,
                    int32_t entry) {
  poly_point f[3][4];
  box_faces(f, x, y, w, h, d);
  for (int t = 0; t < 3; ++t) {
    gfx_fill_polygon(frame, p->palette[t][entry], f[t], 4, 255);
    edges(frame, f[t], p->palette[t][entry]);
  }
}

bool karix_box_reach(int32_t X, int32_t Y, float w, float h, float d, int64_t* r) {
  box_reach_steps q;
  if (!(X > -reach_anchor && X < reach_anchor && reach_steps(Y, w, h, d, &q)))
    return karix_box_reach_ref(X, Y, w, h, d, r);
  q.at(X, r);
  return true;
}

bool karix_box_reach_ref(int32_t X, int32_t Y, float w, float h, float d, int64_t* r) {
  poly_point f[3][4];
  box_faces(f, X, Y, w, h, d);
  return gfx_edged_faces_reach(f, 3, r);
}

void karix_draw_box_outline(uint32_t* frame, int32_t x, int32_t y, float w, float h, float d,
                            const uint8_t* rgb) {
  poly_point f[3][4];
  box_faces(f, x, y, w, h, d);
  for (int t = 0; t < 3; ++t) edges(frame, f[t], rgb);
}

void karix_shade(karix_params* p, int32_t shade, int32_t x, int32_t y, int32_t z) {
  int32_t k1, k2;
  switch (shade) {
    case 1: k1 = x, k2 = 0; break;
    case 2: k1 = 255 - x, k2 = 0; break;
    case 3: k1 = y, k2 = 0; break;
    case 4: k1 = 255 - y, k2 = 0; break;
    case 5: k1 = z, k2 = 0; break;
    case 6: k1 = 255 - z, k2 = 0; break;
    case 7: k1 = x, k2 = 255 - x; break;
    case 8: k1 = 255 - x, k2 = x; break;
    case 9: k1 = y, k2 = 255 - y; break;
    case 10: k1 = 255 - y, k2 = y; break;
    case 11: k1 = z, k2 = 255 - z; break;
    case 12: k1 = 255 - z, k2 = z; break;
    default: return;  // 0 flat; 13..31 are drawn flat too
  }
  for (int t = 0; t < 3; ++t)
    for (int k = 0; k < 3; ++k) {
      uint8_t& c = p->palette[t][32][k];
      c = static_cast<uint8_t>(c * k1 / 255 + k2);
    }
}

void karix_draw(karix_params* p, uint32_t* frame, bool use_index) {
  if (!karix_world || !frame) {  // nothing to walk, or the screen's own frame
    karix_draw_ref(p, frame, use_index);
    return;
  }
  eng_srand(123);
  thread_local scan_out scanned;
  scan(p, use_index, &scanned);
  draw_job job{p, frame, &scanned, {}};
  if (row_bands_shared()) {
    balance(&job);
    row_bands_run_in(draw_bands, draw_bands, draw_band, &job);
  } else {
    draw_rows(job, 0, screen_height);
  }
  if (scanned.last_cell >= 0) working_entry(p, scanned.last_cell);
}

void karix_draw_ref(karix_params* p, uint32_t* frame, bool use_index) {
  gfx_clear(frame);
  eng_srand(123);
  if (!karix_world) return;
  const float s = p->scale;
  const float hx = static_cast<float>(2.0 * s * 0.8660254038);
  bool seen = false;
  int32_t ax = 0, ay = 0;
  for (int32_t z = 0; z < 128; ++z) {
    float ys = static_cast<float>(p->pan_y - 360) - static_cast<float>(z) * s;
    for (int32_t y = 0; y < 256; ++y, ys += s / 2) {
      const int32_t row = y + 256 * z;
      if (use_index && !karix_row_used(row)) continue;
      float xs = static_cast<float>(screen_width + p->pan_x) - s;
      if (y & 1) xs -= hx / 2;
      const int32_t Y = num_trunc_i32(ys);
      const karix_cell* c = &karix_world[int64_t{row} * 256];
      for (int32_t x = 0; x < 256; ++x, xs -= hx) {
        if (!c[x].obj || !(xs > 0) || !(ys > 0)) continue;
        working_entry(p, row * 256 + x);
        const int32_t X = num_trunc_i32(xs);
        karix_draw_box(p, frame, X, Y, c[x].size_x * s, c[x].size_y * s, c[x].size_z * s, 32);
        if (int64_t{row} * 256 + x == p->cur_index) {
          seen = true;
          ax = X;
          ay = Y;
        }
      }
    }
  }
  if (seen) cursor_outline(p, frame, ax, ay);
}

void karix_render(source_ctx* ctx) {
  auto* p = static_cast<karix_params*>(ctx->params);
  if (p && ctx->frame && *ctx->frame) karix_draw(p, *ctx->frame, true);
}

void karix_build_face_outline(karix_params* p, int32_t edge) {
  const float e = static_cast<float>(edge);
  const float pp = static_cast<float>(static_cast<int32_t>(edge * 0.8660253965));
  const float q = static_cast<float>(static_cast<int32_t>(edge * 0.5000000126));
  const karix_point f[3][4] = {{{0, 0}, {pp, -q}, {pp, -q - e}, {0, -e}},
                               {{0, 0}, {-pp, -q}, {-pp, -q - e}, {0, -e}},
                               {{0, -e}, {pp, -q - e}, {0, -2 * e}, {-pp, -q - e}}};
  std::memcpy(p->face_outline, f, sizeof f);
}

void karix_paint_face_outline(const karix_params* p, uint32_t* frame, int32_t x, int32_t y, float scale,
                              uint8_t* rgb) {
  for (int t = 0; t < 3; ++t) {
    if (t == 1) rgb[0] = 0;
    if (t == 2) rgb[2] = 0;
    poly_point q[4];
    for (int k = 0; k < 4; ++k)
      q[k] = {x + p->face_outline[t][k].x * scale / 100, y + p->face_outline[t][k].y * scale / 100};
    gfx_fill_polygon(frame, rgb, q, 4, 255);
  }
}

int32_t karix_find_obj_cell(int32_t obj, int32_t n) {
  if (!karix_world) return -1;
  for (int32_t r = 0; r < karix_rows; ++r) {
    if (!karix_row_used(r)) continue;
    const karix_cell* c = &karix_world[int64_t{r} * 256];
    for (int32_t x = 0; x < 256; ++x)
      if (c[x].obj == obj && n-- == 0) return r * 256 + x;
  }
  return -1;
}

int32_t karix_walk_to_obj(int32_t obj, int32_t x, int32_t y, int32_t z, int32_t dy1, int32_t dy2,
                          int32_t dz, int32_t* steps) {
  if (!karix_world || !steps) return -1;
  const int32_t budget = *steps;
  for (int32_t k = 1; k <= budget; ++k) {
    if (dy2) {
      y += dy2;
      if (dy2 > 0 && (y & 1)) --x;
      if (dy2 < 0 && !(y & 1)) ++x;
    } else if (dy1) {
      y += dy1;
      if (dy1 < 0 && (y & 1)) --x;
      if (dy1 > 0 && !(y & 1)) ++x;
    } else {
      z += dz;
    }
    if (x < 0 || x > 255 || y < 0 || y > 255 || z < 0 || z > 255) return -1;
    const int32_t i = x + 256 * y + 65536 * z;
    if (karix_world[i].obj == obj) {
      *steps = k;
      return i;
    }
  }
  return -1;
}
