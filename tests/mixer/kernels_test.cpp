// The full-frame kernels: fast forms equal the plain definitions bit for bit on random frames,
// the luma-key slots hold their levels, and the edge values of each formula come out exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "core/mem.h"
#include "gfx/coltab.h"
#include "mixer/mix_kernels.h"

namespace {
// The kernels read their frame size from the globals screen_width and screen_height, so a test
// holds one of these for as long as it needs a given size. Restoring in the destructor also covers
// an ASSERT that returns from the test early, which would otherwise leave later tests at the wrong
// size.
struct screen_guard {
  // These initialisers run before the constructor body, so they capture the old size before it is
  // overwritten.
  int32_t w = screen_width, h = screen_height;
  screen_guard(int32_t nw, int32_t nh) {
    screen_width = nw;
    screen_height = nh;
    // The colour tables are shared by the whole process, so they are built when coltab is still
    // null and reused after that.
    if (!coltab) gfx_init();
  }
  ~screen_guard() {
    screen_width = w;
    screen_height = h;
  }
};

// std::mt19937 gives the same sequence for a given seed on every platform, so a mismatch at some
// pixel can be reproduced by running the test again.
std::vector<uint32_t> random_frame(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> f(n);
  for (auto& p : f) {
    // About one pixel in 64 goes to white and one in 64 to black, and both keep their random
    // fourth byte. A whitened pixel ends in 63, so the second test cannot then blacken it.
    p = rng();
    // Some saturated and black pixels so the edges of every range are hit.
    if ((p & 63) == 0) p |= 0x00FFFFFFu;
    if ((p & 63) == 1) p &= 0xFF000000u;
  }
  return f;
}

using kernel = std::function<void(uint32_t*, const uint32_t*, int32_t)>;
// Both forms sit behind one signature of destination, source and level, so a single loop can drive
// kernels with very different arguments. Whatever else a kernel needs is fixed inside its lambda.
struct kernel_pair {
  const char* name;
  kernel ref, fast;
};

// A few offsets fall outside the source (negative, past the end) and many are unaligned.
std::vector<int32_t> random_offsets(const std::vector<uint32_t>& s, int64_t n) {
  // Offsets are in bytes and run from -20 to 4n + 19. For a 7 x 3 frame n is 21, so they span -20
  // to 103 while the source ends at byte 84.
  std::vector<int32_t> o(s.size());
  for (size_t i = 0; i < s.size(); ++i)
    o[i] = static_cast<int32_t>(s[i] % static_cast<uint32_t>(n * 4 + 40)) - 20;
  return o;
}

// The source row of the stride blend is 12 bytes longer than the destination's.
std::vector<uint32_t> widened(const uint32_t* s) {
  // The result holds W + 3 pixels per row, more than s has, so the index wraps at W x H. The XOR
  // with i makes the wrapped pixels differ from their first use, so a kernel that steps by the
  // wrong row length gives a different frame.
  const size_t W = static_cast<size_t>(screen_width), H = static_cast<size_t>(screen_height);
  std::vector<uint32_t> w((W + 3) * H);
  for (size_t i = 0; i < w.size(); ++i) w[i] = s[i % (W * H)] ^ static_cast<uint32_t>(i);
  return w;
}

// Builds the 256 levels that the map blend looks up by map byte. Both terms wrap to a byte: at
// level 255, entry 9 is 9 x 255 + 3 = 2298, stored as 250. Level 256 masks to 0 and leaves the
// slow ramp i / 3.
std::vector<uint8_t> level_table(int32_t level) {
  std::vector<uint8_t> t(256);
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>((i * (level & 255) + i / 3) & 255);
  return t;
}

// Fill counts: at most the frame; the whole frame of a large one is past 65280 (step 0).
int64_t fill_count(int32_t l) {
  // Level 127 asks for 382 pixels. Level -3 gives -8, which the minimum lets through, so the ramp
  // kernels are also compared on a negative count.
  const int64_t n = static_cast<int64_t>(screen_width) * screen_height;
  return l == 300 ? n : std::min<int64_t>(1 + int64_t{l} * 3, n);
}

// Views a frame as bytes, for kernels that work on 8-bit planes. The const overload below lets the
// same name serve both d and s inside PAIR.
uint8_t* plane(uint32_t* f) { return reinterpret_cast<uint8_t*>(f); }
const uint8_t* plane(const uint32_t* f) { return reinterpret_cast<const uint8_t*>(f); }

// `args` arrives with its own parentheses, so its commas do not split the macro call and it lands
// directly after the function name as the argument list. It may use only d, s, l and names the
// captureless lambdas can see, such as the constexpr `odd`.
#define PAIR(name, fn, args) \
  {name, [](uint32_t* d, const uint32_t* s, int32_t l) { fn##_ref args; }, \
   [](uint32_t* d, const uint32_t* s, int32_t l) { fn args; }}

// Each kernel runs twice from the same starting frame, once in its plain form and once in its fast
// form, and the two whole frames must match. A new kernel joins the check by adding one entry to
// the table.
TEST(MixKernels, FastEqualsReferenceOnRandomFrames) {
  // Counts that leave a pixel out of the two-pixel kernels; clamped to the frame when larger.
  constexpr int64_t odd = 1001;
  // In each call `l` is the level; the plain form is the same call with _ref appended.
  const kernel_pair pairs[] = {
      {"blend", [](uint32_t* d, const uint32_t* s, int32_t l) { mix_blend_frames_ref(d, s, l, -1); },
       [](uint32_t* d, const uint32_t* s, int32_t l) { mix_blend_frames(d, s, l, -1); }},
      {"blend odd", [](uint32_t* d, const uint32_t* s, int32_t l) { mix_blend_frames_ref(d, s, l, odd); },
       [](uint32_t* d, const uint32_t* s, int32_t l) { mix_blend_frames(d, s, l, odd); }},
      {"lumakey", [](uint32_t* d, const uint32_t* s, int32_t l) { mix_blend_lumakey_ref(2, d, s, l, -1); },
       [](uint32_t* d, const uint32_t* s, int32_t l) { mix_blend_lumakey(2, d, s, l, -1); }},
      {"lumakey odd", [](uint32_t* d, const uint32_t* s, int32_t l) { mix_blend_lumakey_ref(5, d, s, l, odd); },
       [](uint32_t* d, const uint32_t* s, int32_t l) { mix_blend_lumakey(5, d, s, l, odd); }},
      {"lumashade", [](uint32_t* d, const uint32_t* s, int32_t l) { mix_lumashade_ref(5, d, s, l); },
       [](uint32_t* d, const uint32_t* s, int32_t l) { mix_lumashade(5, d, s, l); }},
      {"multiply", [](uint32_t* d, const uint32_t* s, int32_t l) { mix_multiply_frames_ref(d, s, l); },
       [](uint32_t* d, const uint32_t* s, int32_t l) { mix_multiply_frames(d, s, l); }},
      {"add", [](uint32_t* d, const uint32_t* s, int32_t l) { mix_add_frames_ref(d, s, l, -1); },
       [](uint32_t* d, const uint32_t* s, int32_t l) { mix_add_frames(d, s, l, -1); }},
      {"add odd", [](uint32_t* d, const uint32_t* s, int32_t l) { mix_add_frames_ref(d, s, l, odd); },
       [](uint32_t* d, const uint32_t* s, int32_t l) { mix_add_frames(d, s, l, odd); }},
      {"add px", [](uint32_t* d, const uint32_t* s, int32_t l) { mix_add_frames_px_ref(d, s, l, -1); },
       [](uint32_t* d, const uint32_t* s, int32_t l) { mix_add_frames_px(d, s, l, -1); }},
      {"add px odd", [](uint32_t* d, const uint32_t* s, int32_t l) { mix_add_frames_px_ref(d, s, l, odd); },
       [](uint32_t* d, const uint32_t* s, int32_t l) { mix_add_frames_px(d, s, l, odd); }},
      {"sub", [](uint32_t* d, const uint32_t* s, int32_t l) { mix_sub_frames_ref(d, s, l); },
       [](uint32_t* d, const uint32_t* s, int32_t l) { mix_sub_frames(d, s, l); }},
      {"displace", [](uint32_t* d, const uint32_t* s, int32_t l) {
         // The arguments are destination, base, map and level. The base is a snapshot of d, so the
         // pixels being fetched do not change while d is written.
         std::vector<uint32_t> base(d, d + static_cast<size_t>(screen_width) * screen_height);
         mix_displace_frame_ref(d, base.data(), s, l); },
       [](uint32_t* d, const uint32_t* s, int32_t l) {
         std::vector<uint32_t> base(d, d + static_cast<size_t>(screen_width) * screen_height);
         mix_displace_frame(d, base.data(), s, l); }},
      {"displace in place", [](uint32_t* d, const uint32_t* s, int32_t l) {
         // Destination and map are the same frame here and s is the base. The two forms must agree
         // even though writing a pixel destroys the map value that was there.
         mix_displace_frame_ref(d, s, d, l); },
       [](uint32_t* d, const uint32_t* s, int32_t l) { mix_displace_frame(d, s, d, l); }},
      PAIR("above", mix_copy_above_luma, (d, s, l)),
      PAIR("below", mix_copy_below_luma, (d, s, l)),
      {"stride", [](uint32_t* d, const uint32_t* s, int32_t l) {
         // Twelve extra bytes are the three extra pixels that widened() adds to each row. Both
         // lambdas build the wide frame from the same s, so their inputs are identical.
         auto w = widened(s); mix_blend_frames_stride_ref(d, w.data(), l, 12); },
       [](uint32_t* d, const uint32_t* s, int32_t l) {
         auto w = widened(s); mix_blend_frames_stride(d, w.data(), l, 12); }},
      {"by map", [](uint32_t* d, const uint32_t* s, int32_t l) {
         // The map takes one byte per pixel and starts three bytes into s, so it is unaligned. It
         // still fits, because s holds four bytes for each pixel.
         auto t = level_table(l); mix_blend_by_map_ref(d, s, plane(s) + 3, t.data()); },
       [](uint32_t* d, const uint32_t* s, int32_t l) {
         auto t = level_table(l); mix_blend_by_map(d, s, plane(s) + 3, t.data()); }},
      PAIR("invert", mix_invert_level, (d, l)),
      PAIR("add sat", mix_add_sat, (d, s)),
      PAIR("sub sat", mix_sub_sat, (d, s)),
      PAIR("add colour", mix_add_colour_sat, (d, s[l & 1023], -1)),
      PAIR("add colour odd", mix_add_colour_sat, (d, s[5] ^ static_cast<uint32_t>(l), odd)),
      PAIR("mul", mix_mul_frames, (d, s)),
      PAIR("tint", mix_tint, (d, s[l & 1023])),
      PAIR("tint px odd", mix_tint_px, (d + 3, s[l & 1023], odd)),
      PAIR("scale plane", mix_scale_plane8, (plane(d), plane(s), l)),
      PAIR("luma alpha", mix_luma_to_alpha, (d)),
      PAIR("grey", mix_greyscale, (d)),
      PAIR("luma plane", mix_frame_to_luma8, (plane(d), s)),
      PAIR("saturation", mix_saturation, (d, l / 2)),
      PAIR("threshold luma", mix_threshold_luma, (d, l, s[0], s[1])),
      PAIR("threshold channels", mix_threshold_channels, (d, l, s[2], s[3])),
      {"remap", [](uint32_t* d, const uint32_t* s, int32_t l) {
         const int64_t n = static_cast<int64_t>(screen_width) * screen_height;
         std::vector<uint32_t> sv(s, s + n);
         // The source is declared up to seven pixels shorter than the frame: level 127 passes n -
         // 7 and level 128 passes n. The limit both forms must agree on is therefore the count
         // passed in, not the screen size.
         auto o = random_offsets(sv, n); mix_remap_frame_ref(s, n - (l & 7), d, o.data()); },
       [](uint32_t* d, const uint32_t* s, int32_t l) {
         const int64_t n = static_cast<int64_t>(screen_width) * screen_height;
         std::vector<uint32_t> sv(s, s + n);
         auto o = random_offsets(sv, n); mix_remap_frame(s, n - (l & 7), d, o.data()); }},
      PAIR("deinterlace even", mix_deinterlace_even, (s, d, screen_width - (l & 1), screen_height - (l & 2))),
      PAIR("deinterlace odd", mix_deinterlace_odd, (s, d, screen_width - (l & 1), screen_height - (l & 2))),
      PAIR("ramp 0", mix_fill_ramp, (d, s[0], fill_count(l & 511), 0)),
      PAIR("ramp 1", mix_fill_ramp, (d, s[1], fill_count(l), 1)),
      PAIR("ramp 2", mix_fill_ramp, (d, s[2], fill_count(l), 2)),
      PAIR("ramp 3 does nothing", mix_fill_ramp, (d, s[2], 9, 3)),
      PAIR("rows ramp 0", mix_fill_rows_ramp, (d, s + 7, 1 + (l & 1), 0)),
      PAIR("rows ramp 1", mix_fill_rows_ramp, (d, s + 7, screen_height - (l & 1), 1)),
      PAIR("rows ramp 2", mix_fill_rows_ramp, (d, s + 7, screen_height - (l & 1), 2)),
  };
  // The lumakey and lumashade entries read slots 2 and 5, so both slots must be built before the
  // loop calls them. Building them after the table is fine, as its lambdas have not run yet.
  mix_lumakey_table_build(2, 0);
  mix_lumakey_table_build(5, 90);
  // Neighbouring values sit around 127 and 128 and around 255 and 256, where a rounding or range
  // slip in one form would show. The values -3 and 300 lie outside a byte, and the two forms must
  // agree there as well.
  const std::vector<int32_t> all_levels = {0, 1, 63, 126, 127, 128, 129, 200, 254, 255, 256, -3, 300};
  const std::vector<int32_t> few_levels = {127, 254};
  // 1366 is not a multiple of 4, and 333 and 7 are odd, so loops that take several pixels per step
  // have a remainder to deal with.
  const int sizes[][2] = {{1280, 720}, {1366, 768}, {333, 17}, {7, 3}};
  uint32_t seed = 1;
  for (const auto& sz : sizes) {
    screen_guard g(sz[0], sz[1]);
    const size_t n = static_cast<size_t>(sz[0]) * sz[1];
    // Full-size frames take one level per kernel, the other one at the other size (the
    // sanitizer build is slow); small frames take all.
    const bool large = n > 100000;
    // The two declarators are evaluated in order, so d0 and s take consecutive seeds and differ
    // from each other and from the frames of the other sizes.
    const auto d0 = random_frame(n, seed++), s = random_frame(n, seed++);
    // Starting from the index of the size shifts the alternation by one between the two large
    // sizes. The first kernel gets level 127 at 1280 x 720 and 254 at 1366 x 768, the second gets
    // them the other way round.
    int turn = static_cast<int>(&sz - &sizes[0]);
    // One pair of destination frames for every case: fresh large frames each time cost most of
    // the test's time in the sanitizer build.
    std::vector<uint32_t> dr, df;
    for (const kernel_pair& k : pairs)
      for (int32_t level : large ? std::vector<int32_t>{few_levels[turn++ & 1]} : all_levels) {
        // Tiny frames cannot hold the odd count or the colour index: those run on large sizes.
        if (n < 1100 && (std::strstr(k.name, "odd") || std::strstr(k.name, "colour") ||
                         std::strstr(k.name, "tint")))
          continue;
        // The previous case overwrote both frames, so each one starts again from d0. Assigning a
        // vector of the same size reuses its storage.
        dr = d0;
        df = d0;
        k.ref(dr.data(), s.data(), level);
        k.fast(df.data(), s.data(), level);
        // Because both frames began as d0, this also catches a pixel that one form writes and the
        // other leaves alone, as with the kernels that stop before the end of the frame.
        ASSERT_EQ(dr, df) << k.name << " level " << level << " at " << sz[0] << "x" << sz[1];
      }
  }
}

// 3840 x 2160 is large enough for the kernels to split it across threads.
TEST(MixKernels, HalveAndLargeFrameEqualReference) {
  screen_guard g(mix_halve_src_w, mix_halve_src_h);
  const int64_t n = int64_t{mix_halve_src_w} * mix_halve_src_h, half = n / 4;
  const auto s = random_frame(static_cast<size_t>(n), 77);
  // The two results start with different fills, 1 and 2, so a pixel that neither form writes still
  // shows up as a mismatch.
  std::vector<uint32_t> r(static_cast<size_t>(half), 1), f(static_cast<size_t>(half), 2);
  ASSERT_TRUE(mix_halve_2160_ref(r.data(), half, s.data(), n));
  ASSERT_TRUE(mix_halve_2160(f.data(), half, s.data(), n));
  ASSERT_EQ(r, f);
  // df is a copy of dr. The saturation calls further down work on the blended frames, which the
  // assertion between them has already shown to be equal.
  auto dr = random_frame(static_cast<size_t>(n), 78), df = dr;
  mix_blend_frames_ref(dr.data(), s.data(), 99, -1);
  mix_blend_frames(df.data(), s.data(), 99, -1);
  ASSERT_EQ(dr, df);
  mix_saturation_ref(dr.data(), 100);
  mix_saturation(df.data(), 100);
  ASSERT_EQ(dr, df);
}

// A channel below its pixel's luma moves by a floored step: (c - S) x level >> 6 rounds
// toward minus infinity, so G of 0x11C8640A (S 119) at level 100 is 119 - 30, not 119 - 29.
TEST(MixKernels, SaturationStepsFloorBelowTheLuma) {
  screen_guard g(2, 1);
  // Level 64 is neutral because the shift by 6 divides by 64. The cases include channels just
  // below the luma, where rounding matters: at level 1 a difference of -1 gives -1 >> 6 = -1,
  // while a truncating division would give 0.
  struct {
    int32_t level;
    uint32_t in, want;
  } cases[] = {
      {100, 0x11C8640Au, 0x00F55900u},  // R 119 + 8100 >> 6 = 245; B and the fourth byte clamp
      {65, 0x80787674u, 0x80787673u},   // S 117: B -1 x 65 >> 6 = -2; the others come back to themselves
      {1, 0x80787674u, 0x75757574u},    // every step 0 above S and -1 below it
      {127, 0x40506070u, 0x25456484u},  // S 91: -51 x 127 >> 6 = -102, -41 x 127 >> 6 = -82
  };
  for (const auto& c : cases)
    for (bool ref : {false, true}) {
      // Two equal pixels fill the 2 x 1 frame, so both positions of a two-pixel step are checked.
      uint32_t f[2] = {c.in, c.in};
      (ref ? mix_saturation_ref : mix_saturation)(f, c.level);
      EXPECT_EQ(f[0], c.want) << c.level << (ref ? " ref" : "");
      EXPECT_EQ(f[1], c.want) << c.level << (ref ? " ref" : "");
    }
}

// One value fills every byte of a frame, so a single expected byte describes the whole result.
struct byte_case {
  const char* name;
  int kernel;  // 0 blend, 1 add, 2 add px, 3 sub, 4 multiply
  uint8_t d, s;
  int32_t level;
  uint8_t want;
};

TEST(MixKernels, ExactByteValues) {
  screen_guard g(2, 1);
  // Results outside a byte are folded back in the px add and the sub cases. A sum x above 255
  // becomes 511 - x, so 200 + 200 = 400 gives 111. A difference x below zero becomes -1 - x, so 0
  // - 10 gives 9.
  const byte_case cases[] = {
      {"blend 256 copies", 0, 17, 200, 256, 200},
      {"blend 255 stops short", 0, 0, 255, 255, 254},
      {"blend down floors", 0, 255, 0, 1, 254},
      {"blend 0 keeps", 0, 99, 3, 0, 99},
      {"add px folds at 127", 2, 200, 200, 127, 111},
      {"add saturates at 128", 1, 200, 200, 128, 255},
      {"add 0 keeps dst", 1, 77, 200, 0, 77},
      {"add 255 gives src", 1, 77, 200, 255, 200},
      {"add px 255 gives src", 2, 77, 200, 255, 200},
      {"sub folds from black", 3, 0, 10, 255, 9},
      {"sub 0 keeps", 3, 40, 10, 0, 40},
      {"sub below zero", 3, 5, 200, 100, 150},  // 5 - 156 = -151 -> 150
      {"multiply 0 keeps", 4, 200, 100, 0, 200},
      {"multiply 128 plain", 4, 200, 100, 128, 78},
      {"multiply 255 one short of src", 4, 200, 100, 255, 99},
  };
  for (const byte_case& c : cases) {
    uint32_t d[2], s[2];
    // Filling by bytes gives the fourth byte the same input as the colours, and the loop over
    // eight bytes below then holds it to the same result.
    std::memset(d, c.d, sizeof d);
    std::memset(s, c.s, sizeof s);
    switch (c.kernel) {
      case 0: mix_blend_frames(d, s, c.level, -1); break;
      case 1: mix_add_frames(d, s, c.level, -1); break;
      case 2: mix_add_frames_px(d, s, c.level, -1); break;
      case 3: mix_sub_frames(d, s, c.level); break;
      default: mix_multiply_frames(d, s, c.level); break;
    }
    const uint8_t* b = reinterpret_cast<const uint8_t*>(d);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(b[i], c.want) << c.name << " byte " << i;
  }
}

// `run` is a plain function pointer, so the lambdas in the table must not capture anything. Any
// level or table a case needs is written inside its lambda.
struct pixel_case {
  const char* name;
  void (*run)(uint32_t* d, const uint32_t* s);
  uint32_t d, s, want;
};

// Two-pixel frames (2 x 1) with both pixels alike; bytes are B, G, R, fourth.
TEST(MixKernels, ExactPixelValues) {
  screen_guard g(2, 1);
  // Luma is the sum of two separately truncated parts, (28 B + 151 G) >> 8 and (76 R) >> 8. White
  // therefore gives 178 + 75 = 253 rather than 255, and the greyscale, alpha and saturation cases
  // carry the same rounding.
  const pixel_case cases[] = {
      {"luma of white is 253 in the plane",
       [](uint32_t* d, const uint32_t* s) { mix_frame_to_luma8(reinterpret_cast<uint8_t*>(d), s); },
       0, 0x00FFFFFFu, 0xFDFDu},
      {"luma halves truncate apart",  // B 255: 7140 >> 8 = 27; R 3: 228 >> 8 = 0
       [](uint32_t* d, const uint32_t*) { mix_greyscale(d); }, 0x000300FFu, 0, 0x1B1B1B1Bu},
      {"greyscale of white", [](uint32_t* d, const uint32_t*) { mix_greyscale(d); },
       0xFFFFFFFFu, 0, 0xFDFDFDFDu},
      {"luma to alpha keeps colour", [](uint32_t* d, const uint32_t*) { mix_luma_to_alpha(d); },
       0x00FFFFFFu, 0, 0xFDFFFFFFu},
      {"saturation 64 keeps", [](uint32_t* d, const uint32_t*) { mix_saturation(d, 64); },
       0x11C8640Au, 0, 0x11C8640Au},
      {"saturation 0 greys all four",  // S = ((280 + 15100) >> 8) + ((76 x 200) >> 8) = 60 + 59
       [](uint32_t* d, const uint32_t*) { mix_saturation(d, 0); }, 0x11C8640Au, 0, 0x77777777u},
      {"saturation 128 doubles away from S and clamps",  // 119 + 2 x (c - 119)
       [](uint32_t* d, const uint32_t*) { mix_saturation(d, 128); }, 0x11C8640Au, 0, 0x00FF5100u},
      {"threshold level 0: white only", [](uint32_t* d, const uint32_t*) { mix_threshold_luma(d, 0, 1, 2); },
       0x00FFFFFFu, 0, 2},
      {"threshold level 0: near white is low", [](uint32_t* d, const uint32_t*) { mix_threshold_luma(d, 0, 1, 2); },
       0xFFFFFFFEu, 0, 1},
      {"threshold 255: all but black", [](uint32_t* d, const uint32_t*) { mix_threshold_luma(d, 255, 1, 2); },
       0x00000100u, 0, 2},
      {"threshold 255: black is low", [](uint32_t* d, const uint32_t*) { mix_threshold_luma(d, 255, 1, 2); },
       0xFF000000u, 0, 1},
      {"threshold uses the low byte", [](uint32_t* d, const uint32_t*) { mix_threshold_luma(d, 256, 1, 2); },
       0x00FFFFFFu, 0, 2},
      {"threshold channels",  // level 100: above 155 takes high
       [](uint32_t* d, const uint32_t*) { mix_threshold_channels(d, 100, 0x04030201u, 0x44332211u); },
       0x9C9B0AFFu, 0, 0x44030211u},  // 156 and 255 high; 155 and 10 low
      {"add sat", [](uint32_t* d, const uint32_t* s) { mix_add_sat(d, s); }, 0x10F08001u, 0x10208002u, 0x20FFFF03u},
      {"sub sat", [](uint32_t* d, const uint32_t* s) { mix_sub_sat(d, s); }, 0x10F08001u, 0x20208002u, 0x00D00000u},
      {"add colour sat", [](uint32_t* d, const uint32_t*) { mix_add_colour_sat(d, 0x01FF0210u, -1); },
       0x10108020u, 0, 0x11FF8230u},
      {"mul", [](uint32_t* d, const uint32_t* s) { mix_mul_frames(d, s); }, 0xFFFF80C8u, 0x00FF8064u, 0x00FE404Eu},
      {"tint clears the fourth byte with 0 there", [](uint32_t* d, const uint32_t*) { mix_tint(d, 0x0080FF40u); },
       0xFFC86432u, 0, 0x0064630Cu},  // 50 x 64, 100 x 255, 200 x 128 >> 8
      {"invert 256", [](uint32_t* d, const uint32_t*) { mix_invert_level(d, 256); }, 0x00FF1080u, 0, 0xFF00EF7Fu},
      {"invert 0", [](uint32_t* d, const uint32_t*) { mix_invert_level(d, 0); }, 0x00FF1080u, 0, 0x00FF1080u},
      {"invert 128 meets midway",  // 255 + floor(-127.5) = 127, 128 + floor(-0.5) = 127
       [](uint32_t* d, const uint32_t*) { mix_invert_level(d, 128); }, 0x00FF1080u, 0, 0x7F7F7F7Fu},
      {"multiply 0 keeps, per byte", [](uint32_t* d, const uint32_t* s) { mix_multiply_frames(d, s, 0); },
       0x01020304u, 0xFFFFFFFFu, 0x01020304u},
      {"add px fold 300 -> 211",  // level 127: src + dst x 128 >> 7 = 100 + 200
       [](uint32_t* d, const uint32_t* s) { mix_add_frames_px(d, s, 127, -1); }, 0xC8C8C8C8u, 0x64646464u, 0xD3D3D3D3u},
      {"add px fold 510 -> 1", [](uint32_t* d, const uint32_t* s) { mix_add_frames_px(d, s, 127, -1); },
       0xFFFFFFFFu, 0xFFFFFFFFu, 0x01010101u},
      {"sub fold -1 -> 0",  // level 255: (dst x 0 >> 7) - src
       [](uint32_t* d, const uint32_t* s) { mix_sub_frames(d, s, 255); }, 0, 0x01010101u, 0},
      {"sub fold -255 -> 254", [](uint32_t* d, const uint32_t* s) { mix_sub_frames(d, s, 255); },
       0, 0xFFFFFFFFu, 0xFEFEFEFEu},
      {"blend by map: level from the table at the map byte",
       [](uint32_t* d, const uint32_t* s) {
         uint8_t levels[256] = {};
         // Entry 7 is the only one that is not zero, so reading any other entry would leave the
         // destination black. At 128 the source bytes are halved: 0xFF gives 0x7F and 0x10 gives
         // 0x08.
         levels[7] = 128;
         const uint8_t map[2] = {7, 7};
         mix_blend_by_map(d, s, map, levels);
       },
       0x00000000u, 0xFF80FF10u, 0x7F407F08u},
  };
  for (const pixel_case& c : cases) {
    uint32_t d[2] = {c.d, c.d}, s[2] = {c.s, c.s};
    c.run(d, s);
    EXPECT_EQ(d[0], c.want) << c.name << std::hex << " got " << d[0];
    // A plane holds one byte per pixel, so both results land in the low half of d[0] and d[1] is
    // not written. The match is on the case's name, so any case with "plane" in its name skips the
    // second check.
    if (std::strstr(c.name, "plane")) continue;
    EXPECT_EQ(d[1], c.want) << c.name << " (second pixel)";
  }
}

TEST(MixKernels, ScalePlaneAndStride) {
  screen_guard g(8, 2);
  uint8_t src[16], dst[16];
  // The bytes climb in steps of 17 from 0 to 255, which covers both ends of the range in 16
  // values.
  for (int i = 0; i < 16; ++i) src[i] = static_cast<uint8_t>(i * 17);
  mix_scale_plane8(dst, src, 256);
  EXPECT_EQ(0, std::memcmp(dst, src, 16));
  mix_scale_plane8(dst, src, 128);
  EXPECT_EQ(dst[15], 127);  // 255 x 128 >> 8
  // 17 x 128 = 2176, and 2176 >> 8 = 8: the half is dropped, not rounded up.
  EXPECT_EQ(dst[1], 8);
  // Source rows are 8 + 2 pixels: the two extra pixels per row are skipped.
  std::vector<uint32_t> wide(20), out(16, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 10; ++x) wide[y * 10 + x] = x < 8 ? 0x01010101u * (y * 8 + x) : 0xFFFFFFFFu;
  // The last argument counts the extra bytes per source row, so 8 means two pixels. Level 256
  // copies exactly, so each output pixel must carry its own index in all four bytes, and a wrong
  // row step would bring in a white filler pixel.
  mix_blend_frames_stride(out.data(), wide.data(), 256, 8);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], 0x01010101u * i) << i;
}

