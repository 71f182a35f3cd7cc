// The mixer panel's two bar pictures drawn in code: the content generator writes them into the
// data pack, and the panel draws the same ones itself when the pack lacks them.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "gui/gui_art.h"

// "wmix_ccol.tga" (40 x 32) and "wmix_keycl.tga" (16 x 32): the hue wheel from the top row
// (the last entries) down to the bottom row (entry 0), eight entries a row.
extern const gui_art_entry gui_mixer_art[2];
// Loads "sormandelix/gui/<name>" of the table's size, else draws it in code (logged).
// 1 when the file was taken.
int gui_mixer_art_load(const char* name, image* pic);
