// Text in a proportional bitmap font kept as an 8-bit picture: glyphs side by side from the
// space on, each followed by a column whose row-0 byte is 127; the first 127 down column 0
// gives the glyph height. Bytes of 255 are ink.
#pragma once
#include <cstdint>

#include "gfx/image.h"

using font_strip = image;

// Glyph height of a strip: the row of the first 127 in column 0 below row 0 (0 when row 0
// holds it, the picture's height when none does).
int32_t font_strip_height(const font_strip* font);

// Prints text at (x, y) into a screen-size frame in colour r, g, b; bytes 10 and 13 start a new
// line each. A byte without a glyph in the strip (below 32, or past its last separator) draws
// nothing and moves nothing. Returns the text's byte count.
int gfx_text_font_strip(uint32_t* frame, const font_strip* font, int32_t x, int32_t y,
                        const char* text, const uint8_t* rgb);
