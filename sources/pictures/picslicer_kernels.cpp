#include "sources/pictures/picslicer_kernels.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "gfx/blit_kernels.h"
#include "gfx/kernel_clones.h"

namespace {
constexpr int32_t kBlock = 64;  // pixels that go through all the steps together

// n / 127 rounded down for n <= 255 x 127: a high multiply and a shift.
inline uint16_t div127(uint16_t n) {
  return static_cast<uint16_t>(static_cast<uint16_t>((static_cast<uint32_t>(n) * 33027u) >> 16) >> 6);
}

// The level of each pixel in its three colour bytes, 0 in the fourth (which keeps it).
SORM_CLONES void step_levels(uint32_t* lw, const uint32_t* s, int32_t n, uint32_t mul) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t L = ((s[i] >> 24) * mul) >> 9;
    lw[i] = L | L << 8 | L << 16;
  }
}

// Per byte: (s x L) / 127 + (d x (127 - L)) / 127, each rounded down: the table's formula.
SORM_CLONES void step_bytes(uint8_t* d, const uint8_t* sv, const uint8_t* lv, int32_t nb) {
  for (int32_t j = 0; j < nb; ++j) {
    const uint16_t L = lv[j];
    const uint16_t a = div127(static_cast<uint16_t>(sv[j] * L));
    d[j] = static_cast<uint8_t>(a + div127(static_cast<uint16_t>(d[j] * (127 - L))));
  }
}
}  // namespace

void slicer_row_ref(uint32_t* row, const slice_step* steps, int32_t m) {
  for (int32_t k = 0; k < m; ++k) {
    const slice_step& st = steps[k];
    if (st.copy) std::memcpy(row + st.x0, st.src, size_t(st.x1 - st.x0) * 4);
    else blit_row_alpha_ref(row + st.x0, st.src, st.x1 - st.x0, st.opacity, 0);
  }
}

void slicer_row(uint32_t* row, int32_t first, int32_t end, const slice_step* steps, int32_t m) {
  alignas(64) uint32_t lw[kBlock];
  for (int32_t b0 = first; b0 < end; b0 += kBlock) {
    const int32_t b1 = std::min(b0 + kBlock, end);
    for (int32_t k = 0; k < m; ++k) {
      const slice_step& st = steps[k];
      const int32_t a = std::max(st.x0, b0), e = std::min(st.x1, b1);
      if (a >= e) continue;
      const uint32_t* s = st.src + (a - st.x0);
      if (st.copy) {
        std::memcpy(row + a, s, size_t(e - a) * 4);
        continue;
      }
      step_levels(lw, s, e - a, st.opacity == 255 ? 256u : st.opacity);
      step_bytes(reinterpret_cast<uint8_t*>(row + a), reinterpret_cast<const uint8_t*>(s),
                 reinterpret_cast<const uint8_t*>(lw), (e - a) * 4);
    }
  }
}

void slicer_transpose(uint32_t* dst, const uint32_t* src, int32_t sw, int32_t sh, int32_t r0, int32_t r1) {
  constexpr int32_t kTile = 16;  // a tile's source rows stay in cache while its columns are read
  for (int32_t c0 = 0; c0 < sh; c0 += kTile) {
    const int32_t c1 = std::min(c0 + kTile, sh);
    for (int32_t r = r0; r < r1; ++r) {
      uint32_t* d = dst + int64_t{r} * sh;
      for (int32_t c = c0; c < c1; ++c) d[c] = src[int64_t{c} * sw + r];
    }
  }
}
