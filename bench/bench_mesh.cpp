// A 50,000-vertex mesh through the whole software 3D path at 1280x720: cull, transform,
// projection, clipping, depth sort and fill (flat and perspective-textured), in frames/s.
#include <vector>

#include "bench/bench_util.h"
#include "core/mem.h"
#include "data/gen/gen_models3d.h"
#include "gfx/coltab.h"
#include "gfx/image.h"
#include "gfx/model3d.h"
#include "gfx/project.h"
#include "gfx/render_mesh.h"
#include "gfx/render_slot.h"
#include "gfx/texture_tri.h"
#include "gfx/trifill.h"

namespace {
void flat(uint32_t* dst, int32_t slot, face* f) {
  // The sign is turned so that a normal with negative tz, pointing back at the viewer, is lit.
  // With tz = -1 the grey is 240 and the colour bytes 240, 120 and 15; a face turned away or
  // without a normal gets the base of 40.
  const float l = f->normal ? -f->normal->tz : 0.0f;
  const uint8_t g = static_cast<uint8_t>(l > 0.0f ? 40.0f + 200.0f * l : 40.0f);
  const uint8_t col[3] = {g, static_cast<uint8_t>(g / 2), static_cast<uint8_t>(255 - g)};
  gfx_fill_face(dst, slot, f, col);
}

void textured(uint32_t* dst, int32_t slot, face* f) { r3d_draw_face_textured(dst, slot, f, 0); }

void mesh_bench(benchmark::State& state, face_drawer drawer) {
  BenchScreen screen;
  gfx_init();
  // 199 bands of 251 vertices and the poles: 49,951 vertices, 99,500 faces.
  const std::vector<uint8_t> file = gen_3d({gen_3ds_sphere(100.0f, 200, 250)});
  model mdl{};
  if (!mdl_load_3d_mem(file.data(), static_cast<int64_t>(file.size()), &mdl)) {
    state.SkipWithError("model");
    return;
  }
  image tex{};
  img_alloc32(&tex, 256, 256);
  uint32_t* tp = reinterpret_cast<uint32_t*>(tex.pixels);
  // Bit 4 of the column and bit 4 of the row are combined by exclusive or, giving a checkerboard
  // of 16-pixel squares. Pixel 16 is odd and takes the first colour; pixel 4112, one square lower,
  // is even and takes the second.
  for (int i = 0; i < 256 * 256; ++i) tp[i] = ((i >> 4 ^ i >> 12) & 1) ? 0x00e0a030u : 0x002050c0u;
  mesh* m = &mdl.meshes[0];
  mdl_set_texture(m, &tex);
  // Slot 0 is shared state, so its near and far distances are kept here and put back after the
  // loop.
  const int32_t slot = 0, near0 = r3d_slots[0].near_dist, far0 = r3d_slots[0].far_dist;
  r3d_set_near(slot, 50);
  r3d_set_far(slot, 5000);
  r3d_set_face_drawer(slot, drawer);
  mat4 camera;
  mat_identity(&camera);
  auto frame = bench_frame();
  float angle = 0.0f;
  for (auto _ : state) {
    // The matrix is rebuilt from identity on each frame, so only the angle accumulates and
    // rounding errors do not build up in the matrix. The calls below must keep their order, since
    // each stage works on the results of the one before.
    mat_identity(&m->matrix);
    mat_translate(&m->matrix, 0.0f, 0.0f, 300.0f);  // wider than the screen: sides get clipped
    mat_rotate_y(&m->matrix, angle);
    angle += 0.01f;
    r3d_cull_mesh(slot, m, &camera);
    r3d_transform_visible(m, &camera);
    r3d_project_visible(m);
    r3d_render_mesh(frame.data(), slot, m, 0, 0);
    benchmark::DoNotOptimize(frame.data());
  }
  bench_set_fps(state);
  r3d_set_face_drawer(slot, nullptr);
  r3d_set_near(slot, near0);
  r3d_set_far(slot, far0);
  mdl_free(&mdl);
  img_free(&tex);
}

void BM_mesh50k_flat_1280x720(benchmark::State& state) { mesh_bench(state, flat); }
void BM_mesh50k_textured_1280x720(benchmark::State& state) { mesh_bench(state, textured); }
}  // namespace

BENCHMARK(BM_mesh50k_flat_1280x720)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mesh50k_textured_1280x720)->Unit(benchmark::kMillisecond);
