// Bilinear enlarging (and same-size) scalers in vector lanes. With a step of at most one
// source pixel per destination pixel, N neighbouring destination pixels read at most N + 1
// neighbouring source pixels of a row: two unaligned loads (at the group's first column and
// one past it) and a lane table pick every pixel's left and right neighbour without gathers.
// The four weights come from the row's 16 weight cells by a byte lookup on the column's cell
// number, already spread over two 16-bit lanes a pixel; B, R and G, fourth byte are weighted
// in 16-bit lanes (a sum never passes 255 x 255). Groups that break the rule (the clamped
// last column, a window past the row's end) and the columns after the last whole group take
// the per-pixel form, so every byte equals the reference.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "gfx/scale_lanes.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#include <algorithm>
#include <vector>

#include "gfx/scale.h"
#include "gfx/scale_kernels.h"

HWY_BEFORE_NAMESPACE();
namespace sorm_scale {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

inline bilinear_alpha alpha_kind(int alpha) {
  return alpha == 0 ? bilinear_alpha::keep : alpha == 1 ? bilinear_alpha::compute : bilinear_alpha::opaque;
}

#if HWY_TARGET == HWY_SCALAR
// One lane holds no 16-bit halves: the plain forms.
void Scale32(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
             int32_t src_stride, int32_t dst_stride, int margin, int alpha,
             const uint8_t (*weights)[4], int32_t y0, int32_t y1) {
  bilinear32_ref(dst, dw, dh, src, sw, sh, src_stride, dst_stride, margin, alpha_kind(alpha),
                 weights, y0, y1);
}
void Scale8(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw, int32_t sh,
            int32_t src_stride, int32_t dst_stride, const uint8_t (*)[4]) {
  gfx_scale_bilinear8_ref(dst, dw, dh, src, sw, sh, src_stride, dst_stride);
}
#else
// Column positions of one call, grouped by the vector width.
struct column_plan {
  std::vector<int32_t> xs, xs1, base;
  std::vector<int32_t> rel;     // column minus its group's first column
  std::vector<uint32_t> ctrl;   // byte lookup of the column's weight cell
  std::vector<uint8_t> px, ok;  // cell number; per group: the vector form applies
  int32_t groups = 0;
};

// ctrl_of: the byte lookup word of a cell number (32-bit: two lanes; 8-bit: one lane).
template <typename Ctrl>
column_plan plan_columns(int32_t dw, int32_t sw, int64_t xstep, int32_t n, Ctrl ctrl_of) {
  column_plan p;
  p.xs.resize(static_cast<size_t>(dw));
  p.xs1.resize(static_cast<size_t>(dw));
  p.px.resize(static_cast<size_t>(dw));
  int64_t fx = 0;
  for (int32_t i = 0; i < dw; ++i, fx += xstep) {
    const int32_t x = static_cast<int32_t>(fx >> 16);
    p.xs[i] = x;
    p.xs1[i] = std::min(x + 1, sw - 1);
    p.px[i] = static_cast<uint8_t>((fx >> 12) & 15);
  }
  p.groups = dw / n;
  p.rel.resize(static_cast<size_t>(p.groups) * n);
  p.ctrl.resize(static_cast<size_t>(p.groups) * n);
  p.base.resize(static_cast<size_t>(p.groups));
  p.ok.resize(static_cast<size_t>(p.groups));
  for (int32_t g = 0; g < p.groups; ++g) {
    const int32_t i0 = g * n, b = p.xs[i0];
    bool ok = int64_t{b} + n + 1 <= sw;
    for (int32_t k = 0; k < n; ++k) {
      const int32_t i = i0 + k;
      ok = ok && p.xs1[i] == p.xs[i] + 1 && p.xs[i] - b < n;
      p.rel[i] = p.xs[i] - b;
      p.ctrl[i] = ctrl_of(p.px[i]);
    }
    p.base[g] = b;
    p.ok[g] = ok;
  }
  return p;
}

// The row's weight cells as four byte tables (weight k of cells 0..15), one 16-byte block each.
struct row_tables {
  alignas(64) uint8_t t[4][64];
  explicit row_tables(const uint8_t (*wrow)[4]) {
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 64; ++c) t[k][c] = wrow[c & 15][k];
  }
};