TEST(MixKernels, DeinterlaceKeepsAndInterpolatesRows) {
  // Width 3 (odd): one pair per row, the third pixel is not written.
  const uint32_t src[12] = {0x02020202u, 0x04040404u, 1, 0x10101010u, 0x20202020u, 2,
                            0xFEFEFEFEu, 0x41414141u, 3, 0x80808080u, 0x07070707u, 4};
  // The fill marks pixels the kernel leaves alone, which the expected tables list as 0xAAAAAAAA.
  std::vector<uint32_t> d(12, 0xAAAAAAAAu);
  mix_deinterlace_even(src, d.data(), 3, 4);
  // Rows 0 and 2 are kept and row 1 is built from them, each byte halved before the sum. Row 3 has
  // no row below it to average with and stays untouched.
  const uint32_t even[12] = {0x02020202u, 0x04040404u, 0xAAAAAAAAu,
                             0x80808080u, 0x22222222u, 0xAAAAAAAAu,  // 1 + 127, 2 + 32
                             0xFEFEFEFEu, 0x41414141u, 0xAAAAAAAAu,
                             0xAAAAAAAAu, 0xAAAAAAAAu, 0xAAAAAAAAu};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(d[i], even[i]) << "even " << i;
  // The fill is put back so that rows left by the even pass cannot be mistaken for output of the
  // odd one.
  std::fill(d.begin(), d.end(), 0xAAAAAAAAu);
  mix_deinterlace_odd(src, d.data(), 3, 4);
  // The mirror case: rows 1 and 3 are kept, row 2 is their average, and row 0 has no row above it
  // and stays untouched.
  const uint32_t odd[12] = {0xAAAAAAAAu, 0xAAAAAAAAu, 0xAAAAAAAAu,
                            0x10101010u, 0x20202020u, 0xAAAAAAAAu,
                            0x48484848u, 0x13131313u, 0xAAAAAAAAu,  // 8 + 64, 16 + 3
                            0x80808080u, 0x07070707u, 0xAAAAAAAAu};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(d[i], odd[i]) << "odd " << i;
}

