// The object loader's folders, material reader and bounds, and the rigid's face drawing.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "core/cfg.h"
#include "core/mem.h"
#include "glout/glout.h"
#include "platform/plat_gl.h"
#include "scene/toolkit/rigid.h"
#include "tests/scene/scene_test_fbo.h"
#include "tests/scene/scene_gl_fixture.h"
#include "tests/test_support.h"

// The loader deletes the face groups it holds: it can be neither copied nor moved.
static_assert(!std::is_copy_constructible_v<objloader> && !std::is_copy_assignable_v<objloader>);
static_assert(!std::is_move_constructible_v<objloader> && !std::is_move_assignable_v<objloader>);

namespace {
void expect_rgba(const float* c, float r, float g, float b, float a) {
  EXPECT_FLOAT_EQ(c[0], r);
  EXPECT_FLOAT_EQ(c[1], g);
  EXPECT_FLOAT_EQ(c[2], b);
  EXPECT_FLOAT_EQ(c[3], a);
}

// Loads text as "o/m.mtl" into a fresh loader of "o/x.obj" and returns its one group.
face_group load_mtl(const std::string& text) {
  // The constructor throws when the object file is missing, so an empty one has to exist first.
  testsup::write_file("o/x.obj", "");
  testsup::write_file("o/m.mtl", text);
  objloader l("o/x.obj");
  l.load_materials("m.mtl");
  EXPECT_EQ(l.groups.size(), 1u);
  // Returns a copy, made before l goes out of scope and deletes the group.
  return *l.groups[0];
}
}  // namespace

TEST(SceneObjloader, FoldersAndMissingFiles) {
  testsup::ScratchDir dir;
  testsup::write_file("Other/obj/leftforeleg.obj", "");
  testsup::write_file("leg.obj", "");
  testsup::write_file("a\\b.obj", "");
  // The folder runs up to and including the last '/'. A backslash does not separate folders, so
  // the third path has none.
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {{"Other/obj/leftforeleg.obj", "Other/obj/"}, {"leg.obj", ""}, {"a\\b.obj", ""}};
  for (const auto& c : cases) {
    objloader l(c.path);
    EXPECT_EQ(l.folder, c.folder) << c.path;
    EXPECT_EQ(l.spare_scalar, 1.0f);
    EXPECT_TRUE(l.positions.empty() && l.groups.empty());
  }

  testing::internal::CaptureStdout();
  EXPECT_THROW(objloader("Other/obj/leftforearm.obj"), fileNotFound);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "file \"Other/obj/leftforearm.obj\" not found\n");

  objloader l("Other/obj/leftforeleg.obj");
  // A marker value: a failed load must leave the state as it was and add no group.
  l.mtl_state = 6;
  testing::internal::CaptureStdout();
  EXPECT_THROW(l.load_materials("none.mtl"), fileNotFound);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "file \"Other/obj/none.mtl\" not found\n");
  EXPECT_TRUE(l.groups.empty());
  EXPECT_EQ(l.mtl_state, 6);
}

TEST(SceneObjloader, MaterialColours) {
  testsup::ScratchDir dir;
  face_group g = load_mtl("Kd 0.8 0.6 0.4\n");
  // The group is named after the material file, not after a material in it, and find_group
  // searches by that name.
  EXPECT_EQ(g.name, "m.mtl");
  expect_rgba(g.diffuse, 0.8f, 0.6f, 0.4f, 1);
  expect_rgba(g.emission, 0, 0, 0, 1);

  // Partial colours keep what they had; the fourth value after a colour is ignored.
  g = load_mtl("Kd 0.1 0.2 0.3\nKd 0.8 0.6\nKa 0.1 0.1 0.1\n");
  expect_rgba(g.diffuse, 0.8f, 0.6f, 0.3f, 1);
  expect_rgba(g.ambient, 0.1f, 0.1f, 0.1f, 1);
  // Line breaks do not matter to the reader. The word Kd ends the Ka colour after one number and
  // is then taken as a keyword itself.
  g = load_mtl("Ka 0.2 Kd 0.5 0.5 0.5 Ks 0.1 0.2 0.3 0.9");
  expect_rgba(g.ambient, 0.2f, 0.2f, 0.2f, 1);
  expect_rgba(g.diffuse, 0.5f, 0.5f, 0.5f, 1);
  expect_rgba(g.specular, 0.1f, 0.2f, 0.3f, 1);

  // Only the token that starts with '#' is skipped; keywords are case-sensitive.
  g = load_mtl("# Kd 1 1 1\n");
  expect_rgba(g.diffuse, 1, 1, 1, 1);
  g = load_mtl("kd 1 1 1\nnewmtl skin\nNs 96.0\nd 0.5\nillum 2\n");
  // None of the words above is a colour keyword the reader knows, so the group must still equal a
  // freshly made one.
  const face_group defaults;
  expect_rgba(g.diffuse, defaults.diffuse[0], defaults.diffuse[1], defaults.diffuse[2], defaults.diffuse[3]);
  expect_rgba(g.ambient, defaults.ambient[0], defaults.ambient[1], defaults.ambient[2], defaults.ambient[3]);

  // Two materials make one group with the colours read last; words that are no number store 0.
  g = load_mtl("newmtl a\nKd 1 0 0\nnewmtl b\nKd 0 1 abc\nKs 2e-1 .5x\n");
  EXPECT_EQ(g.name, "m.mtl");
  expect_rgba(g.diffuse, 0, 1, 0, 1);
  // A number is read as far as it goes, so .5x gives 0.5, whereas abc above has no number at its
  // start and stores 0.
  expect_rgba(g.specular, 0.2f, 0.5f, 0, 1);
  g = load_mtl("");
  EXPECT_TRUE(g.faces.empty());
  expect_rgba(g.emission, 0, 0, 0, 1);
}

