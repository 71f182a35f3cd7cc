// Four model records loaded from one ".3d" file, one per render slot, drawn as a rotating
// textured torus on four threads at 1280x720: frames lit, changing, and byte-identical to the
// same frames drawn on one thread.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "core/pack.h"
#include "data/gen/gen_models3d.h"
#include "gfx/image.h"
#include "gfx/model3d.h"
#include "gfx/project.h"
#include "gfx/render_mesh.h"
#include "gfx/render_slot.h"
#include "gfx/texture_tri.h"
#include "platform/plat_file.h"
#include "tests/gfx/raster_fixture.h"
#include "tests/test_support.h"

namespace {
constexpr int kSlots = 4, kFrames = 48, kW = 1280, kH = 720;

void textured(uint32_t* dst, int32_t slot, face* f) { r3d_draw_face_textured(dst, slot, f, 0); }

// A 64-bit hash over pixel pairs and the count of non-black pixels, in one pass. Plain
// pointers: the test bodies are not optimised, and vector indexing was most of the run.
uint64_t hash_frame(const std::vector<uint32_t>& frame, size_t* lit) {
  const uint32_t* px = frame.data();
  const size_t count = frame.size();
  uint64_t h = 1469598103934665603ull;
  size_t n = 0;
  for (size_t i = 0; i + 1 < count; i += 2) {
    n += ((px[i] & 0xffffff) != 0) + ((px[i + 1] & 0xffffff) != 0);
    h = (h ^ (uint64_t{px[i]} | uint64_t{px[i + 1]} << 32)) * 1099511628211ull;
  }
  *lit = n;
  return h;
}

struct SlotRun {
  std::vector<uint64_t> hashes;
  std::vector<size_t> lit;
  std::vector<uint32_t> last;
};

// Draws all frames of one slot into its own frame.
void run_slot(int32_t slot, model* mdl, SlotRun* out) {
  std::vector<uint32_t> frame(static_cast<size_t>(kW) * kH);
  mat4 camera;
  mat_identity(&camera);
  mesh* m = &mdl->meshes[0];
  for (int n = 0; n < kFrames; ++n) {
    std::memset(frame.data(), 0, frame.size() * sizeof(uint32_t));
    mat_identity(&m->matrix);
    // Slot 0 is near enough that the torus crosses the screen's sides and gets clipped.
    mat_translate(&m->matrix, 0.0f, 0.0f, 500.0f + 300.0f * static_cast<float>(slot));
    mat_rotate_y(&m->matrix, 0.05f * static_cast<float>(n) + static_cast<float>(slot));
    mat_rotate_x(&m->matrix, 0.03f * static_cast<float>(n) + 0.4f);
    r3d_cull_mesh(slot, m, &camera);
    r3d_transform_visible(m, &camera);
    r3d_project_visible(m);
    r3d_render_mesh(frame.data(), slot, m, 0, 0);
    size_t lit = 0;
    out->hashes.push_back(hash_frame(frame, &lit));
    out->lit.push_back(lit);
  }
  out->last = frame;
}

TEST(RenderThreads, FourSlotsOnFourThreadsMatchOneThread) {
  testsup::ScratchDir dir;
  ScreenSize screen(kW, kH);
  pack_close();
  ASSERT_EQ(plat_mkdir_p("dat/m"), 0);
  const std::vector<uint8_t> file = gen_3d({gen_3ds_torus(100.0f, 35.0f, 32, 16)});
  testsup::write_file("dat/m/torus.3d", std::string(file.begin(), file.end()));

  image tex{};
  ASSERT_EQ(img_alloc32(&tex, 64, 64), 1);
  uint32_t* tp = reinterpret_cast<uint32_t*>(tex.pixels);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      tp[y * 64 + x] = ((x / 8 + y / 8) & 1) ? 0x00f0c040u : static_cast<uint32_t>(x * 4 << 8 | y * 4);

  model models[kSlots] = {};
  int32_t saved[kSlots][2];
  for (int s = 0; s < kSlots; ++s) {
    ASSERT_EQ(mdl_load_3d("m/torus.3d", &models[s]), 1);
    ASSERT_EQ(models[s].mesh_count, 1);
    mdl_set_texture(&models[s].meshes[0], &tex);
    saved[s][0] = r3d_slots[s].near_dist, saved[s][1] = r3d_slots[s].far_dist;
    r3d_set_near(s, 50);
    r3d_set_far(s, 2000);
    r3d_set_face_drawer(s, textured);
  }

  SlotRun one[kSlots], four[kSlots];
  for (int s = 0; s < kSlots; ++s) run_slot(s, &models[s], &one[s]);
  {
    std::vector<std::thread> threads;
    for (int s = 0; s < kSlots; ++s) threads.emplace_back(run_slot, s, &models[s], &four[s]);
    for (std::thread& t : threads) t.join();
  }

  for (int s = 0; s < kSlots; ++s) {
    SCOPED_TRACE(s);
    for (int n = 0; n < kFrames; ++n) {
      EXPECT_GT(one[s].lit[n], static_cast<size_t>(kW) * kH / 20) << "frame " << n;
      if (n > 0) {
        EXPECT_NE(one[s].hashes[n], one[s].hashes[n - 1]) << "frame " << n;
      }
    }
    EXPECT_EQ(one[s].hashes, four[s].hashes);
    EXPECT_TRUE(one[s].last == four[s].last);
  }
  // Different slots drew different pictures.
  EXPECT_NE(one[0].hashes[10], one[1].hashes[10]);

  for (int s = 0; s < kSlots; ++s) {
    r3d_set_face_drawer(s, nullptr);
    r3d_set_near(s, saved[s][0]);
    r3d_set_far(s, saved[s][1]);
    mdl_free(&models[s]);
  }
  img_free(&tex);
}
}  // namespace
