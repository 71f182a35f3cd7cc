// The alfa blend in 16-bit lanes: the fourth byte of each B pixel scaled by the position gives
// the level a (0..127); each byte becomes floor(s x a / 127) + floor(d x (127 - a) / 127), the
// colour table's formula. The divisions are a high multiply and a shift: for x up to
// 255 x 127, floor(x / 127) = (x x 0x8103) >> 22. The bytes of a pixel sit in two 16-bit lanes
// as even (B, R) and odd (G, fourth) bytes, so no lane crosses another.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "mixer/xfade/alfa_kernels.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "mixer/xfade/luma_cut.h"

HWY_BEFORE_NAMESPACE();
namespace sorm_alfa {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

inline uint32_t div127(uint32_t x) { return (x * 0x8103u) >> 22; }

// One pixel as the vector loop computes it, for the pixels past the last whole vector.
inline uint32_t alfa_pixel(uint32_t s, uint32_t d, uint32_t position) {
  const uint32_t a = ((s >> 24) * position) >> 9;
  uint32_t out = d & 0xFF000000u;
  for (int c = 0; c < 24; c += 8)
    out |= (div127(((s >> c) & 255) * a) + div127(((d >> c) & 255) * (127 - a))) << c;
  return out;
}

#if HWY_TARGET != HWY_SCALAR
template <class D16, class V16>
HWY_INLINE V16 Div127(D16 d16, V16 x) {
  return hn::ShiftRight<6>(hn::MulHigh(x, hn::Set(d16, 0x8103)));
}
#endif

void AlfaBlend(uint32_t* HWY_RESTRICT dst, const uint32_t* HWY_RESTRICT src, int64_t pixels,
               uint32_t position) {
#if HWY_TARGET == HWY_SCALAR
  // One lane holds no 16-bit halves: the plain loop.
  for (int64_t i = 0; i < pixels; ++i) dst[i] = alfa_pixel(src[i], dst[i], position);
#else
  const hn::ScalableTag<uint32_t> d32;
  const hn::Repartition<uint16_t, decltype(d32)> d16;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d32));
  // The position in the low half of each pixel's lane: alpha x position fits 16 bits, so the
  // level comes from a 16-bit multiply (the 32-bit one is several times slower).
  const auto pos = hn::BitCast(d16, hn::Set(d32, position));
  const auto low = hn::Set(d16, 0x00FF);
  const auto k127 = hn::Set(d16, 127);
  int64_t i = 0;
  for (; i + N <= pixels; i += N) {
    const auto s = hn::LoadU(d32, src + i);
    const auto t = hn::LoadU(d32, dst + i);
    const auto a = hn::BitCast(
        d32, hn::ShiftRight<9>(hn::Mul(hn::BitCast(d16, hn::ShiftRight<24>(s)), pos)));
    // Levels of the even bytes (B, R) and the odd ones (G, and 0 for the fourth byte).
    const auto le = hn::BitCast(d16, hn::Or(a, hn::ShiftLeft<16>(a)));
    const auto lo = hn::BitCast(d16, a);
    const auto s16 = hn::BitCast(d16, s), t16 = hn::BitCast(d16, t);
    const auto e = hn::Add(Div127(d16, hn::Mul(hn::And(s16, low), le)),
                           Div127(d16, hn::Mul(hn::And(t16, low), hn::Sub(k127, le))));
    const auto o = hn::Add(Div127(d16, hn::Mul(hn::ShiftRight<8>(s16), lo)),
                           Div127(d16, hn::Mul(hn::ShiftRight<8>(t16), hn::Sub(k127, lo))));
    hn::StoreU(hn::BitCast(d32, hn::Or(e, hn::ShiftLeft<8>(o))), d32, dst + i);
  }
  for (; i < pixels; ++i) dst[i] = alfa_pixel(src[i], dst[i], position);
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace sorm_alfa
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace sorm_alfa {
HWY_EXPORT(AlfaBlend);
}  // namespace sorm_alfa

void xfade_alfa_blend_fast(uint32_t* dst, const uint32_t* src, int64_t pixels, int32_t position) {
  if (!dst || !src || pixels <= 0) return;
  position = position < 0 ? 0 : position > 255 ? 255 : position;
  HWY_DYNAMIC_DISPATCH(sorm_alfa::AlfaBlend)(dst, src, pixels, static_cast<uint32_t>(position));
}
#endif
