// Kaleidoscope kernels: a small patch around the source's centre repeated over the whole
// destination as mirrored triangles, each an affine copy drawn by the textured face drawer in
// the caller's render slot. Pixels no tile covers keep the destination's content.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "gfx/render_slot.h"

// v1: rectangular tiles of eight triangles (the two small triangles above the centre and their
// mirror images); v2: rows of diamonds and six-sided shapes, every second row offset by half a
// tile. size 32 .. H, pos_x, pos_y and rot -64..64; src is a kind-2 picture of the frame size.
// The drawer defaults to r3d_textured_face_drawer (tests pass a recording one).
void pe_kaleido_v1(uint32_t* dst, int32_t slot, const image* src, int32_t size, int32_t pos_x,
                   int32_t pos_y, int32_t rot, face_drawer draw = nullptr);
void pe_kaleido_v2(uint32_t* dst, int32_t slot, const image* src, int32_t size, int32_t pos_x,
                   int32_t pos_y, int32_t rot, face_drawer draw = nullptr);
