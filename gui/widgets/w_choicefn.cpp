#include "gui/gui_text.h"
#include "gui/gui_widgets.h"

namespace {
const char* option_label(const void* p, int32_t i) {
  const auto* d = static_cast<const gui_w_choicefn*>(p);
  return d->options[i].label;
}
void store(void* p, int32_t v) {
  auto* d = static_cast<gui_w_choicefn*>(p);
  if (d->set) d->set(v);
}
}  // namespace

// One of n options through a getter and a setter; the wheel zone is as wide as option 0.
void gui_choicefn_msg(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_choicefn*>(p);
  if (!d->get || !d->options || d->n <= 0) return;
  gui_choice_run(msg, d, {d->n, &d->shown, d->get(), option_label, gui_text_len(d->options[0].label), store});
}
