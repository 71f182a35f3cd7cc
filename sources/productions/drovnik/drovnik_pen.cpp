/*
 * Draws grey lines, triangles, discs, rings and an overlay, either straight into a frame or as
 * commands in a list for later replay. A replay clears a range of rows and runs the lists in order
 * on those rows, so that threads can share a frame in bands. Binning a list first gives each band
 * the indices of the commands that may reach it, which spares it the others. Both kinds of replay
 * end in the same draw function, and list order decides what covers what.
 */
#include "sources/productions/drovnik/drovnik_pen.h"

#include <algorithm>
#include <cstring>

#include "core/bands.h"
#include "core/mem.h"
#include "gfx/clip.h"
#include "gfx/edge_walk.h"
#include "gfx/lines.h"
#include "gfx/model.h"
#include "gfx/rings.h"
#include "gfx/trifill.h"
#include "mixer/kernels/mix_kernels.h"

namespace {
// The kind decides how draw reads a command: stepped lines carry their step in x2, and discs and
// rings carry their radius in x1, with the centre in x0 and y0.
enum : uint8_t { pen_line_aa, pen_line_aa_step, pen_line_step, pen_tri, pen_disc_aa, pen_ring_aa, pen_ring_alpha,
                 pen_overlay };

// Only the low byte of the level counts, so 300 draws as 44.
struct grey {
  uint8_t rgb[3];
  explicit grey(int32_t level) : rgb{static_cast<uint8_t>(level), static_cast<uint8_t>(level), static_cast<uint8_t>(level)} {}
};

// The triangle of gfx_fill_face (corners beyond twice the frame skip it; edge extents per row,
// runs cut to the frame) on rows y0 .. y1 - 1 only, with tables of the calling thread.
void tri_rows(uint32_t* frame, const drovnik_cmd& c, int32_t y0, int32_t y1) {
  const int32_t w = screen_width, h = screen_height;
  const int64_t w2 = int64_t{2} * w, h2 = int64_t{2} * h;
  const int32_t xs[3] = {c.x0, c.x1, c.x2}, ys[3] = {c.y0, c.y1, c.y2};
  // Tested on the whole triangle before any cut to the band, so the bands agree on whether it is
  // skipped.
  for (int i = 0; i < 3; ++i)
    if (xs[i] < -w2 || xs[i] >= w2 || ys[i] < -h2 || ys[i] >= h2) return;
  // Rows lo .. hi - 1 remain, the + 1 keeping the lowest corner's row. Corners on rows 10, 50 and
  // 90 give 40 .. 79 in the band 40 .. 79, and 80 .. 90 in the band 80 .. 119.
  const int32_t lo = std::max({y0, 0, std::min({c.y0, c.y1, c.y2})});
  const int32_t hi = std::min({y1, h, std::max({c.y0, c.y1, c.y2}) + 1});
  if (lo >= hi) return;
  thread_local std::vector<int32_t> mins, maxs;
  const size_t rows = static_cast<size_t>(hi - lo);
  mins.assign(rows, gfx_edge_empty_min);
  maxs.assign(rows, gfx_edge_empty_max);
  // Each band walks the full edge and records only its own rows. Starting the walk at the band's
  // first row could round x differently and show a seam between bands.
  auto edge = [&](int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    gfx_edge_walk(ax, ay, bx, by, h, [&](int32_t y, int32_t x) {
      if (y < lo || y >= hi) return;
      const size_t r = static_cast<size_t>(y - lo);
      mins[r] = std::min(mins[r], x);
      maxs[r] = std::max(maxs[r], x);
    });
  };
  edge(c.x0, c.y0, c.x1, c.y1);
  edge(c.x0, c.y0, c.x2, c.y2);
  edge(c.x1, c.y1, c.x2, c.y2);
  const uint32_t packed = uint32_t{c.level} * 0x010101u;
  for (int32_t y = lo; y < hi; ++y) {
    const int32_t mn = mins[static_cast<size_t>(y - lo)], mx = maxs[static_cast<size_t>(y - lo)];
    // A row that no edge touched still holds the empty values, so its minimum exceeds its maximum.
    // Both ends are included in a run: -5 .. 9 is cut to 0 .. 9 and fills 10 pixels.
    if (mn > mx || mx < 0 || mn >= w) continue;
    const int32_t a = std::max(mn, 0), b = std::min(mx, w - 1);
    std::fill_n(frame + static_cast<size_t>(y) * static_cast<size_t>(w) + a, b - a + 1, packed);
  }
}

// mix_add_frames over pixels first .. end - 1 of the frame; the kernel takes pixel pairs, so
// an odd last pixel goes through a pair of its own.
void overlay_pixels(uint32_t* frame, const uint32_t* overlay, int64_t first, int64_t end) {
  const int64_t n = end - first;
  if (n <= 0) return;
  mix_add_frames(frame + first, overlay + first, 128, n & ~int64_t{1});
  // For 7 pixels, 6 go through in place and the last in a copy padded with 0. Passing it in place
  // would also blend the pixel after it, which may belong to another band.
  if (n & 1) {
    uint32_t d[2] = {frame[end - 1], 0}, s[2] = {overlay[end - 1], 0};
    mix_add_frames(d, s, 128, 2);
    frame[end - 1] = d[0];
  }
}

// The rows the primitive may write, lo .. hi (lines write one row past their lower end, rings
// two past their radius); false: any row (the overlay).
bool extent(const drovnik_cmd& c, int64_t* lo, int64_t* hi) {
  switch (c.kind) {
    case pen_line_aa:
    case pen_line_aa_step:
      // The anti-aliased lines draw an end on the last row one row up, its pair reaching down.
      *lo = std::min(c.y0, c.y1);
      if (*lo == int64_t{screen_height} - 1) *lo -= 1;
      *hi = int64_t{std::max(c.y0, c.y1)} + 1;
      return true;
    case pen_line_step:
      *lo = std::min(c.y0, c.y1);
      *hi = int64_t{std::max(c.y0, c.y1)} + 1;
      return true;
    case pen_tri:
      *lo = std::min({c.y0, c.y1, c.y2});
      *hi = std::max({c.y0, c.y1, c.y2});
      return true;
    case pen_disc_aa:
    case pen_ring_aa:
    case pen_ring_alpha:
      *lo = int64_t{c.y0} - std::abs(int64_t{c.x1}) - 2;
      *hi = int64_t{c.y0} + std::abs(int64_t{c.x1}) + 2;
      return true;
    default:
      return false;
  }
}

// False when the primitive cannot reach rows y0 .. y1 - 1.
bool reaches(const drovnik_cmd& c, int32_t y0, int32_t y1) {
  int64_t lo, hi;
  // hi is included and y1 is not: a range of 10 .. 20 reaches a band that starts at row 20. True
  // means only that the command may draw there.
  return !extent(c, &lo, &hi) || (hi >= y0 && lo < y1);
}

// Rows of band b of a shared replay: [first, first + size).
void replay_band_rows(int32_t b, int32_t* y0, int32_t* y1) {
  // Binning and replay both take their rows from here, so a command is replayed on the rows it was
  // binned for as long as screen_height stays the same in between.
  int64_t first = 0, size = 0;
  bands_share(screen_height, 1, b, drovnik_replay_bands, &first, &size);
  *y0 = static_cast<int32_t>(first);
  *y1 = static_cast<int32_t>(first + size);
}

void draw(uint32_t* frame, int32_t slot, const drovnik_cmd& c, const uint32_t* overlay, int32_t y0, int32_t y1) {
  if (slot < 0 && !reaches(c, y0, y1)) return;
  const grey g(c.level);
  switch (c.kind) {
    case pen_line_aa: gfx_line_aa(frame, c.x0, c.y0, c.x1, c.y1, g.rgb, c.opacity, c.flag); break;
    case pen_line_aa_step: gfx_line_aa_step(frame, c.x0, c.y0, c.x1, c.y1, c.x2, g.rgb, c.opacity, c.flag); break;
    case pen_line_step: gfx_line_step(frame, c.x0, c.y0, c.x1, c.y1, c.x2, g.rgb); break;
    case pen_disc_aa: gfx_disc_aa(frame, c.x0, c.y0, c.x1, g.rgb, c.opacity); break;
    case pen_ring_aa: gfx_ring_aa(frame, c.x0, c.y0, c.x1, g.rgb, c.opacity); break;
    case pen_ring_alpha: gfx_ring_alpha(frame, c.x0, c.y0, c.x1, g.rgb, c.opacity); break;
    case pen_tri:
      // A slot of 0 or more means direct drawing, which hands the slot to gfx_fill_face. Replay
      // passes -1 and uses tables of the calling thread, so bands can fill at the same time.
      if (slot >= 0) {
        vertex v[3]{};
        v[0].sx = c.x0, v[0].sy = c.y0, v[1].sx = c.x1, v[1].sy = c.y1, v[2].sx = c.x2, v[2].sy = c.y2;
        face f{};
        f.a = &v[0], f.b = &v[1], f.c = &v[2];
        gfx_fill_face(frame, slot, &f, g.rgb);
      } else {
        tri_rows(frame, c, y0, y1);
      }
      break;
    case pen_overlay: {
      // The pixel count is rounded down to even and each band is cut to it: for 5 x 3 pixels 15
      // becomes 14, and a band holding only row 2 blends pixels 10 .. 13.
      const int64_t w = screen_width, whole = (w * screen_height) & ~int64_t{1};
      if (overlay) overlay_pixels(frame, overlay, std::min(whole, w * y0), std::min(whole, w * y1));
      break;
    }
    default: break;
  }
}

// Borrows everything it points to and itself lives on the stack of drovnik_replay, so the bands
// must finish before that function returns.
struct replay_job {
  uint32_t* frame;
  const std::vector<drovnik_cmd>* const* lists;
  int32_t count;
  const uint32_t* overlay;
};

void replay_band(void* ctx, int32_t y0, int32_t y1) {
  const auto* j = static_cast<const replay_job*>(ctx);
  drovnik_replay_rows(j->frame, j->lists, j->count, j->overlay, y0, y1);
}
}  // namespace

