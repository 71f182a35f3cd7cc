// Pictures of the PRESETS and TIMELINE panels and the source-panel strips drawn in code (rows of
// the GUI art table).
#pragma once
#include "gfx/image.h"

void gui_art_pst(image* p);         // 376 x 8 title band
void gui_art_pst_sel(image* p);     // 40 x 40 frame, grey 808080 see-through
void gui_art_pst_noicon(image* p);  // 40 x 40
void gui_art_tml(image* p);         // 1568 x 120
void gui_art_tml_cur(image* p);     // 21 x 10: heads at x 0-8, 9-14, 15-20, black see-through
void gui_art_tml_buttons(image* p);  // 44 x 44: four 11 x 11 buttons in four looks
// 284 x 16: both source-panel tab strips (the generator writes it as "sormandelix/gui/wsrcsel.tga").
void gui_srcpanel_draw_tabs(image* p);
