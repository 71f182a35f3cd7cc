// The painter's dab at 1280x720: palette, the 512 x 512 brush built from the blob, and its
// blit into the frame, for each of the three blit kinds; and the brush build alone.
#include <vector>

#include "bench/bench_util.h"
#include "gfx/coltab.h"
#include "gfx/image.h"
#include "tools/painter.h"

namespace {
// The blob is a global that the constructor allocates and the destructor frees, so only one
// DabSetup may exist at a time.
struct DabSetup {
  BenchScreen screen;
  std::vector<uint32_t> frame = bench_frame();
  image brush{};
  DabSetup() {
    if (!coltab) gfx_init();
    img_alloc8(&painter_blob, painter_blob_side, painter_blob_side);
    painter_blob_make(painter_blob.pixels);
    // Raised only once the blob has its pixels; the destructor lowers it again.
    painter_blob_ok = 1;
    img_alloc32(&brush, painter_blob_side, painter_blob_side);
  }
  ~DabSetup() {
    img_free(&brush);
    img_free(&painter_blob);
    painter_blob_ok = 0;
  }
};

// The two switches choose the blit: alpha_brush 1 with mode 0 is alpha, 0 with 0 is add, 0 with 1
// is multiply.
void dab(benchmark::State& state, uint8_t alpha_brush, uint8_t mode) {
  DabSetup s;
  painter_params p{};
  p.size = 128;
  p.alfa = 128;
  p.r = 200;
  p.g = 100;
  p.b = 50;
  p.alpha_brush = alpha_brush;
  p.mode = mode;
  int32_t k = 0;
  for (auto _ : state) {
    // x walks from 300 to 555 and starts again after 256 dabs, so the figure averages over many
    // column positions instead of one.
    p.x = 300 + (k & 255);
    p.y = 360;
    ++k;
    painter_dab(&p, s.frame.data(), &s.brush);
    benchmark::DoNotOptimize(s.frame.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}
}  // namespace

static void BM_painter_dab_alpha_1280x720(benchmark::State& state) { dab(state, 1, 0); }
BENCHMARK(BM_painter_dab_alpha_1280x720);
static void BM_painter_dab_add_1280x720(benchmark::State& state) { dab(state, 0, 0); }
BENCHMARK(BM_painter_dab_add_1280x720);
static void BM_painter_dab_multiply_1280x720(benchmark::State& state) { dab(state, 0, 1); }
BENCHMARK(BM_painter_dab_multiply_1280x720);

static void BM_painter_brush_build_ref(benchmark::State& state) {
  DabSetup s;
  uint32_t pal[256];
  // The multiplication copies i into all four bytes: 0x80 becomes 0x80808080.
  for (int i = 0; i < 256; ++i) pal[i] = uint32_t(i) * 0x01010101u;
  for (auto _ : state) {
    // The count is in pixels, 512 * 512 = 262144, and relies on painter_blob_side being 512 for
    // both the brush and the blob.
    painter_brush_build_ref(reinterpret_cast<uint32_t*>(s.brush.pixels), painter_blob.pixels, pal, 0x112233, 512 * 512);
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}
BENCHMARK(BM_painter_brush_build_ref);
static void BM_painter_brush_build(benchmark::State& state) {
  DabSetup s;
  uint32_t pal[256];
  for (int i = 0; i < 256; ++i) pal[i] = uint32_t(i) * 0x01010101u;
  for (auto _ : state) {
    // Same blob, palette, colour and count as the plain form, so the two figures compare directly.
    painter_brush_build(reinterpret_cast<uint32_t*>(s.brush.pixels), painter_blob.pixels, pal, 0x112233, 512 * 512);
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}
BENCHMARK(BM_painter_brush_build);
