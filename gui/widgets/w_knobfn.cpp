/*
 * Shows a knob whose value lives behind callbacks: draw calls the getter once, so the rendered
 * picture and the remembered shown value agree, and update and input go to gui_knob.
 */
#include "gui/widgets/knob.h"

// A knob through a getter and a setter.
void gui_w_knobfn_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_knobfn*>(p);
  gui_knob::picture_life(msg, d);
  if (!d->get || !d->set || !gui_knob::usable(d)) return;
  switch (msg) {
    case GUI_MSG_DRAW: {
      const int32_t v = d->get();
      gui_knob_render(v, d->minimum, d->maximum, &d->picture);
      d->shown = v;
      d->countdown = redraw_count;
      break;
    }
    case GUI_MSG_UPDATE: gui_knob::update(d, d->get()); break;
    case GUI_MSG_INPUT: gui_knob::input(d, d->get, d->set, true); break;
    default: break;
  }
}
