// The GUI's data: our 8 x 8 text-screen font, the 32 panel patterns and the pictures drawn in
// code.
#pragma once
#include <cstdint>
#include <string>

#include "gui/gui_art.h"

bool gen_gui(const std::string& pack_dir);
// Writes each entry of a table of pictures drawn in code as "sormandelix/gui/<name>".
bool gen_gui_art(const std::string& pack_dir, const gui_art_entry* table, int32_t count);
