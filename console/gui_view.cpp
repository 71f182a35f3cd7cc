// The view window: nine view tabs, the preview's border, the view keys, the pointer markers
// over the preview and the preview's pointer capture.
#include <cstring>

#include "core/input.h"
#include "core/eng_settings.h"
#include "core/mem.h"
#include "gui/gui.h"
#include "gui/gui_art.h"
#include "console/gui_main.h"
#include "gui/gui_prims.h"
#include "gui/gui_text.h"
#include "gui/gui_surface.h"
#include "gui/gui_widgets.h"

// Builds the view window and lets the operator choose which picture the preview shows. A tab click
// or a shifted key writes gui_view_mode, raises gui_view_changed and arms the frame widget, whose
// next draw recolours the border. The pointer markers run on their own: the input handler and the
// update hook arm the marker widget, which maps frame positions into the letterboxed preview. Tab
// order is not mode order, so the table below translates: tab 1 shows mode 7 and tab 4 shows mode
// 1.
const uint8_t gui_view_tab_modes[9] = {0, 7, 5, 6, 1, 2, 3, 4, 8};
image gui_view_tab_picture{}, gui_preview_underlay{}, gui_marker_strip{};
gui_window gui_view_window{};

namespace {
void preview_frame(int32_t x, int32_t y, gui_w_custom*);
void preview_markers(int32_t x, int32_t y, gui_w_custom*);
void preview_input(int32_t x, int32_t y, gui_w_custom*);
void markers_hook(int32_t bit);

gui_w_tabs view_tabs{};
gui_w_custom frame_widget{0, preview_frame, nullptr, nullptr, 0};
gui_w_keys keys_widget{gui_view_keys, 0};
gui_w_custom marker_widget{0, preview_markers, nullptr, preview_input, 0};
gui_w_hook marker_hook{1 << GUI_MSG_UPDATE, markers_hook};

// Letterbox of the frame size it was computed for (a new size computes it again).
int32_t lb_w = 0, lb_h = 0, lb_ph = 0, lb_off = 0;

// The same offset as the window's 20 * gui_preview_col cells, in pixels: column 1 is 160 pixels,
// or 20 cells of 8.
int32_t preview_x() { return 160 * gui_preview_col; }

void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c) {
  const uint8_t rgb[3] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
  gui_line(x0, y0, x1, y1, rgb);
}
void dotted(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c) {
  const uint8_t rgb[3] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
  gui_line_dotted(x0, y0, x1, y1, 2, rgb);
}

void preview_frame(int32_t x, int32_t y, gui_w_custom*) {
  // The first draw after a view change leaves the underlay out and repaints the border alone; the
  // flag is cleared at the end, so later draws blit it again.
  if (!gui_view_changed) gui_blit(0, y + 488, -1, -1, &gui_preview_underlay, 0, 0);
  uint8_t rgb[3];
  gui_view_border_colour(gui_view_mode, rgb);
  const uint32_t c = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
  // The picture fills columns 0 to 639 and rows 0 to 479. The border is two pixels thick and
  // starts at 641 and 481, which leaves one pixel free beside the picture.
  line(x + 641, y, x + 641, y + 481, c);
  line(x + 642, y, x + 642, y + 481, c);
  line(x, y + 481, x + 640, y + 481, c);
  line(x, y + 482, x + 642, y + 482, c);
  // Mode 7 shows the four quarters, so its white border is overdrawn with dots in the border
  // colours of modes 1 to 4. The paired lines start one pixel apart so that one colour does not
  // cover the other.
  if (gui_view_mode == 7) {
    dotted(x + 641, y, x + 641, y + 481, 0x008000);
    dotted(x + 641, y + 1, x + 641, y + 481, 0xC00000);
    dotted(x + 642, y, x + 642, y + 481, 0x0000C0);
    dotted(x + 642, y + 1, x + 642, y + 481, 0xFFFFFF);
    dotted(x, y + 481, x + 640, y + 481, 0x008000);
    dotted(x + 1, y + 481, x + 640, y + 481, 0x0000C0);
    dotted(x, y + 482, x + 642, y + 482, 0xC00000);
    dotted(x + 1, y + 482, x + 642, y + 482, 0xFFFFFF);
  }
  gui_view_changed = 0;
}

// Input of the current view (-1: the four quarters), as the shell's table gives it.
int32_t view_input() {
  // Indexed by view mode: mode 1 shows input 3 and mode 8 shows input 7. A mode outside the table
  // falls back to input 1.
  static const int32_t inputs[9] = {0, 3, 4, 5, 6, 1, 2, -1, 7};
  return gui_view_mode >= 0 && gui_view_mode <= 8 ? inputs[gui_view_mode] : 1;
}