void drovnik_pen::put(const drovnik_cmd& c) {
  if (list_) {
    list_->push_back(c);
    return;
  }
  if (!frame_) return;
  // An overlay command carries no pixels, so there is nothing to draw from here; the overlay
  // method blends directly when there is no list.
  if (c.kind == pen_overlay) return;
  draw(frame_, slot_, c, nullptr, 0, screen_height);
}

void drovnik_pen::line_aa(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t level, int32_t opacity,
                          int32_t skip) {
  // Straight into the frame, the commonest primitive skips the command (the frame is all rows).
  if (!list_) {
    if (frame_)
      gfx_line_aa(frame_, x0, y0, x1, y1, grey(static_cast<uint8_t>(level)).rgb, static_cast<uint8_t>(opacity),
                  skip ? 1 : 0);
    return;
  }
  put({x0, y0, x1, y1, 0, 0, pen_line_aa, static_cast<uint8_t>(level), static_cast<uint8_t>(opacity),
       static_cast<uint8_t>(skip ? 1 : 0)});
}

void drovnik_pen::line_aa_path(const int32_t* xy, const int32_t* levels, int32_t points, int32_t opacity) {
  // The plain pen draws segment by segment.
  if (plain()) {
    for (int32_t i = 0; i + 1 < points; ++i) line_aa(xy[2 * i], xy[2 * i + 1], xy[2 * i + 2], xy[2 * i + 3], levels[i], opacity, 1);
    return;
  }
  if (list_ || !frame_) {
    // A segment wholly past one edge of the screen draws nothing under any row window.
    const int32_t w = screen_width, h = screen_height;
    for (int32_t i = 0; i + 1 < points; ++i) {
      const int32_t *p = xy + 2 * i, x0 = p[0], y0 = p[1], x1 = p[2], y1 = p[3];
      if ((x0 < 0 && x1 < 0) || (x0 >= w && x1 >= w) || (y0 < 0 && y1 < 0) || (y0 >= h && y1 >= h)) continue;
      line_aa(x0, y0, x1, y1, levels[i], opacity, 1);
    }
    return;
  }
  thread_local std::vector<uint32_t> colours;
  // A path of n points has n - 1 segments, so the last entry is not filled in. A negative count
  // gives an empty table.
  colours.resize(static_cast<size_t>(points > 0 ? points : 0));
  for (int32_t i = 0; i + 1 < points; ++i) colours[static_cast<size_t>(i)] = (static_cast<uint32_t>(levels[i]) & 255u) * 0x010101u;
  gfx_line_aa_path(frame_, xy, colours.data(), points, opacity);
}

