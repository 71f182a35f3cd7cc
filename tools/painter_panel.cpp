// The painter's two panels and their callbacks, all on the live block.
#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets_pic.h"
#include "mixer/xfade/fader_maps.h"
#include "sources/host/source_host.h"
#include "tools/painter.h"
#include "tools/panel_frame.h"

namespace {
gui_window windows[2];

void map_wheel(gui_w_picture*) {
  if (!gui_input.wheel || !gui_mouse_in(0, 0, 31, 23) || fader_map_count <= 0) return;
  const int32_t n = fader_map_count;
  painter_live.map = ((painter_live.map + gui_input.wheel) % n + n) % n;
}

// fader_thumb_serial when each column's thumbnail was last drawn: a put, save or live write
// (or a snap) draws the map's thumbnail anew in place, so the same map may show a new picture.
uint32_t thumb_serial_seen[2] = {};

void map_thumb(gui_w_picture* d) {
  const fader_map_entry* e = fader_map_get(painter_live.map);
  d->picture = e && e->thumb.pixels ? const_cast<image*>(&e->thumb) : nullptr;
  const uint32_t serial = fader_thumb_serial.load(std::memory_order_acquire);
  uint32_t& seen = thumb_serial_seen[gui_srcpanel_column & 1];
  if (painter_live.map == painter_live.shown_map && serial == seen) return;
  painter_live.shown_map = painter_live.map;
  seen = serial;
  d->countdown = redraw_count;
}

gui_w_palette colour;
const gui_option modes[2] = {{"PAINT", ""}, {"ERASE", ""}};
gui_w_choice mode;
gui_w_slider size_bar, alfa_bar;
gui_w_button clear_button{">clear<", painter_clear_button, ""};
gui_w_toggle keep;
// "live" puts the canvas into the map at every render of the row; in the tool row that render
// waits for the TOOL view unless asked, so switching it on asks, and the render asks again.
int32_t live_get() { return painter_live.live ? 1 : 0; }
const gui_cycle_entry live_states[2] = {{"#0e#live~166~#05#~160~~161~", "^HELP^"},
                                        {"#0e#live~166~#01#~162~~163~", "^HELP^"}};
gui_w_cycle live{2, 0, live_get, painter_live_set, live_states};
gui_w_picture thumb;
gui_w_number map_number;
const gui_button_item map_items[4] = {
    {0, 0, ">get<", "^desc^"}, {0, 1, ">put<", "^desc^"}, {0, 2, ">add<", "^desc^"}, {0, 3, ">save<", "^desc^"}};
gui_w_buttons map_buttons{4, painter_map_buttons, map_items};
gui_layout_row layout[11];

void make_layout() {
  static bool made = false;
  if (!made) {
    made = true;
    colour = gui_w_palette{};
    colour.red = &painter_live.r;
    colour.green = &painter_live.g;
    colour.blue = &painter_live.b;
    colour.shown = -1;
    colour.help = "^HELP^";
    mode = gui_w_choice{2, &painter_live.mode, -1, modes};
    size_bar = tool_slider(&painter_live.size, "#02#size", 1, 256, 0, 4, 6, "");
    alfa_bar = tool_slider(&painter_live.alfa, "#02#alfa", 0, 255, 0, 4, 6, "");
    keep = tool_toggle(&painter_live.keep, "#02#keep~166~#05#~160~~161~", "#02#keep~166~#01#~162~~163~");
    thumb = gui_w_picture{nullptr, "^HELP^", map_wheel, map_thumb, 0};
    const gui_layout_row rows[11] = {
        {GUI_W_PALETTE, 1, 0, &colour},      {GUI_W_CHOICE, 1, 5, &mode},
        {GUI_W_SLIDER, 1, 7, &size_bar},     {GUI_W_SLIDER, 6, 7, &alfa_bar},
        {GUI_W_BUTTON, 20, 7, &clear_button}, {GUI_W_TOGGLE, 20, 9, &keep},
        {GUI_W_PICTURE, 30, 7, &thumb},      {GUI_W_NUMBER, 30, 11, &map_number},
        {GUI_W_BUTTONS, 35, 7, &map_buttons}, {GUI_W_CYCLE, 35, 12, &live},
        {-1, 0, 0, nullptr}};
    for (int i = 0; i < 11; ++i) layout[i] = rows[i];
  }
  // The map count is known only once the maps are loaded.
  map_number = gui_w_number{"#02#~169~map", 0, fader_map_count > 0 ? fader_map_count - 1 : 0,
                            &painter_live.map, -1, "^HELP^", -1};
}
}  // namespace

// The requests are carried out at the row's next render; in the tool row that render comes at
// the next frame whichever view the GUI shows.
void painter_clear_button() {
  painter_live.clear = 1;
  src_tool_render_asked = 1;
}

void painter_map_buttons(int32_t index) {
  switch (index) {
    case 0: painter_live.get = 1; break;
    case 1: painter_live.put = 1; break;
    case 2: painter_live.add = 1; break;  // nothing reads it
    case 3: painter_live.save = 1; break;
    default: return;
  }
  src_tool_render_asked = 1;
}

void painter_live_set(int32_t on) {
  painter_live.live = on ? 1 : 0;
  if (on) src_tool_render_asked = 1;
}

gui_window* painter_build_panel(int32_t n) {
  if (n < 0 || n > 1) return nullptr;
  make_layout();
  src_panel_build(&windows[n], "ZQ-COLORS", layout);
  return &windows[n];
}
