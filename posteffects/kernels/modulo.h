// MODULO's pixel work: every colour byte replaced by the remainder of a value from its column
// and row tables divided by the byte.
#pragma once
#include <cstdint>

// Frames from 4 to 4096 pixels each way; other sizes are left unchanged. In place; the fourth
// byte is kept, zero bytes stay zero. Types 0..2 choose the tables (others use type 2's).
void pe_modulo_kernel(uint32_t* frame, int32_t type);
void pe_modulo_kernel_ref(uint32_t* frame, int32_t type);
// Widest vector path the fast form may take where the processor has it: 0 plain, 1 AVX2,
// 2 AVX-512 (tests walk every path the machine can run).
extern int32_t pe_modulo_simd;
// The tables alone: tent (rising 0..255 from both ends, an odd middle entry 255) or falling
// ramp 255..0 over n entries (4..4096).
void pe_modulo_tent(uint8_t* t, int32_t n);
void pe_modulo_ramp(uint8_t* t, int32_t n);