inline uint32_t pixel32(const uint32_t* r0, const uint32_t* r1, int32_t x, int32_t x1,
                        const uint8_t* w, uint32_t top, int channels) {
  const uint32_t a = r0[x], b = r0[x1], c = r1[x], d = r1[x1];
  uint32_t out = top;
  for (int s = 0; s < channels; s += 8) {
    const uint32_t v = ((a >> s) & 255) * w[0] + ((b >> s) & 255) * w[1] +
                       ((c >> s) & 255) * w[2] + ((d >> s) & 255) * w[3];
    out |= ((v >> 8) & 255) << s;
  }
  return out;
}

// alpha: 0 keep the destination's fourth byte, 1 weight it, 2 make it 255.
void Scale32(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
             int32_t src_stride, int32_t dst_stride, int margin, int alpha,
             const uint8_t (*weights)[4], int32_t y0, int32_t y1) {
  const int64_t S = src_stride ? src_stride : sw, D = dst_stride ? dst_stride : dw;
  const int64_t xstep = sw >= margin ? (static_cast<int64_t>(sw - margin) * 65536) / dw : 0;
  const int64_t ystep = sh >= margin ? (static_cast<int64_t>(sh - margin) * 65536) / dh : 0;
  const hn::ScalableTag<uint32_t> d32;
  const hn::Repartition<int32_t, decltype(d32)> di32;
  const hn::Repartition<uint16_t, decltype(d32)> d16;
  const hn::Repartition<uint8_t, decltype(d32)> d8;
  const int32_t n = static_cast<int32_t>(hn::Lanes(d32));
  const column_plan p = plan_columns(dw, sw, xstep, n, [](uint8_t c) {
    return uint32_t{c} | 0x80u << 8 | uint32_t{c} << 16 | 0x80u << 24;
  });
  const auto low = hn::Set(d16, 0x00FF), high = hn::Set(d16, 0xFF00);
  const auto rgb = hn::Set(d32, 0x00FFFFFFu), top = hn::Set(d32, 0xFF000000u);
  const int channels = alpha == 1 ? 32 : 24;
  int64_t fy = int64_t{y0} * ystep;
  for (int32_t j = y0; j < y1; ++j, fy += ystep) {
    const int32_t y = static_cast<int32_t>(fy >> 16), y1 = std::min(y + 1, sh - 1);
    const uint8_t(*wrow)[4] = &weights[((fy >> 12) & 15) * 16];
    const row_tables tab(wrow);
    const auto t0 = hn::LoadDup128(d8, tab.t[0]), t1 = hn::LoadDup128(d8, tab.t[1]);
    const auto t2 = hn::LoadDup128(d8, tab.t[2]), t3 = hn::LoadDup128(d8, tab.t[3]);
    const uint32_t* r0 = src + y * S;
    const uint32_t* r1 = src + y1 * S;
    uint32_t* out = dst + j * D;
    auto scalar = [&](int32_t i) {
      const uint32_t t = alpha == 0 ? out[i] & 0xFF000000u : alpha == 2 ? 0xFF000000u : 0u;
      out[i] = pixel32(r0, r1, p.xs[i], p.xs1[i], wrow[p.px[i]], t, channels);
    };
    for (int32_t g = 0; g < p.groups; ++g) {
      const int32_t i0 = g * n;
      if (!p.ok[g]) {
        for (int32_t i = i0; i < i0 + n; ++i) scalar(i);
        continue;
      }
      const int32_t b = p.base[g];
      const auto idx = hn::IndicesFromVec(d32, hn::LoadU(di32, p.rel.data() + i0));
      const auto a = hn::BitCast(d16, hn::TableLookupLanes(hn::LoadU(d32, r0 + b), idx));
      const auto bb = hn::BitCast(d16, hn::TableLookupLanes(hn::LoadU(d32, r0 + b + 1), idx));
      const auto c = hn::BitCast(d16, hn::TableLookupLanes(hn::LoadU(d32, r1 + b), idx));
      const auto d = hn::BitCast(d16, hn::TableLookupLanes(hn::LoadU(d32, r1 + b + 1), idx));
      const auto ctl = hn::BitCast(d8, hn::LoadU(d32, p.ctrl.data() + i0));
      const auto w0 = hn::BitCast(d16, hn::TableLookupBytesOr0(t0, ctl));
      const auto w1 = hn::BitCast(d16, hn::TableLookupBytesOr0(t1, ctl));
      const auto w2 = hn::BitCast(d16, hn::TableLookupBytesOr0(t2, ctl));
      const auto w3 = hn::BitCast(d16, hn::TableLookupBytesOr0(t3, ctl));
      const auto rb = hn::Add(hn::Add(hn::Mul(hn::And(a, low), w0), hn::Mul(hn::And(bb, low), w1)),
                              hn::Add(hn::Mul(hn::And(c, low), w2), hn::Mul(hn::And(d, low), w3)));
      const auto ga = hn::Add(
          hn::Add(hn::Mul(hn::ShiftRight<8>(a), w0), hn::Mul(hn::ShiftRight<8>(bb), w1)),
          hn::Add(hn::Mul(hn::ShiftRight<8>(c), w2), hn::Mul(hn::ShiftRight<8>(d), w3)));
      auto v = hn::BitCast(d32, hn::Or(hn::ShiftRight<8>(rb), hn::And(ga, high)));
      if (alpha == 0)
        v = hn::Or(hn::And(v, rgb), hn::And(hn::LoadU(d32, out + i0), top));
      else if (alpha == 2)
        v = hn::Or(hn::And(v, rgb), top);
      hn::StoreU(v, d32, out + i0);
    }
    for (int32_t i = p.groups * n; i < dw; ++i) scalar(i);
  }
}

