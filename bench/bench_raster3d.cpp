// Triangle fills, anti-aliased lines and the transform and projection of vertices at 1280x720;
// items per second beside the frame rate of one batch.
#include <cmath>
#include <vector>

#include "bench/bench_util.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/lines.h"
#include "gfx/project.h"
#include "gfx/trifill.h"
#include "gfx/trifill_kernels.h"

namespace {
// Measures the stages of 3D drawing separately: face fills, anti-aliased lines, vertex transform
// with projection, and the row kernels. The shapes come from this generator, whose state belongs
// to the caller and starts from a fixed seed, so every run draws the same scene. It returns bits
// 16 to 30 of the state, a value from 0 to 32767; a state of 5 becomes 3601076 and yields 54.
uint32_t lcg(uint32_t& s) {
  s = s * 214013u + 2531011u;
  return (s >> 16) & 0x7fff;
}

// `count` faces of about `size` pixels across, spread over the frame.
struct FaceSet {
  // The faces in f point into this vector, so it gets its full size in the constructor and must
  // not grow later. A copied FaceSet would still point at the original's vertices.
  std::vector<vertex> v;
  std::vector<face> f;
  FaceSet(int count, int size) : v(static_cast<size_t>(count) * 3), f(static_cast<size_t>(count)) {
    uint32_t s = 5;
    for (int i = 0; i < count; ++i) {
      // Keeps the whole face inside the frame: with size 12 the centre is 6 to 1273 and the corner
      // offsets are -6 to 5, giving x from 0 to 1278. The size must stay below the frame height,
      // or the modulo for cy would have no valid range.
      const int cx = static_cast<int>(lcg(s) % (kBenchW - size)) + size / 2;
      const int cy = static_cast<int>(lcg(s) % (kBenchH - size)) + size / 2;
      for (int k = 0; k < 3; ++k) {
        vertex& p = v[3 * i + k];
        p.sx = cx + static_cast<int>(lcg(s) % size) - size / 2;
        p.sy = cy + static_cast<int>(lcg(s) % size) - size / 2;
      }
      f[i].a = &v[3 * i], f[i].b = &v[3 * i + 1], f[i].c = &v[3 * i + 2];
    }
  }
};

template <bool Blend>
void fill_bench(benchmark::State& state, int count, int size) {
  BenchScreen screen;
  gfx_init();
  FaceSet set(count, size);
  auto frame = bench_frame();
  const uint8_t col[3] = {200, 120, 40};
  for (auto _ : state) {
    for (const face& f : set.f) {
      // Blend is a template argument, so the choice is fixed at compile time and adds no test to
      // each face.
      if (Blend)
        gfx_fill_face_alpha(frame.data(), 0, &f, col, 128);
      else
        gfx_fill_face(frame.data(), 0, &f, col);
    }
    benchmark::ClobberMemory();
  }
  // Items are faces, while the frame rate below counts whole batches of them.
  state.SetItemsProcessed(state.iterations() * count);
  bench_set_fps(state);
}

void BM_fill_small_10000_1280x720(benchmark::State& s) { fill_bench<false>(s, 10000, 12); }
void BM_fill_small_alpha_10000_1280x720(benchmark::State& s) { fill_bench<true>(s, 10000, 12); }
void BM_fill_large_100_1280x720(benchmark::State& s) { fill_bench<false>(s, 100, 600); }
void BM_fill_large_alpha_100_1280x720(benchmark::State& s) { fill_bench<true>(s, 100, 600); }

void BM_line_aa_1000x100px_1280x720(benchmark::State& state) {
  BenchScreen screen;
  auto frame = bench_frame();
  std::vector<int32_t> pts(4000);
  uint32_t s = 9;
  // Four values make one line, start x and y then end x and y, so 4000 values are 1000 lines.
  for (size_t i = 0; i < pts.size(); i += 4) {
    pts[i] = static_cast<int32_t>(lcg(s) % kBenchW);
    pts[i + 1] = static_cast<int32_t>(lcg(s) % kBenchH);
    // Gives 0 to 32.767 radians, a little over five turns, so the lines point in all directions.
    // Ends lie up to 100 pixels from their start and can fall outside the frame.
    const float a = static_cast<float>(lcg(s)) * 0.001f;
    pts[i + 2] = pts[i] + static_cast<int32_t>(100.0f * std::cos(a));
    pts[i + 3] = pts[i + 1] + static_cast<int32_t>(100.0f * std::sin(a));
  }
  const uint8_t col[3] = {255, 255, 255};
  for (auto _ : state) {
    for (size_t i = 0; i < pts.size(); i += 4)
      gfx_line_aa(frame.data(), pts[i], pts[i + 1], pts[i + 2], pts[i + 3], col, 180, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  bench_set_fps(state);
}

void BM_transform_project_30000_1280x720(benchmark::State& state) {
  BenchScreen screen;
  constexpr int32_t kVerts = 30000;
  mesh m{};
  if (!mdl_mesh_alloc(&m, kVerts, 0)) {
    state.SkipWithError("out of memory");
    return;
  }
  uint32_t s = 3;
  for (int32_t i = 0; i < kVerts; ++i) {
    vertex& v = m.vertices[i];
    v.x = static_cast<float>(lcg(s) % 400) - 200.0f;
    v.y = static_cast<float>(lcg(s) % 400) - 200.0f;
    v.z = static_cast<float>(lcg(s) % 400) - 200.0f;
    v.index = i;
  }
  mat4 camera;
  mat_identity(&camera);
  float angle = 0.0f;
  for (auto _ : state) {
    // Rebuilt from identity on each pass, or the 3000 translation would pile up. Only the angle
    // carries over, making a full turn in about 628 passes.
    mat_identity(&m.matrix);
    mat_translate(&m.matrix, 0.0f, 0.0f, 3000.0f);
    mat_rotate_y(&m.matrix, angle += 0.01f);
    r3d_transform_all_deform(&m, &camera, nullptr);
    r3d_project_all(&m);
    benchmark::DoNotOptimize(m.vertices);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVerts);
  bench_set_fps(state);
  mdl_mesh_free(&m);
}

// The row kernels over a whole frame, reference beside fast.
template <int Kind>
void span_bench(benchmark::State& state) {
  gfx_init();
  auto frame = bench_frame();
  span_blend_tables t;
  // Built once, outside the timed loop, with the same colour and opacity as the reference call;
  // the time for span_blend therefore leaves out the cost of the tables.
  span_blend_tables_build(&t, 200, 120, 40, 64);
  for (auto _ : state) {
    for (int y = 0; y < kBenchH; ++y) {
      uint32_t* row = frame.data() + static_cast<size_t>(y) * kBenchW;
      // Kind is a compile-time constant, so just one of these four calls runs in each benchmark.
      if (Kind == 0) span_fill_ref(row, kBenchW, 0x123456u);
      if (Kind == 1) span_fill(row, kBenchW, 0x123456u);
      if (Kind == 2) span_blend_ref(row, kBenchW, 200, 120, 40, 64);
      if (Kind == 3) span_blend(row, kBenchW, &t);
    }
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}
void BM_span_fill_ref_1280x720(benchmark::State& s) { span_bench<0>(s); }
void BM_span_fill_1280x720(benchmark::State& s) { span_bench<1>(s); }
void BM_span_blend_ref_1280x720(benchmark::State& s) { span_bench<2>(s); }
void BM_span_blend_1280x720(benchmark::State& s) { span_bench<3>(s); }
}  // namespace

BENCHMARK(BM_span_fill_ref_1280x720);
BENCHMARK(BM_span_fill_1280x720);
BENCHMARK(BM_span_blend_ref_1280x720);
BENCHMARK(BM_span_blend_1280x720);
BENCHMARK(BM_fill_small_10000_1280x720);
BENCHMARK(BM_fill_small_alpha_10000_1280x720);
BENCHMARK(BM_fill_large_100_1280x720);
BENCHMARK(BM_fill_large_alpha_100_1280x720);
BENCHMARK(BM_line_aa_1000x100px_1280x720);
BENCHMARK(BM_transform_project_30000_1280x720);
