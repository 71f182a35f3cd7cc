#include "gui/gui_standins.h"

#include "gfx/image.h"
#include "gui/gui_font.h"
#include "posteffects/chain/pe_settings.h"

uint8_t gui_active = 0;

void gui_pfx_sort_order(int32_t, pe_settings* block) {
  if (!block) return;
  // Runs every frame on a render thread: an insertion sort keeps ties in order, allocates
  // nothing and passes once over an order that is already sorted.
  auto y_of = [block](int32_t e) { return e >= 0 && e < pe_effect_count ? block->pos[e].y : 0; };
  int32_t* order = block->order;
  for (int32_t i = 1; i < pe_effect_count; ++i) {
    const int32_t e = order[i];
    const int32_t y = y_of(e);
    int32_t j = i;
    for (; j > 0 && y_of(order[j - 1]) > y; --j) order[j] = order[j - 1];
    order[j] = e;
  }
}

void gui_pfx_layout_labels(pe_settings*) {}

void gui_pfx_make_label(image* label, const char* text) {
  if (!label) return;
  img_free(label);
  if (!gui_active || !text || !text[0]) return;
  int32_t w = 0, h = 0;
  gui_text_size(&w, &h, GUI_FONT_6X6_PROP, "%s", text);
  if (w <= 0 || !img_alloc8(label, w, 7)) return;
  gui_image_print_text(label, 255, 0, 0, GUI_FONT_6X6_PROP, text);
}
