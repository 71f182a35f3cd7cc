// The figure scenes 0, 2 and 4 on Mesa's software rasteriser: grounds without figures, camera
// set-ups at their boundaries, slot uniforms, and two figures installed here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/cfg.h"
#include "data/gen/gen_figure.h"
#include "core/mem.h"
#include "gfx/tga_writer.h"
#include "glout/glout.h"
#include "platform/plat_gl.h"
#include "scene/scene.h"
#include "scene/scene_part.h"
#include "tests/scene/scene_gl_fixture.h"
#include "tests/test_support.h"

namespace {
std::vector<int32_t> part_draws;
const scene_mesh* part_mesh = nullptr;
// Keeps the draws of the watched mesh only, since the hook is called for other meshes in the scene
// too.
void record_part_draw(const scene_mesh* m, int32_t group) {
  if (m == part_mesh) part_draws.push_back(group);
}

// A cube of side 2 about the origin, as eight corners and six four-sided faces.
const char* const box_obj =
    "v -1 -1 -1\nv 1 -1 -1\nv 1 -1 1\nv -1 -1 1\nv -1 1 -1\nv 1 1 -1\nv 1 1 1\nv -1 1 1\n"
    "f 1 2 3 4\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\nf 5 6 7 8\n";

class SceneFigureScenes : public ScenePartTest {
 protected:
  void SetUp() override {
    ScenePartTest::SetUp();
    part_draws.clear();
  }
  // Hook and watched mesh are globals, cleared before the base class tears down so that no pointer
  // into the part stays behind.
  void TearDown() override {
    scene_mesh_draw_hook = nullptr;
    part_mesh = nullptr;
    ScenePartTest::TearDown();
  }
  // Returns a copy of the picture, so that one frame can be held against the next. Mind the order:
  // s3 comes before s1 here, but scene_frame takes s1 first.
  std::vector<uint8_t> frame(int32_t fx, float t, float s3 = 0, float s1 = 0) {
    scene_frame(fx, t, t, s1, 0, s3);
    const uint8_t* p = scene_pixels();
    return std::vector<uint8_t>(p, p + 1280 * 720 * 4);
  }
  // The walks differ in length, and figure B uses draw mode 2, so the groups drawn tell which
  // figure is showing. A failed ASSERT in here leaves only this helper; the calling test goes on.
  void install_figures(Prototype_Part_main* part) {
    testsup::write_file("walk_a.bvh", gen_walking_bvh(8));
    testsup::write_file("walk_b.bvh", gen_walking_bvh(5));
    testing::internal::CaptureStdout();
    part->figure_a = new body("walk_a.bvh");
    part->figure_b = new body("walk_b.bvh");
    testing::internal::GetCapturedStdout();
    part->figure_b->draw_mode = 2;
    const std::string obj = gen_figure_parts_obj();
    ASSERT_EQ(scene_mesh_load_bytes(&part->mesh[0], "parts.obj", reinterpret_cast<const uint8_t*>(obj.data()), obj.size(), 0), 1);
  }
};

// Pixels are B, G, R, A; rows count from the bottom of the GL picture.
std::tuple<int, int, int, int> px(const std::vector<uint8_t>& f, int x, int y) {
  // Four bytes a pixel in rows of 1280: x 640, y 100 starts at byte (128000 + 640) * 4 = 514560.
  const size_t i = (static_cast<size_t>(y) * 1280 + static_cast<size_t>(x)) * 4;
  return {f[i + 2], f[i + 1], f[i], f[i + 3]};
}

// Counts pixels, not bytes: one that differs in several channels counts once. Both frames must
// have the same size, as only the first one's is looked at.
size_t differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t n = 0;
  for (size_t i = 0; i < a.size(); i += 4) n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] || a[i + 3] != b[i + 3];
  return n;
}

