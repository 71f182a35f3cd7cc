// VERTICAL 3D's drawing: the frame read as a height field (brightness = lift in rows, up to
// `size` for white) and drawn seen from the front into the stage's work frame, which then
// becomes the stage frame (the old frame the work frame).
#pragma once
#include <cstdint>

// The five variants; size 1..255 (others do nothing: no write, no exchange).
void pe_v3d_line_luma(uint32_t** frame, int32_t stage, int32_t size);  // solid columns from B+G+R
void pe_v3d_line_rgb(uint32_t** frame, int32_t stage, int32_t size);   // per channel; fourth byte not written
void pe_v3d_wire_luma(uint32_t** frame, int32_t stage, int32_t size);  // every fourth row, lifted pixels
void pe_v3d_wire_rgb(uint32_t** frame, int32_t stage, int32_t size);   // every fourth row, per channel byte
void pe_v3d_alfa_luma(uint32_t** frame, int32_t stage, int32_t size);  // fading trails, upside down

// Whether line_luma's fast form may use AVX2 (32 columns a step over a plane of lifts, where
// the processor has it), line_rgb's and alfa_luma's lanes and their tops planes; off, the plain
// per-column walks. Same bytes.
extern bool pe_v3d_lanes_allowed;
// Whether those lanes may use AVX-512's registers where the processor has them (off: AVX2's).
extern bool pe_v3d_wide_allowed;

// The drawing alone, W x H src into dst (distinct frames), variant `type` 0..4 in the order
// above; false (nothing written) for another type or size.
bool pe_v3d_draw(uint32_t* dst, const uint32_t* src, int32_t type, int32_t size);
bool pe_v3d_draw_ref(uint32_t* dst, const uint32_t* src, int32_t type, int32_t size);
