// The picture as a flat rectangle turned about three axes, 64 units in front of the viewer,
// projected in perspective and drawn as two textured triangles in the caller's render slot.
#pragma once
#include <cstdint>

#include "gfx/image.h"

// Screen corners c0..c3 (top-left, top-right, bottom-right, bottom-left of the unturned
// rectangle) for a W x H frame (screen_width x screen_height).
void pe_3dplane_project(float ax, float ay, float az, float zoom, int32_t offset_x, int32_t offset_y,
                        int32_t sx[4], int32_t sy[4]);
// Draws texture (kind 2, any size) into frame; pixels outside the rectangle keep their content.
// Each concurrent caller passes its own slot (the stage number).
void pe_3dplane_draw(uint32_t* frame, int32_t slot, image* texture, float ax, float ay, float az,
                     float zoom, int32_t offset_x, int32_t offset_y);
inline void pe_3dplane_kernel(uint32_t* frame, int32_t slot, image* texture, float ax, float ay, float az,
                              float zoom, int32_t offset_x, int32_t offset_y) {
  pe_3dplane_draw(frame, slot, texture, ax, ay, az, zoom, offset_x, offset_y);
}
