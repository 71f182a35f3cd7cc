// Sideways moves of one colour channel of one pixel row (screen_width pixels). src and dst
// point at the channel byte of a row's first pixel (row start + 0 B, + 1 G, + 2 R, + 3 the
// fourth byte); only every fourth byte of dst is written, the other bytes keep their values.
// src and dst must not overlap.
#pragma once
#include <cstdint>

// dst pixel j takes src pixel (j + n) mod W, for any n (reduced in 64 bits).
void pe_row_channel_rotate(const uint8_t* src, uint8_t* dst, int32_t n);
// n in -W .. 2W - 1 is brought into 0..W - 1 by one correction, s; with k = s when 2s < W and
// s - W otherwise, dst pixel j takes src pixel j + k where that lies in the row, else 0.
// Other n are reduced modulo W first. The fast form moves whole 32-bit words that keep their
// other three bytes (the row's last pixel alone byte by byte), so a caller never runs two
// channels of one row at once; the _ref form is the plain byte loops.
void pe_row_channel_shift(const uint8_t* src, uint8_t* dst, int32_t n);
void pe_row_channel_shift_ref(const uint8_t* src, uint8_t* dst, int32_t n);
