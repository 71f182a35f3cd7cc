/*
 * Draws B into A, or both into a work frame, for the stripe, box, map and push modes; only the
 * random generator carries state from one call to the next. The region bodies turn the position
 * into random bands or a box, copy those pixels from the same place in B, and add lines through
 * hline and vline, which clip. The map bodies test each pixel's map level against a window that
 * wraps at 256, while xfade_mapalfa_table gives an opacity per level instead. The push bodies move
 * rows to other offsets, so their work frame must be separate from both inputs.
 */
#include "mixer/xfade/mode_kernels.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/rng.h"
#include "mixer/kernels/mix_clones.h"

namespace {
// Widens before multiplying, so large frames do not overflow 32 bits. Coordinates must not be
// negative, which is why callers clip first.
inline size_t at(int32_t x, int32_t y, int32_t w) {
  return static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
}

inline int32_t rand_byte() { return eng_rand() & 255; }

void copy_rows(uint32_t* a, const uint32_t* b, int32_t w, int32_t y, int32_t n) {
  // A negative count would turn into a huge size_t in the memcpy. The upper end is not checked:
  // callers keep y + n within h.
  if (n <= 0) return;
  std::memcpy(a + at(0, y, w), b + at(0, y, w), static_cast<size_t>(n) * w * 4);
}

void copy_cols(uint32_t* a, const uint32_t* b, int32_t w, int32_t h, int32_t x, int32_t n) {
  if (n <= 0) return;
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(a + at(x, y, w), b + at(x, y, w), static_cast<size_t>(n) * 4);
}

// Clipped opaque spans: the outline lines of the modes are always horizontal or vertical.
void hline(uint32_t* a, int32_t w, int32_t h, int32_t y, int32_t x0, int32_t x1, uint32_t c) {
  // A line outside the frame is dropped, not moved to the edge, so callers may pass y - 1 or y + n
  // without testing for the border.
  if (y < 0 || y >= h) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, w - 1);
  for (int32_t x = x0; x <= x1; ++x) a[at(x, y, w)] = c;
}

void vline(uint32_t* a, int32_t w, int32_t h, int32_t x, int32_t y0, int32_t y1, uint32_t c) {
  if (x < 0 || x >= w) return;
  y0 = std::max(y0, 0);
  y1 = std::min(y1, h - 1);
  for (int32_t y = y0; y <= y1; ++y) a[at(x, y, w)] = c;
}

// Window test of the map modes: level m shows B when it lies among the p + 1 levels below r,
// that is when (r - 1 - m) mod 256 is at most p. As a mask of all ones or zero.
inline uint32_t window_mask(uint8_t m, uint8_t top, uint8_t p) {
  // The narrowing to 8 bits does the modulo. With r = 2 and p = 3, top is 1 and levels 1, 0, 255
  // and 254 give 0..3 and pass, while level 2 gives 255 and fails.
  return 0u - static_cast<uint32_t>(static_cast<uint8_t>(top - m) <= p);
}

MIX_CLONES void map_select(uint32_t* a, const uint32_t* b, const uint8_t* map, int64_t n,
                           uint8_t top, uint8_t p) {
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t k = window_mask(map[i], top, p);
    a[i] = (a[i] & ~k) | (b[i] & k);
  }
}

// Pixels first .. last (inclusive) whose four neighbours in the run include an opened level.
MIX_CLONES void map_rim(uint32_t* a, const uint8_t* map, int64_t first, int64_t last, int64_t w,
                        uint8_t top, uint8_t p, uint32_t colour) {
  for (int64_t i = first; i <= last; ++i) {
    // The tests read the map, never a, so pixels already coloured by this loop cannot spread the
    // rim.
    const uint32_t k = window_mask(map[i - 1], top, p) | window_mask(map[i + 1], top, p) |
                       window_mask(map[i - w], top, p) | window_mask(map[i + w], top, p);
    a[i] = (a[i] & ~k) | (colour & k);
  }
}
}  // namespace

int32_t xfade_stripe_height(const char* param, int32_t h) {
  int64_t v = 0;
  if (param) {
    const char* s = param;
    while (*s == ' ' || *s == '\t') ++s;
    bool neg = false;
    if (*s == '+' || *s == '-') neg = *s++ == '-';
    while (*s >= '0' && *s <= '9') {
      // The cap keeps a long run of digits from overflowing; anything that large is clamped to h
      // at the end anyway.
      v = std::min<int64_t>(v * 10 + (*s++ - '0'), int64_t{1} << 40);
    }
    if (neg) v = -v;
  }
  if (v == 0) v = 1;
  // A negative height would never advance the stripe walk.
  return static_cast<int32_t>(std::clamp<int64_t>(v, 1, std::max(h, 1)));
}