TEST(MixKernels, RampFills) {
  // The width of 4 is the row length the row ramps further down use, and three rows make up the 12
  // pixels of f.
  screen_guard g(4, 3);
  // The step is 65280 / count and the factor at pixel i is i x step >> 8, or 65280 minus that
  // product for type 2. With 256 pixels the step is 255, so the last rising factor is 65025 >> 8 =
  // 254, and 255 x 254 >> 8 gives 0xFD. Above 65280 pixels the step truncates to 0 and the factor
  // stays at its starting value.
  struct {
    int64_t count;
    int32_t type;
    int64_t at;
    uint32_t want;
  } cases[] = {
      {1, 2, 0, 0xFEFEFEFEu},      // factor 255: 255 becomes 254
      {256, 1, 255, 0xFDFDFDFDu},  // last factor 254
      {256, 1, 0, 0},
      {256, 2, 0, 0xFEFEFEFEu},
      {256, 2, 255, 0x00000000u},  // 65280 - 255 x 255 = 255 -> factor 0
      {3, 0, 2, 0xFFFFFFFFu},
      {70000, 1, 69999, 0},         // step 0: stays black
      {70000, 2, 69999, 0xFEFEFEFEu},
  };
  for (const auto& c : cases) {
    // One pixel more than the count is allocated as a guard, and its value must survive the fill.
    std::vector<uint32_t> d(static_cast<size_t>(c.count) + 1, 0x12345678u);
    mix_fill_ramp(d.data(), 0xFFFFFFFFu, c.count, c.type);
    EXPECT_EQ(d[static_cast<size_t>(c.at)], c.want) << c.count << " type " << c.type;
    EXPECT_EQ(d[static_cast<size_t>(c.count)], 0x12345678u) << "wrote past the count";
  }
  // Count 0, negative counts and unknown types write nothing (no division by zero).
  uint32_t p[2] = {5, 5};
  mix_fill_ramp(p, 0xFFu, 0, 1);
  mix_fill_ramp(p, 0xFFu, -1, 2);
  mix_fill_ramp(p, 0xFFu, 2, 3);
  mix_fill_rows_ramp(p, p, 0, 1);
  EXPECT_EQ(p[0], 5u);
  EXPECT_EQ(p[1], 5u);
  // Rows: row r at level r x (65280 / 3) >> 8 = 85 r.
  const uint32_t row[4] = {0xFFFFFFFFu, 0x00000080u, 0x01010101u, 0xFF000000u};
  std::vector<uint32_t> f(12, 7);
  mix_fill_rows_ramp(f.data(), row, 3, 1);
  EXPECT_EQ(f[0], 0u);
  EXPECT_EQ(f[4], 0x54545454u);  // 255 x 85 >> 8
  EXPECT_EQ(f[5], 0x0000002Au);  // 128 x 85 >> 8
  EXPECT_EQ(f[8], 0xA9A9A9A9u);  // 255 x 170 >> 8
  // The falling form counts down from 65280 in steps of 21760, which gives the three rows the
  // factors 255, 170 and 85.
  mix_fill_rows_ramp(f.data(), row, 3, 2);
  EXPECT_EQ(f[0], 0xFEFEFEFEu);
  EXPECT_EQ(f[11], 0x54000000u);
  // Type 0 copies the row unscaled, and with a row count of 2 it must not touch the third row.
  mix_fill_rows_ramp(f.data(), row, 2, 0);
  EXPECT_EQ(f[7], 0xFF000000u);
  EXPECT_EQ(f[8], 0x54545454u);  // third row as the falling ramp left it
}

