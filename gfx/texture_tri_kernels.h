// The textured span's per-pixel loop: a plain reference and a fast form, which must give the
// same pixels.
#pragma once
#include <cstdint>

// Writes n texels: for pixel i, with U, V, w advanced i times by du, dv, dw (one addition per
// pixel, in order), texel row trunc(V / w) and column trunc(U / w), each clamped to 0..max_row
// and 0..max_col (non-finite quotients read index 0). rows[r] points at texel row r.
void tex_span_ref(uint32_t* dst, int32_t n, double u, double v, double w, double du, double dv,
                  double dw, const uint32_t* const* rows, int32_t max_col, int32_t max_row);
void tex_span(uint32_t* dst, int32_t n, double u, double v, double w, double du, double dv,
              double dw, const uint32_t* const* rows, int32_t max_col, int32_t max_row);
