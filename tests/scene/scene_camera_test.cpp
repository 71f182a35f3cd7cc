// The camera's control modes: whole-degree turns from eighths, limited Euler angles, orbiting.
#include "scene/toolkit/camera.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// The identity with its z axis reversed, the state from which camera transforms start. This is why
// a move along the camera's own z shows up with the opposite sign in element 14.
scene_mat4 start_transform() {
  scene_mat4 m;
  m.set_identity();
  m[10] = -1.0f;
  return m;
}

// Compares exactly, without tolerance, so the expected matrix has to be built with the same calls
// in the same order as the camera uses.
void expect_matrix(const scene_mat4& a, const scene_mat4& b) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a[i], b[i]) << "element " << i;
}
}  // namespace

TEST(SceneCamera, ConstructionAndReset) {
  camera c;
  EXPECT_EQ(c.control_mode, 0);
  EXPECT_EQ(c.distance, 10.0f);
  expect_matrix(c.transform, start_transform());
  scene_mat4 base = start_transform();
  base.rotate_y_deg(180);
  expect_matrix(c.base_matrix, base);
  for (const scene_mat4& m : c.matrices) expect_matrix(m, start_transform());

  testing::internal::CaptureStdout();
  camera named("cam", 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1\n");
  EXPECT_EQ(named.name, "cam");
  EXPECT_EQ(named.control_mode, 1);

  // Gives the angles and position something to lose: -80 eighths is a turn of 10 degrees about x
  // and 16 eighths is 2 degrees about y.
  named.control(-80, 16, 0, 1, 2, 3);
  named.distance = 4;
  named.target.set(1, 2, 3);
  const scene_mat4 moved = named.transform;
  // A reset puts back the distance, from 4 to 10, and the angles. The target, the control mode and
  // the transform stay as they were.
  named.reset();
  EXPECT_EQ(named.distance, 10.0f);
  EXPECT_EQ(named.euler.x, 0.0f);
  EXPECT_EQ(named.euler.y, 0.0f);
  EXPECT_EQ(named.target.z, 3.0f);
  EXPECT_EQ(named.control_mode, 1);
  expect_matrix(named.transform, moved);
}

TEST(SceneCamera, TurnsInEighthsOfADegree) {
  // Mode 0 divides by 8 and cuts towards zero: 7 and -7 give 0, 17 gives 2, 24 gives 3. Mode 2
  // divides by 4: 3 gives 0, -12 gives 3 degrees, 5 gives 1. The sign is reversed about x and y
  // but kept about z.
  struct Case {
    int32_t mode;
    int32_t ra, rb, rc;
    int32_t deg_x, deg_y, deg_z;  // the whole-degree turns expected
  } cases[] = {
      {0, 7, 0, 0, 0, 0, 0},    {0, -8, 0, 0, 1, 0, 0},  {0, 8, 0, 0, -1, 0, 0},  {0, -7, 0, 0, 0, 0, 0},
      {0, 0, 17, 0, 0, -2, 0},  {0, 0, 0, 24, 0, 0, 3},  {2, 3, 0, 0, 0, 0, 0},   {2, 4, 0, 0, -1, 0, 0},
      {2, 0, -12, 0, 0, 3, 0},  {2, 0, 0, 5, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " inputs " << c.ra << " " << c.rb << " " << c.rc);
    camera cam("c", c.mode);
    cam.distance = 0;  // orbit at the target itself: only the turn remains
    const scene_mat4* w = cam.control(c.ra, c.rb, c.rc, 0, 0, 0);
    // The result points at the camera's own matrix, so the caller does not own it and must not
    // keep it longer than the camera.
    EXPECT_EQ(w, &cam.world_matrix);
    scene_mat4 expected = start_transform();
    // No case turns about two axes, so the order of these three calls is not put to the test.
    if (c.deg_x) expected.rotate_x_deg(c.deg_x);
    if (c.deg_y) expected.rotate_y_deg(c.deg_y);
    if (c.deg_z) expected.rotate_z_deg(c.deg_z);
    expect_matrix(cam.transform, expected);
    expect_matrix(cam.world_matrix, cam.transform);
  }
}

TEST(SceneCamera, IncrementalModeMovesAlongItsOwnAxes) {
  camera cam("c", 0);
  cam.control(0, 0, 0, 1, 2, 3);
  EXPECT_EQ(cam.transform[12], 1.0f);
  EXPECT_EQ(cam.transform[13], 2.0f);
  // The camera's z axis points to -z at the start, so 3 along it ends at -3, while x and y keep
  // their sign.
  EXPECT_EQ(cam.transform[14], -3.0f);
}

TEST(SceneCamera, EulerAnglesAreLimitedAndWrapped) {
  // Angle y wraps into one turn of 6.283186: 7.0 becomes 0.716814 and -0.1 becomes 6.183186. Angle
  // x is held within a quarter turn, 1.5707965 either way. Inputs of 80 eighths are 10 degrees
  // with the sign reversed, so rb = 80 gives -10 degrees, which then wraps to just under a full
  // turn.
  struct Case {
    float start_x, start_y;
    int32_t ra, rb;
    float x, y;
  } cases[] = {
      {0, 7.0f, 0, 0, 0, 0.716814f},
      {0, -0.1f, 0, 0, 0, 6.183186f},
      {2.0f, 1, 0, 0, 1.5707965f, 1},
      {-2.0f, 1, 0, 0, -1.5707965f, 1},
      {0, 0, -80, 0, static_cast<float>(10 * 3.141593 / 180), 0},
      {0, 0, 0, 80, 0, static_cast<float>(6.283186 - static_cast<float>(10 * 3.141593 / 180))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start_x << " " << c.start_y << " " << c.ra << " " << c.rb);
    camera cam("c", 1);
    // Set directly, so the first four cases show that the limits apply even when control gets no
    // input.
    cam.euler.set(c.start_x, c.start_y, 0);
    cam.control(c.ra, c.rb, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(cam.euler.x, c.x);
    EXPECT_FLOAT_EQ(cam.euler.y, c.y);
  }
}

TEST(SceneCamera, EulerModeRebuildsFromTheAngles) {
  camera cam("c", 1);
  // The position in elements 12 to 14 is the one part of the old transform that the rebuild keeps.
  cam.transform[12] = 5, cam.transform[13] = 6, cam.transform[14] = 7;
  cam.transform.rotate_x_deg(33);  // forgotten: the rebuild starts from the identity
  cam.euler.set(0.3f, 1.0f, -0.2f);
  cam.control(0, 0, 0, 0, 0, 0);
  scene_mat4 expected = start_transform();
  expected[12] = 5, expected[13] = 6, expected[14] = 7;
  // The order matters: turn about y, then the move, then x and z. Putting x before the move would
  // tilt its direction.
  expected.rotate_y(1.0f).translate(0, 0, 0).rotate_x(0.3f).rotate_z(-0.2f);
  expect_matrix(cam.transform, expected);
  // The same angles again must give the same matrix, which would fail if turns were added to the
  // last transform.
  cam.control(0, 0, 0, 0, 0, 0);
  expect_matrix(cam.transform, expected);
  // The move is carried through the turn about y only.
  cam.euler.set(0.5f, 0, 0);
  cam.transform[12] = cam.transform[13] = cam.transform[14] = 0;
  cam.control(0, 0, 0, 0, 0, 2);
  // With x tilted by 0.5, a move along the tilted axis would show in element 13. It stays 0 and
  // the whole move lands in element 14.
  EXPECT_FLOAT_EQ(cam.transform[12], 0);
  EXPECT_FLOAT_EQ(cam.transform[13], 0);
  EXPECT_FLOAT_EQ(cam.transform[14], -2);
}

TEST(SceneCamera, OrbitAndOtherModes) {
  camera cam("c", 2);
  // In orbit mode the sideways inputs, 5 and 5, have no effect. The third shortens the distance,
  // 10 - 2 = 8, and the camera stands that far from the target along z.
  cam.control(0, 0, 0, 5, 5, 2);
  EXPECT_EQ(cam.distance, 8.0f);
  EXPECT_EQ(cam.transform[12], 0.0f);
  EXPECT_EQ(cam.transform[13], 0.0f);
  EXPECT_EQ(cam.transform[14], 8.0f);
  cam.target.set(1, 2, 3);
  cam.control(0, 0, 0, 0, 0, -1);
  EXPECT_EQ(cam.distance, 9.0f);
  EXPECT_EQ(cam.transform[12], 1.0f);
  EXPECT_EQ(cam.transform[13], 2.0f);
  // Target z 3 and the distance 8 + 1 = 9 give 12.
  EXPECT_EQ(cam.transform[14], 12.0f);

  // In mode 3 control ignores all its inputs and just brings the world matrix in line with the
  // transform.
  camera still("s", 3);
  still.transform[12] = 4;
  still.control(80, 80, 80, 1, 1, 1);
  scene_mat4 expected = start_transform();
  expected[12] = 4;
  expect_matrix(still.transform, expected);
  expect_matrix(still.world_matrix, expected);
  EXPECT_EQ(still.distance, 10.0f);
}
