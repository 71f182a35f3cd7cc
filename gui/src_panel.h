// The panel windows of sources and tools, built one way: the first widget is a GUI_W_CUSTOM
// whose pixel callback is src_panel_fill and whose cell callback is src_panel_clear, so the
// panel area below a column's controls is black and its cells blank before its own widgets.
#pragma once
#include <cstdint>

#include "gfx/image.h"

struct gui_w_custom;

// Black 374 x 187 pixels from (x + 1, y - 4): the panel area inside the column's border; the
// text cells it covers are painted again over it at once.
void src_panel_fill(int32_t x, int32_t y, gui_w_custom* self);
// Blanks the 45 x 22 cells from (col + 1, row), so the fill shows through.
void src_panel_clear(int32_t col, int32_t row, gui_w_custom* self);

struct gui_window;
struct gui_layout_row;
// Builds one source or tool panel window: created at 0, 0, 0, 0 under its title (a window
// built before is released first), the background widget, the layout rows up to their end row
// (type -1), the create message, and private widget states. The rows hold the panel's own
// widgets only; both columns' windows over one layout come from src_panel_answer.
void src_panel_build(gui_window* w, const char* title, const gui_layout_row* rows);
// Sends destroy to the panel's widgets (each private copy in turn) and frees its widget list.
void src_panel_release(gui_window* w);

// The source-panel column the GUI serves (0 or 1), and the row a column shows: the console's
// columns set the one and answer the other (no console: row 0).
extern int32_t gui_srcpanel_column;
using gui_srcpanel_row_fn = int32_t (*)(int32_t column);
extern gui_srcpanel_row_fn gui_srcpanel_row_hook;
// The mixer row whose source panel the GUI is serving (the column of gui_srcpanel_column).
int32_t src_panel_row();
// Samples a frame (screen_width x screen_height) into an 80 x 60 32-bit preview, opaque.
void src_panel_preview_thumb(image* preview, const uint32_t* frame);
// The row a column shows (0 or 1), for sources that follow column 0 whichever column is served.
int32_t gui_srcpanel_row_of(int32_t column);
