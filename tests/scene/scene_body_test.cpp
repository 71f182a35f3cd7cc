// The animated figure: frame choice and blending, stepping, and the bones each draw mode sends.
#include "scene/toolkit/body.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/cfg.h"
#include "core/mem.h"
#include "glout/glout.h"
#include "platform/plat_gl.h"
#include "scene/toolkit/scene_mesh.h"
#include "tests/scene/scene_test_fbo.h"
#include "tests/scene/scene_gl_fixture.h"
#include "tests/test_support.h"

namespace {
// A root moving along x by 10, 20, 30, 40 over four frames, holding "chest" with three children.
const char* const four_frames =
    "ROOT hip\n{\nOFFSET 0 0 0\nCHANNELS 3 Xposition Yposition Zposition\n"
    "JOINT chest\n{\nOFFSET 0 1 0\nCHANNELS 3 Zrotation Xrotation Yrotation\n"
    "JOINT lCollar\n{\nOFFSET 1 0 0\nCHANNELS 3 Zrotation Xrotation Yrotation\nEnd Site\n{\nOFFSET 1 0 0\n}\n}\n"
    "JOINT rCollar\n{\nOFFSET -1 0 0\nCHANNELS 3 Zrotation Xrotation Yrotation\nEnd Site\n{\nOFFSET -1 0 0\n}\n}\n"
    "JOINT neck\n{\nOFFSET 0 1 0\nCHANNELS 3 Zrotation Xrotation Yrotation\nEnd Site\n{\nOFFSET 0 1 0\n}\n}\n"
    "}\n}\nMOTION\nFrames: 4\nFrame Time: 0.04\n"
    "10 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n20 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "30 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n40 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";

// Filled through scene_mesh_draw_hook in call order, because the tests compare the whole sequence
// of groups and not just the set. The fixture empties it before each test.
std::vector<int32_t> groups_drawn;
// The mesh pointer is ignored, so the tests can draw with a null mesh and still see which groups
// were asked for.
void record(const scene_mesh*, int32_t group) { groups_drawn.push_back(group); }

// Writes walk.bvh into the current folder, so the caller must hold a live ScratchDir. The capture
// keeps the loader's report out of the test output.
body make_body(const std::string& text) {
  testsup::write_file("walk.bvh", text);
  testing::internal::CaptureStdout();
  body b("walk.bvh");
  testing::internal::GetCapturedStdout();
  return b;
}
}  // namespace

TEST(SceneBody, FramesChooseAndBlendMotionFrames) {
  testsup::ScratchDir dir;
  testsup::write_file("walk.bvh", four_frames);
  testing::internal::CaptureStdout();
  body b("walk.bvh");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(b.frame, 1.0f);
  EXPECT_EQ(b.draw_mode, 1);
  // One entry is the resting state of the stack; the draw test checks that it is back to one after
  // all the modes have run.
  ASSERT_EQ(b.matrix_stack.size(), 1u);
  scene_mat4 id;
  id.set_identity();
  const struct {
    float frame, x;
  } cases[] = {{1.0f, 20}, {4.0f, 10}, {3.5f, 25}, {-1.0f, 40}, {2.25f, 32.5f}, {1e12f, 40}};
  // Root x is 10, 20, 30, 40 and element 12 holds the x position. Frame 1.0 gives the second
  // value, 20; 2.25 gives 30 + 0.25 * 10 = 32.5; 3.5 blends the last value with the first, (40 +
  // 10) / 2 = 25; 4.0 is wholly the first, 10. Frames out of range, -1 and 1e12, both give the
  // last value, 40.
  for (const auto& c : cases) {
    b.frame = c.frame;
    EXPECT_FLOAT_EQ(b.joint_matrix(b.motion->root.get(), id)[12], c.x) << c.frame;
  }
  const struct {
    float from, to;
  } steps[] = {{4.0f, 1.0f}, {2.5f, 3.5f}, {1.0f, 2.0f}};
  // A step adds one whole frame and keeps the fraction, 2.5 to 3.5. From 4.0 it goes back to 1.0,
  // so the figure loops.
  for (const auto& s : steps) {
    b.frame = s.from;
    b.update();
    EXPECT_EQ(b.frame, s.to) << s.from;
  }
}

