#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "core/log.h"
#include "gfx/clip.h"
#include "gfx/lines.h"
#include "gfx/project.h"
#include "tests/gfx/raster_fixture.h"
#include "tests/test_support.h"

namespace {
// A mesh of `v` model vertices at the given camera-space positions (no faces).
struct CamMesh {
  mesh m{};
  explicit CamMesh(const std::vector<std::array<float, 3>>& pts) {
    EXPECT_EQ(mdl_mesh_alloc(&m, static_cast<int32_t>(pts.size()), 0), 1);
    for (size_t i = 0; i < pts.size(); ++i) {
      m.vertices[i].tx = pts[i][0], m.vertices[i].ty = pts[i][1], m.vertices[i].tz = pts[i][2];
      m.vertices[i].index = static_cast<int32_t>(i);
      m.work_vertices[i] = &m.vertices[i];
    }
    m.work_vertex_count = static_cast<int32_t>(pts.size());
  }
  ~CamMesh() { mdl_mesh_free(&m); }
};

TEST(Project, ScreenPositions) {
  ScreenSize s(1280, 720);
  CamMesh cm({{100, 50, 4096}, {0, 0, 1000}, {1, 1, 8192}, {1, 1, 0}, {1, 1, -5}, {1, 1, 0.00001f},
              {1e30f, -1e30f, 1}});
  r3d_project_all(&cm.m);
  const vertex* v = cm.m.vertices;
  EXPECT_EQ(v[0].sx, 740);
  EXPECT_EQ(v[0].sy, 310);
  EXPECT_EQ(v[1].sx, 640);
  EXPECT_EQ(v[1].sy, 360);
  EXPECT_EQ(v[2].sx, 640);
  EXPECT_EQ(v[2].sy, 359);
  // At or behind the eye: projected as 0.00001 in front, never a division by <= 0.
  EXPECT_EQ(v[3].sx, v[5].sx);
  EXPECT_EQ(v[4].sy, v[5].sy);
  EXPECT_EQ(v[3].tz, 0.0f);  // the depth itself is kept for sorting
  EXPECT_EQ(v[6].sx, 1 << 30);
  EXPECT_EQ(v[6].sy, 1 << 30);

  ScreenSize odd(101, 100);
  CamMesh c2({{0, 0, 1}});
  r3d_project_visible(&c2.m);
  EXPECT_EQ(c2.m.vertices[0].sx, 50);
}

void shift_x(int32_t index, float& x, float&, float&, float ox, float, float) { x = ox + 10.0f * index; }

TEST(Transform, VisibleAndDeform) {
  mesh m{};
  ASSERT_EQ(mdl_mesh_alloc(&m, 2, 1), 1);
  m.vertices[0] = vertex{};
  m.vertices[0].x = 1, m.vertices[0].y = 2, m.vertices[0].z = 3, m.vertices[0].index = 0;
  m.vertices[1].x = -1, m.vertices[1].y = 0, m.vertices[1].z = 5, m.vertices[1].index = 1;
  m.vertices[2].x = 0, m.vertices[2].y = 0, m.vertices[2].z = 1, m.vertices[2].kind = 1;
  mat_translate(&m.matrix, 0, 0, 100);  // mesh 100 in front of the world origin
  mat4 cam;
  mat_identity(&cam);
  mat_translate(&cam, 5, 0, 0);  // camera moved right: the scene moves left
  m.work_vertices[0] = &m.vertices[0];
  m.work_vertex_count = 1;
  m.work_normals[0] = &m.vertices[2];
  m.work_normal_count = 1;
  r3d_transform_visible(&m, &cam);
  EXPECT_EQ(m.vertices[0].tx, -4.0f);
  EXPECT_EQ(m.vertices[0].ty, 2.0f);
  EXPECT_EQ(m.vertices[0].tz, 103.0f);
  EXPECT_EQ(m.vertices[1].tz, 0.0f);  // not listed
  EXPECT_EQ(m.vertices[2].tx, 0.0f);  // rotation only
  EXPECT_EQ(m.vertices[2].tz, 1.0f);

  m.vertices[0].outside = 1;
  m.vertices[0].tx = 77;
  r3d_transform_all_deform(&m, &cam, shift_x);
  EXPECT_EQ(m.vertices[0].tx, 77.0f);     // outside keeps its old values
  EXPECT_EQ(m.vertices[1].tx, 4.0f);      // -1 + 10 - 5
  EXPECT_EQ(m.vertices[1].x, -1.0f);      // the model position is never changed
  EXPECT_EQ(m.vertices[1].tz, 105.0f);

  mat4 singular{};
  m.vertices[1].tx = 12;
  r3d_transform_all_deform(&m, &singular, nullptr);
  EXPECT_EQ(m.vertices[1].tx, 12.0f);
  mdl_mesh_free(&m);
}

TEST(ModelOps, SettersStatsAndFaceLists) {
  const int64_t mem0 = mem_total.load();
  mesh m{};
  ASSERT_EQ(mdl_mesh_alloc(&m, 4, 2), 1);
  for (int i = 0; i < 4; ++i) m.vertices[i].index = i;
  m.faces[0].a = &m.vertices[0], m.faces[0].b = &m.vertices[1], m.faces[0].c = &m.vertices[2];
  m.faces[1].a = &m.vertices[1], m.faces[1].b = &m.vertices[3], m.faces[1].c = &m.vertices[2];
  const uint8_t col[3] = {9, 8, 7};
  mdl_set_color(&m, col);
  mdl_set_tag(&m, 0xabcd);
  EXPECT_EQ(m.faces[1].color.r, 9);
  EXPECT_EQ(m.faces[1].color.b, 7);
  EXPECT_EQ(m.faces[0].tag, 0xabcdu);

  const int mark = log_count();
  mdl_log_stats(&m);
  // Whole lines: a line break of their own would leave an empty line in the log.
  const std::vector<std::string> want_lines = {"face_num: 2 vertex_num: 6",
                                               "face_paint: 0 face_clip: 0 vertex_rot: 0"};
  EXPECT_EQ(testsup::log_lines_since(mark), want_lines);

  for (int run = 0; run < 2; ++run) {  // a rebuild replaces the lists
    mdl_build_face_lists(&m);
    const int want[6] = {1, 2, 2, 1, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(m.vertices[i].face_list_count, want[i]) << i;
    ASSERT_NE(m.vertices[1].face_list, nullptr);
    EXPECT_EQ(m.vertices[1].face_list->face, &m.faces[0]);
    EXPECT_EQ(m.vertices[1].face_list->next->face, &m.faces[1]);
  }

  for (int32_t len : {0, 1}) {
    std::vector<int32_t> out(6, -1);
    mdl_random_paths(out.data(), 6, &m, len);
    EXPECT_EQ(out, (std::vector<int32_t>{0, 1, 2, 1, 3, 2}));
  }
  std::vector<int32_t> paths(3 * 2 * 5, -1);
  mdl_random_paths(paths.data(), static_cast<int32_t>(paths.size()), &m, 5);
  for (size_t p = 0; p < paths.size(); p += 5)
    for (int k = 1; k < 5; ++k) {
      EXPECT_NE(paths[p + k], paths[p + k - 1]);
      EXPECT_TRUE(paths[p + k] >= 0 && paths[p + k] < 4);
    }
  std::vector<int32_t> small(4, -1);
  mdl_random_paths(small.data(), 4, &m, 5);  // room for no whole walk: nothing written
  EXPECT_EQ(small, (std::vector<int32_t>(4, -1)));
  mdl_mesh_free(&m);
  EXPECT_EQ(mem_total.load(), mem0);
}

TEST(ModelOps, DrawPath) {
  ScreenSize s(100, 100);
  mesh m{};
  ASSERT_EQ(mdl_mesh_alloc(&m, 8, 0), 1);
  for (int i = 0; i < 8; ++i) {
    m.vertices[i].tx = static_cast<float>((i % 2) * 6 - 3);
    m.vertices[i].ty = static_cast<float>(i - 4);
    m.vertices[i].tz = 1000.0f;
  }
  const int32_t path[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  const int32_t bad[4] = {0, 1, 99, -4};
  struct Case {
    const int32_t* p;
    int32_t n, maximum;
    bool drawn;
  };
  const Case cases[] = {{path, 8, 4, true}, {path, 3, 4, false}, {path, 8, 256, false},
                        {path, 8, 1, false}, {bad, 4, 4, false}};
  for (const Case& c : cases) {
    TestFrame f(100, 100);
    mdl_draw_path(f.data(), &m, c.p, c.n, 510, 0.0f, c.maximum);
    int lit = 0;
    for (uint32_t v : f.px) lit += v != 0;
    EXPECT_EQ(lit > 0, c.drawn) << c.n << " " << c.maximum;
  }
  mdl_mesh_free(&m);
}
}  // namespace

namespace {
// Control points of a path curve in front of the eye near the depth band `depth`, spread to
// about `spread` frames each side of the middle (0.7: some pieces leave the frame; thousands:
// screen positions so large that a float's last bit moves them); one point in nine lies at or
// behind depth 40 (or behind the eye), which breaks the curve there.
std::vector<float> random_curve(int32_t count, float depth, int32_t w, int32_t h, std::mt19937& rng,
                                float spread = 0.7f) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f), near(0.6f, 1.4f), behind(-20.0f, 60.0f);
  std::vector<float> pts;
  for (int32_t i = 0; i < count; ++i) {
    const float z = rng() % 9 == 4 ? behind(rng) : depth * near(rng);
    pts.push_back(unit(rng) * spread * static_cast<float>(w) / 2 * z / r3d_focal);
    pts.push_back(unit(rng) * spread * static_cast<float>(h) / 2 * z / r3d_focal);
    pts.push_back(z);
  }
  return pts;
}

using piece = std::array<int32_t, 4>;
void keep_piece(void* ctx, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  static_cast<std::vector<piece>*>(ctx)->push_back({x0, y0, x1, y1});
}

struct curve_case {
  int32_t w, h, points;
  float depth;  // picks the sample step: 0.05 below 1000, 0.1 below 5000, 0.2 past
};
const curve_case curve_cases[] = {{1280, 720, 41, 500.0f}, {1280, 720, 65, 3000.0f}, {1280, 720, 129, 8000.0f},
                                  {67, 41, 41, 700.0f},     {33, 17, 17, 2000.0f},    {7, 5, 25, 900.0f},
                                  {2, 2, 9, 400.0f},        {1, 3, 9, 400.0f}};
}  // namespace