void drovnik_pen::line_aa_step(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step, int32_t level,
                               int32_t opacity, int32_t skip) {
  put({x0, y0, x1, y1, step, 0, pen_line_aa_step, static_cast<uint8_t>(level), static_cast<uint8_t>(opacity),
       static_cast<uint8_t>(skip ? 1 : 0)});
}

void drovnik_pen::line_step(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step, int32_t level) {
  put({x0, y0, x1, y1, step, 0, pen_line_step, static_cast<uint8_t>(level), 0, 0});
}

void drovnik_pen::tri(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t level) {
  put({x0, y0, x1, y1, x2, y2, pen_tri, static_cast<uint8_t>(level), 0, 0});
}

void drovnik_pen::disc_aa(int32_t cx, int32_t cy, int32_t r, int32_t level, int32_t opacity) {
  put({cx, cy, r, 0, 0, 0, pen_disc_aa, static_cast<uint8_t>(level), static_cast<uint8_t>(opacity), 0});
}

void drovnik_pen::ring_aa(int32_t cx, int32_t cy, int32_t r, int32_t level, int32_t opacity) {
  put({cx, cy, r, 0, 0, 0, pen_ring_aa, static_cast<uint8_t>(level), static_cast<uint8_t>(opacity), 0});
}

void drovnik_pen::ring_alpha(int32_t cx, int32_t cy, int32_t r, int32_t level, int32_t opacity) {
  put({cx, cy, r, 0, 0, 0, pen_ring_alpha, static_cast<uint8_t>(level), static_cast<uint8_t>(opacity), 0});
}

