/*
 * Walks rows of output through a picture laid out as one long run of pixels, where each pixel read
 * decides how far on the next read lies. Full groups of eight go through a template that steps the
 * rows side by side, with or without the end test; leftover rows take the plain one-row walk.
 */
#include "sources/pictures/picplasma_kernels.h"

void picplasma_row(uint32_t* out, const uint32_t* picture, int64_t total, int64_t pos,
                   const int32_t* jump, int32_t n) {
  for (int32_t x = 0; x < n; ++x) {
    if (pos >= total || pos < 0) pos = 0;
    const uint32_t px = picture[pos];
    out[x] = px;
    pos += int64_t{jump[px & 255]} + 1;
  }
}

namespace {
template <int R, bool checked>
void walk(uint32_t* out, int64_t stride, const uint32_t* picture, int64_t total,
          const int64_t* start, const int32_t* const* jump, int32_t n) {
  int64_t p[R];
  const int32_t* j[R];
  uint32_t* o[R];
  for (int r = 0; r < R; ++r) {
    p[r] = start[r];
    j[r] = jump[r];
    o[r] = out + r * stride;
  }
  for (int32_t x = 0; x < n; ++x) {
    for (int r = 0; r < R; ++r) {
      // Unsigned, one compare covers both ends.
      if (checked && static_cast<uint64_t>(p[r]) >= static_cast<uint64_t>(total)) p[r] = 0;
      const uint32_t px = picture[p[r]];
      o[r][x] = px;
      p[r] += int64_t{j[r][px & 255]} + 1;
    }
  }
}
}  // namespace

void picplasma_rows(uint32_t* out, int64_t stride, const uint32_t* picture, int64_t total,
                    const int64_t* pos, const int32_t* const* jump, int64_t max_jump, int32_t rows,
                    int32_t n) {
  if (total <= 0 || n <= 0) return;
  int32_t r = 0;
  for (; r + picplasma_lanes <= rows; r += picplasma_lanes) {
    // Walks that cannot leave the picture skip the test for its end.
    bool inside = max_jump >= 0 && max_jump < (int64_t{1} << 40);
    // The last read lies at most n - 1 full jumps on: for n = 1920 and max_jump = 28 that is 1919
    // * 29 = 55651 past the start. One row that might leave puts all eight on the tested walk.
    for (int32_t k = 0; k < picplasma_lanes && inside; ++k)
      inside = pos[r + k] >= 0 && pos[r + k] + int64_t{n - 1} * (max_jump + 1) < total;
    if (inside)
      walk<picplasma_lanes, false>(out + r * stride, stride, picture, total, pos + r, jump + r, n);
    else
      walk<picplasma_lanes, true>(out + r * stride, stride, picture, total, pos + r, jump + r, n);
  }
  for (; r < rows; ++r) picplasma_row(out + r * stride, picture, total, pos[r], jump[r], n);
}
