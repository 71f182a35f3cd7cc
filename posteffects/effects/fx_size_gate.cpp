// The frame-size gate of the effects whose pixel work assumes a frame shape.
#include "core/log.h"
#include "core/mem.h"
#include "posteffects/effects/pe_fx_retro.h"

uint8_t pe_fits_hologram = 1, pe_fits_histo_dist = 1, pe_fits_modulo = 1;

namespace {
uint8_t gate(bool fits, const char* label) {
  if (!fits) log_msg(". posteffects: %s inactive at %dx%d", label, screen_width, screen_height);
  return fits ? 1 : 0;
}
}  // namespace

void pe_retro_size_check() {
  const int32_t W = screen_width, H = screen_height;
  pe_fits_hologram = gate(H > 0 && H <= W, "hologram");
  pe_fits_histo_dist = gate(W >= 160 && H >= 120, "HISTO DIST");
  pe_fits_modulo = gate(W >= 4 && H >= 4 && W <= 4096 && H <= 4096, "MODULO");
}
