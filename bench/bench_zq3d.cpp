// The 3D viewer at 1280x720, beside BM_memcpy_frame_1280x720: one layer's frame with 1k, 10k
// and 50k faces in its filled pass, the levels tint, a pass of 16k dots, the distortion, twist
// and pulse of 50k vertices, and the merge of two 20k-vertex layers with lines and dots.
#include <cmath>
#include <cstring>
#include <vector>

#include "bench/bench_content.h"
#include "bench/bench_util.h"
#include "core/clock.h"
#include "data/gen/gen_models3d.h"
#include "gfx/coltab.h"
#include "gfx/model3d.h"
#include "mixer/kernels/mix_kernels.h"
#include "sources/scenes/scene_colours.h"
#include "sources/scenes/zq3d/zq3d.h"

namespace {
bool make_entry(int32_t faces) { return bench_zq3d_sphere(faces); }

// Feeds one "name,value" setting through the source's own line loader, so the benchmark sets its
// parameters by the same message as any other caller.
void load(zq3d_params* p, const char* line) {
  source_ctx ctx{};
  ctx.params = p;
  ctx.line = line;
  zq3d_proc(SRC_MSG_LOAD_LINE, &ctx);
}

void BM_zq3d_frame_1280x720(benchmark::State& state) {
  BenchScreen screen;
  gfx_init();
  source_ctx init{};
  zq3d_proc(SRC_MSG_INIT, &init);
  if (!make_entry(static_cast<int32_t>(state.range(0)))) {
    state.SkipWithError("model");
    return;
  }
  zq3d_params p{};
  // The block must be reset before the lines are loaded, since a later reset would overwrite their
  // values.
  zq3d_reset_block(&p);
  for (const char* l : {"pos_z,3000", "hor_s,10", "hor_e,5000", "rot_yadd,4000", "model_flat,1",
                        "model_flat_level,128"})
    load(&p, l);
  auto frame = bench_frame();
  uint32_t* f = frame.data();
  source_ctx ctx{};
  ctx.params = &p;
  ctx.frame = &f;
  for (auto _ : state) {
    // The engine clock moves on 20 ms per iteration however long the render took, so the animation
    // advances by the same step on a fast or a slow machine.
    eng_time_ms += 20;
    zq3d_proc(SRC_MSG_RENDER, &ctx);
    benchmark::DoNotOptimize(frame.data());
  }
  bench_set_fps(state);
  // The model list is released at the end of each run, so the next face count starts by building
  // its own sphere.
  zq3d_list_release();
}
BENCHMARK(BM_zq3d_frame_1280x720)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_zq3d_levels_1280x720(benchmark::State& state) {
  BenchScreen screen;
  auto frame = bench_frame();
  for (auto _ : state) {
    // The product is 0xC8C8C8, the level 200 in each of the three low bytes.
    mix_tint(frame.data(), 200u * 0x010101u);
    benchmark::DoNotOptimize(frame.data());
  }
  bench_set_fps(state);
}
BENCHMARK(BM_zq3d_levels_1280x720);

void BM_zq3d_dots16k_1280x720(benchmark::State& state) {
  BenchScreen screen;
  gfx_init();
  source_ctx init{};
  zq3d_proc(SRC_MSG_INIT, &init);
  // 5,462 faces whose 16,386 corners lie apart: a full list of 16,384 sprites.
  constexpr int faces = 5462;
  std::vector<vertex> v(faces * 3);
  std::vector<face> fs(faces);
  uint32_t s = 1;
  for (size_t i = 0; i < v.size(); ++i) {
    s = s * 214013u + 2531011u;
    // x runs from 4 to 1273 and then starts a new row 40 pixels lower. The random shift is at most
    // 9, so two corners with the same x stay at least 31 pixels apart. Index 16,385 falls in row
    // 12, which keeps y at 491 or less.
    v[i].sx = 4 + static_cast<int32_t>(i % 1270);
    v[i].sy = 2 + static_cast<int32_t>((i / 1270) * 40 % 700) + static_cast<int32_t>((s >> 16) % 10);
    v[i].tz = 500.0f;
  }
  for (int i = 0; i < faces; ++i) {
    // No corner is shared: face 0 takes vertices 0 to 2, face 1 takes 3 to 5. The vector must not
    // grow after this, or the pointers would dangle.
    fs[i].a = &v[i * 3];
    fs[i].b = &v[i * 3 + 1];
    fs[i].c = &v[i * 3 + 2];
    fs[i].index = i;
  }
  const int32_t values[10] = {0, 0, 0, 5000, 8, 7, 0, 5000, 4, 3};
  // The ten values are copied as raw bytes, so their order and type must match the layout of the
  // dot field.
  std::memcpy(zq3d_draw[0].dot, values, sizeof values);
  zq3d_draw[0].opacity = 64;
  zq3d_params p{};
  zq3d_reset_block(&p);
  auto frame = bench_frame();
  for (auto _ : state) {
    eng_time_ms += 20;
    // All the faces go through zq3d_face_dots first and the primitives are drawn once after them,
    // so both steps are in the measured time.
    for (face& f : fs) zq3d_face_dots(frame.data(), 0, &f);
    zq3d_draw_prims(frame.data(), 0, &p);
    benchmark::DoNotOptimize(frame.data());
  }
  bench_set_fps(state);
}
BENCHMARK(BM_zq3d_dots16k_1280x720)->Unit(benchmark::kMillisecond);
}  // namespace

