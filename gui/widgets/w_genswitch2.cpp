/*
 * Keeps a source choice and an on/off flag in the widget and merges them into one stored byte,
 * where 0 means off. Draw decodes that byte back into the two, input changes one of them and
 * writes the byte, and update prints when the byte or the choice has changed.
 */
#include "core/midi_controls.h"
#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"

namespace {
int32_t code_of(const gui_w_genswitch2* d, int32_t choice) {
  switch (choice) {
    case 0: return d->code0;
    case 1: return d->code1;
    case 2: return 76;
    default: return 77;
  }
}
const char* label_of(const gui_w_genswitch2* d, int32_t choice) {
  switch (choice) {
    case 0: return d->label0 ? d->label0 : "";
    case 1: return d->label1 ? d->label1 : "";
    case 2: return "tpx";
    default: return "tpy";
  }
}
// Switching off stores 0 but leaves choice alone, so switching on again brings the same source
// back, unless a draw in between has reset it to 0.
void write(gui_w_genswitch2* d) { *d->value = static_cast<uint8_t>(d->on ? code_of(d, d->choice) : 0); }
}  // namespace

// A switch between two sources of its own (and the touch-pad axes while the pad is on).
void gui_genswitch2_msg(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_genswitch2*>(p);
  if (!d->value) return;
  if (d->choice < 0 || d->choice > 3) d->choice = 0;
  switch (msg) {
    case GUI_MSG_DRAW: {
      const int32_t v = *d->value;
      d->on = v != 0;
      if (v == 0) d->choice = 0;
      else if (v == d->code0) d->choice = 0;
      else if (v == d->code1) d->choice = 1;
      else if (v == 76) d->choice = 2;
      else if (v == 77) d->choice = 3;
      // choice stays within 0 to 3, so -1 forces the next update to print.
      d->shown_value = d->shown_choice = -1;
      break;
    }
    case GUI_MSG_UPDATE:
      if (*d->value != d->shown_value || d->choice != d->shown_choice) {
        gui_print(0, 0, "#03#%s~166~%s", label_of(d, d->choice), d->on ? "#01#~162~~163~" : "#05#~160~~161~");
        d->shown_value = *d->value;
        d->shown_choice = d->choice;
      }
      break;
    case GUI_MSG_INPUT: {
      if (!gui_input.left_pressed) break;
      const int32_t w = gui_text_len(label_of(d, d->choice % 2));
      if (gui_mouse_in(0, 0, 8 * w - 1, 7)) {
        // With the pad off, the modulo also leads back from the axes: 2 goes to 1 and 3 goes to 0.
        d->choice = (d->choice + 1) % (midi_touchpad_on ? 4 : 2);
        write(d);
      } else if (gui_mouse_in(8 * w + 8, 0, 8 * w + 23, 7)) {
        d->on = !d->on;
        write(d);
      }
      break;
    }
    default: break;
  }
}