TEST(SceneBody, MotionsWithoutFramesAreRefused) {
  testsup::ScratchDir dir;
  testsup::write_file("still.bvh", "ROOT hip\n{\nCHANNELS 1 Xposition\nEnd Site\n{\n}\n}\nMOTION\nFrames: 0\n");
  testing::internal::CaptureStdout();
  EXPECT_THROW(body("still.bvh"), fileNotFound);
  // The capture starts before the throw and is read after it, so the reason printed is checked as
  // well as the exception type, which is the same for a missing file.
  EXPECT_NE(testing::internal::GetCapturedStdout().find("File \"still.bvh\" refused: no motion frames.\n"),
            std::string::npos);
  testing::internal::CaptureStdout();
  EXPECT_THROW(body("none.bvh"), fileNotFound);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "File \"none.bvh\" not found.\n");
}

namespace {
// The scratch folder is a member, so it exists before SetUp runs and lasts through TearDown.
class SceneBodyGl : public SceneGlTest {
 protected:
  testsup::ScratchDir dir;
  void SetUp() override {
    SceneGlTest::SetUp();
    groups_drawn.clear();
    scene_mesh_draw_hook = record;
  }
  void TearDown() override {
    // The hook is global: left in place, it would go on recording draws made by later tests.
    scene_mesh_draw_hook = nullptr;
    SceneGlTest::TearDown();
  }
};

}  // namespace

TEST_F(SceneBodyGl, DrawModesAndPartTables) {
  if (!context()) GTEST_SKIP() << "no EGL/OpenGL: " << plat_gl_error();
  body b = make_body(four_frames);
  scene_test_fbo fbo(32, 32);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The view spans only -4 to 4 on each axis, which matters for the line mode below, where the
  // figure has to be moved into it.
  glOrtho(-4, 4, -4, 4, -4, 4);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  GLint depth = 0, after = 0;
  // Read before the first draw and compared at the end, so a push without its pop in one of the
  // draw modes shows up.
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);

  // Layout 1: a bone per child, each before that child's own; "chest" has three children, so
  // group 16 is drawn three times, and "hip" draws nothing.
  b.draw(nullptr, 1, 1, 1);
  // The groups between the 16s belong to lCollar, rCollar and neck in file order: 15, 14, 17.
  std::vector<int32_t> want = {16, 15, 16, 14, 16, 17};
  EXPECT_EQ(groups_drawn, want);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));

  groups_drawn.clear();
  b.draw_mode = 2;
  b.draw(nullptr, 1, 1, 1);
  // In layout 2 the hip does draw, group 11 for its one child; then group 2 comes before each
  // child of "chest", whose own groups are 4, 3 and 1.
  want = {11, 2, 4, 2, 3, 2, 1};
  EXPECT_EQ(groups_drawn, want);

  // Mode 3 visits every joint and draws nothing; mode 0 one line per bone.
  groups_drawn.clear();
  b.draw_mode = 3;
  fbo.clear();
  b.draw(nullptr, 1, 1, 1);
  EXPECT_EQ(fbo.lit(), 0);
  EXPECT_TRUE(groups_drawn.empty());
  b.draw_mode = 0;
  glPushMatrix();
  glTranslatef(-20, -1, 0);  // frame 1.0 stands the root at x 20
  fbo.clear();
  b.draw(nullptr, 1, 1, 1);
  EXPECT_GT(fbo.lit(), 0);
  glPopMatrix();
  EXPECT_EQ(b.matrix_stack.size(), 1u);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &after);
  EXPECT_EQ(after, depth);
  // GL holds an error until it is read, so this one check covers the calls made in all four modes.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