namespace {
// A sphere of about 50,000 vertices as entry 0 of row 0, with a spectrum that moves it.
void geometry_setup(zq3d_params* p) {
  // This scope ends with the function, so the screen size is back at its old value before the
  // caller's timed loop starts.
  BenchScreen screen;
  // A closed triangle mesh has about half as many vertices as faces, so 100,000 faces give the
  // 50,000 vertices wanted.
  make_entry(100000);
  zq3d_reset_block(p);
  // The sine is shifted and halved so that each band stays between 0 and 1; band 0 gets 0.5.
  for (int b = 0; b < sound_spectrum_size; ++b) sound_spectrum[b] = 0.5f + 0.5f * std::sin(0.05f * b);
  p->fft_floor = 32;
  p->d1.fft_distort = 1;
}

void BM_zq3d_distort50k(benchmark::State& state) {
  zq3d_params p{};
  geometry_setup(&p);
  for (auto _ : state) {
    eng_time_ms += 20;
    zq3d_fft_distort(&p, 0, 0, 0, false);
    benchmark::ClobberMemory();
  }
  // The count is read before zq3d_list_release, while the working mesh is still there.
  state.counters["vertices"] = zq3d_working[0][0].meshes[0].vertex_count;
  zq3d_list_release();
}
BENCHMARK(BM_zq3d_distort50k)->Unit(benchmark::kMillisecond);

void BM_zq3d_object_morph50k(benchmark::State& state) {
  zq3d_params p{};
  geometry_setup(&p);
  // The type is set after geometry_setup, whose block reset would otherwise overwrite it.
  p.d1.obj_morph_type = static_cast<int32_t>(state.range(0));
  // These addresses are taken once the setup has built the entry, and are used only until the list
  // is released.
  mesh* base = &zq3d_base2[0][0].meshes[0];
  mesh* work = &zq3d_working[0][0].meshes[0];
  for (auto _ : state) {
    eng_time_ms += 20;
    zq3d_object_morph(&p, 0, base, work);
    benchmark::ClobberMemory();
  }
  zq3d_list_release();
}
BENCHMARK(BM_zq3d_object_morph50k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Two layers of 20,000 listed vertices each, every vertex in both: a line and two sprites each.
void BM_zq3d_merge20k_1280x720(benchmark::State& state) {
  BenchScreen screen;
  gfx_init();
  constexpr int n = 20000;
  std::vector<vertex> v1(n), v2(n);
  std::vector<vertex*> l1(n), l2(n);
  uint32_t s = 1;
  for (int i = 0; i < n; ++i) {
    s = s * 214013u + 2531011u;
    // Both copies of a vertex carry the same index, which is what ties them together across the
    // two layers.
    v1[i].index = v2[i].index = i;
    v1[i].sx = static_cast<int32_t>(s >> 16) % 1280;
    v1[i].sy = static_cast<int32_t>(s >> 8 & 0xFFFF) % 720;
    // The second layer is shifted by 37 and 21 pixels and wraps at the frame edge, so x = 1270
    // becomes 27 and each pair lies apart on screen.
    v2[i].sx = (v1[i].sx + 37) % 1280;
    v2[i].sy = (v1[i].sy + 21) % 720;
    v1[i].tz = v2[i].tz = 800.0f;
    l1[i] = &v1[i];
    // The second list runs backwards: its first entry is vertex 19,999 while the first list starts
    // with vertex 0, so equal positions in the two lists do not mean equal vertices.
    l2[n - 1 - i] = &v2[i];
  }
  mesh a{}, b{};
  // The meshes only borrow the vectors' storage, which has to outlive the timed loop.
  a.work_vertices = l1.data();
  a.work_vertex_count = n;
  b.work_vertices = l2.data();
  b.work_vertex_count = n;
  zq3d_params p{};
  zq3d_reset_block(&p);
  p.merge_on = 1;
  p.merge_dots = 1;
  p.merge_alfa = 128;
  p.merge_dots_alfa = 64;
  dot_set[2].size = 0;
  auto frame = bench_frame();
  for (auto _ : state) {
    eng_time_ms += 20;
    zq3d_merge(frame.data(), 0, &a, &b, &p);
    benchmark::DoNotOptimize(frame.data());
  }
  bench_set_fps(state);
  colours_reset();
}
BENCHMARK(BM_zq3d_merge20k_1280x720)->Unit(benchmark::kMillisecond);
}  // namespace
