/*
 * Keeps a millisecond count and its displayed parts in step. An update limits the value, splits it
 * into hours, minutes, seconds and milliseconds and prints them. Wheel input changes one of those
 * parts, normalises them all and joins them back into the value. Input therefore works on the
 * parts left by the last update, and the next update prints the result.
 */
#include "core/input.h"
#include "gui/gui_surface.h"
#include "gui/gui_widgets.h"

namespace {
// A limit of -1 leaves that side open.
int32_t bounded(const gui_w_time* d, int32_t v) {
  if (d->minimum != -1 && v < d->minimum) v = d->minimum;
  if (d->maximum != -1 && v > d->maximum) v = d->maximum;
  return v;
}

// Borrows from or carries into the next larger part, never below 00:00:00.000.
void normalise(gui_w_time* d) {
  // A carry drops the remainder: 950 ms plus 100 is 1050, which becomes one more second and 0 ms,
  // while a borrow lands on 999. Milliseconds go first so that a carry can ripple up to the hours
  // within one call.
  if (d->millis < 0) {
    if (d->seconds > 0 || d->minutes > 0 || d->hours > 0) {
      --d->seconds;
      d->millis = 999;
    } else {
      d->millis = 0;
    }
  } else if (d->millis > 999) {
    ++d->seconds;
    d->millis = 0;
  }
  if (d->seconds < 0) {
    if (d->minutes > 0 || d->hours > 0) {
      --d->minutes;
      d->seconds = 59;
    } else {
      d->seconds = 0;
    }
  } else if (d->seconds > 59) {
    ++d->minutes;
    d->seconds = 0;
  }
  if (d->minutes < 0) {
    if (d->hours > 0) {
      --d->hours;
      d->minutes = 59;
    } else {
      d->minutes = 0;
    }
  } else if (d->minutes > 59) {
    ++d->hours;
    d->minutes = 0;
  }
  d->hours = gui_clamp(d->hours, 0, 99);
}
}  // namespace

// A duration in milliseconds shown as a time; the wheel over a part steps that part by one
// (milliseconds by 100 with left Ctrl, by 10 with left Alt), whatever the wheel's count.
void gui_time_msg(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_time*>(p);
  if (!d->value) return;
  switch (msg) {
    case GUI_MSG_DRAW: d->shown = -1; break;
    case GUI_MSG_UPDATE: {
      int32_t v = *d->value;
      if (v == d->shown) break;
      v = bounded(d, v);
      *d->value = v;
      d->shown = v;
      // For example 3723004 splits into 1 h, 2 min, 3 s and 4 ms.
      d->hours = v / 3600000;
      d->minutes = (v % 3600000) / 60000;
      d->seconds = (v % 60000) / 1000;
      d->millis = v % 1000;
      const char* suffix = d->suffix ? d->suffix : "";
      if (d->short_form)
        gui_print(0, 0, "^+#0a#%02d#00#.#0a#%03d#00#%s", d->seconds, d->millis, suffix);
      else
        gui_print(0, 0, "^+#0a#%02d#00#:#0a#%02d#00#:#0a#%02d#00#.#0a#%03d#00#%s", d->hours, d->minutes,
                  d->seconds, d->millis, suffix);
      if (d->changed) d->changed();
      break;
    }
    case GUI_MSG_INPUT: {
      if (gui_input.wheel == 0 || !gui_mouse_in(0, 0, 95, 7)) break;
      const int32_t step = gui_input.wheel > 0 ? 1 : -1;
      const int32_t ms_step = step * (app_input.left_ctrl ? 100 : app_input.left_alt ? 10 : 1);
      const int32_t x = gui_input.x;
      // The bounds follow 8-pixel characters: in the short form the seconds fill 0..15, the point
      // 16..23 and the milliseconds 24..47. The wheel over a separator does nothing.
      if (d->short_form) {
        if (x <= 15) d->seconds += step;
        else if (x >= 24 && x <= 47) d->millis += ms_step;
        else break;
      } else {
        if (x <= 15) d->hours += step;
        else if (x >= 24 && x <= 39) d->minutes += step;
        else if (x >= 48 && x <= 63) d->seconds += step;
        else if (x >= 72) d->millis += ms_step;
        else break;
      }
      normalise(d);
      *d->value = bounded(d, d->hours * 3600000 + d->minutes * 60000 + d->seconds * 1000 + d->millis);
      break;
    }
    default: break;
  }
}
