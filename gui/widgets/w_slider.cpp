#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"
#include "gui/gui_standins.h"

namespace {
// Kinds 0 and 1 draw into an 8-bit picture, kind 2 into a 32-bit one, kind 3 has none.
template <typename D>
void make_picture(D* d) {
  d->picture.pixels = nullptr;
  const int kind = d->flags & 3;
  if (kind == 0 || kind == 1) img_alloc8(&d->picture, 8 * d->w, 8 * d->h);
  if (kind == 2) img_alloc32(&d->picture, 8 * d->w, 8 * d->h);
}

template <typename D>
void print_label(D* d) {
  if (!d->label || !d->label[0]) return;
  const int kind = d->flags & 3;
  if (kind == 0 || kind == 2) gui_print_text(0, d->h, d->label);
  if (kind == 1) gui_print_text(-gui_text_len(d->label), 0, d->label);
}
}  // namespace

void gui_picture_free(image* picture);

// Update and input of the bars arrive with the slider widgets; draw, create and destroy here.
void gui_w_slider_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_slider*>(p);
  switch (msg) {
    case GUI_MSG_CREATE:
      d->label_len = gui_text_len(d->label);
      make_picture(d);
      break;
    case GUI_MSG_DRAW:
      d->shown = d->value ? *d->value : 0;
      d->anim_active = 0;
      print_label(d);
      d->countdown = redraw_count;
      break;
    case GUI_MSG_DESTROY: gui_picture_free(&d->picture); break;
    default: break;
  }
}

void gui_w_sliderfn_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_sliderfn*>(p);
  switch (msg) {
    case GUI_MSG_CREATE:
      d->shown = d->get ? d->get() : 0;
      make_picture(d);
      break;
    case GUI_MSG_DRAW:
      d->shown = d->get ? d->get() : 0;
      print_label(d);
      d->countdown = redraw_count;
      break;
    case GUI_MSG_DESTROY: gui_picture_free(&d->picture); break;
    default: break;
  }
}