void drovnik_pen::overlay(const uint32_t* overlay) {
  if (list_) {
    // Only the place in the drawing order is recorded. The pixels are handed over at replay, so
    // all overlay commands of one replay blend the same ones.
    list_->push_back({0, 0, 0, 0, 0, 0, pen_overlay, 0, 0, 0});
  } else if (frame_ && overlay) {
    mix_add_frames(frame_, overlay, 128, int64_t{screen_width} * screen_height);
  }
}

void drovnik_replay_rows(uint32_t* frame, const std::vector<drovnik_cmd>* const* lists, int32_t count,
                         const uint32_t* overlay, int32_t y0, int32_t y1) {
  y0 = std::max(y0, 0);
  y1 = std::min(y1, screen_height);
  if (!frame || y0 >= y1) return;
  const size_t w = static_cast<size_t>(screen_width);
  // Whatever these rows held before is lost, so a picture that should show has to come from the
  // lists.
  std::memset(frame + static_cast<size_t>(y0) * w, 0, static_cast<size_t>(y1 - y0) * w * 4);
  // Lines, discs and rings are drawn without row arguments, so the window has to stay in force for
  // the whole loop to keep them inside this band. Triangles and the overlay get y0 and y1
  // directly.
  const gfx_row_window window(y0, y1);
  for (int32_t l = 0; l < count; ++l)
    if (lists[l])
      for (const drovnik_cmd& c : *lists[l]) draw(frame, -1, c, overlay, y0, y1);
}

