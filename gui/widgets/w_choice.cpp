#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"

namespace {
int32_t floor_mod(int32_t v, int32_t n) {
  const int32_t r = v % n;
  return r < 0 ? r + n : r;
}

const char* option_label(const void* p, int32_t i) {
  const auto* d = static_cast<const gui_w_choice*>(p);
  return d->options ? d->options[i].label : nullptr;
}
void store_byte(void* p, int32_t v) { *static_cast<gui_w_choice*>(p)->value = static_cast<uint8_t>(v); }
}  // namespace

// Arrows either side of the option's label: a click on an arrow steps, the wheel over the label
// moves by its count (floor modulo, so it wraps both ways).
void gui_choice_run(int32_t msg, void* d, const gui_choice_ops& ops) {
  if (ops.n <= 0) return;
  // An index the engine put out of range shows nothing rather than reading past the options.
  const bool valid = ops.v >= 0 && ops.v < ops.n;
  const char* label = valid ? ops.label(d, ops.v) : nullptr;
  switch (msg) {
    case GUI_MSG_DRAW: *ops.shown = -1; break;
    case GUI_MSG_UPDATE:
      if (ops.v != *ops.shown && valid) {
        gui_print(0, 0, "#0a#~17~~181~#00#%s#0a#~181~~16~", label ? label : "");
        *ops.shown = ops.v;
      }
      break;
    case GUI_MSG_INPUT: {
      const int32_t w = gui_text_len(label);
      int32_t v = valid ? ops.v : 0;
      if (gui_input.left_pressed) {
        if (gui_mouse_in(8 * w + 16, 0, 8 * w + 29, 7)) {
          v = (v + 1) % ops.n;
          ops.store(d, v);
        }
        if (gui_mouse_in(0, 0, 13, 7)) {
          v = v == 0 ? ops.n - 1 : v - 1;
          ops.store(d, v);
        }
      }
      const int32_t ww = ops.wheel_w < 0 ? w : ops.wheel_w;
      if (gui_input.wheel != 0 && gui_mouse_in(16, 0, 8 * ww + 16, 7)) ops.store(d, floor_mod(v + gui_input.wheel, ops.n));
      break;
    }
    default: break;
  }
}

// One of n options held in a byte.
void gui_choice_msg(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_choice*>(p);
  if (!d->value || !d->options) return;
  gui_choice_run(msg, d, {d->n, &d->shown, *d->value, option_label, -1, store_byte});
}
