// Capture converters on 1280 x 720 device frames, and the scaled path's remap and
// de-interlace over a 1280 x 720 slot.
#include <vector>

#include "bench/bench_util.h"
#include "sources/media/capture_kernels.h"

namespace {
// Times the capture converters on made-up device bytes, then the remap and the de-interlace on
// frames that are already 32-bit. Each benchmark prepares its source and destination, then hands
// run a lambda that converts one whole frame per round. The lambdas capture the buffers by
// reference, which works because run finishes before they go out of scope. The _ref entries feed
// the same bytes to the reference kernels, so the two timings differ by kernel alone.
std::vector<uint8_t> device_bytes(int64_t n) {
  std::vector<uint8_t> b(static_cast<size_t>(n));
  uint32_t s = 7;
  for (auto& v : b) {
    // The byte comes from bits 16 to 23 because the low bits of this generator repeat after short
    // cycles. Seed 7 becomes 4029102, which gives 61 as the first byte.
    s = s * 214013u + 2531011u;
    v = static_cast<uint8_t>(s >> 16);
  }
  return b;
}

template <typename Fn>
void run(benchmark::State& state, Fn fn) {
  // Built ahead of the loop for every benchmark, so the table cost stays out of the timings.
  cap_yuv_tables_build();
  for (auto _ : state) {
    fn();
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}
}  // namespace

// YUY2 stores a pixel pair as Y U Y V and UYVY as U Y V Y; the last converter argument, 0 here and
// 1 for UYVY, selects the order.
static void BM_capture_yuy2_1280x720(benchmark::State& s) {
  auto src = device_bytes(cap_frame_bytes(CAP_FMT_YUY2, 16, kBenchW, kBenchH));
  std::vector<uint32_t> d(kBenchW * kBenchH);
  run(s, [&] { cap_yuv422_to_rgb32(src.data(), d.data(), kBenchW, kBenchH, 0); });
}
BENCHMARK(BM_capture_yuy2_1280x720);

static void BM_capture_yuy2_ref_1280x720(benchmark::State& s) {
  auto src = device_bytes(cap_frame_bytes(CAP_FMT_YUY2, 16, kBenchW, kBenchH));
  std::vector<uint32_t> d(kBenchW * kBenchH);
  run(s, [&] { cap_yuv422_to_rgb32_ref(src.data(), d.data(), kBenchW, kBenchH, 0); });
}
BENCHMARK(BM_capture_yuy2_ref_1280x720);

static void BM_capture_uyvy_1280x720(benchmark::State& s) {
  auto src = device_bytes(cap_frame_bytes(CAP_FMT_UYVY, 16, kBenchW, kBenchH));
  std::vector<uint32_t> d(kBenchW * kBenchH);
  run(s, [&] { cap_yuv422_to_rgb32(src.data(), d.data(), kBenchW, kBenchH, 1); });
}
BENCHMARK(BM_capture_uyvy_1280x720);

// I420 averages 12 bits a pixel: 921600 luma bytes plus two quarter-size chroma planes of 230400
// each.
static void BM_capture_i420_1280x720(benchmark::State& s) {
  auto src = device_bytes(cap_frame_bytes(CAP_FMT_I420, 12, kBenchW, kBenchH));
  std::vector<uint32_t> d(kBenchW * kBenchH);
  run(s, [&] { cap_i420_to_rgb32(src.data(), d.data(), kBenchW, kBenchH); });
}
BENCHMARK(BM_capture_i420_1280x720);

static void BM_capture_i420_ref_1280x720(benchmark::State& s) {
  auto src = device_bytes(cap_frame_bytes(CAP_FMT_I420, 12, kBenchW, kBenchH));
  std::vector<uint32_t> d(kBenchW * kBenchH);
  run(s, [&] { cap_i420_to_rgb32_ref(src.data(), d.data(), kBenchW, kBenchH); });
}
BENCHMARK(BM_capture_i420_ref_1280x720);

static void BM_capture_rgb16_1280x720(benchmark::State& s) {
  auto src = device_bytes(cap_frame_bytes(CAP_FMT_RGB, 16, kBenchW, kBenchH));
  std::vector<uint32_t> d(kBenchW * kBenchH);
  run(s, [&] { cap_rgb16_to_rgb32(src.data(), d.data(), int64_t{kBenchW} * kBenchH); });
}
BENCHMARK(BM_capture_rgb16_1280x720);

// The converter gets a pixel count and no width, so it sees one unbroken run. A row is 1280 x 3 =
// 3840 bytes, a multiple of four, so four-byte row alignment would add no gap.
static void BM_capture_rgb24_1280x720(benchmark::State& s) {
  auto src = device_bytes(cap_frame_bytes(CAP_FMT_RGB, 24, kBenchW, kBenchH));
  std::vector<uint32_t> d(kBenchW * kBenchH);
  run(s, [&] { cap_rgb24_to_rgb32(src.data(), d.data(), int64_t{kBenchW} * kBenchH); });
}
BENCHMARK(BM_capture_rgb24_1280x720);

// The scaled path's table: a 640 x 480 capture brought up to the output, turned upright.
static void BM_capture_remap_1280x720(benchmark::State& s) {
  const int w = 640, h = 480;
  auto src = bench_frame(w, h);
  std::vector<int32_t> table(kBenchW * kBenchH);
  // Entries are byte offsets, hence the final 4. Output row 0 takes source row 479, so the first
  // entry is 479 * 640 * 4 = 1226240. Scaling by size minus one maps the edges exactly and keeps
  // every entry inside the source.
  for (int y = 0; y < kBenchH; ++y)
    for (int x = 0; x < kBenchW; ++x)
      table[y * kBenchW + x] =
          ((((h - 1) * (kBenchH - 1 - y)) / (kBenchH - 1)) * w + ((w - 1) * x) / (kBenchW - 1)) *
          4;
  std::vector<uint32_t> d(kBenchW * kBenchH);
  run(s, [&] { cap_remap_frame(src.data(), d.data(), table.data(), int64_t{kBenchW} * kBenchH, 0); });
}
BENCHMARK(BM_capture_remap_1280x720);

static void BM_capture_deinterlace_1280x720(benchmark::State& s) {
  auto src = bench_frame();
  std::vector<uint32_t> d(kBenchW * kBenchH);
  run(s, [&] { cap_deinterlace_even(src.data(), d.data(), kBenchW, kBenchH); });
}
BENCHMARK(BM_capture_deinterlace_1280x720);
