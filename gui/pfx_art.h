// Pictures of the post-effect editor drawn in code: the page tab strip of the four stage
// windows and the stage tab strip. The content generator writes them into the pack.
#pragma once
#include "gfx/image.h"

// 240 x 64: stage s in pixel rows 16s..16s+7 (selected look) and 16s+8..16s+15 (unselected).
void gui_pfx_art_page_tabs(image* pic);
// 318 x 16: the four stages, selected look in rows 0..7, unselected 8 rows below.
void gui_pfx_art_stage_tabs(image* pic);
