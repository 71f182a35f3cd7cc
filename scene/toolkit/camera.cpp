// The camera's control modes.
#include "scene/toolkit/camera.h"

#include <cmath>
#include <cstdio>

namespace {
// Turns steering input into a placement matrix. control picks a branch by control_mode, edits
// transform in place and copies the result to world_matrix. Modes 0 and 2 accumulate their
// rotation inside transform itself, while mode 1 keeps it in euler and rebuilds the matrix on each
// call, so reset, which clears euler but not transform, undoes the turning of mode 1 alone. Both
// constructors end in reset, and the helpers convert and bound the angles.
constexpr double kPi = 3.141593;
constexpr double kPitchLimit = 1.5707965;
constexpr double kTurn = 6.283186;

scene_mat4 flipped_identity() {
  scene_mat4 m;
  m.set_identity();
  m[10] = -1.0f;
  return m;
}

// Whole degrees to radians in double, rounded to float.
float deg_to_rad(int32_t deg) {
  return static_cast<float>(static_cast<double>(static_cast<float>(deg)) * kPi / 180.0);
}

float limit_pitch(float a) {
  if (static_cast<double>(a) > kPitchLimit) return static_cast<float>(kPitchLimit);
  if (static_cast<double>(a) < -kPitchLimit) return static_cast<float>(-kPitchLimit);
  return a;
}

// Brings a into one turn: -0.5 becomes about 5.783. Past a million fmod does the bulk of the work,
// since at very large values subtracting one turn would be rounded away and the loop would not
// end.
float wrap_turn(float a) {
  // A value set from outside may be far off or infinite, where stepping would never end.
  if (!std::isfinite(a)) return a;
  if (std::fabs(static_cast<double>(a)) > 1e6) a = static_cast<float>(std::fmod(static_cast<double>(a), kTurn));
  while (static_cast<double>(a) > kTurn) a = static_cast<float>(static_cast<double>(a) - kTurn);
  while (static_cast<double>(a) < 0.0) a = static_cast<float>(static_cast<double>(a) + kTurn);
  return a;
}
}  // namespace

camera::camera() { reset(); }

camera::camera(const std::string& camera_name, int32_t mode) {
  name = camera_name;
  control_mode = mode;
  std::printf("%d\n", mode);
  std::fflush(stdout);
  reset();
}

void camera::reset() {
  distance = 10.0f;
  base_matrix = flipped_identity();
  base_matrix.rotate_y_deg(180);
  for (scene_mat4& m : matrices) m = flipped_identity();
  euler = scene_vec3f();
}

scene_mat4* camera::control(int32_t ra, int32_t rb, int32_t rc, float tx, float ty, float tz) {
  scene_mat4& t = transform;
  switch (control_mode) {
    case 0:
      // -(a / 8) equals (-a) / 8 under truncation and cannot overflow.
      if (ra) t.rotate_x_deg(-(ra / 8));
      if (rb) t.rotate_y_deg(-(rb / 8));
      if (rc) t.rotate_z_deg(rc / 8);
      t.translate(tx, ty, tz);
      break;
    case 1: {
      // The division truncates first: ra = 20 gives 20 / 8 = 2 and a step of -2 degrees, and
      // inputs from -7 to 7 give none.
      euler.x += deg_to_rad(-(ra / 8));
      euler.y += deg_to_rad(-(rb / 8));
      euler.z += deg_to_rad(rc / 8);
      euler.x = limit_pitch(euler.x);
      euler.y = wrap_turn(euler.y);
      euler.z = limit_pitch(euler.z);
      // The position is all that mode 1 carries over from the old matrix, and set_identity would
      // lose it.
      const float px = t[12], py = t[13], pz = t[14];
      t.set_identity();
      t[12] = px, t[13] = py, t[14] = pz;
      t[10] = -1.0f;
      t.rotate_y(euler.y);
      t.translate(tx, ty, tz);
      t.rotate_x(euler.x);
      t.rotate_z(euler.z);
      break;
    }
    case 2:
      // Doubling in 64 bits cannot overflow, and it precedes the division: ra = 20 gives -40 / 8 =
      // -5 degrees, against -2 in mode 0.
      if (ra) t.rotate_x_deg(static_cast<int32_t>(-2 * static_cast<int64_t>(ra) / 8));
      if (rb) t.rotate_y_deg(static_cast<int32_t>(-2 * static_cast<int64_t>(rb) / 8));
      if (rc) t.rotate_z_deg(static_cast<int32_t>(2 * static_cast<int64_t>(rc) / 8));
      t[12] = target.x, t[13] = target.y, t[14] = target.z;
      distance -= tz;
      t.translate(0, 0, -distance);
      break;
    default:
      break;
  }
  world_matrix = t;
  return &world_matrix;
}
