// The post-effect editor's PIPELINE and COMBO pictures under "sormandelix/gui/".
#pragma once
#include <string>
#include <vector>

#include "console/pfx_page_art.h"

// The TGA bytes of one entry: 8-bit grey, or 32-bit with every pixel opaque.
std::vector<uint8_t> gen_pfx_art_tga(const gui_pfx_art_entry& e);
bool gen_pfx_art(const std::string& pack_dir);
