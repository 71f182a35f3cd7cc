#include "gui/gui_standins.h"

#include <algorithm>
#include <iterator>

#include "posteffects/chain/pe_settings.h"

int32_t redraw_count = 2;
uint8_t gui_f12_flag = 0;
gui_presets_t gui_presets = {0, 0, 0, 0, 0, 0, 0, {}, 0, -1, 0};
const char gui_presets_transitions[] = "cross|adds|blow|stripe_shift|block_move|motion|adds_blur";

void gui_presets_reset() { gui_presets = {0, 0, 0, 0, 0, 0, 0, {}, 0, -1, 0}; }

uint8_t gui_active = 0;

void gui_pfx_sort_order(int32_t, pe_settings* block) {
  if (!block) return;
  std::stable_sort(std::begin(block->order), std::end(block->order), [block](int32_t a, int32_t b) {
    const int32_t ya = a >= 0 && a < pe_effect_count ? block->pos[a].y : 0;
    const int32_t yb = b >= 0 && b < pe_effect_count ? block->pos[b].y : 0;
    return ya < yb;
  });
}

void gui_pfx_layout_labels(pe_settings*) {}
