/*
 * Builds the GEOPLAY source's control window and ties its widgets to the live parameter block. The
 * toggles and number fields point straight at the block's fields, while the video's name is
 * fetched through a callback that reads the shared video table. The block, the cached name and the
 * window are file-wide, so there is one panel at a time, bound to the block of the latest build.
 */
#include <cstring>

#include "gui/gui_widgets.h"
#include "gui/src_panel.h"
#include "sources/media/geoplay.h"
#include "sources/media/media_panels.h"

namespace {
gui_window panel{};
geoplay_params* bound = nullptr;
char name_text[33];
const char* name_from = nullptr;

// The live block's video name, cut to 32 characters; refilled only when the video changes.
const char* name_getter(uintptr_t, uint8_t*) {
  const char* name = "";
  if (bound && bound->vid >= 0 && bound->vid < geoplay_video_count && geoplay_videos[bound->vid].name)
    name = geoplay_videos[bound->vid].name;
  // Compares addresses, not text: each table entry owns its name string, so another video means
  // another pointer.
  if (name != name_from) {
    std::strncpy(name_text, name, 32);
    name_text[32] = 0;
    name_from = name;
  }
  return name_text;
}

gui_w_toggle w_fill{nullptr, -1, "fill~166~#05#~160~~161~", "^HELP^", "fill~166~#01#~162~~163~", "^HELP^"};
gui_w_number w_freq{" freq", 1, 99, nullptr, -1, "^HELP^", -1};
gui_w_number w_alfa{" alfa", 1, 255, nullptr, -1, "^HELP^", -1};
gui_w_textfn w_name{};
gui_w_toggle w_restart{nullptr, -1, "restart~166~#05#~160~~161~", "^HELP^", "restart~166~#01#~162~~163~", "^HELP^"};
// The table is passed without a length, so the entry with kind -1 has to stay last.
const gui_layout_row rows[] = {{GUI_W_TOGGLE, 1, 3, &w_fill},   {GUI_W_NUMBER, 10, 3, &w_freq},
                               {GUI_W_NUMBER, 20, 3, &w_alfa},  {GUI_W_TEXTFN, 1, 1, &w_name},
                               {GUI_W_TOGGLE, 1, 5, &w_restart}, {-1, 0, 0, nullptr}};
}  // namespace

void geoplay_build_panel(source_ctx* ctx, geoplay_params* live) {
  bound = live;
  w_fill.value = &live->fill;
  w_freq.value = &live->fill_freq;
  w_alfa.value = &live->fill_alfa;
  w_restart.value = &live->restart;
  // The clearing must come before the getter is set, or it would wipe it.
  std::memset(&w_name, 0, sizeof w_name);
  w_name.get = name_getter;
  // Forces the next name_getter call to copy the name afresh, even an empty one.
  name_from = nullptr;
  src_panel_build(&panel, "GEOPLAY", rows);
  ctx->panel1 = &panel;
  ctx->panel2 = nullptr;
}
