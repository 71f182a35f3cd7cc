// The two source-panel columns: each shows one mixer row (Source 1, 2, 3, M or its tool row),
// picks the row's occupant from the lists of loaded sources and tools, sets speed and solo,
// queues copy, swap and roll, and hosts the occupant's own panel below its controls.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "gui/gui_widgets.h"
#include "gui/src_panel.h"

constexpr int32_t gui_srcpanel_list_max = 20;

struct source_panel_column {
  int32_t row;            // 0..3 Source 1..M; 4 the tool row (column 0), 5 (column 1)
  int32_t last_hosted;    // registry index hosted; -1 empty row; -30584 after a full redraw
  char label[32];         // occupant label
  uint8_t copy_source, copy_target, plus_sm, plus_p;
  // SOURCE 1, 2, 3, M, TOOL; NONE; EFFECT NO GUI; the one-row window of the tab strip.
  gui_window windows[5];
  gui_window none_window, nogui_window, strip_window;
  // child_back: the hosted area's black ground, drawn again whenever another panel is hosted.
  gui_w_custom back, border, none_back, nogui_back, child_back;
  gui_w_radio sources, tools;
  gui_w_textfn heading, occupant;
  gui_w_buttons none_init;
  gui_w_numberfn speed;
  gui_w_cycle solo;
  gui_w_buttons rowops;
  gui_w_choice from, to;
  gui_w_toggle sm, p;
  gui_w_child child;      // child.child is the hosted panel
  gui_w_tabs tabs;
};
extern source_panel_column gui_srcpanel_columns[2];
extern uint8_t gui_srcpanel_lock;
// Registry indexes of the listed entries, list order, ended by -1.
extern int32_t gui_source_list[gui_srcpanel_list_max + 1];
extern int32_t gui_tool_list[gui_srcpanel_list_max + 1];
// The 284 x 16 two-look picture of both tab strips (selected look rows 0..7).
extern image gui_srcpanel_tab_picture;

// The row a column shows; its event word row; the column's SOURCE or TOOL window for row r.
int32_t gui_srcpanel_row(int32_t column);
gui_window* gui_srcpanel_window_of(int32_t column, int32_t row);

// Bring-up: both columns, their strips, the lock toggle and the key widget (after
// gui_build_source_panels). The full redraw and the shutdown of the main GUI.
void gui_srcpanels_build();
void gui_srcpanel_build(int32_t column);
void gui_srcpanels_redraw();
void gui_srcpanels_release();

void gui_srcpanel_select0(int32_t n);
void gui_srcpanel_select1(int32_t n);
void gui_srcpanel_show();
void gui_srcpanel_keys();
// The post-effect stage change the lock calls with stage + 4 (the post-effect editor's
// gui_pfx_select_stage when it exists; by default the stage is switched through the live block).
extern void (*gui_srcpanel_stage_hook)(int32_t n);

// Widget callbacks (act on gui_srcpanel_column's row).
int32_t gui_srcpanel_list_get0();
int32_t gui_srcpanel_list_get1();
int32_t gui_srcpanel_tools_get0();
int32_t gui_srcpanel_tools_get1();
void gui_srcpanel_list_set(int32_t k);
void gui_srcpanel_tools_set(int32_t k);
const char* gui_srcpanel_heading(uintptr_t, uint8_t*);
void gui_srcpanel_none_init(int32_t b);
void gui_srcpanel_rowop0(int32_t b);
void gui_srcpanel_rowop1(int32_t b);
void gui_srcpanel_draw_back(int32_t x, int32_t y, gui_w_custom*);
void gui_srcpanel_clear_back(int32_t col, int32_t row, gui_w_custom*);
void gui_srcpanel_draw_border(int32_t x, int32_t y, gui_w_custom*);
// The line colour of a column's row (r, g, b).
const uint8_t* gui_srcpanel_line_colour(int32_t row);

// Hosting: message 11 to every loaded entry, the occupant label that re-hosts, the before and
// after callbacks of the column windows and hosted panels, NONE and EFFECT NO GUI.
void gui_build_source_panels();
// Forgets (releases) every entry's panels (end of a run).
void gui_release_source_panels();
const char* gui_srcpanel_occupant(uintptr_t, uint8_t*);
void gui_srcpanel_enter0();
void gui_srcpanel_enter1();
void gui_srcpanel_leave0();
void gui_srcpanel_leave1();
void gui_srcpanel_draw_none(int32_t x, int32_t y, gui_w_custom*);
void gui_srcpanel_draw_nogui(int32_t x, int32_t y, gui_w_custom*);
// The hosted area's cells (45 x 22 from the child's cell, inside the border), all cleared.
void gui_srcpanel_clear_child(int32_t col, int32_t row, gui_w_custom*);
// The hosted area's black ground under any panel, the column's border painted again over it.
void gui_srcpanel_draw_child_back(int32_t x, int32_t y, gui_w_custom*);
// Closes both columns' windows (the GUI hidden); the next full redraw shows them again.
void gui_srcpanels_close();