void xfade_stripe_body(uint32_t* a, const uint32_t* b, int32_t w, int32_t h, int32_t p,
                       int32_t stripe_h, int32_t outline, uint32_t colour) {
  const int32_t sh = std::clamp(stripe_h, 1, std::max(h, 1));
  // Stripes of one row get no lines, since the line below a stripe would fill the whole of the
  // next one.
  const bool lines = outline && sh > 1;
  bool prev = false;
  for (int32_t y = 0; y < h; y += sh) {
    // The draw is 0..255, so a stripe is taken with chance (p + 1) / 256: half of them on average
    // at p = 127.
    const bool taken = rand_byte() <= p;
    if (taken) {
      copy_rows(a, b, w, y, std::min(sh, h - y));
      if (lines) {
        // Between two taken stripes no line remains: the earlier one's lower line sits on this
        // stripe's first row and the copy above has just covered it, so only the upper line has to
        // be skipped.
        if (!prev) hline(a, w, h, y - 1, 0, w - 1, colour);
        hline(a, w, h, y + sh, 0, w - 1, colour);
      }
    }
    prev = taken;
  }
}

void xfade_fatstripe_body(uint32_t* a, const uint32_t* b, int32_t w, int32_t h, int32_t p) {
  // Rows left over after the last full band keep A: with h = 100 there are 12 bands, and rows
  // 96..99 never change.
  const int32_t bands = h / 8;
  for (int32_t k = 0; k < bands; ++k)
    if (rand_byte() <= p) copy_rows(a, b, w, k * 8, 8);
}

namespace {
// One band of n rows (or columns) of B at a random place, with its two outline lines.
void put_band(uint32_t* a, const uint32_t* b, int32_t w, int32_t h, bool rows, int32_t n,
              int32_t outline, uint32_t colour) {
  const int32_t span = (rows ? h : w) - 1 - n;  // at least 1 for a band below the full size
  // The start is at most span - 1, which leaves room for the far outline line: h = 480 and n = 100
  // give span 379, so the lowest band covers rows 378..477 and its line falls on 478. The local
  // name hides the index helper inside this function.
  const int32_t at = span > 0 ? eng_rand() % span : 0;
  if (rows) copy_rows(a, b, w, at, n);
  else copy_cols(a, b, w, h, at, n);
  if (!outline) return;
  if (rows) {
    hline(a, w, h, at - 1, 0, w - 1, colour);
    hline(a, w, h, at + n, 0, w - 1, colour);
  } else {
    vline(a, w, h, at - 1, 0, h - 1, colour);
    vline(a, w, h, at + n, 0, h - 1, colour);
  }
}

// Bands of random sizes that use up a budget set by the position.
void put_bands(uint32_t* a, const uint32_t* b, int32_t w, int32_t h, bool rows, int32_t p,
               int32_t outline, uint32_t colour) {
  int32_t budget = p * ((rows ? h : w) - 1) / 255;
  while (budget > 0) {
    // The + 1 makes every band at least one row or column, so the budget shrinks each turn and the
    // loop ends. Bands may overlap, so B can show on less than the budget, and later bands cover
    // the lines of earlier ones.
    const int32_t n = eng_rand() % budget + 1;
    budget -= n;
    put_band(a, b, w, h, rows, n, outline, colour);
  }
}
}  // namespace

void xfade_1hstripe_body(uint32_t* a, const uint32_t* b, int32_t w, int32_t h, int32_t p,
                         int32_t outline, uint32_t colour) {
  // In a frame of one row the band would be empty, yet its lower outline line would still paint
  // over that row.
  if (h < 2) return;
  put_band(a, b, w, h, true, p * (h - 1) / 255, outline, colour);
}

void xfade_1vstripe_body(uint32_t* a, const uint32_t* b, int32_t w, int32_t h, int32_t p,
                         int32_t outline, uint32_t colour) {
  if (w < 2) return;
  put_band(a, b, w, h, false, p * (w - 1) / 255, outline, colour);
}

void xfade_hstripes_body(uint32_t* a, const uint32_t* b, int32_t w, int32_t h, int32_t p,
                         int32_t outline, uint32_t colour) {
  if (h < 2) return;
  put_bands(a, b, w, h, true, p, outline, colour);
}

void xfade_vstripes_body(uint32_t* a, const uint32_t* b, int32_t w, int32_t h, int32_t p,
                         int32_t outline, uint32_t colour) {
  if (w < 2) return;
  put_bands(a, b, w, h, false, p, outline, colour);
}

void xfade_movebox_body(uint32_t* a, const uint32_t* b, int32_t w, int32_t h, int32_t p,
                        int32_t mx, int32_t my, int32_t outline, uint32_t colour) {
  if (w < 1 || h < 1) return;
  // A mouse outside the view still gives a box that grows from the nearest edge point.
  mx = std::clamp(mx, 0, w - 1);
  my = std::clamp(my, 0, h - 1);
  // The reach to each side is a share of the full width, so at 255 the box would cover the frame
  // from any mouse position. With w = 641 and p = 51 it is 128, a box of up to 257 columns.
  const int32_t dx = p * (w - 1) / 255;
  const int32_t dy = p * (h - 1) / 255;
  const int32_t x0 = std::max(mx - dx, 0), x1 = std::min(mx + dx, w - 1);
  const int32_t y0 = std::max(my - dy, 0), y1 = std::min(my + dy, h - 1);
  for (int32_t y = y0; y <= y1; ++y)
    std::memcpy(a + at(x0, y, w), b + at(x0, y, w), static_cast<size_t>(x1 - x0 + 1) * 4);
  if (outline) {
    // The lines lie just outside the box and include its corners; where the box touches the frame
    // edge, that side has no line.
    hline(a, w, h, y0 - 1, x0 - 1, x1 + 1, colour);
    hline(a, w, h, y1 + 1, x0 - 1, x1 + 1, colour);
    vline(a, w, h, x0 - 1, y0 - 1, y1 + 1, colour);
    vline(a, w, h, x1 + 1, y0 - 1, y1 + 1, colour);
  }
}

