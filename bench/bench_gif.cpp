// GIF decode and encode of one 1280x720 image with a 256-entry table; the image is the bench
// frame reduced to 3-3-2 indices, so it has both smooth runs and noise.
#include <cstdint>
#include <vector>

#include "bench/bench_util.h"
#include "gfx/gif.h"

namespace {
// Builds the one-image file that both benchmarks start from. The block hangs on the file once it
// is appended, so callers only free the file.
gif_file* bench_gif() {
  gif_file* f = gif_file_new();
  f->screen->width = kBenchW;
  f->screen->height = kBenchH;
  f->screen->colour_resolution = 8;
  gif_block* b = gif_block_new();
  // 44 is 0x2C, the byte that introduces an image in a GIF stream.
  b->introducer = 44;
  b->image = gif_image_new();
  gif_image_alloc_rows(b->image, kBenchW, kBenchH);
  b->image->has_table = 1;
  b->image->table_bits = 8;
  gif_palette_alloc(b->image->palette, 256);
  const auto frame = bench_frame();
  for (int y = 0; y < kBenchH; ++y)
    for (int x = 0; x < kBenchW; ++x) {
      const uint32_t p = frame[static_cast<size_t>(y) * kBenchW + x];
      // Red's top three bits land in bits 7 to 5, green's in 4 to 2 and blue's top two in 1 and 0.
      // A pixel of 0xFF8040 gives 0xE0 | 0x10 | 0x01 = 0xF1.
      b->image->rows[y][x] =
          static_cast<uint8_t>(((p >> 16) & 0xE0) | ((p >> 11) & 0x1C) | ((p >> 6) & 3));
    }
  gif_file_append(f, b);
  return f;
}

void set_mpx(benchmark::State& state) {
  bench_set_fps(state);
  state.counters["Mpx/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBenchW * kBenchH / 1e6, benchmark::Counter::kIsRate);
}

void BM_gif_encode_1280x720(benchmark::State& state) {
  gif_file* f = bench_gif();
  std::vector<uint8_t> out;
  for (auto _ : state) {
    gif_save_mem(f, &out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
  set_mpx(state);
  gif_file_free(f);
}
BENCHMARK(BM_gif_encode_1280x720);

void BM_gif_decode_1280x720(benchmark::State& state) {
  gif_file* f = bench_gif();
  std::vector<uint8_t> out;
  gif_save_mem(f, &out);
  // Only the encoded bytes are needed from here on; the loop times a load together with the
  // freeing of its result.
  gif_file_free(f);
  for (auto _ : state) {
    gif_file* g = gif_load_mem(out.data(), static_cast<int64_t>(out.size()));
    benchmark::DoNotOptimize(g);
    gif_file_free(g);
  }
  set_mpx(state);
}
BENCHMARK(BM_gif_decode_1280x720);
}  // namespace
