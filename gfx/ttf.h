// TrueType text start-up.
#pragma once

void gfx_ttf_init();