void expect_scene0_ground(const std::vector<uint8_t>& f, const char* what) {
  for (int y = 0; y < 720; ++y) {
    // The ground ends near row 360. Six rows around it are left out, so the exact place of the
    // edge does not matter.
    if (y >= 357 && y <= 362) continue;  // the horizon
    // Below the horizon is the opaque ground, 0.4 and 0.2 of 255 being 102 and 51; above it is the
    // background with alpha 0.
    const auto want = y < 360 ? std::make_tuple(102, 0, 51, 255) : std::make_tuple(51, 0, 51, 0);
    for (int x = 0; x < 1280; x += 7) ASSERT_EQ(px(f, x, y), want) << what << " at " << x << ", " << y;
  }
}
}  // namespace

TEST_F(SceneFigureScenes, WithoutFiguresTheGroundsAlone) {
  if (!context()) GTEST_SKIP() << "no EGL/OpenGL: " << plat_gl_error();
  Prototype_Part_main* part = make_part();
  ASSERT_NE(part, nullptr);
  expect_scene0_ground(frame(0, 3), "fx 0");
  // Another scene is drawn in between to show that it leaves behind no GL state that changes scene
  // 0.
  frame(7, 3);
  expect_scene0_ground(frame(0, 3), "fx 0 after fx 7");

  // Scene 2: the clear colour and the five strip colours, nothing else.
  std::vector<std::tuple<int, int, int, int>> allowed = {{0, 0, 0, 0}};
  for (int k = 0; k <= 4; ++k) {
    // The strips darken in fifths: the factors 1, 0.8, 0.6, 0.4 and 0.2 give red 102, 82, 61, 41
    // and 20.
    const float c = 1 - k / 5.0f;
    allowed.emplace_back(static_cast<int>(std::lround(0.4f * c * 255)), 0, static_cast<int>(std::lround(0.2f * c * 255)), 255);
  }
  const std::vector<uint8_t> f2 = frame(2, 5);
  std::set<std::tuple<int, int, int, int>> seen;
  for (int y = 0; y < 720; y += 3)
    for (int x = 0; x < 1280; x += 3) {
      const auto [r, g, b, a] = px(f2, x, y);
      bool ok = false;
      for (const auto& [wr, wg, wb, wa] : allowed)
        ok |= std::abs(r - wr) <= 1 && g == wg && std::abs(b - wb) <= 1 && a == wa;
      ASSERT_TRUE(ok) << x << ", " << y << ": " << r << " " << g << " " << b << " " << a;
      seen.insert(px(f2, x, y));
    }
  // An empty picture or a single flat colour would pass the loop above; three colours or more mean
  // that strips were really drawn.
  EXPECT_GT(seen.size(), 2u);
  // Scene 4 with no mesh 6 and no figure: black.
  const std::vector<uint8_t> f4 = frame(4, 20);
  // Every byte is checked, so alpha has to be 0 as well.
  for (size_t i = 0; i < f4.size(); ++i) ASSERT_EQ(f4[i], 0) << i;
}

TEST_F(SceneFigureScenes, BoundaryInstantsTakeTheLaterSetUp) {
  if (!context()) GTEST_SKIP() << "no EGL/OpenGL: " << plat_gl_error();
  Prototype_Part_main* part = make_part();
  ASSERT_NE(part, nullptr);
  // Without mesh 6 scene 4 would stay black, and its two pictures would be alike whatever the
  // camera did.
  ASSERT_EQ(scene_mesh_load_bytes(&part->mesh[6], "box.obj", reinterpret_cast<const uint8_t*>(box_obj), std::string(box_obj).size(), 0), 1);
  const struct {
    int fx;
    float t;
  } cases[] = {{2, 20}, {2, 35}, {4, 16}};
  for (const auto& c : cases) {
    // A boundary instant must already use the set-up that follows it. If it still used the earlier
    // one, the picture a millisecond later would jump.
    const std::vector<uint8_t> at = frame(c.fx, c.t), after = frame(c.fx, c.t + 0.001f);
    // One pixel in a hundred, 9216 of 921600, is allowed for the small movement within that
    // millisecond.
    EXPECT_LT(differing(at, after), at.size() / 4 / 100) << c.fx << " at " << c.t;
  }
}