TEST(SceneObjloader, GroupsByNameAndBounds) {
  testsup::ScratchDir dir;
  testsup::write_file("x.obj", "");
  testsup::write_file("a.mtl", "Kd 1 0 0");
  testsup::write_file("b.mtl", "Kd 0 1 0");
  objloader l("x.obj");
  // The first file is loaded twice; looking it up must give its first place, 0.
  for (const char* n : {"a.mtl", "b.mtl", "a.mtl"}) l.load_materials(n);
  int32_t at = -7;
  EXPECT_TRUE(l.find_group(&at, "b.mtl"));
  EXPECT_EQ(at, 1);
  EXPECT_TRUE(l.find_group(&at, "a.mtl"));
  EXPECT_EQ(at, 0);
  // Names must match in full. A failed search returns false and leaves the index at its last
  // value.
  EXPECT_FALSE(l.find_group(&at, "a.mt"));
  EXPECT_EQ(at, 0);

  l.compute_bounds();  // no positions: the box stays
  EXPECT_EQ(l.local_corners[6].x, 0.0f);
  // The lowest and highest values are taken per axis, from different points: low (-5, -1, 1), high
  // (1, 2, 4). The centre x is then (-5 + 1) / 2 = -2.
  l.positions = {{-5, 1, 1}, {1, 2, 3}, {0, -1, 4}};
  l.compute_bounds();
  EXPECT_EQ(l.local_corners[0].x, -5.0f);
  EXPECT_EQ(l.local_corners[0].y, -1.0f);
  EXPECT_EQ(l.local_corners[6].z, 4.0f);
  EXPECT_EQ(l.local_centre.x, -2.0f);
}

namespace {
class SceneRigidGl : public SceneGlTest {
 protected:
  testsup::ScratchDir dir;
};

}  // namespace

TEST_F(SceneRigidGl, FacesOutsideTheListsAreSkipped) {
  if (!context()) GTEST_SKIP() << "no EGL/OpenGL: " << plat_gl_error();
  testsup::write_file("Other/obj/leg.obj", "");
  testsup::write_file("Other/obj/leg.mtl", "Kd 1 0 0");
  rigid r("Other/obj/leg.obj");
  EXPECT_TRUE(r.visible);
  r.loader->load_materials("leg.mtl");
  // This copies pointers, so faces set through r.groups are those of the loader's own groups. The
  // loader still deletes them and has to outlive their use here.
  r.groups = r.loader->groups;
  r.positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}, {0.5f, 0.5f, 0}};
  r.normals.assign(4, {0, 0, 1});
  // Face indices count from 1. With four positions, bad points past the end with 5 and zero lies
  // before the start with 0; one such index is enough to skip the whole face.
  obj_face good, bad, zero;
  good.v[0] = 1, good.v[1] = 2, good.v[2] = 3;
  bad.v[0] = 2, bad.v[1] = 5, bad.v[2] = 3;
  zero.v[0] = 0, zero.v[1] = 2, zero.v[2] = 4;
  r.groups[0]->faces = {bad, good, zero};
  scene_test_fbo fbo(32, 32);
  // With both matrices at identity the positions are already clip coordinates. The good triangle
  // has area 0.5 out of 4, about 128 of the 1024 pixels, which is why more than 100 are expected.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glColor3f(1, 1, 1);
  r.transform[10] = 1;
  // A copy of the three-face list, kept while the good face is drawn alone for the reference
  // count.
  const auto groups = r.groups[0]->faces;
  r.groups[0]->faces = {good};
  r.draw_faces();
  const int alone = fbo.lit();
  // Stops the test here if nothing was drawn, since two empty pictures would also compare equal.
  ASSERT_GT(alone, 100);
  r.groups[0]->faces = groups;
  // Cleared before each drawing, so that lit counts the pixels of that drawing only.
  fbo.clear();
  r.draw_faces();
  EXPECT_EQ(fbo.lit(), alone);
  fbo.clear();
  r.draw();
  EXPECT_GT(fbo.lit(), 0);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  fbo.clear();
  // An invisible rigid must leave the cleared picture black.
  r.visible = false;
  r.draw();
  EXPECT_EQ(fbo.lit(), 0);
  fbo.clear();
  r.transform.scale_diagonal(0.1f, 0.1f, 0.1f);
  r.draw_lit({});
  EXPECT_GT(fbo.lit(), 0);
  float diffuse[4];
  // The colour comes from the Kd line of leg.mtl, so this shows that draw_lit hands the group's
  // material to GL.
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  EXPECT_EQ(diffuse[0], 1.0f);
  EXPECT_EQ(diffuse[1], 0.0f);
  GLint depth = 0;
  // A depth of 1 is the bottom of the stack: the drawings above popped every matrix they pushed.
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(SceneRigid, MissingFileLeavesNoRigid) {
  testsup::ScratchDir dir;
  testing::internal::CaptureStdout();
  // The loader's exception passes out through the rigid's constructor, after the loader has
  // printed its message.
  EXPECT_THROW(rigid("Other/obj/leftforearm.obj"), fileNotFound);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "file \"Other/obj/leftforearm.obj\" not found\n");
}
