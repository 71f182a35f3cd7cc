// Small pictures the combo table and its page share: a combo's name label and its icon cut from
// a frame.
#pragma once
#include <cstdint>

#include "gfx/image.h"

// A combo's name as an 8-bit picture: the text's width in font 0, 7 pixels high, ink 255.
// Without a GUI the label stays empty (the page makes the missing ones when it is built).
void gui_pfx_make_label(image* label, const char* text);
// The same picture whether a GUI is up or not (the page's build, which runs before the flag).
void gui_pfx_label_picture(image* label, const char* text);

// The 64 x 24 icon from a fw x fh frame at (x, y), moved inside the frame: the left edge at most
// fw - 64, the top at most fh - 24 (and at least 0); rows fw pixels apart. A frame smaller than
// the icon gives what it holds, the rest black. The icon is a 32-bit 64 x 24 picture.
void gui_combo_cut_icon(image* icon, const uint32_t* frame, int32_t fw, int32_t fh, int32_t x, int32_t y);
