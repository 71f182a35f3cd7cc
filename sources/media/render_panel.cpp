/*
 * Builds the render source's small panel: a preview picture, a choice of store point and the delay
 * position. The hook selects the preview of the row being served and refills it through
 * src_panel_preview_render. render_build_panels must have allocated the previews before the hook
 * draws into them.
 */
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"
#include "gui/src_panel.h"
#include "mixer/mix_frame.h"
#include "sources/media/media_panels.h"
#include "sources/media/render_src.h"

image render_previews[4];

namespace {
gui_window panel1{}, panel2{};
// Declared ahead because w_hook stores its address, while the body needs w_picture, defined below.
void hook(int32_t msg);
gui_w_hook w_hook{2, hook};
gui_w_picture w_picture{nullptr, "^HELP^", [](gui_w_picture*) {}, nullptr, 0};
const gui_option store_options[2] = {{"mixer2", ""}, {"output", ""}};
// Bound to the global store point rather than to render_live, so a change here applies to every
// row.
gui_w_choice w_store{2, &render_store_point, -1, store_options};
// The range 0..7 covers the eight stored frames, 0 being the newest.
gui_w_number w_pos{"~169~~167~~167~~170~len", 0, 7, &render_live.render_pos, -1, "", -1};
const gui_layout_row rows[] = {{GUI_W_HOOK, 0, 0, &w_hook},
                               {GUI_W_PICTURE, 1, 0, &w_picture},
                               {GUI_W_CHOICE, 12, 1, &w_store},
                               {GUI_W_NUMBER, 12, 2, &w_pos},
                               {-1, 0, 0, nullptr}};

// Shows the served row's preview, rendered once here.
void hook(int32_t) {
  const int32_t r = src_panel_row();
  w_picture.picture = r >= 0 && r < 4 ? &render_previews[r] : nullptr;
  w_picture.countdown = redraw_count;
  // The rendered picture becomes the row's preview, so the panel shows what the row plays.
  if (r >= 0 && r < 4) src_panel_preview_thumb(&render_previews[r], src_panel_preview_render(r));
}
}  // namespace

void render_build_panels(source_ctx* ctx) {
  for (image& p : render_previews) {
    img_free(&p);
    p = image{};
    img_alloc32(&p, 80, 60);
  }
  src_panel_answer(ctx, &panel1, &panel2, "RENDER", rows);
}