void Scale8(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw, int32_t sh,
            int32_t src_stride, int32_t dst_stride, const uint8_t (*weights)[4]) {
  const int64_t S = src_stride ? src_stride : sw, D = dst_stride ? dst_stride : dw;
  const int64_t xstep = sw >= 2 ? (static_cast<int64_t>(sw - 2) * 65536) / dw : 0;
  const int64_t ystep = sh >= 2 ? (static_cast<int64_t>(sh - 2) * 65536) / dh : 0;
  const hn::ScalableTag<uint32_t> d32;
  const hn::Repartition<int32_t, decltype(d32)> di32;
  const hn::Repartition<uint16_t, decltype(d32)> d16;
  const hn::Repartition<uint8_t, decltype(d32)> d8;
  const hn::Rebind<uint8_t, decltype(d32)> dq;  // one byte per 32-bit lane
  const int32_t n = static_cast<int32_t>(hn::Lanes(d32));
  const column_plan p =
      plan_columns(dw, sw, xstep, n, [](uint8_t c) { return uint32_t{c} | 0x80808000u; });
  int64_t fy = 0;
  for (int32_t j = 0; j < dh; ++j, fy += ystep) {
    const int32_t y = static_cast<int32_t>(fy >> 16), y1 = std::min(y + 1, sh - 1);
    const uint8_t(*wrow)[4] = &weights[((fy >> 12) & 15) * 16];
    const row_tables tab(wrow);
    const auto t0 = hn::LoadDup128(d8, tab.t[0]), t1 = hn::LoadDup128(d8, tab.t[1]);
    const auto t2 = hn::LoadDup128(d8, tab.t[2]), t3 = hn::LoadDup128(d8, tab.t[3]);
    const uint8_t* r0 = src + y * S;
    const uint8_t* r1 = src + y1 * S;
    uint8_t* out = dst + j * D;
    auto scalar = [&](int32_t i) {
      const uint8_t* w = wrow[p.px[i]];
      const int32_t x = p.xs[i], x1 = p.xs1[i];
      const uint32_t v = r0[x] * w[0] + r0[x1] * w[1] + r1[x] * w[2] + r1[x1] * w[3];
      out[i] = static_cast<uint8_t>(v >> 8);
    };
    for (int32_t g = 0; g < p.groups; ++g) {
      const int32_t i0 = g * n;
      if (!p.ok[g]) {
        for (int32_t i = i0; i < i0 + n; ++i) scalar(i);
        continue;
      }
      const int32_t b = p.base[g];
      const auto idx = hn::IndicesFromVec(d32, hn::LoadU(di32, p.rel.data() + i0));
      auto pick = [&](const uint8_t* at) {
        return hn::BitCast(d16, hn::TableLookupLanes(hn::PromoteTo(d32, hn::LoadU(dq, at)), idx));
      };
      const auto ctl = hn::BitCast(d8, hn::LoadU(d32, p.ctrl.data() + i0));
      const auto sum = hn::Add(
          hn::Add(hn::Mul(pick(r0 + b), hn::BitCast(d16, hn::TableLookupBytesOr0(t0, ctl))),
                  hn::Mul(pick(r0 + b + 1), hn::BitCast(d16, hn::TableLookupBytesOr0(t1, ctl)))),
          hn::Add(hn::Mul(pick(r1 + b), hn::BitCast(d16, hn::TableLookupBytesOr0(t2, ctl))),
                  hn::Mul(pick(r1 + b + 1), hn::BitCast(d16, hn::TableLookupBytesOr0(t3, ctl)))));
      const auto v = hn::ShiftRight<8>(hn::BitCast(di32, sum));
      hn::StoreU(hn::DemoteTo(dq, v), dq, out + i0);
    }
    for (int32_t i = p.groups * n; i < dw; ++i) scalar(i);
  }
}
#endif  // HWY_TARGET == HWY_SCALAR

}  // namespace HWY_NAMESPACE
}  // namespace sorm_scale
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace sorm_scale {
HWY_EXPORT(Scale32);
HWY_EXPORT(Scale8);
}  // namespace sorm_scale

