// The typer's "TYPER" panel: two entry fields, the place pad, the size and the centring switch.
#include "core/mem.h"
#include "gui/gui_widgets.h"
#include "gui/gui_pickers.h"
#include "gui/gui_widgets_pic.h"
#include "gui/src_panel.h"
#include "sources/scenes/typer/typer.h"

namespace {
// Describes the panel as static widgets bound straight to the typer's globals and builds it on
// request. Edits to the texts and the size lead to typer_render_text, while position and centring
// are plain values that the next render reads.
gui_window panel;

gui_w_entry text1_w{"", typer_text1, typer_field_max, typer_field_max, 0, typer_render_text, "^HELP^", nullptr, 0, 0};
gui_w_entry text2_w{"", typer_text2, typer_field_max, typer_field_max, 0, typer_render_text, "^HELP^", nullptr, 0, 0};
// The zero bounds and defaults are placeholders that typer_panel_build fills from the screen size.
gui_w_xypad pad_w{64, 48, 0, 0, 0, 0, 0, 0, &typer_live.text_x, &typer_live.text_y, -1, -1, "^HELP^", nullptr, 0, {}};
// Goes through functions instead of a pointer because a new size must also set the text again; the
// bounds match clamp_size.
gui_w_numberfn size_w{"~169~size", 8, 128, typer_get_size, typer_set_size, -1, "^HELP^"};
gui_w_toggle centre_w{&typer_live.centered, -1, "center~166~~160~~161~", "^HELP^", "center~166~~162~~163~", "^HELP^"};

const gui_layout_row layout[] = {{GUI_W_ENTRY, 1, 1, &text1_w},    {GUI_W_ENTRY, 1, 2, &text2_w},
                                 {GUI_W_XYPAD, 1, 4, &pad_w},      {GUI_W_NUMBERFN, 10, 4, &size_w},
                                 {GUI_W_TOGGLE, 10, 5, &centre_w}, {-1, 0, 0, nullptr}};
}  // namespace

// The pad's range is written before the build, so the widgets are built with the current screen
// size.
void typer_panel_build(source_ctx* ctx) {
  pad_w.x_max = screen_width - 1;
  pad_w.y_max = screen_height - 1;
  pad_w.x_default = screen_width / 2;
  pad_w.y_default = screen_height / 2;
  src_panel_build(&panel, "TYPER", layout);
  if (ctx) ctx->panel1 = &panel;
}
