// What the media sources' panels share: the row the panel being served shows, the row
// previews with their fresh flags, and the per-row colours.
#pragma once
#include <cstdint>

#include "gfx/image.h"

// The mixer row whose panel the GUI is serving (0..3 for the source rows): the row of the
// column being served.
int32_t media_panel_row();
// The panel place (column 0 or 1) being served.
int32_t media_panel_place();

// Four 80 x 60 previews, one per source row, each with the panel places that have not yet shown
// what the row's last render made (bit 0 place 0, bit 1 place 1).
struct media_previews {
  image pic[4];
  uint8_t fresh[4];
};
void media_previews_alloc(media_previews* p);
// The render's part: a row that a source-panel column shows samples its finished frame into its
// preview and marks it fresh for each place showing the row (the GUI pass runs after the render
// pass, never beside it). So a row the engine rendered is not rendered again for its preview.
void media_preview_store(media_previews* p, int32_t row, const uint32_t* frame);
// Makes the row's preview when no render made it for the place being served: renders the row once
// without post-effects into the previews' own frame, which no row keeps anything in, and samples
// it. The render works on the row's copy, so the live block is reloaded from it afterwards (the
// host stores the live block back after the pass).
void media_preview_refresh(media_previews* p, int32_t row);
// 1 while this thread renders a row for a panel's preview: the render then leaves the row's
// state, buffers and the engine's random numbers as they were (the row does not move on).
int media_preview_rendering();

// Colour of a row's key letters: row 0 (255, 170, 128), 1 (190, 240, 128), 2 (128, 190, 255),
// 3 and others white.
const uint8_t* media_row_letter_rgb(int32_t row);

// The keyboard-shaped grid of 36 x 27 cells: the shift of each grid row in pixels.
constexpr int32_t media_cell_w = 36, media_cell_h = 27;

// The key character c as the GUI font's 10 x 10 outlined glyph mask at (x, y), its ink in rgb.
void media_key_letter(int32_t x, int32_t y, char c, const uint8_t* rgb);
// The outlines of a hovered grid cell: white 36 x 27 at (x, y), black 34 x 25 one pixel inside.
void media_cell_hover(int32_t x, int32_t y);
