// The pictures of the PIPELINE and COMBO pages, drawn in code: the content generator writes
// them into the data pack, and the pages draw the same ones themselves when the pack lacks them.
#pragma once
#include <cstdint>

#include "gfx/image.h"

struct gui_pfx_art_entry {
  const char* name;  // under "sormandelix/gui/"
  int32_t w, h;
  uint8_t kind;               // 1: 8-bit grey (0 is left out when drawn), 2: 32-bit
  void (*draw)(image* pic);   // into a cleared picture of w x h of that kind
};
extern const gui_pfx_art_entry gui_pfx_art_table[];
extern const int32_t gui_pfx_art_count;
// The entry's picture drawn in code (allocated into pic; 32-bit ones opaque). 1 done.
int gui_pfx_art_make(const gui_pfx_art_entry& e, image* pic);
// Loads "sormandelix/gui/<name>"; when it is missing or not of the table's size and kind, the
// picture drawn in code is used and the fact logged. 1 when the file was taken.
int gui_pfx_art_load(const char* name, image* pic);