// The pieces in blocks of samples are the pieces of the plain loop, one by one (the curves at
// 1280 x 720 take several blocks at every step size).
TEST(PathCurve, PiecesMatchThePlainLoop) {
  for (const curve_case& c : curve_cases) {
    ScreenSize s(c.w, c.h);
    std::mt19937 rng(static_cast<uint32_t>(c.w * 31 + c.points));
    for (int rep = 0; rep < 6; ++rep) {
      const std::vector<float> pts = random_curve(c.points, c.depth, c.w, c.h, rng, rep % 2 ? 0.7f : 3.0e4f);
      const auto* p = reinterpret_cast<const float(*)[3]>(pts.data());
      std::vector<piece> want, got;
      EXPECT_EQ(mdl_path_curve_lines(p, c.points, c.depth, keep_piece, &got),
                mdl_path_curve_lines_ref(p, c.points, c.depth, keep_piece, &want));
      ASSERT_EQ(got, want) << c.w << "x" << c.h << " depth " << c.depth << " curve " << rep;
      if (c.w == 1280) { EXPECT_GT(want.size(), 200u); }
    }
  }
}

// The drawn curve is its plain pieces drawn one by one as anti-aliased lines leaving out their
// first step (single points draw nothing), over noise, whole and in row windows that tile it.
TEST(PathCurve, DrawsThePlainPieces) {
  const uint8_t colour[3] = {250, 120, 30};
  for (const curve_case& c : curve_cases) {
    ScreenSize s(c.w, c.h);
    std::mt19937 rng(static_cast<uint32_t>(c.h * 57 + c.points));
    TestFrame want(c.w, c.h), got(c.w, c.h), banded(c.w, c.h);
    for (size_t i = 0; i < want.px.size(); ++i) want.px[i] = got.px[i] = banded.px[i] = static_cast<uint32_t>(rng());
    for (int rep = 0; rep < 6; ++rep) {
      const std::vector<float> pts = random_curve(c.points, c.depth, c.w, c.h, rng);
      const auto* p = reinterpret_cast<const float(*)[3]>(pts.data());
      const int32_t opacity = static_cast<int32_t>(rng() % 256);
      std::vector<piece> pieces;
      mdl_path_curve_lines_ref(p, c.points, c.depth, keep_piece, &pieces);
      for (const piece& q : pieces)
        if (q[0] != q[2] || q[1] != q[3]) gfx_line_aa(want.data(), q[0], q[1], q[2], q[3], colour, opacity, 1);
      mdl_path_curve(got.data(), p, c.points, c.depth, colour, opacity);
      for (int32_t y = 0; y < c.h; y += 3) {
        gfx_row_window rows(y, y + 3);
        mdl_path_curve(banded.data(), p, c.points, c.depth, colour, opacity);
      }
      ASSERT_EQ(got.px, want.px) << c.w << "x" << c.h << " depth " << c.depth << " curve " << rep;
      ASSERT_EQ(banded.px, want.px) << c.w << "x" << c.h << " depth " << c.depth << " curve " << rep << " in bands";
    }
  }
}
