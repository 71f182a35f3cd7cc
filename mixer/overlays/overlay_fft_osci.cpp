// "fft_osci": mirrored spectrum spikes left and right of a centre point, and rings around it.
#include <algorithm>
#include <cmath>

#include "core/mem.h"
#include "gfx/lines.h"
#include "gfx/rings.h"
#include "mixer/overlays/overlay_gen.h"

namespace {
constexpr uint8_t white[3] = {255, 255, 255};

// Farthest frame corner from the centre: a ring wider than this (plus the midpoint walk's
// rounding) has no pixel in the frame, however far its walk would go.
int64_t reach(int64_t cx, int64_t cy) {
  const int64_t dx = std::max(std::llabs(cx), std::llabs(cx - screen_width));
  const int64_t dy = std::max(std::llabs(cy), std::llabs(cy - screen_height));
  return static_cast<int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy))) + 2;
}
}  // namespace

void overlay_gen_fft_osci(uint32_t* frame, uint32_t*, int32_t level, int32_t param_value) {
  if (level <= 0) return;  // the scale divides by the level
  int32_t cx, cy;
  bool lines, rings;
  if (param_value == 0) {
    cx = screen_width / 2;
    cy = screen_height / 2;
    lines = true;
    rings = false;
  } else {
    cx = param_value & 1023;
    cy = (param_value >> 10) & 1023;
    lines = (param_value & OVERLAY_OSCI_LINES) != 0;
    rings = (param_value & OVERLAY_OSCI_RINGS) != 0;
  }
  const int32_t a = overlay_level_byte(level);
  const float L = static_cast<float>(level);
  if (lines)
    for (int32_t i = 0; i < 128; ++i) {
      const int32_t h = overlay_trunc_sat(overlay_spectrum_at(i) * 2047000.0f / L);
      const int32_t ai = (a * 127 - i * a) >> 7;
      const int32_t r = cx + 4 * i, l = cx - 4 * i - 1;
      gfx_line_aa(frame, r, cy, r, cy - h, white, ai, 0);
      gfx_line_aa(frame, r, cy - h, r + 4, cy, white, ai, 0);
      gfx_line_aa(frame, r, cy, r, cy + h, white, ai, 0);
      gfx_line_aa(frame, r, cy + h, r + 4, cy, white, ai, 0);
      gfx_line_aa(frame, l, cy, l, cy - h + 1, white, ai, 0);
      gfx_line_aa(frame, l, cy - h + 1, l - 4, cy + 1, white, ai, 0);
      gfx_line_aa(frame, l, cy, l, cy + h + 1, white, ai, 0);
      gfx_line_aa(frame, l, cy + h + 1, l - 4, cy + 1, white, ai, 0);
    }
  if (rings) {
    const int64_t far = reach(cx, cy);
    for (int32_t i = 0; i < 512; ++i) {
      const int32_t r = overlay_trunc_sat(overlay_spectrum_at(i) * 2047000.0f / L);
      if (r < 0 || r > far) continue;
      gfx_ring_alpha(frame, cx, cy, r, white, (std::min(r, 255) * a) >> 8);
    }
  }
}
