/*
 * Defines shared GUI state and a reset returning gui_presets to its starting values, no slot
 * selected.
 */
#include "gui/gui_standins.h"

int32_t redraw_count = 2;
uint8_t gui_f12_flag = 0;
gui_presets_t gui_presets = {0, 0, 0, 0, 0, 0, 0, {}, 0, -1, 0};
const char gui_presets_transitions[] = "cross|adds|blow|stripe_shift|block_move|motion|adds_blur";

void gui_presets_reset() { gui_presets = {0, 0, 0, 0, 0, 0, 0, {}, 0, -1, 0}; }