TEST_F(SceneFigureScenes, SlotOneProgramColoursTheGroundBySlider0) {
  if (!context()) GTEST_SKIP() << "no EGL/OpenGL: " << plat_gl_error();
  testsup::write_file("dat/test/v1.glsl", "#version 120\nvoid main(void){gl_Position=ftransform();}\n");
  // The colour is the uniform alone, so a ground pixel shows directly what value reached the
  // program.
  testsup::write_file("dat/test/f1.glsl",
                      "#version 120\nuniform float Slider0;\nvoid main(void){gl_FragColor=vec4(Slider0,0.0,0.0,1.0);}\n");
  Prototype_Part_main* part = make_part();
  ASSERT_NE(part, nullptr);
  testing::internal::CaptureStdout();
  scene_shader_build(&part->shaders, "dat//test//v1.glsl", "dat//test//f1.glsl", 1);
  testing::internal::GetCapturedStdout();
  for (float s1 : {0.0f, 1.0f}) {
    const std::vector<uint8_t> f = frame(0, 3, 0, s1);
    // Row 100 lies well inside the ground. Slider values 0 and 1 must come out as red 0 and 255.
    EXPECT_EQ(px(f, 640, 100), std::make_tuple(s1 > 0 ? 255 : 0, 0, 0, 255)) << s1;
  }
}

TEST_F(SceneFigureScenes, FiguresByStoredSlider3) {
  if (!context()) GTEST_SKIP() << "no EGL/OpenGL: " << plat_gl_error();
  Prototype_Part_main* part = make_part();
  ASSERT_NE(part, nullptr);
  install_figures(part);
  // Set after the figures are installed, so that only draws of the body parts loaded into mesh 0
  // are recorded.
  part_mesh = &part->mesh[0];
  scene_mesh_draw_hook = record_part_draw;
  // Figure A draws layout 1 (no group 11), figure B layout 2 (the hip's group 11).
  const struct {
    float s3;
    bool b;
  } picks[] = {{0.5f, true}, {0.4999f, false}, {0.9f, true}, {0, false}};
  // The switch is at 0.5, which already picks figure B, while 0.4999 still picks A.
  for (const auto& p : picks) {
    part_draws.clear();
    frame(0, 3, p.s3);
    // Stops the test before the next line would read the first element of an empty list.
    ASSERT_FALSE(part_draws.empty());
    EXPECT_EQ(part_draws[0] == 11, p.b) << p.s3;
  }
  part->figure_b->draw_mode = 1;
  const struct {
    int fx;
    float t;
  } shows[] = {{0, 3}, {2, 5}, {4, 27}};
  // Slider 3 at 0.7 shows figure B, now in layout 1, in each of the three scenes.
  for (const auto& s : shows) {
    const std::vector<uint8_t> with = frame(s.fx, s.t, 0.7f);
    // Kept in the build folder for looking at.
    const std::string view = testsup::build_dir() + "/scene_figures_fx" + std::to_string(s.fx) + ".tga";
    EXPECT_EQ(tga_save(view.c_str(), with.data(), 1280, 720, 2, false), 0);
    size_t changed;
    {
      body* a = part->figure_a;
      body* b = part->figure_b;
      // The same instant is drawn again without figures, so the difference is the figure alone.
      // The pointers must be put back afterwards, or the next round would have no figure and both
      // bodies would be lost.
      part->figure_a = part->figure_b = nullptr;
      changed = differing(with, frame(s.fx, s.t, 0.7f));
      part->figure_a = a, part->figure_b = b;
    }
    EXPECT_GT(changed, 50u) << "fx " << s.fx;
  }
}
