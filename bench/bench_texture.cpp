// Perspective-correct textured spans and triangles, and the frame and tint fillers, at
// 1280x720: frames per second of a whole covered frame, pixels per second beside it.
#include <algorithm>
#include <vector>

#include "bench/bench_util.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/image.h"
#include "gfx/model.h"
#include "gfx/texture_tri.h"
#include "gfx/texture_tri_kernels.h"
#include "gfx/trifill_frame.h"

namespace {
// Owns a 256x256 test picture for one benchmark. The destructor frees the pixels, so hand out &img
// and keep the object alive as long as a face or row table refers to it.
struct BenchTexture {
  image img{};
  BenchTexture() {
    img_alloc32(&img, 256, 256);
    auto px = bench_frame(256, 256, 3);
    std::copy(px.begin(), px.end(), reinterpret_cast<uint32_t*>(img.pixels));
  }
  ~BenchTexture() { img_free(&img); }
};

void set_pixels(benchmark::State& state) {
  bench_set_fps(state);
  // One frame is 1280 * 720 / 1e6 = 0.9216 megapixels, so 100 frames per second show as 92.16
  // here.
  state.counters["Mpx/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBenchW * kBenchH / 1e6, benchmark::Counter::kIsRate);
}

// Every row one span, near on the left and four times deeper on the right.
template <bool Ref>
void texture_spans(benchmark::State& state) {
  BenchScreen screen;
  BenchTexture tex;
  r3d_texture_rows rows{};
  r3d_texture_rows_fill(&rows, &tex.img);
  auto frame = bench_frame();
  const double n = kBenchW;
  // The spans interpolate 1/z and u/z linearly and divide per pixel. The right end has w = 0.25
  // and u/z = 63.75, which divides back to u = 255. Halfway, w is 0.625 and u/z is 31.875, so u is
  // 51 and not 127.5; that bend is the perspective.
  const double wa = 1.0, wb = 0.25, ua = 0, ub = 255 * wb;
  for (auto _ : state) {
    for (int y = 0; y < kBenchH; ++y) {
      // Both ends divide back to the same v, so a span stays at one texture height: at y = 360, va
      // is 127.5 and vb is 31.875, and both give 127.5.
      const double va = 255.0 * y / kBenchH * wa, vb = 255.0 * y / kBenchH * wb;
      uint32_t* row = frame.data() + static_cast<size_t>(y) * kBenchW;
      // The reference takes start values and per-pixel steps, the other kernel takes the values at
      // both ends; the two calls must describe the same span for their times to compare.
      if (Ref)
        tex_span_ref(row, kBenchW, ua, va, wa, (ub - ua) / n, (vb - va) / n, (wb - wa) / n,
                     rows.row, 255, r3d_texture_rows_max - 1);
      else
        r3d_span_textured(frame.data(), &rows, 0, kBenchW - 1 + 0.5, ua, ub, va, vb, wa, wb,
                          static_cast<int64_t>(y) * kBenchW, 0);
      benchmark::DoNotOptimize(row);
    }
    benchmark::ClobberMemory();
  }
  set_pixels(state);
}
void BM_texture_spans_1280x720(benchmark::State& state) { texture_spans<false>(state); }
void BM_texture_spans_ref_1280x720(benchmark::State& state) { texture_spans<true>(state); }
BENCHMARK(BM_texture_spans_1280x720);
BENCHMARK(BM_texture_spans_ref_1280x720);

// The whole frame as two perspective triangles (a quad receding to the right).
struct Quad {
  // The faces hold pointers into this object's own v array, so use a Quad where it was built; a
  // copy's faces would still point at the first one's vertices.
  vertex v[4] = {};
  face f[2] = {};
  explicit Quad(image* tex) {
    // The corners lie just outside the frame, from x = -1 to 1280 and y = -1 to 721, so the outer
    // edges of the quad fall beyond the visible pixels.
    const int32_t xs[4] = {-1, kBenchW, kBenchW, -1}, ys[4] = {-1, -1, kBenchH + 1, kBenchH + 1};
    const float zs[4] = {1, 4, 4, 1}, us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
      v[i].sx = xs[i], v[i].sy = ys[i], v[i].tz = zs[i], v[i].u = us[i], v[i].v = vs[i];
    }
    // The two faces share the diagonal from v[0] to v[2], and only together do they cover the
    // quad.
    f[0].a = &v[0], f[0].b = &v[1], f[0].c = &v[2], f[0].texture = tex;
    f[1].a = &v[0], f[1].b = &v[2], f[1].c = &v[3], f[1].texture = tex;
  }
};

void BM_texture_triangles_1280x720(benchmark::State& state) {
  BenchScreen screen;
  BenchTexture tex;
  Quad q(&tex.img);
  auto frame = bench_frame();
  for (auto _ : state) {
    // One iteration draws both triangles, so it counts as one whole frame in set_pixels.
    r3d_draw_face_textured(frame.data(), 0, &q.f[0], 0);
    r3d_draw_face_textured(frame.data(), 0, &q.f[1], 0);
    benchmark::ClobberMemory();
  }
  set_pixels(state);
}
BENCHMARK(BM_texture_triangles_1280x720);

void BM_fill_face_frame_1280x720(benchmark::State& state) {
  BenchScreen screen;
  gfx_init();
  // No texture is needed here, because the filler gets its picture through src.
  Quad q(nullptr);
  auto frame = bench_frame();
  auto src = bench_frame(kBenchW, kBenchH, 9);
  for (auto _ : state) {
    gfx_fill_face_frame(frame.data(), 0, &q.f[0], src.data(), 160);
    gfx_fill_face_frame(frame.data(), 0, &q.f[1], src.data(), 160);
    benchmark::ClobberMemory();
  }
  set_pixels(state);
}
BENCHMARK(BM_fill_face_frame_1280x720);

void BM_fill_face_tint_1280x720(benchmark::State& state) {
  BenchScreen screen;
  gfx_init();
  Quad q(nullptr);
  auto frame = bench_frame();
  const uint8_t rgb[3] = {250, 200, 180};
  for (auto _ : state) {
    // The frame is not refilled between iterations, so each tint works on the pixels the last one
    // left.
    gfx_fill_face_tint(frame.data(), 0, &q.f[0], rgb);
    gfx_fill_face_tint(frame.data(), 0, &q.f[1], rgb);
    benchmark::ClobberMemory();
  }
  set_pixels(state);
}
BENCHMARK(BM_fill_face_tint_1280x720);
}  // namespace
