/*
 * Rearranges the pixels inside every whole 4x4 block with one shared random order. The table is
 * drawn first and holds offsets that already include the row stride, so it fits only the screen
 * width it was drawn for. Both copy forms then add those offsets to each block's top-left pixel.
 */
#include "posteffects/kernels/shuffle_4x4.h"

#include "core/mem.h"
#include "core/rng.h"

void pe_shuffle_4x4_table(int32_t* table) {
  const int32_t W = screen_width;
  for (int32_t k = 0; k < 16;) {
    // With m = 6 the offset is row 1, column 2, or W + 2. k moves on only for an unused offset;
    // sixteen different ones need a screen_width of at least 4.
    const int32_t m = eng_rand() % 16;
    const int32_t cand = (m / 4) * W + (m % 4);
    bool used = false;
    for (int32_t i = 0; i < k; ++i) used |= table[i] == cand;
    if (!used) table[k++] = cand;
  }
}

void pe_shuffle_4x4_apply_ref(uint32_t* dst, const uint32_t* src, const int32_t* table) {
  const int64_t W = screen_width, H = screen_height;
  for (int64_t by = 0; by < H / 4; ++by)
    for (int64_t bx = 0; bx < W / 4; ++bx) {
      const int64_t base = 4 * by * W + 4 * bx;
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) dst[base + r * W + c] = src[base + table[4 * r + c]];
    }
}

// Row by row of a block band: each destination row is written in one forward sweep, four
// pixels a block, with the four offsets of that row held in locals.
void pe_shuffle_4x4_apply(uint32_t* dst, const uint32_t* src, const int32_t* table) {
  const int64_t W = screen_width, H = screen_height;
  const int64_t blocks = W / 4;
  for (int64_t by = 0; by < H / 4; ++by) {
    const uint32_t* band = src + 4 * by * W;
    for (int r = 0; r < 4; ++r) {
      // Writes through dst could alias the table as far as the compiler knows; locals spare
      // rereading it.
      const int64_t o0 = table[4 * r], o1 = table[4 * r + 1], o2 = table[4 * r + 2],
                    o3 = table[4 * r + 3];
      uint32_t* out = dst + (4 * by + r) * W;
      const uint32_t* s = band;
      for (int64_t bx = 0; bx < blocks; ++bx, out += 4, s += 4) {
        out[0] = s[o0];
        out[1] = s[o1];
        out[2] = s[o2];
        out[3] = s[o3];
      }
    }
  }
}

void pe_shuffle_4x4(uint32_t* dst, const uint32_t* src) {
  int32_t table[16];
  pe_shuffle_4x4_table(table);
  pe_shuffle_4x4_apply(dst, src, table);
}

void pe_shuffle_4x4_ref(uint32_t* dst, const uint32_t* src) {
  int32_t table[16];
  pe_shuffle_4x4_table(table);
  pe_shuffle_4x4_apply_ref(dst, src, table);
}
