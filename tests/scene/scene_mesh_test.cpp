// The scene mesh: OBJ reading (both passes, fans, references, groups, shared corners), draw
// batches, bounds, computed normals and tangents, on files made here.
#include "scene/toolkit/scene_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include "core/rng.h"
#include "tests/test_support.h"

namespace {
// Loads of the caller's files never mirror; in-memory loads keep the flag the mesh has.
int load_text(scene_mesh* m, const std::string& text, int force = 0, bool mirror = false) {
  m->random_mirror = mirror ? 1 : 0;
  return scene_mesh_load_bytes(m, "mem.obj", reinterpret_cast<const uint8_t*>(text.data()), text.size(), force);
}

const char* const triangle_obj = "o tri\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

std::string cube(bool with_normals) {
  std::string s = "o cube\n";
  for (int i = 0; i < 8; ++i)
    s += "v " + std::to_string(i & 1) + " " + std::to_string((i >> 1) & 1) + " " + std::to_string((i >> 2) & 1) + "\n";
  const char* normals[] = {"-1 0 0", "1 0 0", "0 -1 0", "0 1 0", "0 0 -1", "0 0 1"};
  for (const char* n : normals) s += std::string("vn ") + n + "\n";
  // Per face its four corners (1-based) and its normal.
  const int faces[6][4] = {{1, 3, 7, 5}, {2, 6, 8, 4}, {1, 5, 6, 2}, {3, 4, 8, 7}, {1, 2, 4, 3}, {5, 7, 8, 6}};
  for (int f = 0; f < 6; ++f) {
    s += "f";
    for (int c = 0; c < 4; ++c)
      s += " " + std::to_string(faces[f][c]) + (with_normals ? "//" + std::to_string(f + 1) : "");
    s += "\n";
  }
  return s;
}

float length(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
}  // namespace

TEST(SceneMeshObj, TriangleWithAnOLine) {
  scene_mesh m;
  ASSERT_EQ(load_text(&m, triangle_obj), 1);
  EXPECT_EQ(m.loaded, 1);
  EXPECT_EQ(m.position_count, 3);
  EXPECT_EQ(m.triangle_count, 1);
  EXPECT_EQ(m.vertices.size(), 3u);
  EXPECT_EQ(m.group_starts, (std::vector<int32_t>{0, 1}));
  ASSERT_EQ(m.materials.size(), 1u);
  EXPECT_EQ(m.materials[0].name, "default");
  EXPECT_EQ(m.materials[0].opacity, 1.0f);
  EXPECT_EQ(m.material_ids.at("default"), 0);
  ASSERT_EQ(m.batch_count, 1);
  EXPECT_EQ(m.batches[0].first_index, 0);
  EXPECT_EQ(m.batches[0].triangle_count, 1);
  EXPECT_EQ(m.batches[0].material, &m.materials[0]);
  EXPECT_EQ(m.has_normals, 1);
  EXPECT_EQ(m.has_texcoords, 0);
  EXPECT_EQ(m.has_tangents, 0);
  for (const mesh_vertex& v : m.vertices) {
    EXPECT_NEAR(v.normal[2], 1.0f, 1e-6f);
    EXPECT_EQ(v.normal[0], 0.0f);
    EXPECT_EQ(v.normal[1], 0.0f);
  }
  ASSERT_EQ(m.triangle_points.size(), 3u);
  EXPECT_EQ(m.triangle_points[1].state, 1);
  EXPECT_EQ(m.triangle_points[1].x, 1.0f);
  EXPECT_EQ(m.triangle_points[2].y, 1.0f);
  EXPECT_EQ(m.centre[0], 0.5f);
  EXPECT_EQ(m.size[1], 1.0f);
  EXPECT_EQ(m.size[2], 0.0f);
  EXPECT_EQ(m.max_size, 1.0f);
  EXPECT_EQ(m.folder, "");
}

TEST(SceneMeshObj, CubesShareCornersByPositionAndBits) {
  struct row {
    bool normals;
    size_t vertices;
    size_t quads;
  };
  for (const row& r : {row{true, 24, 6}, row{false, 8, 0}}) {
    scene_mesh m;
    ASSERT_EQ(load_text(&m, cube(r.normals)), 1);
    EXPECT_EQ(m.triangle_count, 12);
    EXPECT_EQ(m.vertices.size(), r.vertices) << r.normals;
    EXPECT_EQ(m.face_quads.size(), r.quads);
    EXPECT_EQ(m.indices.size(), 36u);
    for (uint32_t i : m.indices) EXPECT_LT(i, m.vertices.size());
    EXPECT_EQ(m.size[0], 1.0f);
    EXPECT_EQ(m.centre[2], 0.5f);
  }
}

TEST(SceneMeshObj, FacesFanReferencesResolveAndFormsFollowTheFirstCorner) {
  struct row {
    const char* text;
    int32_t triangles;
    std::vector<uint32_t> indices;
    size_t vertices;
  };
  const row rows[] = {
      // The quad fan: (0, 1, 2) and (0, 2, 3).
      {"v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n", 2, {0, 1, 2, 0, 2, 3}, 4},
      // Five corners: three triangles.
      {"v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv -1 0 0\nf 1 2 3 4 5\n", 3, {0, 1, 2, 0, 2, 3, 0, 3, 4}, 5},
      // Negative references count back from the latest position.
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\n", 1, {0, 1, 2}, 3},
      // The reference 0 is the first element.
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 2 3\n", 1, {0, 1, 2}, 3},
      // A face of two corners: the missing one is the first position.
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 2 3\n", 1, {0, 1, 2}, 3},
  };
  for (const row& r : rows) {
    scene_mesh m;
    ASSERT_EQ(load_text(&m, r.text), 1) << r.text;
    EXPECT_EQ(m.triangle_count, r.triangles) << r.text;
    EXPECT_EQ(m.vertices.size(), r.vertices) << r.text;
    EXPECT_EQ(m.indices, r.indices) << r.text;
    // No o line: one entry, no group.
    EXPECT_EQ(m.group_starts, (std::vector<int32_t>{r.triangles})) << r.text;
  }
}

TEST(SceneMeshObj, CornerFormsWithoutTheirLists) {
  // "%d/%d" without vt: zero texcoords; "%d//%d" without vn: computed normals.
  scene_mesh a;
  ASSERT_EQ(load_text(&a, "o a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/1 2/2 3/3\n"), 1);
  EXPECT_EQ(a.has_texcoords, 0);
  for (const mesh_vertex& v : a.vertices) EXPECT_EQ(v.texcoord[0] + v.texcoord[1], 0.0f);
  scene_mesh b;
  ASSERT_EQ(load_text(&b, "o b\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1//1 2//1 3//1\n"), 1);
  EXPECT_EQ(b.has_normals, 1);
  EXPECT_EQ(b.face_quads.size(), 1u);
  EXPECT_EQ(b.face_quads[0], (std::array<int32_t, 4>{0, 1, 2, 2}));
  for (const mesh_vertex& v : b.vertices) EXPECT_NEAR(v.normal[2], 1.0f, 1e-6f);
  // With texcoords and normals read from the file.
  scene_mesh c;
  ASSERT_EQ(load_text(&c, "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5 0.25\nvn 0 1 0\nf 1/1/1 2/1/1 3/1/1\n"), 1);
  EXPECT_EQ(c.vertices[1].texcoord[0], 0.5f);
  EXPECT_EQ(c.vertices[1].texcoord[1], 0.25f);
  EXPECT_EQ(c.vertices[2].normal[1], 1.0f);
  // Forcing normals replaces the file's.
  scene_mesh d;
  ASSERT_EQ(load_text(&d, "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 1 0\nf 1//1 2//1 3//1\n", 1), 1);
  EXPECT_NEAR(d.vertices[0].normal[2], 1.0f, 1e-6f);
}

TEST(SceneMeshObj, GroupsMaterialsAndLibraries) {
  scene_mesh m;
  ASSERT_EQ(load_text(&m, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\no first two words\nf 1 2 3\nf 1 2 3\n"
                          "o v f 1 2 3\nf 1 2 3\nmtllib x.mtl\nusemtl anything\nf 1 2 3\n"),
            1);
  // The triangle before the first o belongs to no group; a name of several words is one name.
  EXPECT_EQ(m.group_starts, (std::vector<int32_t>{1, 3, 5}));
  EXPECT_EQ(m.library_count, 1);
  ASSERT_EQ(m.materials.size(), 1u);
  EXPECT_EQ(m.materials[0].opacity, 0.0f);
  EXPECT_TRUE(m.material_ids.empty());
  for (int32_t mat : m.triangle_materials) EXPECT_EQ(mat, 0);
}

TEST(SceneMeshObj, DamagedInputLoadsWhatFits) {
  const std::string long_word(300, 'x');
  const std::string long_line = "# " + std::string(600, 'a') + "\n";
  struct row {
    std::string text;
    int32_t triangles;
  };
  const row rows[] = {
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2", 1},            // truncated
      {long_word + " 1 2\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", 1},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\nf 1 2 3\nf 9 1 2\n", 1},  // past the positions
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/2 3/1\nf 1/1 2/1 3/1\n", 1},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//2 3//1\n", 0},
      {"o name v f 1 2 3\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", 1},
      {"f 1 2 3\n", 0},  // no positions at all
      {long_line + "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", 1},
      {"v 1 2 3\n" + std::string(600, '7') + "\nf 1 1 1\n", 1},
      {"v 0 0 0\nv 1 0 0\nv 1 2\n3 f 1 2 3\nf 1 2 1\n", 1},  // the passes disagree
      {"", 0},
  };
  for (const row& r : rows) {
    scene_mesh m;
    ASSERT_EQ(load_text(&m, r.text), 1) << r.text.substr(0, 60);
    EXPECT_EQ(m.triangle_count, r.triangles) << r.text.substr(0, 60);
    EXPECT_EQ(m.indices.size(), static_cast<size_t>(m.triangle_count) * 3);
    EXPECT_EQ(m.triangle_materials.size(), static_cast<size_t>(m.triangle_count));
    EXPECT_EQ(m.positions.size(), static_cast<size_t>(m.position_count) * 3);
    for (uint32_t i : m.indices) EXPECT_LT(i, m.vertices.size());
    EXPECT_EQ(m.group_starts.back(), m.triangle_count);
    for (const mesh_vertex& v : m.vertices)
      for (float c : v.normal) EXPECT_FALSE(std::isnan(c));
  }
  // An empty file: no triangle, no group, the default material, no batch, zero bounds.
  scene_mesh e;
  ASSERT_EQ(load_text(&e, ""), 1);
  EXPECT_EQ(e.group_starts.size(), 1u);
  EXPECT_EQ(e.batch_count, 0);
  EXPECT_EQ(e.materials.size(), 1u);
  EXPECT_EQ(e.max_size, 0.0f);
  EXPECT_EQ(e.centre[0], 0.0f);
}

