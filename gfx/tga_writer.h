// The still-picture writer: uncompressed TGA, 24-bit true colour or 8-bit greyscale, rows
// stored bottom-up.
#pragma once
#include <cstdint>

// kind 2: 32-bit pixels written as B, G, R (the fourth byte dropped); kind 1: 8-bit greyscale.
// in_dat: the file goes to "dat/" + name. The file is written whole to a temporary file in
// the same folder and renamed over the target, so a failed write never leaves a short file.
// 0 written; 1 ("error saving %s" logged with the name as passed) when the file can't be
// written or the sizes don't fit the header; -1 no memory for the conversion buffer.
int tga_save(const char* name, const uint8_t* pixels, int32_t width, int32_t height, int kind,
             bool in_dat);
// The same without the log line: for a caller that names the failure in a line of its own.
int tga_save_quiet(const char* name, const uint8_t* pixels, int32_t width, int32_t height, int kind,
                   bool in_dat);