TEST(MixKernels, RemapReadsOnlyInsideTheSource) {
  screen_guard g(4, 1);
  // Three pixels are 12 bytes, so a four-byte read may start at byte 8 at the latest.
  const uint32_t src[3] = {0x11111111u, 0x22222222u, 0x33333333u};
  const int32_t offsets[4] = {8, 2, -4, 9};  // last whole, unaligned, before, past
  // The destination starts at 1, so the zeros expected below prove that a refused offset writes
  // black and does not skip the pixel.
  uint32_t dst[4] = {1, 1, 1, 1};
  mix_remap_frame(src, 3, dst, offsets);
  EXPECT_EQ(dst[0], 0x33333333u);
  // Offset 2 reads bytes 2 to 5, two from each of the first two pixels. In little-endian order the
  // later bytes end up in the upper half.
  EXPECT_EQ(dst[1], 0x22221111u);
  EXPECT_EQ(dst[2], 0u);
  EXPECT_EQ(dst[3], 0u);
  uint32_t ref[4] = {1, 1, 1, 1};
  mix_remap_frame_ref(src, 3, ref, offsets);
  EXPECT_EQ(0, std::memcmp(dst, ref, sizeof dst));
}

TEST(MixKernels, HalveNeedsWholeFrames) {
  const int64_t sn = int64_t{mix_halve_src_w} * mix_halve_src_h, dn = sn / 4;
  // A uniform source averages to itself, so apart from the block changed next each output pixel
  // must equal 0x04030201.
  std::vector<uint32_t> src(static_cast<size_t>(sn), 0x04030201u), dst(static_cast<size_t>(dn), 9);
  // A 2 x 2 block with bytes 1, 2, 3, 10 averages to 4 (16 >> 2); 255 x 4 >> 2 = 255.
  src[0] = 0x0A0AFF0Au;
  src[1] = 0x0303FF03u;
  // An index one source width further on is the pixel directly below, so these four writes form
  // the block that becomes dst[0].
  src[mix_halve_src_w] = 0x0202FF02u;
  src[mix_halve_src_w + 1] = 0x0101FF01u;
  // A 1280 x 720 output frame is too small for the result; a 720p source too small to read.
  EXPECT_FALSE(mix_halve_2160(dst.data(), 1280 * 720, src.data(), sn));
  EXPECT_FALSE(mix_halve_2160(dst.data(), dn, src.data(), 1280 * 720));
  // A refused call must leave the destination as it was, still at its fill of 9.
  EXPECT_EQ(dst[0], 9u);
  ASSERT_TRUE(mix_halve_2160(dst.data(), dn, src.data(), sn));
  EXPECT_EQ(dst[0], 0x0404FF04u);
  EXPECT_EQ(dst[1], 0x04030201u);
  // The last output pixel shows that the reduction reaches the end of the frame.
  EXPECT_EQ(dst[static_cast<size_t>(dn) - 1], 0x04030201u);
}

