// 8-bit colour-mapped TGA pictures from a VGA-style palette (6 bits per channel).
#pragma once
#include <cstdint>

// pixels: width x height index bytes, rows top-down with no gaps; palette: 256 entries of
// r, g, b, each 0..63. 0 written; -1 (logged) when the sizes are 0 or above 65535, the buffer
// can't be had, or the file can't be created or written.
int tga_save_paletted(const char* file_name, const uint8_t* pixels, int32_t width,
                      int32_t height, const uint8_t* palette);
