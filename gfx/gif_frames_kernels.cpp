/*
 * Writes one row of indexed GIF pixels into 32-bit pixels, leaving those of the transparent index
 * alone, once as a plain loop and once in a form that suits vector code.
 */
#include "gfx/gif_frames_kernels.h"

#include "gfx/kernel_clones.h"

void gif_row_draw_ref(uint32_t* dst, const uint8_t* idx, int32_t n, const uint32_t* colours,
                      int32_t transparent) {
  for (int32_t i = 0; i < n; ++i)
    if (idx[i] != transparent) dst[i] = colours[idx[i]];
}

// Branch-free select, and a plain lookup when nothing is transparent, so both loops vectorise.
SORM_CLONES void gif_row_draw_fast(uint32_t* dst, const uint8_t* idx, int32_t n,
                                   const uint32_t* colours, int32_t transparent) {
  if (transparent < 0 || transparent > 255) {
    for (int32_t i = 0; i < n; ++i) dst[i] = colours[idx[i]];
    return;
  }
  // Below, a transparent pixel is stored again with its own old value instead of being skipped.
  const uint32_t t = static_cast<uint32_t>(transparent);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t c = idx[i];
    dst[i] = c == t ? dst[i] : colours[c];
  }
}
