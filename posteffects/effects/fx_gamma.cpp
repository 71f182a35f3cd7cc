// GAMMA: B, G and R through the curve 255 x (v / 255)^e; the level itself is not generated.
#include <cmath>

#include "posteffects/effects/fx_common.h"
#include "posteffects/effects/pe_fx.h"
#include "posteffects/kernels/pe_colour.h"

void pe_gamma_table(int32_t level, uint8_t* table) {
  const int32_t a = level < 0 ? 0 : level > 255 ? 255 : level;
  const float x = a <= 128 ? 1.0f + static_cast<float>(a - 128) / 128.0f
                           : 1.0f + 2.0f * static_cast<float>(a - 128) / 128.0f;
  const double e = 1.0 / static_cast<double>(x);  // level 0: infinite
  for (int v = 0; v < 256; ++v) {
    const double t = std::trunc(255.0 * std::pow(v / 255.0, e));
    table[v] = static_cast<uint8_t>(t < 0 ? 0 : t > 255 ? 255 : t);
  }
}

void pe_gamma_process(source_ctx* ctx) {
  uint32_t* f = pe_fx_frame(ctx);
  pe_settings* b = pe_block(ctx);
  if (!f || !b) return;
  // The table only changes with the level: keep the last one per thread.
  thread_local int32_t built = -1;
  thread_local uint8_t table[256];
  if (built != b->gamma_level) {
    pe_gamma_table(b->gamma_level, table);
    built = b->gamma_level;
  }
  if (b->gamma_level != 128) pe_curve_rgb(f, table, -1);
}

bool pe_gamma_active(const pe_settings* b) { return b->gamma != 0; }
