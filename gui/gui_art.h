// The main GUI's small pictures drawn in code: the content generator writes them into the
// data pack, and the GUI draws the same ones itself when the pack lacks them.
#pragma once
#include <cstdint>

#include "gfx/image.h"

struct gui_art_entry {
  const char* name;   // under "sormandelix/gui/"
  int32_t w, h;
  void (*draw)(image* pic);  // into a cleared 32-bit picture of w x h
  uint8_t icon;       // a toolbar icon: left blank, not drawn, when the file is missing
};
extern const gui_art_entry gui_art_table[];
extern const int32_t gui_art_count;
const gui_art_entry* gui_art_find(const char* name);
// A 32-bit picture of the entry drawn in code (allocated into pic). 1 done.
int gui_art_make(const gui_art_entry& e, image* pic);
// Loads "sormandelix/gui/<name>" at its own size; when it is missing or another size than the
// table gives, a plain picture is drawn in code (or, for an icon, left blank) and logged.
// 1 when the file was taken.
int gui_art_load(const char* name, image* pic);
// The same for entry e of another table (null: a file of any size, nothing drawn in its place).
int gui_art_load_as(const char* name, const gui_art_entry* e, image* pic);