TEST(MixKernels, OddCountLeavesLastPixel) {
  screen_guard g(4, 1);
  uint32_t d[4] = {0, 0, 0, 0}, s[4] = {~0u, ~0u, ~0u, ~0u};
  // The blend works on pairs, so a count of 3 covers one pair and the third pixel keeps its 0. At
  // level 256 the blend is a plain copy, which makes written pixels easy to tell apart.
  mix_blend_frames(d, s, 256, 3);
  EXPECT_EQ(d[0], ~0u);
  EXPECT_EQ(d[1], ~0u);
  EXPECT_EQ(d[2], 0u);
  mix_add_frames_px(d, s, 255, 3);  // one pixel a step: all three
  EXPECT_EQ(d[2], ~0u);
  EXPECT_EQ(d[3], 0u);
}

TEST(MixKernels, DisplaceWrapsProducts) {
  screen_guard g(200, 2);
  std::vector<uint32_t> base(400), map(400, 0x0000FFFFu), out(400, 0);
  // Each base pixel holds its own index, so an output value says exactly which pixel was fetched.
  for (int i = 0; i < 400; ++i) base[i] = static_cast<uint32_t>(i);
  // The product 510 x 255 = 130050 wraps to 64514 in 16 bits, and 64514 >> 9 = 126; without the
  // wrap it would be 254. From x = 0 that stays inside the width of 200, while from x = 100 it
  // reaches 226 and is held at column 199.
  mix_displace_frame(out.data(), base.data(), map.data(), 255);
  // B = G = 255: dx = ((510 x 255) mod 65536) >> 9 = 126; G + R = 255: dy = 127 -> clamped.
  EXPECT_EQ(out[0], base[200 + 126]);
  EXPECT_EQ(out[100], base[200 + 199]);
}