TEST(SceneMeshObj, SecondLoadStartsEmpty) {
  scene_mesh m;
  ASSERT_EQ(load_text(&m, cube(true)), 1);
  ASSERT_EQ(load_text(&m, triangle_obj), 1);
  EXPECT_EQ(m.vertices.size(), 3u);
  EXPECT_EQ(m.vertex_lookup.size(), 3u);
  EXPECT_EQ(m.triangle_points.size(), 3u);
  EXPECT_TRUE(m.face_quads.empty());
  EXPECT_EQ(m.materials.size(), 1u);
}

TEST(SceneMeshObj, RandomMirrorFlipsTheSamePositionsAndUsesTheScenesGenerator) {
  std::string text = "o m\n";
  for (int i = 1; i <= 16; ++i) text += "v " + std::to_string(i) + " 0 0\n";
  text += "f 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n";
  eng_srand(77);
  const int32_t engine_next = [] { uint32_t s = eng_rand_state(); return eng_rand_r(&s); }();
  scene_mesh a, b;
  ASSERT_EQ(a.random_mirror, 1);
  load_text(&a, text, 0, true);
  load_text(&b, text, 0, true);
  EXPECT_EQ(a.positions, b.positions);
  // The sign flips follow the scene's own sequence from 123456; the thread's is untouched.
  uint32_t s = 123456;
  for (int i = 0; i < 16; ++i) {
    const bool flip = (eng_rand_r(&s) & 1) == 0;
    EXPECT_EQ(a.positions[static_cast<size_t>(i) * 3], flip ? -(i + 1.0f) : i + 1.0f) << i;
    EXPECT_EQ(std::signbit(a.positions[static_cast<size_t>(i) * 3 + 1]), flip) << i;
  }
  EXPECT_EQ(eng_rand(), engine_next);
}

