// Least stand-ins for GUI state that the post-effect chain calls before its editor exists.
#pragma once
#include <cstdint>

// The post-effect editor's hooks as the chain calls them before the editor exists: no GUI in
// use, and the pipeline order sorted by the editor positions' y (stable, so ties keep their
// order).
extern uint8_t gui_active;
struct pe_settings;
void gui_pfx_sort_order(int32_t stage, pe_settings* block);
void gui_pfx_layout_labels(pe_settings* block);
// A combo's name as an 8-bit picture: the text's width in font 0, 7 pixels high, ink 255.
// Without a GUI in use the label stays empty.
struct image;
void gui_pfx_make_label(image* label, const char* text);