TEST(MixKernels, LumaCutThresholds) {
  screen_guard g(2, 1);
  // The channel sums are 1 and 0, the smallest values on either side of a threshold of 0. The
  // comparison is strict, so black is not copied even at level 255.
  uint32_t s[2] = {0x00000001u, 0x00000000u}, d[2] = {7, 7};
  mix_copy_above_luma(d, s, 0);  // T = 765: nothing
  EXPECT_EQ(d[0], 7u);
  mix_copy_above_luma(d, s, 255);  // T = 0: every non-black pixel
  EXPECT_EQ(d[0], 1u);
  EXPECT_EQ(d[1], 7u);
  // These sums are 765 and 764. White is not below 765 and leaves its 7 in place, while one step
  // less in blue is enough to be copied.
  uint32_t w[2] = {0x00FFFFFFu, 0x00FFFFFEu}, e[2] = {7, 7};
  mix_copy_below_luma(e, w, 0);  // below 765
  EXPECT_EQ(e[0], 7u);
  EXPECT_EQ(e[1], 0x00FFFFFEu);
}

TEST(MixKernels, LumakeyTableLevels) {
  // The level sets how wide the ramp around entry 384 is. At 0 it rises from entry 256 to 512, at
  // 127 it has a single middle step, at 128 it is a hard cut, and at -255 it stretches over the
  // whole range from 0 to 767.
  struct {
    int level, e, v, L;
  } cases[] = {
      {0, 255, 0, 0}, {0, 256, 0, 0}, {0, 511, 126, 254}, {0, 512, 127, 255},
      {127, 382, 0, 0}, {127, 383, 0, 0}, {127, 384, 63, 127}, {127, 385, 127, 255},
      {128, 383, 0, 0}, {128, 384, 127, 255},
      {-255, 0, 0, 0}, {-255, 767, 127, 255}, {-255, 1, 0, 0}, {-255, 766, 126, 254},
  };
  for (const auto& c : cases) {
    // Slot 6 is rebuilt for each case, which leaves slot 1 with its start-up contents for the
    // check after the loop. A test in this file that built slot 1 would break that check.
    mix_lumakey_table_build(6, c.level);
    const mix_lumakey_slot& t = mix_lumakey_tables[6];
    // Three neighbouring entries hold the same value, so a sum of three channels can index these
    // tables without being divided by 3 first. L is stored in both halves of the word: 254 becomes
    // 0x00FE00FE.
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(t.bright[c.e * 3 + k], c.v * 256) << c.level << " " << c.e;
      ASSERT_EQ(t.level8[c.e * 3 + k], static_cast<uint32_t>(c.L | c.L << 16)) << c.level << " " << c.e;
    }
    // This table has one entry per value rather than three, so it is indexed by e itself.
    ASSERT_EQ(t.channel[c.e], c.v * 256);
  }
  // Rows' slots hold level 0 from start-up; bad slots are ignored.
  EXPECT_EQ(mix_lumakey_tables[1].level8[511 * 3], 254u | 254u << 16);
  mix_lumakey_table_build(7, 0);
  mix_lumakey_table_build(-1, 0);
}