TEST(SceneMeshObj, FilesFoldersAndTheLoadLine) {
  testsup::ScratchDir dir;
  {
    std::ofstream(dir.path() + "/t.obj") << triangle_obj;
  }
  struct row {
    std::string path;
    int result;
  };
  const row rows[] = {{dir.path() + "/t.obj", 1}, {dir.path() + "/missing.obj", 0}};
  for (const row& r : rows) {
    scene_mesh m;
    testing::internal::CaptureStdout();
    EXPECT_EQ(scene_mesh_load(&m, r.path.c_str(), 0), r.result) << r.path;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Obj Load: " + r.path + "\n");
    EXPECT_EQ(m.random_mirror, 0);
    EXPECT_EQ(m.loaded, r.result);
    if (r.result) {
      EXPECT_EQ(m.folder, dir.path() + "/");
      EXPECT_EQ(m.triangle_count, 1);
      // Loads of the caller's paths never mirror.
      EXPECT_EQ(m.positions[3], 1.0f);
    }
  }
  // The folder rule on in-memory loads: backslash first, else slash, else empty.
  const char* names[][2] = {{"a/b/c.obj", "a/b/"}, {"a\\b/c.obj", "a\\"}, {"c.obj", ""}};
  for (const auto& n : names) {
    scene_mesh m;
    scene_mesh_load_bytes(&m, n[0], reinterpret_cast<const uint8_t*>(triangle_obj), std::strlen(triangle_obj), 0);
    EXPECT_EQ(m.folder, n[1]) << n[0];
  }
}

