#include "core/clock.h"
#include "gui/gui_widgets_pic.h"
#include "gui/widgets/bar.h"

namespace {
int32_t value_of(const gui_w_slider* d) { return d->value ? *d->value : 0; }

// A glide moves the value linearly to its target within anim_duration x 2 ms.
void glide(gui_w_slider* d) {
  if (!d->anim_active || !d->value) return;
  const int64_t e = (int64_t{eng_time_ms} - d->anim_start_ms) / 2;
  if (d->anim_duration <= 0 || e > d->anim_duration) {
    *d->value = d->anim_target;
    d->anim_active = 0;
    return;
  }
  *d->value = static_cast<int32_t>(d->anim_start_value +
                                   e * (int64_t{d->anim_target} - d->anim_start_value) / d->anim_duration);
}
}  // namespace

void gui_slider_show(gui_w_slider* d) {
  d->shown = value_of(d);
  d->anim_active = 0;
  gui_bar::print_label(d, d->label_len);
  d->countdown = redraw_count;
}

void gui_slider_update(gui_w_slider* d) {
  glide(d);
  gui_bar::update(d, value_of(d));
}

int32_t gui_slider_input(gui_w_slider* d, int32_t label_test) {
  if (!d->value) return 0;
  int32_t* v = d->value;
  return gui_bar::input(d, d->label_len, label_test, [v] { return *v; }, [v](int32_t n) { *v = n; });
}

// A bar over an int: dragged, clicked or stepped with the wheel; it may glide to a target.
void gui_w_slider_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_slider*>(p);
  switch (msg) {
    case GUI_MSG_CREATE:
      d->label_len = gui_text_len(d->label);
      gui_bar::make_picture(d);
      break;
    case GUI_MSG_DRAW: gui_slider_show(d); break;
    case GUI_MSG_UPDATE: gui_slider_update(d); break;
    case GUI_MSG_INPUT: gui_slider_input(d, 0); break;
    case GUI_MSG_DESTROY: gui_picture_free(&d->picture); break;
    default: break;
  }
}
