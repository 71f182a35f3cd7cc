#include "gui/gui_widgets.h"

namespace {
const char* option_label(const void* p, int32_t i) {
  const auto* d = static_cast<const gui_w_choicelbl*>(p);
  return d->label ? d->label(i) : nullptr;
}
void store(void* p, int32_t v) {
  auto* d = static_cast<gui_w_choicelbl*>(p);
  if (d->value) *d->value = static_cast<uint8_t>(v);
  else if (d->set) d->set(v);
}
}  // namespace

// One of n options whose labels come from a function; held in a byte or behind a getter.
void gui_choicelbl_msg(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_choicelbl*>(p);
  if (!d->value && !d->get) return;
  const int32_t v = d->value ? *d->value : d->get();
  gui_choice_run(msg, d, {d->n, &d->shown, v, option_label, -1, store});
}