TEST(SceneMeshRecord, BatchesBoundsNormalsAndTangents) {
  scene_mesh m;
  ASSERT_EQ(load_text(&m, "o five\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 3\nf 1 2 3\nf 1 2 3\nf 1 2 3\n"), 1);
  ASSERT_EQ(m.batch_count, 1);
  EXPECT_EQ(m.batches[0].triangle_count, 5);
  m.triangle_materials = {0, 0, 1, 1, 0};
  scene_mesh_build_batches(&m);
  ASSERT_EQ(m.batch_count, 3);
  const int32_t first[] = {0, 6, 12}, count[] = {2, 2, 1};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(m.batches[static_cast<size_t>(k)].first_index, first[k]);
    EXPECT_EQ(m.batches[static_cast<size_t>(k)].triangle_count, count[k]);
  }
  // Larger opacity first.
  mesh_material clear_one;
  clear_one.opacity = 0.5f;
  m.materials.push_back(clear_one);
  m.triangle_materials = {1, 0, 0, 0, 0};
  scene_mesh_build_batches(&m);
  ASSERT_EQ(m.batch_count, 2);
  EXPECT_EQ(m.batches[0].first_index, 3);
  EXPECT_EQ(m.batches[1].first_index, 0);

  // Tangents of the triangle with texcoords (0, 0), (1, 0), (0, 1).
  scene_mesh t;
  ASSERT_EQ(load_text(&t, "o t\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n"), 1);
  scene_mesh_compute_tangents(&t);
  EXPECT_EQ(t.has_tangents, 1);
  for (const mesh_vertex& v : t.vertices) {
    EXPECT_NEAR(v.tangent[0], 1.0f, 1e-6f);
    EXPECT_NEAR(v.bitangent[1], 1.0f, 1e-6f);
    EXPECT_EQ(v.tangent_sign, -1.0f);
  }
  // Equal texcoords: the fixed frame; a tangent along the normal stays zero, never NaN.
  for (mesh_vertex& v : t.vertices) {
    v.texcoord[0] = v.texcoord[1] = 0.5f;
    v.normal[0] = 1;
    v.normal[1] = v.normal[2] = 0;
  }
  scene_mesh_compute_tangents(&t);
  for (const mesh_vertex& v : t.vertices) {
    EXPECT_EQ(length(v.tangent), 0.0f);
    EXPECT_FALSE(std::isnan(v.tangent_sign));
  }

  // A vertex shared by two triangles of different areas: the area-weighted direction.
  scene_mesh w;
  ASSERT_EQ(load_text(&w, "o w\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 2\nv 0 2 0\nf 1 2 3\nf 1 4 5\n"), 1);
  // Triangle 1: normal (0, 0, 1) area 0.5; triangle 2: (-4, 0, 0) area 2.
  const float* n = w.vertices[0].normal;
  EXPECT_NEAR(n[0], -4 / std::sqrt(17.0f), 1e-6f);
  EXPECT_NEAR(n[2], 1 / std::sqrt(17.0f), 1e-6f);
  EXPECT_NEAR(length(n), 1.0f, 1e-6f);
}

TEST(SceneMeshRecord, DegenerateTrianglesLeaveZeroNormals) {
  scene_mesh m;
  ASSERT_EQ(load_text(&m, "o d\nv 1 1 1\nv 1 1 1\nv 1 1 1\nv 5 5 5\nf 1 2 3\n"), 1);
  for (const mesh_vertex& v : m.vertices) EXPECT_EQ(length(v.normal), 0.0f);
  EXPECT_EQ(m.size[0], 0.0f);
}

TEST(SceneMeshRecord, UnloadedAndEmptyMeshesDrawNothing) {
  // Without a context: the calls return before any GL; the hook still sees them.
  static std::vector<int32_t> seen;
  seen.clear();
  scene_mesh_draw_hook = [](const scene_mesh*, int32_t g) { seen.push_back(g); };
  scene_mesh m;
  scene_mesh_draw(&m, -1);
  scene_mesh_draw(nullptr, 0);
  scene_mesh_draw_hook = nullptr;
  EXPECT_EQ(seen, (std::vector<int32_t>{-1, 0}));
}

TEST(SceneRandom, CallersStateStepsByTheEnginesFormula) {
  // The first values of the 15-bit generator from seed 1, on a caller's state and the thread's.
  uint32_t s = 1;
  eng_srand(1);
  for (int32_t expected : {41, 18467, 6334, 26500, 19169}) {
    EXPECT_EQ(eng_rand_r(&s), expected);
    EXPECT_EQ(eng_rand(), expected);
  }
  EXPECT_EQ(s, eng_rand_state());
}
