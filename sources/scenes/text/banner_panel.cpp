// The banner's two "BANNER" panels: the entries of both banners, their places, show times and
// cycles, bound to the live block.
#include "gui/gui_widgets.h"
#include "gui/src_panel.h"
#include "sources/scenes/text/banner.h"

namespace {
// The widgets are static and point into banner_live, not into the block a message carries. A build
// message refreshes the two entry limits, then hands both windows and the one shared layout to the
// panel service.
gui_window panels[2];
banner_params& P = banner_live;

gui_w_slider bar(const char* label, int32_t lo, int32_t hi, int32_t* v) {
  return gui_slider_bar(0, label, 2, 8, lo, hi, v, "");
}

gui_w_number banner_w{"-banner", -1, -1, &P.banner, -1, "", -1};
gui_w_number banner2_w{"-banner2", -1, -1, &P.banner2, -1, "", -1};
// The range takes in -1, which banner_place reads as centred at the bottom, with y then ignored.
gui_w_slider x_w = bar("x ", -100, 1920, &P.pos_x);
gui_w_slider y_w = bar("y ", -100, 1080, &P.pos_y);
gui_w_slider x2_w = bar("x2", -100, 1920, &P.pos2_x);
gui_w_slider y2_w = bar("y2", -100, 1080, &P.pos2_y);
gui_w_slider t1_w = bar("t1", 0, 30000, &P.time_show);
gui_w_slider t2_w = bar("t2", 0, 30000, &P.time2_show);
gui_w_slider c1_w = bar("c1", 1000, 60000, &P.time_cycle);
gui_w_slider c2_w = bar("c2", 1000, 60000, &P.time2_cycle);

const gui_layout_row layout[] = {
    {GUI_W_NUMBER, 1, 0, &banner_w}, {GUI_W_NUMBER, 1, 1, &banner2_w}, {GUI_W_SLIDER, 13, 0, &x_w},
    {GUI_W_SLIDER, 16, 0, &y_w},     {GUI_W_SLIDER, 13, 11, &x2_w},    {GUI_W_SLIDER, 16, 11, &y2_w},
    {GUI_W_SLIDER, 20, 0, &t1_w},    {GUI_W_SLIDER, 20, 11, &t2_w},    {GUI_W_SLIDER, 24, 0, &c1_w},
    {GUI_W_SLIDER, 24, 11, &c2_w},   {-1, 0, 0, nullptr}};
}  // namespace

void banner_panels_build(source_ctx* ctx) {
  // The limit follows the list's current length. An empty list gives -1, which equals the minimum
  // and leaves "none" as the one choice.
  banner_w.maximum = banner_count - 1;
  banner2_w.maximum = banner_count - 1;
  src_panel_answer(ctx, &panels[0], &panels[1], "BANNER", layout);
}
