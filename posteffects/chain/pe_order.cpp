// The chains' order from the editor positions, and the positions' default layout. Both serve
// the chains with or without a GUI.
#include "posteffects/chain/pe_order.h"

#include <cmath>

#include "gui/gui_font.h"
#include "posteffects/chain/pe_chain.h"

uint8_t gui_pfx_pipeline_dirty = 0;

int32_t gui_pfx_label_width(int32_t e) {
  if (e < 0 || e >= pe_effect_count) return 0;
  const char* label = pe_effects[e].label ? pe_effects[e].label : "";
  int32_t w = 0;
  gui_text_size(&w, nullptr, GUI_FONT_6X6_PROP, "%s", label);
  return w + 3;
}

void gui_pfx_sort_order(int32_t, pe_settings* block) {
  if (!block) return;
  // Runs every frame on a render thread, on the row's own copy of the block: an insertion
  // sort allocates nothing and passes once over an order that is already sorted. Equal y
  // falls back on the effect number, so the result never depends on the order before.
  auto key = [block](int32_t e) -> int64_t {
    const int32_t y = e >= 0 && e < pe_effect_count ? block->pos[e].y : 0;
    return int64_t{y} * 256 + (e & 0xFF);
  };
  int32_t* order = block->order;
  for (int32_t i = 1; i < pe_effect_count; ++i) {
    const int32_t e = order[i];
    const int64_t k = key(e);
    int32_t j = i;
    for (; j > 0 && key(order[j - 1]) > k; --j) order[j] = order[j - 1];
    order[j] = e;
  }
}

void gui_pfx_layout_labels(pe_settings* block) {
  if (!block) return;
  for (int32_t i = 0; i < pe_effect_count; ++i) {
    const int32_t w = gui_pfx_label_width(i);
    // Single precision, truncated: the steps the saved layouts were made with.
    int32_t y = static_cast<int32_t>(static_cast<float>(i) * 5.983051f);
    if (i == pe_effect_count - 1) y = gui_pfx_pipe_bottom;
    const int32_t b = (i + 2) % 5;
    int32_t x = 0;
    if (b == 4) x = gui_pfx_pipe_w - w;
    else if (b > 0) x = 30 + 74 * b - w / 2;
    block->pos[i] = {x, y};
  }
}

int gui_pfx_layout_if_unset(pe_settings* block) {
  if (!block) return 0;
  for (int32_t i = 0; i < pe_effect_count; ++i)
    if (block->pos[i].x != 0 || block->pos[i].y != 0) return 0;
  gui_pfx_layout_labels(block);
  gui_pfx_sort_order(0, block);
  return 1;
}
