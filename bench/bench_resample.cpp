// Resamplers on 1280 x 720 frames: shrinking from the frame, scaling up to it.
#include <vector>

#include "bench/bench_util.h"
#include "gfx/coltab.h"
#include "gfx/resample.h"
#include "gfx/scale.h"

namespace {
// Makes the 8-bit input from bits 8 to 15 of each pixel: 0x00123456 gives 0x34. The result has one
// byte per pixel, in the same order.
std::vector<uint8_t> plane_of(const std::vector<uint32_t>& f) {
  std::vector<uint8_t> p(f.size());
  for (size_t i = 0; i < f.size(); ++i) p[i] = static_cast<uint8_t>(f[i] >> 8);
  return p;
}

// Shared timing loop: one call of fn counts as one frame. Both weight set-ups run before the loop,
// so their cost stays out of the result and a resampler that reads the tables finds them filled.
template <typename Fn>
void run(benchmark::State& state, Fn fn) {
  img_build_bilinear_weights();
  gfx_fill_bilinear_table(gfx_bilinear_weights);
  for (auto _ : state) {
    fn();
    // The compiler must assume memory is read here, so it can't drop pixel writes that no later
    // code uses.
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}

// Built at the first call and shared from then on. Callers get a const reference because a write
// would change the input of the benchmarks that run later.
const std::vector<uint32_t>& frame() {
  static const std::vector<uint32_t> f = bench_frame();
  return f;
}
// The 8-bit counterpart of frame(), also built once and kept. It is made from its own temporary
// frame, so it doesn't depend on frame() having been called.
const std::vector<uint8_t>& plane() {
  static const std::vector<uint8_t> p = plane_of(bench_frame());
  return p;
}
}  // namespace

// Shrinking a 1280 x 720 frame to 640 x 360 (box filters) and to 320 x 180 (4 x 4 boxes).
template <bool Fast>
static void BM_downscale_box4_1280x720_to_640x360(benchmark::State& s) {
  // Half the size each way: 921,600 source pixels become 230,400, four for each output pixel.
  std::vector<uint32_t> d(640 * 360);
  // Both functions take the same arguments, so the template constant selects one of them and the
  // call is written once. The <true> and <false> runs therefore differ only in the function
  // measured.
  run(s, [&] {
    (Fast ? img_downscale_box4 : img_downscale_box4_ref)(d.data(), 640, 360, frame().data(),
                                                         kBenchW, kBenchH, 0);
  });
}
static void BM_downscale_box4_rgba_1280x720_to_640x360(benchmark::State& s) {
  std::vector<uint32_t> d(640 * 360);
  run(s, [&] { img_downscale_box4_rgba(d.data(), 640, 360, frame().data(), kBenchW, kBenchH, 0); });
}
static void BM_downscale_box4_8_1280x720_to_640x360(benchmark::State& s) {
  // Same geometry as the 32-bit case with one byte per pixel, so a pass covers 921,600 source
  // bytes instead of 3,686,400.
  std::vector<uint8_t> d(640 * 360);
  run(s, [&] { img_downscale_box4_8(d.data(), 640, 360, plane().data(), kBenchW, kBenchH, 0); });
}
static void BM_downscale_box4_grey8_1280x720_to_640x360(benchmark::State& s) {
  // The source is the byte plane but the destination has 32-bit pixels, so this buffer needs four
  // times the bytes of the 8-bit case.
  std::vector<uint32_t> d(640 * 360);
  run(s, [&] { gfx_downscale_box4_grey8(d.data(), 640, 360, plane().data(), kBenchW, kBenchH); });
}
template <bool Fast>
static void BM_downscale_box16_1280x720_to_320x180(benchmark::State& s) {
  // A quarter of the size each way: 1280 / 320 and 720 / 180 are both 4, which makes 16 source
  // pixels for each output pixel.
  std::vector<uint32_t> d(320 * 180);
  run(s, [&] {
    (Fast ? img_downscale_box16 : img_downscale_box16_ref)(d.data(), 320, 180, frame().data(),
                                                           kBenchW, kBenchH, 0);
  });
}
static void BM_downscale_box16_8_1280x720_to_320x180(benchmark::State& s) {
  std::vector<uint8_t> d(320 * 180);
  run(s, [&] { img_downscale_box16_8(d.data(), 320, 180, plane().data(), kBenchW, kBenchH, 0); });
}
// Scaling a 640 x 360 picture up to the frame.
template <bool Fast>
static void BM_scale_bilinear_opaque_640x360_to_1280x720(benchmark::State& s) {
  // Created outside the lambda, so generating the picture is not timed.
  const auto src = bench_frame(640, 360);
  std::vector<uint32_t> d(size_t(kBenchW) * kBenchH);
  run(s, [&] {
    (Fast ? img_scale_bilinear_opaque : img_scale_bilinear_opaque_ref)(d.data(), kBenchW, kBenchH,
                                                                       src.data(), 640, 360, 0);
  });
}
static void BM_scale_bilinear_rgba_640x360_to_1280x720(benchmark::State& s) {
  const auto src = bench_frame(640, 360);
  std::vector<uint32_t> d(size_t(kBenchW) * kBenchH);
  run(s, [&] {
    gfx_scale_bilinear_rgba(d.data(), kBenchW, kBenchH, src.data(), 640, 360, 0, 0);
  });
}
// The doubler's frame is fixed at 640 x 480 (a third of 1280 x 720's pixels).
template <bool Fast>
static void BM_upscale2x_320x240_flip(benchmark::State& s) {
  const auto src = bench_frame(320, 240);
  std::vector<uint32_t> d(640 * 480);
  // The call passes no sizes, so the buffers must match the fixed ones: 76,800 pixels in and
  // 307,200 out.
  run(s, [&] {
    (Fast ? gfx_upscale2x_320x240_flip : gfx_upscale2x_320x240_flip_ref)(d.data(), src.data());
  });
}
static void BM_fill8_full_1280x720(benchmark::State& s) {
  // The vector zeroes its bytes when built, so the memory has been written once before timing
  // starts.
  std::vector<uint8_t> d(size_t(kBenchW) * kBenchH);
  run(s, [&] { gfx_fill8_full(d.data(), kBenchW, kBenchH); });
}

BENCHMARK(BM_downscale_box4_1280x720_to_640x360<true>);
BENCHMARK(BM_downscale_box4_1280x720_to_640x360<false>);
BENCHMARK(BM_downscale_box4_rgba_1280x720_to_640x360);
BENCHMARK(BM_downscale_box4_8_1280x720_to_640x360);
BENCHMARK(BM_downscale_box4_grey8_1280x720_to_640x360);
BENCHMARK(BM_downscale_box16_1280x720_to_320x180<true>);
BENCHMARK(BM_downscale_box16_1280x720_to_320x180<false>);
BENCHMARK(BM_downscale_box16_8_1280x720_to_320x180);
BENCHMARK(BM_scale_bilinear_opaque_640x360_to_1280x720<true>);
BENCHMARK(BM_scale_bilinear_opaque_640x360_to_1280x720<false>);
BENCHMARK(BM_scale_bilinear_rgba_640x360_to_1280x720);
BENCHMARK(BM_upscale2x_320x240_flip<true>);
BENCHMARK(BM_upscale2x_320x240_flip<false>);
BENCHMARK(BM_fill8_full_1280x720);