void xfade_map_flags(uint8_t flags[256], int32_t p, int32_t r) {
  std::memset(flags, 0, 256);
  p = std::clamp(p, 0, 255);
  // Adding 255 - k is the same as subtracting k + 1 modulo 256, so r = 0 and p = 2 flag levels
  // 255, 254 and 253.
  for (int32_t k = 0; k <= p; ++k) flags[(r + 255 - k) & 255] = 1;
}

void xfade_map_body_ref(uint32_t* a, const uint32_t* b, const uint8_t* map, int32_t w,
                        int32_t h, int32_t p, int32_t r, int32_t outline, uint32_t colour) {
  uint8_t flags[256];
  xfade_map_flags(flags, p, r);
  const int64_t n = static_cast<int64_t>(w) * h;
  if (outline)
    for (int64_t i = w + 1; i <= (static_cast<int64_t>(h) - 1) * w - 2; ++i)
      if (flags[map[i - 1]] || flags[map[i + 1]] || flags[map[i - w]] || flags[map[i + w]])
        a[i] = colour;
  // Must follow the rim pass: B then covers rim pixels whose own level is flagged, leaving the
  // colour only outside the opened area.
  for (int64_t i = 0; i < n; ++i)
    if (flags[map[i]]) a[i] = b[i];
}

void xfade_map_body(uint32_t* a, const uint32_t* b, const uint8_t* map, int32_t w, int32_t h,
                    int32_t p, int32_t r, int32_t outline, uint32_t colour) {
  const uint8_t pp = static_cast<uint8_t>(std::clamp(p, 0, 255));
  // Wraps to 255 for r = 0, the first level xfade_map_flags sets, so both versions select the same
  // pixels.
  const uint8_t top = static_cast<uint8_t>(r - 1);
  if (outline) map_rim(a, map, w + 1, (static_cast<int64_t>(h) - 1) * w - 2, w, top, pp, colour);
  map_select(a, b, map, static_cast<int64_t>(w) * h, top, pp);
}

void xfade_mapalfa_table(uint8_t alpha[256], int32_t p, int32_t r, int32_t mirrored) {
  int32_t base[256];
  if (mirrored) {
    // The two writes fill all 256 entries, each even value 0..254 twice, so opacity has no jump
    // where the levels wrap.
    for (int32_t i = 0; i < 128; ++i) {
      base[(r + i) & 255] = 2 * i;
      base[(r + 255 - i) & 255] = 2 * i;
    }
  } else {
    for (int32_t i = 0; i < 256; ++i) base[(r + i) & 255] = i;
  }
  p = std::clamp(p, 0, 255);
  // The ramp slides up by 2 per position and is cut at 0 in the first half, at 255 in the second.
  // A base of 200 gives 73 at p = 64; a base of 100 gives 0 there and 228 at p = 192.
  for (int32_t j = 0; j < 256; ++j)
    alpha[j] = static_cast<uint8_t>(p < 128 ? std::max(base[j] + 2 * p - 255, 0)
                                            : std::min(base[j] + 2 * p - 256, 255));
}

void xfade_shift1_body(uint32_t* work, const uint32_t* a, const uint32_t* b, int32_t w,
                       int32_t h, int32_t p) {
  p = std::clamp(p, 0, 255);
  // First half: A leaves upwards while B rises; second half: B comes down over A.
  const uint32_t* top = p <= 127 ? a : b;
  const uint32_t* bottom = p <= 127 ? b : a;
  // Rows taken by the lower frame: 0 up to h in the first half, then h back to 0. The upper frame
  // is read from row d on, so its first d rows are pushed out.
  const int32_t d = (p <= 127 ? p : 255 - p) * h / 127;
  if (h - d > 0)
    std::memcpy(work, top + at(0, d, w), static_cast<size_t>(h - d) * w * 4);
  if (d > 0) std::memcpy(work + at(0, h - d, w), bottom, static_cast<size_t>(d) * w * 4);
}

void xfade_shift2_body(uint32_t* work, const uint32_t* a, const uint32_t* b, int32_t w,
                       int32_t h, int32_t p) {
  p = std::clamp(p, 0, 255);
  // B enters from above with its last rows first: h = 510 and p = 100 give d = 200, so B's rows
  // 310..509 land on 0..199 and A's rows 0..309 move down below them.
  const int32_t d = p * h / 255;
  if (d > 0) std::memcpy(work, b + at(0, h - d, w), static_cast<size_t>(d) * w * 4);
  if (h - d > 0)
    std::memcpy(work + at(0, d, w), a, static_cast<size_t>(h - d) * w * 4);
}
