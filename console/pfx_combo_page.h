// The COMBO page of the post-effect editor: the combo table as nine pages of fifty icons,
// applied, tagged and deleted with the pointer, the stage's automatic-change and cross-fade
// options, and the save of the stage's settings as a new combo with an icon cut from the frame.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "gui/gui_labels.h"
#include "gui/gui_window.h"

// The entries' buffers (name at most 13 characters, description at most 39).
extern char gui_combo_name[14];
extern char gui_combo_desc[40];
extern uint8_t gui_combo_refresh;
// SAVE: the live block as a new combo under the name (upper case), the grid turned to its page.
void gui_combo_save();
// delete: every combo of the 450 tagged in the stage shown is removed.
void gui_combo_delete(int32_t button);

// The page window, built once (also makes the name labels the table lacks).
gui_window* gui_pfx_combo_page();
void gui_pfx_combo_release();
