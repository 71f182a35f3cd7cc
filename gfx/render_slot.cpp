/*
 * Sorts a mesh's vertices and faces by whether they lie in a slot's view volume. Both culls check
 * their arguments, carry the slot's six planes into model space, flag vertices against them and
 * then derive each face's state from its corners' flags, so vertices must be done before faces.
 * The planes are rebuilt on each cull from the stored near and far distances and the screen size,
 * so a changed distance takes effect at the next cull. They are kept in the slot, so two culls
 * running at once need different slots.
 */
#include "gfx/render_slot.h"

#include <cmath>

#include "core/mem.h"

render_slot_state r3d_slots[gfx_render_slots] = {{500, 2000, {}, nullptr, nullptr}};

namespace {
bool slot_ok(int32_t slot) { return slot >= 0 && slot < gfx_render_slots; }

// Planes carried into the mesh's model space; 0 when a matrix can't be inverted.
int model_planes(int32_t slot, const mesh* m, const mat4* camera) {
  frustum_plane cam[6];
  r3d_camera_planes(slot, cam);
  mat4 inv, M;
  // A null camera is handled like a matrix without an inverse. Neither case touches the slot's
  // stored planes, so callers must not go on to use them after a 0.
  if (!camera || !mat_invert_affine(&m->matrix, &inv)) return 0;
  mat_multiply(&inv, camera, &M);
  for (int i = 0; i < 6; ++i) {
    const float in[4] = {cam[i].nx, cam[i].ny, cam[i].nz, cam[i].d};
    float out[4];
    mat_transform_plane(in, out, &M);
    r3d_slots[slot].planes[i] = frustum_plane{out[0], out[1], out[2], out[3]};
  }
  return 1;
}

// Near and far first: they reject most of what lies off screen.
uint8_t outside(const frustum_plane* p, const vertex& v) {
  static constexpr int order[6] = {4, 5, 0, 1, 2, 3};
  // The negated comparison also rejects a NaN distance; a vertex exactly on a plane (distance 0)
  // is inside.
  for (int i : order)
    if (!(r3d_plane_distance(p[i], v.x, v.y, v.z) >= 0.0f)) return 1;
  return 0;
}

// The face count may not exceed the vertex count because the simple cull subtracts one from the
// other. An array pointer may be null only when its count is 0.
bool mesh_ok(const mesh* m) {
  return m && m->vertex_count >= 0 && m->face_count >= 0 && m->face_count <= m->vertex_count &&
         (m->vertex_count == 0 || m->vertices) && (m->face_count == 0 || m->faces);
}

bool corners_ok(const face& f) { return f.a && f.b && f.c; }

// Vertices of kind 1 keep their old flag, just as the full cull skips them.
void drop_all(mesh* m) {
  for (int32_t i = 0; i < m->vertex_count; ++i)
    if (m->vertices[i].kind != 1) m->vertices[i].outside = 1;
  for (int32_t i = 0; i < m->face_count; ++i) m->faces[i].state = 0;
}
}  // namespace

// A result of 0 is ambiguous: it means a refused slot or a stored distance of 0.
int32_t r3d_set_near(int32_t slot, int32_t near_dist) {
  if (!slot_ok(slot)) return 0;
  return r3d_slots[slot].near_dist = near_dist;
}

int32_t r3d_set_far(int32_t slot, int32_t far_dist) {
  if (!slot_ok(slot)) return 0;
  return r3d_slots[slot].far_dist = far_dist;
}

