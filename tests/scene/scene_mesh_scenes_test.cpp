// The mesh scenes on Mesa's software rasteriser: scenes 6 and 7 on the shipped meshes, scenes 1,
// 3 and 5 on meshes placed here, watched through a recorder on scene_mesh_draw.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/cfg.h"
#include "core/file.h"
#include "core/mem.h"
#include "core/pack.h"
#include "core/rng.h"
#include "glout/glout.h"
#include "platform/plat_gl.h"
#include "scene/scene.h"
#include "scene/scene_part.h"
#include "tests/scene/scene_gl_fixture.h"
#include "tests/test_support.h"

namespace {
std::vector<std::pair<int, int32_t>> draws;
const scene_mesh* member_base = nullptr;
void record_draw(const scene_mesh* m, int32_t group) {
  draws.emplace_back(member_base ? static_cast<int>(m - member_base) : -1, group);
}

// A 1-unit box in three groups: its floor and walls, its roof, a thin fin on top.
const char* const grouped_obj =
    "v -0.5 -0.5 -0.5\nv 0.5 -0.5 -0.5\nv 0.5 -0.5 0.5\nv -0.5 -0.5 0.5\n"
    "v -0.5 0.5 -0.5\nv 0.5 0.5 -0.5\nv 0.5 0.5 0.5\nv -0.5 0.5 0.5\n"
    "o walls\nf 1 2 3 4\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n"
    "o roof\nf 5 6 7 8\n"
    "o fin\nf 5 7 3\n";

bool lit(const std::vector<uint8_t>& f) {
  for (uint8_t b : f)
    if (b) return true;
  return false;
}

class SceneMeshScenes : public ScenePartTest {
 protected:
  void SetUp() override {
    ScenePartTest::SetUp();
    draws.clear();
  }
  void TearDown() override {
    scene_mesh_draw_hook = nullptr;
    member_base = nullptr;
    ScenePartTest::TearDown();
  }
  std::vector<uint8_t> frame(int32_t fx, float t, float s3 = 0, float s1 = 0) {
    scene_frame(fx, t, t, s1, 0, s3);
    const uint8_t* p = scene_pixels();
    return std::vector<uint8_t>(p, p + 1280 * 720 * 4);
  }
  // The shipped mesh as loose files, without the pack (and so without the programs).
  void copy_meshes_from_pack() {
    open_pack();
    for (const char* name : {"spikes.obj", "plek.obj"}) {
      uint8_t* buf = nullptr;
      const std::string path = std::string("demos/marvolen/") + name;
      const int32_t n = file_load_max(path.c_str(), &buf, 0, file_max_model);
      ASSERT_GT(n, 0) << path;
      testsup::write_file("dat/" + path, std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n)));
      file_free(buf, n);
    }
    pack_close();
    pack = false;
  }
};

// Every pixel is the clear colour or the scene's orange (B 0, G 191, R 255, A 255).
void expect_orange_on_black(const std::vector<uint8_t>& f, const char* what) {
  size_t orange = 0;
  for (size_t i = 0; i < f.size(); i += 4) {
    const bool black = f[i] == 0 && f[i + 1] == 0 && f[i + 2] == 0 && f[i + 3] == 0;
    const bool lit_px = f[i] == 0 && f[i + 1] == 191 && f[i + 2] == 255 && f[i + 3] == 255;
    ASSERT_TRUE(black || lit_px) << what << " at " << i / 4 << ": " << int(f[i]) << " " << int(f[i + 1]) << " "
                                 << int(f[i + 2]) << " " << int(f[i + 3]);
    orange += lit_px;
  }
  EXPECT_GT(orange, 1000u) << what;
}
}  // namespace

