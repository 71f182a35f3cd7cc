// The clip player's two panels: per-place state, the row previews and the grid part's widgets.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "sources/host/source_host.h"
#include "sources/media/media_panel.h"

struct gui_window;
struct gui_layout_row;

struct aviplay_panel {
  int32_t flash[4];  // step back, step forward, set start, set end stay lit for four queries
  image pic_buttons;
  image pic_icons;
  image pic_time;  // 8-bit 80 x 8
  image pic_banks;
  image pic_info;
  image pic_corrupt;
  int32_t bank_shown;  // -1: none yet
  int32_t slots[30];   // clip of each grid slot, -1 empty
  int32_t playing_slot;
  image miniature;  // 36 x 27 live icon of the row
  int32_t playing_since;
};
extern aviplay_panel aviplay_panel_state[2];
extern media_previews avi_row_previews;
extern gui_window aviplay_panels[2];

// Message 11: both windows, titled "AVIPLAY", into the context's panels.
void aviplay_build_panels(source_ctx* ctx);

// The grid part (widgets 22 to 27 of the layout), its letters and the state of its place.
constexpr char avi_grid_letters[] = "QWERTYUIOPASDFGHJKL?ZXCVBNM???";
extern const gui_layout_row aviplay_grid_layout[6];
aviplay_panel& aviplay_served();
void aviplay_grid_map(int32_t);