// The strip holds 11 x 11 pictures side by side, so input 3 is cut from x 33; black pixels are
// left out. Callers subtract 5 from the position to centre the picture on the pointer.
void marker(int32_t input, int32_t x, int32_t y) {
  gui_blit_keyed(x, y, 11, 11, &gui_marker_strip, 11 * input, 0, 0x000000);
}

// Ignores the position it is given and works in screen coordinates. The frame size is raised to at
// least 1 because it is a divisor below.
void preview_markers(int32_t, int32_t, gui_w_custom* d) {
  const int32_t W = screen_width > 0 ? screen_width : 1, H = screen_height > 0 ? screen_height : 1;
  int32_t ph = 0, off = 0;
  gui_preview_letterbox(&ph, &off);
  const int32_t v = view_input();
  if (gui_row_previews && (gui_preview_mouse_mode == 2 || gui_preview_mouse_target >= 10)) {
    for (int32_t k = 0; k < 4; ++k) {
      const int32_t px = app_input.view_x[3 + k], py = app_input.view_y[3 + k];
      // Rows stack upwards in steps of 120 pixels from y 360; 355 already includes the 5 that
      // centres the marker. The picture here is a quarter of the preview's size, hence the shifts
      // by 2.
      marker(3 + k, px * 160 / W - 5, (off >> 2) + (ph >> 2) * py / H + 355 - 120 * k);
    }
  }
  // Target v + 10 is the current view's own input reached through the row column, so its marker
  // shows in the large preview as well.
  if (!(gui_preview_mouse_mode == 1 || (gui_preview_mouse_mode == 2 && gui_preview_mouse_target == v + 10)))
    return;
  const int32_t x0 = preview_x();
  // Clips to the preview so that a marker near the edge cannot draw over the border or the
  // neighbouring windows. The clip belongs to the shared surface, so it must be widened again
  // before leaving.
  gui_surface.clip_x0 = x0;
  gui_surface.clip_y0 = 0;
  gui_surface.clip_x1 = x0 + 639;
  gui_surface.clip_y1 = 479;
  if (v == -1) {
    // Top-left corner of the quarter that shows input i. Inputs 0, 1 and 2 share the bottom-right
    // quarter, so a pointer at mid-width of the frame lands at 320 + 160 - 5 = 475 from the
    // preview's left edge.
    static const int32_t qx[6] = {320, 320, 320, 0, 0, 320}, qy[6] = {240, 240, 240, 240, 0, 0};
    for (int32_t i = 0; i < 6; ++i) {
      const int32_t px = app_input.view_x[i], py = app_input.view_y[i];
      marker(i, x0 + qx[i] + (px * 640 / W) / 2 - 5, off / 2 + qy[i] + (ph * py / H) / 2 - 5);
    }
  } else if (v >= 0 && v < 8) {
    const int32_t px = app_input.view_x[v], py = app_input.view_y[v];
    marker(v, x0 + px * 640 / W - 5, off + ph * py / H - 5);
  }
  gui_surface.clip_x0 = 0;
  gui_surface.clip_y0 = 0;
  gui_surface.clip_x1 = gui_display_width - 1;
  gui_surface.clip_y1 = gui_display_height - 1;
  // Arms the next draws from within the draw, so the markers keep following while the pointer
  // stays routed to this view. The early return above ends the chain.
  d->pixel_countdown = redraw_count;
}

// Over the preview with no page open, the capture follows the pressed flags. Elsewhere a held
// capture survives until both buttons are up, so a drag may leave the preview without losing it.
void preview_input(int32_t, int32_t, gui_w_custom*) {
  // The widget sits at the screen's top-left corner, so its pointer is the GUI position.
  const int32_t x0 = preview_x();
  const bool over = gui_input.x >= x0 && gui_input.x <= x0 + 639 && gui_input.y >= 0 && gui_input.y <= 479;
  if (over && !gui_menu_open && !gui_structure_open && !gui_about_open) {
    marker_widget.pixel_countdown = redraw_count;
    gui_capture.held = (gui_input.left_pressed || gui_input.right_pressed) ? 1 : 0;
  } else if (gui_capture.held && !gui_input.left_held && !gui_input.right_held) {
    gui_capture.held = 0;
  }
}

// Starts the markers' drawing when the pointer mode becomes non-zero, even if no input message has
// reached the marker widget.
void markers_hook(int32_t) {
  if (gui_preview_mouse_mode) marker_widget.pixel_countdown = redraw_count;
}

void tabs_make() {
  static const int32_t x0[9] = {0, 56, 113, 164, 215, 284, 353, 422, 480};
  static const int32_t x1[9] = {51, 108, 159, 210, 279, 348, 417, 475, 518};
  view_tabs = gui_w_tabs{};
  view_tabs.n = 9;
  view_tabs.x_off = 3;
  view_tabs.y_off = 3;
  view_tabs.picture = &gui_view_tab_picture;
  view_tabs.look_offset = 9;
  view_tabs.selected = 0;
  for (int32_t i = 0; i < 9; ++i) {
    // Finds the tab from the current mode, so a rebuilt window keeps the view chosen before. A
    // mode that no tab has leaves tab 0 selected.
    if (gui_view_tab_modes[i] == gui_view_mode) view_tabs.selected = i;
    view_tabs.zones[i] = {x0[i], 0, x1[i], 8, "^HELP^"};
  }
  view_tabs.click = gui_view_select;
  view_tabs.countdown = 0;
}
}  // namespace

