#include "gui/gui_widgets.h"

namespace {
const char* option_label(const void* p, int32_t i) {
  const auto* d = static_cast<const gui_w_choiceref*>(p);
  return d->options[i] ? *d->options[i] : nullptr;
}
void store(void* p, int32_t v) { *static_cast<gui_w_choiceref*>(p)->value = static_cast<uint8_t>(v); }
}  // namespace

// One of up to 32 options held in a byte, each label the first field of an option record.
void gui_choiceref_msg(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_choiceref*>(p);
  if (!d->value) return;
  const int32_t n = d->n < gui_choiceref_max ? d->n : gui_choiceref_max;
  gui_choice_run(msg, d, {n, &d->shown, *d->value, option_label, -1, store});
}
