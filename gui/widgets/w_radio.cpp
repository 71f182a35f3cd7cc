/*
 * Prints a group of labelled items, the one named by the getter in the selected colour. Update
 * compares the getter with shown and reprints just the old and the new item. A click only calls
 * the setter, so the colours follow on a later update, once the getter gives the new index.
 */
#include <cstring>

#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"

namespace {
bool in_range(const gui_w_radio* d, int32_t i) { return d->items && i >= 0 && i < d->n; }

void print_selected(const gui_w_radio* d, int32_t i) {
  const gui_radio_item& it = d->items[i];
  // The zero fill and the copy of at most 131 bytes keep the text terminated when a longer label
  // is cut.
  char text[132] = {};
  if (it.label) std::strncpy(text, it.label, sizeof text - 1);
  gui_text_prepare(text);
  if (d->mode == 0)
    gui_print(it.col, it.row, "#%02x#%s#00#%c", d->selected_colour, text, 251);
  else
    gui_print(it.col, it.row, "#%02x#%s", d->selected_colour, text);
}

const char* label_of(const gui_radio_item& it) { return it.label ? it.label : ""; }
}  // namespace

// A group of items of which the getter names one; a click on an item calls the setter.
void gui_radio_msg(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_radio*>(p);
  if (!d->items || d->n <= 0 || !d->get) return;
  switch (msg) {
    case GUI_MSG_DRAW:
      d->shown = d->get();
      for (int32_t i = 0; i < d->n; ++i) {
        if (i == d->shown) print_selected(d, i);
        else gui_print(d->items[i].col, d->items[i].row, "#%02x#%s", d->normal_colour, label_of(d->items[i]));
      }
      break;
    case GUI_MSG_UPDATE: {
      if (d->get() == d->shown) break;
      // The getter may name no item, such as -1, so the old and the new index are both tested
      // before use.
      if (in_range(d, d->shown)) {
        const gui_radio_item& old = d->items[d->shown];
        // The trailing blank wipes the check glyph.
        gui_print(old.col, old.row, d->mode == 0 ? "#%02x#%s " : "#%02x#%s", d->normal_colour, label_of(old));
      }
      d->shown = d->get();
      if (in_range(d, d->shown)) print_selected(d, d->shown);
      break;
    }
    case GUI_MSG_INPUT:
      if (!gui_input.left_pressed || !d->set) break;
      for (int32_t i = 0; i < d->n; ++i) {  // overlapping items all fire
        const gui_radio_item& it = d->items[i];
        const int32_t w = gui_text_len(it.label);
        // Columns and rows are 8 pixels: col 2 with a label of length 5 covers x 16 to 55.
        if (gui_mouse_in(8 * it.col, 8 * it.row, 8 * it.col + 8 * w - 1, 8 * it.row + 7)) d->set(i);
      }
      break;
    default: break;
  }
}