// Splits 0xRRGGBB into bytes; a mode outside 0 to 8 gives black.
void gui_view_border_colour(int32_t mode, uint8_t* rgb) {
  static const uint32_t colours[9] = {0xFFFFFF, 0xC00000, 0x008000, 0x0000C0, 0xFFFFFF,
                                      0xC08000, 0x808080, 0xFFFFFF, 0xFFA800};
  const uint32_t c = mode >= 0 && mode <= 8 ? colours[mode] : 0;
  rgb[0] = uint8_t(c >> 16);
  rgb[1] = uint8_t(c >> 8);
  rgb[2] = uint8_t(c);
}

// Fits the frame to a width of 640 and centres it in 480 rows: 1280 x 640 gives a height of 320
// and an offset of 80. A frame taller than 4:3 gets a negative offset, as 800 x 800 gives 640 and
// -80, and its top and bottom fall outside the preview.
void gui_preview_letterbox(int32_t* ph, int32_t* off) {
  if (lb_w != screen_width || lb_h != screen_height) {
    lb_w = screen_width;
    lb_h = screen_height;
    const float aspect = lb_h > 0 ? static_cast<float>(lb_w) / static_cast<float>(lb_h) : 1.0f;
    lb_ph = aspect > 0.0f ? static_cast<int32_t>(640.0f / aspect) : 480;
    lb_off = (480 - lb_ph) >> 1;
  }
  *ph = lb_ph;
  *off = lb_off;
}

int32_t gui_view_tab_selected() { return view_tabs.selected; }

// The click handler of the tabs. An index out of range keeps the mode but still redraws the
// border; view_tabs.selected is not touched here, unlike in the key path.
void gui_view_select(int32_t index) {
  if (index >= 0 && index <= 8) gui_view_mode = gui_view_tab_modes[index];
  gui_view_changed = 1;
  frame_widget.pixel_countdown = redraw_count;
}

void gui_view_keys() {
  if (gui_input.kind != 1 || !gui_input.shift) return;
  const int32_t scan = gui_input.key_code;
  // Eight consecutive codes select tabs 0 to 7, so 0x3D gives index 2 and mode 5. The ninth tab
  // has no key here.
  if (scan >= 0x3B && scan <= 0x42) {
    const int32_t index = scan - 0x3B;
    // Pressing the key of the selected tab again costs no redraw.
    if (index == view_tabs.selected) return;
    view_tabs.selected = index;
    gui_view_mode = gui_view_tab_modes[index];
    gui_view_changed = 1;
    frame_widget.pixel_countdown = redraw_count;
    view_tabs.countdown = redraw_count;
  } else if (scan == 0x58) {
    gui_hidden = gui_hidden ? 0 : 1;
    // Coming back into view needs everything painted again; hiding asks for no redraw.
    if (!gui_hidden) gui_full_redraw = static_cast<uint8_t>(redraw_count);
  }
}

void gui_view_build() {
  gui_art_load("view_tabs.tga", &gui_view_tab_picture);
  gui_art_load("preview_underlay.tga", &gui_preview_underlay);
  gui_art_load("preview_markers.tga", &gui_marker_strip);
  tabs_make();
  frame_widget.pixel_countdown = 0;
  marker_widget.pixel_countdown = 0;
  // Forgets the cached size so that the next letterbox call computes afresh.
  lb_w = lb_h = 0;
  // Releasing first lets the builder run again on a window that already exists.
  gui_window_release(&gui_view_window);
  gui_window_create(&gui_view_window, "VIEW", 20 * gui_preview_col, 0, 81, 63);
  gui_window_enlist(&gui_view_window);
  // The frame before the tabs: the tabs draw over the strip under the preview.
  gui_window_add(&gui_view_window, 0, 0, &frame_widget, GUI_W_CUSTOM);
  gui_window_add(&gui_view_window, 0, 61, &view_tabs, GUI_W_TABS);
  gui_window_add(&gui_view_window, 0, 0, &keys_widget, GUI_W_KEYS);
  // The marker widget draws at absolute positions and tests the pointer from the screen's
  // corner: it sits at cell 0, 0 of the screen.
  gui_window_add(&gui_view_window, -20 * gui_preview_col, 0, &marker_widget, GUI_W_CUSTOM);
  gui_window_add(&gui_view_window, 0, 0, &marker_hook, GUI_W_HOOK);
  gui_window_draw(&gui_view_window);
}
