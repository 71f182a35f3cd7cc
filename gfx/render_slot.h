// Render slots of the software 3D renderer and the culls that classify a mesh against a slot's
// view volume before it is transformed. Each caller (as a rule its mixer row) owns one slot, so
// rows drawn on different threads never share planes, sort buffers or span tables.
#pragma once
#include <cstdint>

#include "gfx/matrix.h"
#include "gfx/model.h"
#include "gfx/trifill.h"

struct face;
struct sort_entry {
  mesh* m;
  face* f;
};

using face_drawer = void (*)(uint32_t* dst, int32_t slot, face* f);

// Planes: f32 nx, ny, nz, d; inside when ((nx x + d) + ny y) + nz z >= 0.
struct frustum_plane {
  float nx, ny, nz, d;
};

struct render_slot_state {
  int32_t near_dist;
  int32_t far_dist;
  frustum_plane planes[6];  // left, right, bottom, top, near, far
  sort_entry* sort_buffer;  // r3d_sort_capacity entries, allocated on first render
  face_drawer drawer;       // slots 0..r3d_drawer_slots - 1 only
};

constexpr int32_t r3d_sort_capacity = 32768;
constexpr int32_t r3d_drawer_slots = 4;
// Slot 0 starts with near 500 and far 2000; the others with 0 and 0 (nothing in front is kept).
extern render_slot_state r3d_slots[gfx_render_slots];

// Store and return the slot's distance; a slot outside 0..9 is refused (returns 0).
int32_t r3d_set_near(int32_t slot, int32_t near_dist);
int32_t r3d_set_far(int32_t slot, int32_t far_dist);

// The six camera-space planes of the slot's view volume for the current screen size.
void r3d_camera_planes(int32_t slot, frustum_plane out[6]);
// ((nx x + d) + ny y) + nz z in single precision.
inline float r3d_plane_distance(const frustum_plane& p, float x, float y, float z) {
  return ((p.nx * x + p.d) + p.ny * y) + p.nz * z;
}

// Full cull: outside flags, face states (0 dropped, 1 whole, 2 to clip) and the mesh's work
// lists (vertices and normal vertices to transform, faces to draw whole; count 3 = faces to
// clip). Planes are carried into model space with inverse(mesh matrix) x camera.
void r3d_cull_mesh(int32_t slot, mesh* m, const mat4* camera);
// Simple cull: outside flags of the real vertices and face states 1 (wholly inside) or 0.
// The work lists are left as they are.
void r3d_flag_visible_faces(int32_t slot, mesh* m, const mat4* camera);

// Releases every slot's sort buffer and drawer (tests and shutdown); near and far stay.
void r3d_slots_release();
