// The post-effect editor: four stage windows (one open at a time) with their page tab strips
// and child slots, the five shared pages, the stage tab strip in a window of its own, the stage
// change and the parts every page shares (corner group, effect label pictures).
// Every page widget is bound to the live post-effect block; the GUI passes copy the shown
// stage's block in and out around themselves.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "gui/gui_widgets.h"
#include "posteffects/chain/pe_settings.h"

// Pages of the child slot, in tab order.
enum gui_pfx_page : int32_t {
  GUI_PFX_SET1 = 0, GUI_PFX_SET2, GUI_PFX_SET3, GUI_PFX_PIPELINE, GUI_PFX_COMBO, GUI_PFX_PAGES
};

extern int32_t gui_pfx_tab[4];
extern gui_w_child gui_pfx_child[4];  // each stage's child slot
extern gui_window gui_pfx_stage_windows[4];
extern gui_window gui_pfx_strip_window;  // the stage tab strip, one row at column 81, row 60
extern gui_w_tabs gui_pfx_page_tabs[4];
extern gui_w_tabs gui_pfx_stage_tabs;
extern image gui_pfx_tab_picture, gui_pfx_stage_picture;
extern image gui_pfx_zoom_thumb, gui_pfx_gamma_curve;  // 32 x 24 and 24 x 24, 8-bit

// The page windows of the child slot. The SET pages are this editor's; the PIPELINE and COMBO
// entries are filled by the pages that provide them (a null getter leaves the slot empty).
using gui_pfx_page_getter = gui_window* (*)();
extern gui_pfx_page_getter gui_pfx_page_getters[GUI_PFX_PAGES];
gui_window* gui_pfx_page_window(int32_t page);

// Per effect: the label pictures the PIPELINE diagram draws, made once (by the editor's build
// or the PIPELINE page's, whichever comes first) and kept until gui_pfx_release.
struct gui_pfx_label {
  image normal;       // 8-bit w x 9: label 255 on 0, frame 200
  image highlighted;  // 8-bit w x 9: label 0 on 255
  int32_t w;
};
extern gui_pfx_label gui_pfx_labels[pe_effect_count];

// Per stage: title, tint of colour 14, stage colour r, g, b, border pattern.
struct gui_pfx_stage_look {
  const char* title;
  uint32_t tint;
  uint8_t rgb[3];
  int32_t pattern;
};
extern const gui_pfx_stage_look gui_pfx_looks[4];
// The look of the stage shown.
const gui_pfx_stage_look& gui_pfx_shown_look();

void gui_pfx_build();
// Destroys the widgets and forgets the windows (end of a run, a second build).
void gui_pfx_release();
// The main GUI's full redraw and hiding.
void gui_pfx_redraw();
void gui_pfx_hide();
void gui_pfx_select_stage(int32_t n);
void gui_pfx_stage_keys();
void gui_pfx_tab_keys();
void gui_pfx_tab_select(int32_t stage, int32_t tab);
void gui_pfx_fit_ranges();
void gui_pfx_make_effect_labels();
// The corner group at its cells (all three SET pages; PIPELINE and COMBO add only the button
// with corner_button_only).
void gui_pfx_add_corner(gui_window* w, int corner_button_only);