namespace {
// The lane forms need a step of at most one source pixel per destination pixel.
bool enlarging(int32_t dw, int32_t sw, int margin) {
  const int64_t xstep = sw >= margin ? (static_cast<int64_t>(sw - margin) * 65536) / dw : 0;
  return xstep <= 65536;
}
}  // namespace

bool bilinear32_lanes(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw,
                      int32_t sh, int32_t src_stride, int32_t dst_stride, int margin,
                      bilinear_alpha alpha, const uint8_t (*weights)[4], int32_t y0, int32_t y1) {
  if (!enlarging(dw, sw, margin)) return false;
  const int a = alpha == bilinear_alpha::keep ? 0 : alpha == bilinear_alpha::compute ? 1 : 2;
  if (y1 < 0 || y1 > dh) y1 = dh;
  if (y0 < 0) y0 = 0;
  HWY_DYNAMIC_DISPATCH(sorm_scale::Scale32)(dst, dw, dh, src, sw, sh, src_stride, dst_stride,
                                            margin, a, weights, y0, y1);
  return true;
}

bool bilinear8_lanes(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw,
                     int32_t sh, int32_t src_stride, int32_t dst_stride,
                     const uint8_t (*weights)[4]) {
  if (!enlarging(dw, sw, 2)) return false;
  HWY_DYNAMIC_DISPATCH(sorm_scale::Scale8)(dst, dw, dh, src, sw, sh, src_stride, dst_stride,
                                           weights);
  return true;
}
#endif
