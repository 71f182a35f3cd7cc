// Small helpers the effect procedures share: the stage frame, whole-frame copies and the
// 0xRRGGBB colours of the (high, low) colour pairs.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/mem.h"
#include "posteffects/chain/pe_chain.h"
#include "gfx/pe_kernels.h"

inline uint32_t* pe_fx_frame(source_ctx* ctx) { return ctx && ctx->frame ? *ctx->frame : nullptr; }

inline void pe_fx_copy(uint32_t* dst, const uint32_t* src) {
  if (dst && src && dst != src)
    std::memcpy(dst, src, static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height) * 4);
}

// pair[0..5] = high R, low R, high G, low G, high B, low B; which 0 high, 1 low.
inline uint32_t pe_fx_colour(const int32_t* pair, int which) {
  auto c = [](int32_t v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return c(pair[which]) << 16 | c(pair[2 + which]) << 8 | c(pair[4 + which]);
}
