/*
 * Prints a float as a signed, zero-padded integer part followed by cut decimals, and lets the
 * wheel change either part. Draw works out both widths from the range and step, and the printing
 * and the wheel zones then rely on them, so draw must come before input. Update reprints when the
 * value differs from the one last shown.
 */
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "gui/gui_surface.h"
#include "gui/gui_widgets.h"

namespace {
void show(gui_w_float* d) {
  const float v = *d->value;
  // Converting NaN or infinity to an integer is undefined, so both print as zero.
  const int32_t whole = std::isfinite(v) ? static_cast<int32_t>(v) : 0;
  char format[16], integer[32], fraction[32], number[80];
  // Builds the format at run time: 3 digits give "%+03d", so with two decimals -0.25 becomes
  // "+00", then "-00", and finally "-00.25".
  std::snprintf(format, sizeof format, "%%+0%dd", d->digits);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(integer, sizeof integer, format, whole);
#pragma GCC diagnostic pop
  if (v < 0) integer[0] = '-';  // values between -1 and 0 keep their minus
  std::snprintf(fraction, sizeof fraction, "%.8f", std::isfinite(v) ? std::fabs(v - whole) : 0.0);
  const char* point = std::strchr(fraction, '.');
  char tail[16] = ".";
  if (point) {
    const size_t n = std::strlen(point);
    const size_t keep = std::min<size_t>(n, size_t(1 + std::max(0, d->decimals)));
    std::memcpy(tail, point, keep);
    tail[keep] = 0;
  }
  std::snprintf(number, sizeof number, "%s%s", integer, tail);
  gui_print(0, 0, "%s%s", number, d->label ? d->label : "");
  d->shown = v;
}

// Counts the minus sign too: -12 gives 3.
int32_t text_len(int32_t v) {
  char t[16];
  return std::snprintf(t, sizeof t, "%d", v);
}
}  // namespace

// Sign, integer digits and decimals; the wheel steps the integer part or the decimals.
void gui_w_float_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_float*>(p);
  if (!d->value) return;
  switch (msg) {
    case GUI_MSG_DRAW: {
      d->digits = std::max(text_len(static_cast<int32_t>(d->minimum)), text_len(static_cast<int32_t>(d->maximum)));
      d->decimals = 0;
      // The cap ends the loop for a zero step and matches the eight decimals show() prints.
      for (float t = 0.1f; d->decimals < 8 && t > d->step; t /= 10.0f) ++d->decimals;
      show(d);
      break;
    }
    case GUI_MSG_UPDATE:
      if (!(*d->value == d->shown)) show(d);
      break;
    case GUI_MSG_INPUT:
      if (!gui_input.wheel) break;
      // Cells 0 .. N - 1 hold the integer part, cells N .. N + D the point and the decimals
      // (the bounds are inclusive pixels).
      if (gui_mouse_in(0, 0, 8 * d->digits - 1, 7))
        *d->value = std::fmin(std::fmax(*d->value + static_cast<float>(gui_wheel_step(gui_input.wheel, 10)), d->minimum), d->maximum);
      // With 3 digits and 2 decimals this zone is pixels 24 to 47. fmax ignores a NaN operand, so
      // a wheel step over a NaN value yields the minimum.
      if (gui_mouse_in(8 * d->digits, 0, 8 * (d->digits + d->decimals + 1) - 1, 7))
        *d->value = std::fmin(std::fmax(*d->value + static_cast<float>(gui_wheel_step(gui_input.wheel, 10)) * d->step, d->minimum), d->maximum);
      break;
    default: break;
  }
}
