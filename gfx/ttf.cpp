#include "gfx/ttf.h"

// TrueType text is not built yet: the engine goes on without fonts, as it does when the
// font library fails to start.
void gfx_ttf_init() {}