TEST(MixKernels, LumakeyBlendUsesBrightnessAndPosition) {
  screen_guard g(2, 1);
  mix_lumakey_table_build(0, 0);
  // R+G+B = 765 at position 255 reads the last entry (2295): full weight, src exactly.
  uint32_t d[2] = {0, 0}, s[2] = {0x10FFFFFFu, 0x10FFFFFFu};
  // Index 2295 falls on entry 765, well past 512, where the level 0 table reaches full weight.
  // With L at 255 each byte is scaled by 255 and shifted by 8, so 255 comes out as 254 and 16 as
  // 15.
  mix_blend_lumakey(0, d, s, 255, -1);
  EXPECT_EQ(d[0], 0x0FFEFEFEu);  // L 255: 255/256 of the way
  uint32_t d2[2] = {5, 5};
  // Index 765 falls on entry 255, below the start of the ramp at 256, so the destination must not
  // change.
  mix_blend_lumakey(0, d2, s, 0, -1);  // 765 < 768: weight 0
  EXPECT_EQ(d2[0], 5u);
}
}  // namespace

namespace {
// The any-size 2 x 2 reduction: exact means on a tiny frame, and the fast form equal to the
// plain one at frame sizes the engine runs (sources drawn at double size reduce into them).
TEST(MixKernels, HalveAnySizeEqualsReference) {
  // The frame is 4 x 2, so it holds two blocks side by side. The first has different bytes in each
  // channel to show that nothing carries between them, and the second sits one below full white to
  // show that the sum does not overflow.
  const uint32_t src[4 * 2] = {0x04080C10u, 0x00000000u, 0xFFFFFFFFu, 0xFFFFFFFFu,
                               0x00000003u, 0x01010101u, 0xFFFFFFFFu, 0xFFFFFFFEu};
  uint32_t d[2] = {7, 7};
  ASSERT_TRUE(mix_halve(d, 2, 1, src));
  EXPECT_EQ(d[0], 0x01020305u);  // per byte from the top: 5 >> 2, 9 >> 2, 13 >> 2, 20 >> 2
  EXPECT_EQ(d[1], 0xFFFFFFFEu);  // (255 * 3 + 254) >> 2 = 254
  uint32_t r[2] = {7, 7};
  ASSERT_TRUE(mix_halve_ref(r, 2, 1, src));
  EXPECT_EQ(r[0], d[0]);
  // A zero width or a null frame on either side is refused with false, in the plain form as well
  // as the fast one.
  EXPECT_FALSE(mix_halve(d, 0, 1, src));
  EXPECT_FALSE(mix_halve(nullptr, 2, 1, src));
  EXPECT_FALSE(mix_halve_ref(d, 2, 1, nullptr));

  // These are sizes of the reduced frame, so the source has four times as many pixels. 1 x 1 is
  // the smallest reduction, and the odd widths leave a remainder after wider steps.
  const int sizes[][2] = {{1280, 720}, {1366, 768}, {1, 1}, {3, 5}, {161, 91}};
  uint32_t seed = 500;
  for (const auto& sz : sizes) {
    const size_t dn = static_cast<size_t>(sz[0]) * sz[1];
    const auto s = random_frame(dn * 4, seed++);
    // Different fills make a pixel that neither form writes fail the comparison.
    std::vector<uint32_t> dr(dn, 1), df(dn, 2);
    ASSERT_TRUE(mix_halve_ref(dr.data(), sz[0], sz[1], s.data()));
    ASSERT_TRUE(mix_halve(df.data(), sz[0], sz[1], s.data()));
    ASSERT_EQ(dr, df) << sz[0] << "x" << sz[1];
  }
}
}  // namespace