void r3d_camera_planes(int32_t slot, frustum_plane out[6]) {
  const float hw = 0.5f * static_cast<float>(screen_width);
  const float hh = 0.5f * static_cast<float>(screen_height);
  // 1/1000 radian inside the screen edges, so clipped corners project inside the frame.
  const float ax = static_cast<float>(std::atan2(static_cast<double>(hw), 4096.0) - 0.001);
  const float ay = static_cast<float>(std::atan2(static_cast<double>(hh), 4096.0) - 0.001);
  const float cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
  // An invalid slot counts as distances 0 and 0, so all six planes are written in any case.
  const float n = slot_ok(slot) ? static_cast<float>(r3d_slots[slot].near_dist) : 0.0f;
  const float f = slot_ok(slot) ? static_cast<float>(r3d_slots[slot].far_dist) : 0.0f;
  // The side planes pass through the camera's origin, hence d = 0. With a width of 640 the angle
  // is atan(320 / 4096) - 0.001, about 0.077, so at z = 1000 the first plane keeps x >= -77.1.
  out[0] = frustum_plane{cx, 0.0f, sx, 0.0f};
  out[1] = frustum_plane{-cx, 0.0f, sx, 0.0f};
  out[2] = frustum_plane{0.0f, cy, sy, 0.0f};
  out[3] = frustum_plane{0.0f, -cy, sy, 0.0f};
  // These two test z - n >= 0 and f - z >= 0, so both limits are inclusive: with 500 and 2000, z =
  // 500 is kept and z = 2001 is not.
  out[4] = frustum_plane{0.0f, 0.0f, 1.0f, -n};
  out[5] = frustum_plane{0.0f, 0.0f, -1.0f, f};
}

void r3d_cull_mesh(int32_t slot, mesh* m, const mat4* camera) {
  if (!slot_ok(slot) || !mesh_ok(m)) return;
  // Zeroed before the remaining early returns, so a cull that stops there leaves empty lists
  // rather than the previous ones.
  m->work_vertex_count = m->work_normal_count = m->work_face_count = m->clip_face_count = 0;
  if (!m->work_vertices || !m->work_normals || !m->work_faces) return;
  if (!model_planes(slot, m, camera)) {
    drop_all(m);
    return;
  }
  const frustum_plane* p = r3d_slots[slot].planes;
  for (int32_t i = 0; i < m->vertex_count; ++i) {
    vertex& v = m->vertices[i];
    if (v.kind == 1) continue;
    v.outside = outside(p, v);
    // The capacity bounds the list only; the flag is set whether or not the vertex still fits.
    if (!v.outside && m->work_vertex_count < m->work_vertex_capacity)
      m->work_vertices[m->work_vertex_count++] = &v;
  }
  for (int32_t i = 0; i < m->face_count; ++i) {
    face& f = m->faces[i];
    if (!corners_ok(f)) {
      f.state = 0;
      continue;
    }
    // One bit per corner: only b outside gives 2, a and c outside give 5, all three give 7.
    const int code = f.a->outside | f.b->outside << 1 | f.c->outside << 2;
    if (code == 7) {
      f.state = 0;
      continue;
    }
    if (code == 0) {
      f.state = 1;
      if (m->work_face_count < m->work_face_capacity) m->work_faces[m->work_face_count++] = &f;
    } else {
      f.state = 2;
      vertex* corners[3] = {f.a, f.b, f.c};
      // Corners inside are already listed by the vertex loop, so only the outside ones are added.
      // A corner shared by two such faces is added twice.
      for (vertex* c : corners)
        if (c->outside && m->work_vertex_count < m->work_vertex_capacity)
          m->work_vertices[m->work_vertex_count++] = c;
      ++m->clip_face_count;
    }
    if (f.normal && m->work_normal_count < m->work_normal_capacity)
      m->work_normals[m->work_normal_count++] = f.normal;
  }
}

void r3d_flag_visible_faces(int32_t slot, mesh* m, const mat4* camera) {
  if (!slot_ok(slot) || !mesh_ok(m)) return;
  if (!model_planes(slot, m, camera)) {
    drop_all(m);
    return;
  }
  const frustum_plane* p = r3d_slots[slot].planes;
  // The last face_count vertices are left untested: 100 vertices and 40 faces test the first 60.
  const int32_t real = m->vertex_count - m->face_count;
  for (int32_t i = 0; i < real; ++i) m->vertices[i].outside = outside(p, m->vertices[i]);
  for (int32_t i = 0; i < m->face_count; ++i) {
    face& f = m->faces[i];
    // A face with some corners outside gets 0 here, where the full cull gives it 2.
    f.state = corners_ok(f) && !f.a->outside && !f.b->outside && !f.c->outside ? 1 : 0;
  }
}

void r3d_slots_release() {
  for (render_slot_state& s : r3d_slots) {
    if (s.sort_buffer) mem_free(s.sort_buffer, int64_t(sizeof(sort_entry)) * r3d_sort_capacity);
    // Nulled so that a second call does not free the buffer again.
    s.sort_buffer = nullptr;
    s.drawer = nullptr;
  }
}
