// "fft_hex": the spectrum values printed as numbers, columns of 48 filled top to bottom.
#include <cstdio>

#include "gui/gui.h"
#include "mixer/overlays/overlay_gen.h"

namespace {
void gui_print(uint32_t* frame, int32_t x, int32_t y, int32_t font, const char* text) {
  gui_frame_printf(frame, x, y, font, "%s", text);
}
}  // namespace

overlay_print_fn overlay_hex_print = gui_print;

void overlay_gen_fft_hex(uint32_t* frame, uint32_t*, int32_t level, int32_t param_value) {
  if (!overlay_hex_print || level <= 0) return;
  // The level sets how many values are printed, not how bright they are: 2047 gives 512, 1024
  // gives 256, and levels 1 to 3 round down to none.
  const int32_t n = level * 512 / overlay_level_max;
  const int32_t x0 = param_value & 1023, y0 = (param_value >> 10) & 1023;
  char text[64];
  for (int32_t i = 0; i < n; ++i) {
    std::snprintf(text, sizeof text, "%.7f", static_cast<double>(overlay_spectrum_at(i)));
    // Value 50 lands in column 1, row 2, at x0 + 128, y0 + 16.
    overlay_hex_print(frame, x0 + (i / 48) * 128, y0 + (i % 48) * 8, 1, text);
  }
}