TEST_F(SceneMeshScenes, FixedFunctionMeshesAreFlatOrange) {
  copy_meshes_from_pack();
  if (!context()) GTEST_SKIP() << "no EGL/OpenGL: " << plat_gl_error();
  const auto t0 = std::chrono::steady_clock::now();
  Prototype_Part_main* part = make_part();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  ASSERT_NE(part, nullptr);
  std::fprintf(stderr, "demo part with both meshes made in %.1f ms\n", ms);
  EXPECT_EQ(part->shaders.program[7], 0u);
  EXPECT_EQ(part->shaders.program[8], 0u);
  EXPECT_GT(part->mesh[9].triangle_count, 0);
  EXPECT_GT(part->mesh[10].triangle_count, 0);
  // Both meshes are about one unit across and drawn by one group.
  for (int k : {9, 10}) {
    EXPECT_GT(part->mesh[k].max_size, 0.8f) << k;
    EXPECT_LT(part->mesh[k].max_size, 1.2f) << k;
    EXPECT_EQ(part->mesh[k].group_starts.size(), 2u) << k;
  }
  // What every engine run with the pack pays for the two loads (printed, not checked).
  testing::internal::CaptureStdout();
  const auto l0 = std::chrono::steady_clock::now();
  scene_mesh_load(&part->mesh[9], "dat//demos//marvolen//spikes.obj", 0);
  scene_mesh_load(&part->mesh[10], "dat//demos//marvolen//plek.obj", 0);
  const double load_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - l0).count();
  testing::internal::GetCapturedStdout();
  std::fprintf(stderr, "both meshes (%d + %d triangles) loaded in %.1f ms\n", part->mesh[9].triangle_count,
               part->mesh[10].triangle_count, load_ms);
  expect_orange_on_black(frame(7, 0), "plek");
  expect_orange_on_black(frame(6, 30), "spikes");
}

TEST_F(SceneMeshScenes, WithoutTheMeshFilesTheMeshScenesStayBlack) {
  if (!context()) GTEST_SKIP() << "no EGL/OpenGL: " << plat_gl_error();
  Prototype_Part_main* part = make_part();
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->mesh[9].loaded, 0);
  const std::vector<uint8_t> zero(1280 * 720 * 4, 0);
  EXPECT_EQ(frame(7, 0), zero);
  EXPECT_EQ(frame(6, 30), zero);
}

TEST_F(SceneMeshScenes, ShippedScenesMoveAndRepeat) {
  open_pack();
  if (!context()) GTEST_SKIP() << "no EGL/OpenGL: " << plat_gl_error();
  ASSERT_NE(make_part(), nullptr);
  struct step {
    float t, s3;
  };
  const step steps[] = {{20, 0}, {20.5f, 0}, {25, 0}, {20.5f, 0.25f}, {25, 0.25f}};
  std::vector<std::vector<uint8_t>> first;
  for (int fx : {6, 7}) {
    std::vector<uint8_t> previous;
    for (const step& s : steps) {
      std::vector<uint8_t> f = frame(fx, s.t, s.s3);
      EXPECT_TRUE(lit(f)) << fx << " " << s.t << " " << s.s3;
      EXPECT_NE(f, previous) << fx << " " << s.t << " " << s.s3;
      previous = f;
      if (s.t == 20.5f && s.s3 == 0) first.push_back(std::move(f));
    }
  }
  // A fresh part gives the same bytes for the same inputs.
  scene_release_part();
  ASSERT_NE(make_part(), nullptr);
  EXPECT_EQ(frame(6, 20.5f), first[0]);
  EXPECT_EQ(frame(7, 20.5f), first[1]);
}

