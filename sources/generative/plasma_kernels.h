// The plasma's pixel loop: frame pixel (c, r) = pal[t1(x1 + c, y1 + r) + t2(x2 + c, y2 + r)],
// table coordinates taken modulo the table side. The tables are side x side bytes, the
// palette 257 entries; corners lie in 0..side-1.
#pragma once
#include <cstdint>

void plasma_rows_ref(uint32_t* frame, int32_t w, int32_t h, const uint8_t* t1, int32_t x1,
                     int32_t y1, const uint8_t* t2, int32_t x2, int32_t y2, int32_t side,
                     const uint32_t* pal);
void plasma_rows(uint32_t* frame, int32_t w, int32_t h, const uint8_t* t1, int32_t x1,
                 int32_t y1, const uint8_t* t2, int32_t x2, int32_t y2, int32_t side,
                 const uint32_t* pal);
