// The ten blend modes that FEEDBACK OUT, MERGE OUT, OVERLAY and GRAP MAP share, over the
// mixer's frame kernels: cross, lumakey, lumashade, colorize, add, addsatur, dif, offset,
// lumacut, lumacutinv (0..9).
#pragma once
#include <cstdint>

constexpr int32_t pe_blend_mode_count = 10;

// Blends `other` into the stage's frame at level 0..255.
// Direction up (0): A = *frame, B = *other, the level as given. Down (1): A = *other,
// B = *frame, level 255 - level (lumashade keeps it); at the end *frame and *other are
// exchanged, so the blended memory becomes the frame and the incoming frame the memory.
// The offset mode writes its result into *spare, which then takes A's place by exchange.
// A mode outside 0..9 blends nothing (the exchange of direction down still happens).
// `slot` is the stage's luma-key slot (0..3).
void pe_blend_frames(int32_t slot, uint32_t** frame, uint32_t** other, uint32_t** spare,
                     int32_t mode, int32_t level, int32_t dir);

// Only the operation: B into A at `level` by `mode`; the offset mode's result lands in
// *spare and is exchanged with *a.
void pe_blend_op(int32_t slot, int32_t mode, uint32_t** a, const uint32_t* b, uint32_t** spare,
                 int32_t level);