TEST_F(SceneMeshScenes, PlacedMeshesDrawByTimeAndSlot) {
  if (!context()) GTEST_SKIP() << "no EGL/OpenGL: " << plat_gl_error();
  // A program for slot 4 that paints everything red by "Slider0".
  testsup::write_file("dat/test/v4.glsl", "#version 120\nvoid main(void){gl_Position=ftransform();}\n");
  testsup::write_file("dat/test/f4.glsl",
                      "#version 120\nuniform float Slider0;\nvoid main(void){gl_FragColor=vec4(Slider0,0.0,0.0,1.0);}\n");
  Prototype_Part_main* part = make_part();
  ASSERT_NE(part, nullptr);
  for (int k : {1, 2, 7, 8}) {
    part->mesh[k].random_mirror = 0;
    ASSERT_EQ(scene_mesh_load_bytes(&part->mesh[k], "t.obj", reinterpret_cast<const uint8_t*>(grouped_obj),
                                    std::string(grouped_obj).size(), 0),
              1);
  }
  member_base = part->mesh;
  scene_mesh_draw_hook = record_draw;
  using rec = std::vector<std::pair<int, int32_t>>;
  auto only = [](int member, int32_t group, size_t n) { return rec(n, {member, group}); };

  // Scene 3: group 2 in every copy at t 0 (fill, lines, and the last copy's overlay), group 0 at
  // t 10, nothing from 1115 on.
  const struct {
    float t;
    rec expected;
  } ring[] = {{0, only(8, 2, 17)}, {10, only(8, 0, 17)}, {1115, {}}};
  for (const auto& r : ring) {
    draws.clear();
    const std::vector<uint8_t> f = frame(3, r.t);
    EXPECT_EQ(draws, r.expected) << r.t;
    EXPECT_EQ(lit(f), !r.expected.empty()) << r.t;
  }
  // Scene 3 at t 4: copies 0 to 3 have passed 2.25 + i/2 (group 1), the rest still show group 2.
  draws.clear();
  frame(3, 4);
  ASSERT_EQ(draws.size(), 17u);
  for (size_t d = 0; d < draws.size(); ++d) EXPECT_EQ(draws[d].second, d / 2 < 4 ? 1 : 2) << d;

  // Scene 1: at 15 block B (mesh 1 in five copies, mesh 2 with the last), at 53 block E.
  draws.clear();
  std::vector<uint8_t> f = frame(1, 15);
  rec b;
  for (int k = 0; k <= 4; ++k) {
    b.emplace_back(1, -1);
    if (k == 4) b.emplace_back(2, -1);
    b.emplace_back(1, -1);
  }
  EXPECT_EQ(draws, b);
  EXPECT_TRUE(lit(f));
  draws.clear();
  f = frame(1, 53);
  EXPECT_EQ(draws, only(8, 0, 66));
  EXPECT_TRUE(lit(f));
  draws.clear();
  frame(1, 40);
  EXPECT_EQ(draws, only(8, 2, 66));
  draws.clear();
  frame(1, 82);
  EXPECT_TRUE(draws.empty());
  draws.clear();
  frame(5, 30);
  EXPECT_EQ(draws, only(7, -1, 8));

  // Scenes 1 and 3 leave the engine thread's generator where it was.
  for (int fx : {1, 3}) {
    eng_srand(4242);
    const int32_t expected = [] { uint32_t s = 4242; return eng_rand_r(&s); }();
    frame(fx, 1);
    EXPECT_EQ(eng_rand(), expected) << fx;
    EXPECT_EQ(scene_rand_state, 622u);
  }

  // A program in slot 4 receives the sliders: the copies turn red by s1.
  scene_mesh_draw_hook = nullptr;
  testing::internal::CaptureStdout();
  scene_shader_build(&part->shaders, "dat//test//v4.glsl", "dat//test//f4.glsl", 4);
  testing::internal::GetCapturedStdout();
  ASSERT_NE(part->shaders.program[4], 0u);
  for (const auto& [s1, red] : {std::pair<float, int>{1.0f, 255}, {0.5f, 128}, {0.0f, 0}}) {
    f = frame(3, 0, 0, s1);
    int most = 0;
    for (size_t i = 0; i < f.size(); i += 4) {
      EXPECT_EQ(f[i + 1], 0);
      if (f[i + 2] > most) most = f[i + 2];
    }
    EXPECT_EQ(most, red) << s1;
  }
}
