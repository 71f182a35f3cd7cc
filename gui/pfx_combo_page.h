// The COMBO page of the post-effect editor: the combo table as nine pages of fifty icons,
// applied, tagged and deleted with the pointer, the stage's automatic-change and cross-fade
// options, and the save of the stage's settings as a new combo with an icon cut from the frame.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "gui/gui_window.h"

// A combo's name as an 8-bit picture: the text's width in font 0, 7 pixels high, ink 255.
// Without a GUI the label stays empty (the page makes the missing ones when it is built).
void gui_pfx_make_label(image* label, const char* text);
// The same picture whether a GUI is up or not (the page's build, which runs before the flag).
void gui_pfx_label_picture(image* label, const char* text);

// The 64 x 24 icon from a fw x fh frame at (x, y), moved inside the frame: the left edge at most
// fw - 64, the top at most fh - 24 (and at least 0); rows fw pixels apart. A frame smaller than
// the icon gives what it holds, the rest black. The icon is a 32-bit 64 x 24 picture.
void gui_combo_cut_icon(image* icon, const uint32_t* frame, int32_t fw, int32_t fh, int32_t x, int32_t y);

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
