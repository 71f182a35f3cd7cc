#include "core/midi_controls.h"
#include "gui/gui_surface.h"
#include "gui/gui_widgets.h"

const int32_t gui_modsrc_codes[gui_modsrc_count] = {1, 2, 3, 4, 5, 6, 76, 77, 12, 34, 56, 75};
const char* const gui_modsrc_labels[gui_modsrc_count] = {"gn1", "gn2", "gn3", "gn4", "gn5", "gn6",
                                                          "tpx", "tpy", "g12", "g34", "g56", "txy"};

uint8_t gui_modsrc_all = 0;

int32_t gui_modsrc_find(int32_t code) {
  for (int32_t i = 0; i < gui_modsrc_count; ++i)
    if (gui_modsrc_codes[i] == code) return i;
  return -1;
}

namespace {
bool is_pair(int32_t code) { return code == 12 || code == 34 || code == 56; }

// Which sources a parameter with own codes a and b may follow.
bool allowed(int32_t pos, int32_t a, int32_t b) {
  const bool singles = a < 10 && b < 10;
  if (pos <= 5) return (gui_modsrc_all && singles) || pos == a - 1 || pos == b - 1;
  if (pos <= 7) return midi_touchpad_on && singles;
  if (pos <= 10) return is_pair(a);
  return midi_touchpad_on && (a == 12 || a == 34 || b == 12 || b == 34);
}

void write(gui_w_genswitch* d) { *d->value = static_cast<uint8_t>(d->on ? gui_modsrc_codes[d->source] : 0); }
}  // namespace

// The modulation source of a post-effect parameter: its label cycles through the sources the
// parameter accepts, the glyph pair beside it switches the modulation on and off.
void gui_genswitch_msg(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_genswitch*>(p);
  if (!d->value) return;
  if (d->source < 0 || d->source >= gui_modsrc_count) d->source = 0;
  switch (msg) {
    case GUI_MSG_DRAW: {
      const int32_t v = *d->value;
      d->on = v != 0;
      const int32_t pos = gui_modsrc_find(v ? v : d->code_a);
      if (pos >= 0) d->source = pos;
      d->shown_value = d->shown_source = -1;
      break;
    }
    case GUI_MSG_UPDATE:
      if (*d->value != d->shown_value || d->source != d->shown_source) {
        gui_print(0, 0, "#03#%s~166~%s", gui_modsrc_labels[d->source], d->on ? "#01#~162~~163~" : "#05#~160~~161~");
        d->shown_value = *d->value;
        d->shown_source = d->source;
      }
      break;
    case GUI_MSG_INPUT:
      if (!gui_input.left_pressed) break;
      if (gui_mouse_in(0, 0, 8 * 3 - 1, 7)) {
        // Bounded: a switch whose own code is no source would otherwise never stop.
        for (int32_t i = 0; i < gui_modsrc_count; ++i) {
          d->source = (d->source + 1) % gui_modsrc_count;
          if (allowed(d->source, d->code_a, d->code_b)) break;
        }
        write(d);
      } else if (gui_mouse_in(32, 0, 47, 7)) {
        d->on = !d->on;
        write(d);
      }
      break;
    default: break;
  }
}
