#include "gfx/texture_tri_kernels.h"

#include "gfx/kernel_clones.h"

namespace {
// trunc(t) within 0..m; NaN and negatives give 0, so no conversion ever overflows.
inline int32_t texel_index(double t, int32_t m) {
  t = t > 0.0 ? t : 0.0;
  t = t < static_cast<double>(m) ? t : static_cast<double>(m);
  return static_cast<int32_t>(t);
}
}  // namespace

void tex_span_ref(uint32_t* dst, int32_t n, double u, double v, double w, double du, double dv,
                  double dw, const uint32_t* const* rows, int32_t max_col, int32_t max_row) {
  for (int32_t i = 0; i < n; ++i) {
    const int32_t r = texel_index(v / w, max_row);
    const int32_t c = texel_index(u / w, max_col);
    dst[i] = rows[r][c];
    u += du;
    v += dv;
    w += dw;
  }
}

// The additions are a serial chain, the divisions are not: step the chain for a block, then
// divide and clamp the whole block in vector registers, then fetch.
SORM_CLONES void tex_span(uint32_t* dst, int32_t n, double u, double v, double w, double du,
                          double dv, double dw, const uint32_t* const* rows, int32_t max_col,
                          int32_t max_row) {
  constexpr int32_t kBlock = 64;
  double bu[kBlock], bv[kBlock], bw[kBlock];
  int32_t br[kBlock], bc[kBlock];
  const double mc = max_col, mr = max_row;
  if (w == 1.0 && dw == 0.0) {
    // Flat faces (every depth 1): the quotients are U and V themselves, so no division.
    for (int32_t k = 0; k < n; ++k) {
      double tr = v, tc = u;
      tr = tr > 0.0 ? tr : 0.0;
      tc = tc > 0.0 ? tc : 0.0;
      tr = tr < mr ? tr : mr;
      tc = tc < mc ? tc : mc;
      dst[k] = rows[static_cast<int32_t>(tr)][static_cast<int32_t>(tc)];
      u += du;
      v += dv;
    }
    return;
  }
  for (int32_t i0 = 0; i0 < n; i0 += kBlock) {
    const int32_t m = n - i0 < kBlock ? n - i0 : kBlock;
    for (int32_t k = 0; k < m; ++k) {
      bu[k] = u;
      bv[k] = v;
      bw[k] = w;
      u += du;
      v += dv;
      w += dw;
    }
    for (int32_t k = 0; k < m; ++k) {
      double tr = bv[k] / bw[k], tc = bu[k] / bw[k];
      tr = tr > 0.0 ? tr : 0.0;
      tc = tc > 0.0 ? tc : 0.0;
      tr = tr < mr ? tr : mr;
      tc = tc < mc ? tc : mc;
      br[k] = static_cast<int32_t>(tr);
      bc[k] = static_cast<int32_t>(tc);
    }
    uint32_t* out = dst + i0;
    for (int32_t k = 0; k < m; ++k) out[k] = rows[br[k]][bc[k]];
  }
}
