// The tiled rotozoom: a picture turned, scaled and repeated endlessly over the whole frame,
// walked with 16.16 texture coordinates and no filtering.
#pragma once
#include <cstdint>

struct image;

// Fills all screen_width x screen_height pixels of dst from src (read as 32-bit pixels). The
// picture's centre lands on column Q, row P at angle 0; zoom is picture pixels per screen
// pixel. Coordinates wrap by a true modulo, so no zoom or position reads outside the picture;
// a picture without pixels (or a width or height of 0) draws nothing.
void pe_rotozoom_tiled(uint32_t* dst, const image* src, int32_t p, int32_t q, float angle,
                       float zoom);
void pe_rotozoom_tiled_ref(uint32_t* dst, const image* src, int32_t p, int32_t q, float angle,
                           float zoom);

// The fast form uses eight-lane gathers where the processor has them, else four-lane SSE2; set
// false to take the SSE2 path (tests check both against the plain form).
extern bool pe_rotozoom_avx2;
