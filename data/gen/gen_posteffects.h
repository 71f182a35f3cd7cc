// Post-effect chain content: the glyph fonts, the offset picture pairs and the emboss light.
#pragma once
#include <string>

// Writes "sormandelix/posteffects/font/list.txt" with three 1-bit 256-glyph faces (8x8, 16x16,
// 8x16) drawn from the DejaVu fonts, "sormandelix/posteffects/offset/list.txt" with four pairs
// of 8-bit grey 1280 x 720 pictures and "sormandelix/posteffects/emboss_light.tga" (8-bit grey
// 256 x 256) under the pack folder; false on failure.
bool gen_posteffects(const std::string& pack_dir);
