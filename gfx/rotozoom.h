// A 32-bit picture rotated about its centre and zoomed, drawn at a point of a frame.
#pragma once
#include <cstdint>

#include "gfx/image.h"

// zoom 1.0 is the picture's own size; angle in radians, positive turns clockwise on screen.
// slot is the render slot of the caller's row (0..gfx_render_slots - 1); out-of-range slots
// draw nothing. Non-32-bit pictures are not drawn.
void gfx_sprite_rotozoom(uint32_t* frame, int32_t slot, int32_t cx, int32_t cy, float zoom,
                         float angle, const image* img);
