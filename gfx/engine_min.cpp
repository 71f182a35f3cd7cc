// Least image-cache and font start-up, until the graphics library's own arrive.
#include <cstdint>

#include "app/log.h"

// The image cache has no pictures yet, so there is nothing to add a noise picture to.
void imgcache_init_noise() {}

// No TrueType library is started yet: the engine goes on without fonts.
void gfx_ttf_init() {}
