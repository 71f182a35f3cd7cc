/*
 * Shows an int as a knob: draw renders the picture and restarts the redraw countdown, while update
 * and input go to the shared gui_knob helpers with the current value.
 */
#include "gui/widgets/knob.h"

// A knob over an int.
void gui_w_knob_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_knob*>(p);
  gui_knob::picture_life(msg, d);
  if (!d->value || !gui_knob::usable(d)) return;
  int32_t* v = d->value;
  switch (msg) {
    case GUI_MSG_DRAW:
      gui_knob_render(*v, d->minimum, d->maximum, &d->picture);
      d->shown = *v;
      d->countdown = redraw_count;
      break;
    case GUI_MSG_UPDATE: gui_knob::update(d, *v); break;
    case GUI_MSG_INPUT: gui_knob::input(d, [v] { return *v; }, [v](int32_t n) { *v = n; }, false); break;
    default: break;
  }
}
