// Our 8 x 8 text-screen font as built into the program (the copy used when "guidev7.fnt" is
// missing or short, and the source of that file in the data pack).
#pragma once
#include <cstdint>

extern const uint8_t gui_screen_font_builtin[2048];
