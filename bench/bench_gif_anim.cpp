// Animated GIF at 1280x720: decoding (read + compose into full frames), encoding (LZW of
// quantised frames) and the colour quantiser alone.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench/bench_util.h"
#include "gfx/gif.h"
#include "gfx/gif_anim.h"
#include "gfx/gif_frames.h"
#include "gfx/quantise.h"

namespace {
constexpr int kFrames = 4;
constexpr double kFramePixels = double(kBenchW) * kBenchH;

// A 4-frame animation built by the writer; kept open for the encoder benchmark.
const std::vector<uint8_t>& animation_bytes() {
  // The initialiser runs once, on the first call, and later calls return the same bytes. The
  // animation is not closed after saving, because the encoder benchmark saves it again through
  // gif_anim.animation.
  static std::vector<uint8_t> bytes = [] {
    gif_anim_begin(kBenchW, kBenchH, 0);
    for (int k = 0; k < kFrames; ++k) gif_anim_add_frame(bench_frame(kBenchW, kBenchH, 1 + k).data(), 4);
    std::vector<uint8_t> out;
    gif_save_mem(gif_anim.animation, &out);
    return out;
  }();
  return bytes;
}

void set_mpx(benchmark::State& state, double pixels_per_iteration) {
  state.counters["Mpx/s"] = benchmark::Counter(
      double(state.iterations()) * pixels_per_iteration / 1e6, benchmark::Counter::kIsRate);
  bench_set_fps(state);
}
}  // namespace

static void BM_gif_decode_anim_1280x720(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = animation_bytes();
  for (auto _ : state) {
    gif_file* f = gif_load_mem(bytes.data(), int64_t(bytes.size()));
    int32_t n = 0;
    image** frames = gif_to_frames(&n, f);
    benchmark::DoNotOptimize(frames);
    // The count that gif_to_frames wrote to n is needed to free the frames. Both releases are
    // inside the timing.
    gif_frames_free(frames, n);
    gif_file_free(f);
  }
  // One iteration counts 4 * 921,600 = 3,686,400 pixels, so 10 iterations per second show as
  // 36.864 Mpx/s and 10 fps.
  set_mpx(state, kFrames * kFramePixels);  // fps here counts whole animations
}
BENCHMARK(BM_gif_decode_anim_1280x720)->Unit(benchmark::kMillisecond);

static void BM_gif_encode_anim_1280x720(benchmark::State& state) {
  // The returned bytes are not used; the call makes sure that the animation exists even when this
  // benchmark runs alone.
  animation_bytes();
  std::vector<uint8_t> out;
  for (auto _ : state) {
    gif_save_mem(gif_anim.animation, &out);
    benchmark::DoNotOptimize(out.data());
  }
  set_mpx(state, kFrames * kFramePixels);
}
BENCHMARK(BM_gif_encode_anim_1280x720)->Unit(benchmark::kMillisecond);

static void BM_gif_quantize_1280x720(benchmark::State& state) {
  const std::vector<uint32_t> frame = bench_frame();
  std::vector<uint8_t> idx(frame.size());
  gif_palette pal{};
  gif_palette_alloc(&pal, 256);
  for (auto _ : state) {
    // The size passed is the number of pixels, 921,600, not of bytes; idx holds one byte for each.
    gif_quantize(reinterpret_cast<const uint8_t*>(frame.data()), int32_t(frame.size()), idx.data(), &pal);
    benchmark::DoNotOptimize(idx.data());
  }
  // The entries are released with std::free, while the palette struct itself lives on the stack.
  std::free(pal.entries);
  set_mpx(state, kFramePixels);
}
BENCHMARK(BM_gif_quantize_1280x720)->Unit(benchmark::kMillisecond);