void drovnik_bin(const std::vector<drovnik_cmd>& list, drovnik_bins* bins) {
  // Bins from an earlier list are emptied first. The new ones hold indices and not copies, so the
  // list must stay unchanged until it is replayed.
  for (std::vector<int32_t>& b : bins->band) b.clear();
  const int32_t h = screen_height;
  if (h <= 0) return;
  // The band of each row, from the bands' own shares.
  thread_local std::vector<uint8_t> band_of;
  band_of.resize(static_cast<size_t>(h));
  for (int32_t b = 0; b < drovnik_replay_bands; ++b) {
    int32_t y0, y1;
    replay_band_rows(b, &y0, &y1);
    for (int32_t y = y0; y < y1; ++y) band_of[static_cast<size_t>(y)] = static_cast<uint8_t>(b);
  }
  // Going through the list in order leaves the indices in each band ascending, which keeps the
  // drawing order at replay.
  for (size_t i = 0; i < list.size(); ++i) {
    // These limits stand when extent gives none, so an overlay goes into all bands that have rows.
    // If bands were 100 rows high, a command on rows 90 .. 210 would go into bands 0, 1 and 2.
    int64_t lo = 0, hi = h - 1;
    if (extent(list[i], &lo, &hi)) {
      if (hi < 0 || lo >= h) continue;
      lo = std::max<int64_t>(lo, 0);
      hi = std::min<int64_t>(hi, h - 1);
    }
    const int32_t last = band_of[static_cast<size_t>(hi)];
    for (int32_t b = band_of[static_cast<size_t>(lo)]; b <= last; ++b)
      bins->band[b].push_back(static_cast<int32_t>(i));
  }
}

namespace {
struct bins_job {
  uint32_t* frame;
  const std::vector<drovnik_cmd>* const* lists;
  const drovnik_bins* const* bins;
  int32_t count;
  const uint32_t* overlay;
};

void bins_band(void* ctx, int32_t b0, int32_t b1) {
  const auto* j = static_cast<const bins_job*>(ctx);
  const size_t w = static_cast<size_t>(screen_width);
  for (int32_t b = b0; b < b1; ++b) {
    int32_t y0, y1;
    replay_band_rows(b, &y0, &y1);
    // With fewer rows than bands, some bands are empty.
    if (y0 >= y1) continue;
    std::memset(j->frame + static_cast<size_t>(y0) * w, 0, static_cast<size_t>(y1 - y0) * w * 4);
    const gfx_row_window window(y0, y1);
    for (int32_t l = 0; l < j->count; ++l)
      if (j->lists[l] && j->bins[l])
        for (const int32_t i : j->bins[l]->band[b])
          draw(j->frame, -1, (*j->lists[l])[static_cast<size_t>(i)], j->overlay, y0, y1);
  }
}
}  // namespace

void drovnik_replay_bins(uint32_t* frame, const std::vector<drovnik_cmd>* const* lists,
                         const drovnik_bins* const* bins, int32_t count, const uint32_t* overlay) {
  if (!frame || screen_width <= 0 || screen_height <= 0) return;
  bins_job job{frame, lists, bins, count, overlay};
  // The work is shared out by band number and not by row, since the bins are tied to fixed bands.
  row_bands_run_in(drovnik_replay_bands, drovnik_replay_bands, bins_band, &job);
}

void drovnik_replay(uint32_t* frame, const std::vector<drovnik_cmd>* const* lists, int32_t count,
                    const uint32_t* overlay) {
  // With no thread to share the work, one pass over all rows saves running through the lists once
  // for each band.
  if (!row_bands_shared()) {
    drovnik_replay_rows(frame, lists, count, overlay, 0, screen_height);
    return;
  }
  replay_job job{frame, lists, count, overlay};
  row_bands_run(screen_height, replay_band, &job);
}
