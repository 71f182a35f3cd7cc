/*
 * Owns the memory of triangle meshes: allocates, releases and deep-copies them, and computes their
 * face normals. Faces hold raw pointers into their mesh's vertex array, so that array can't be
 * moved or copied without rebasing them. A mesh is allocated first, then its vertices and corners
 * are filled in, and only then can the normals be computed. Stored capacities, not the live
 * counts, drive the release of a mesh's arrays.
 */
#include "gfx/model.h"

#include <cmath>
#include <cstring>

#include "core/mem.h"

// Reads the corners through a, b and c, so they must be set beforehand. Corner order decides the
// side: (0,0,0), (1,0,0), (0,1,0) gives (0, 0, 1), and swapping two corners flips it.
void mdl_face_normals(mesh* m) {
  for (int32_t k = 0; k < m->face_count; ++k) {
    face& f = m->faces[k];
    const float e1x = f.b->x - f.a->x, e1y = f.b->y - f.a->y, e1z = f.b->z - f.a->z;
    const float e2x = f.c->x - f.a->x, e2y = f.c->y - f.a->y, e2z = f.c->z - f.a->z;
    const float nx = e1y * e2z - e1z * e2y;
    const float ny = e1z * e2x - e1x * e2z;
    const float nz = e1x * e2y - e1y * e2x;
    const float l = std::sqrt(nx * nx + ny * ny + nz * nz);
    vertex* n = f.normal;
    // A degenerate face has no direction: a zero normal shades it flat instead of NaN.
    if (l > 0.0f && std::isfinite(l)) {
      n->x = nx / l;
      n->y = ny / l;
      n->z = nz / l;
    } else {
      n->x = n->y = n->z = 0.0f;
    }
    // Allocation leaves kind at 0, the mark of a model vertex, so the normals are told apart only
    // once this has run.
    n->kind = 1;
  }
}

namespace {
// Clamps to 1..mdl_work_capacity, so even a mesh without faces gets one-entry lists. The 64-bit
// argument lets the caller's sum exceed 32 bits before it is cut.
int32_t list_entries(int64_t n) {
  return static_cast<int32_t>(n < 1 ? 1 : n > mdl_work_capacity ? mdl_work_capacity : n);
}
int64_t list_bytes(int32_t entries) { return int64_t(sizeof(void*)) * entries; }
}  // namespace

int mdl_mesh_alloc(mesh* m, int32_t v, int32_t f) {
  std::memset(m, 0, sizeof(*m));
  mat_identity(&m->matrix);
  // Compares by subtraction because v + f itself could overflow. A refusal here leaves an empty
  // mesh with the identity matrix.
  if (v < 0 || f < 0 || v > INT32_MAX - f) return 0;
  const int32_t total = v + f;
  m->vertex_capacity = total;  // set first so a failed half-allocation is released exactly
  m->face_capacity = f;
  int ok = 1;
  if (total > 0) ok &= mem_alloc(&m->vertices, int64_t(sizeof(vertex)) * total, 1);
  if (ok && f > 0) ok &= mem_alloc(&m->faces, int64_t(sizeof(face)) * f, 1);
  // The lists hold what one cull can put in them (every vertex, three corners a clipped face,
  // one normal and one entry a face), so a file of many small objects commits little.
  m->work_vertex_capacity = list_entries(int64_t{total} + 3 * int64_t{f});
  m->work_normal_capacity = list_entries(f);
  m->work_face_capacity = list_entries(f);
  if (ok) ok &= mem_alloc(&m->work_vertices, list_bytes(m->work_vertex_capacity), 1);
  if (ok) ok &= mem_alloc(&m->work_normals, list_bytes(m->work_normal_capacity), 1);
  if (ok) ok &= mem_alloc(&m->work_faces, list_bytes(m->work_face_capacity), 1);
  // The record was zeroed at the start, so arrays not reached are still null and the release skips
  // them.
  if (!ok) {
    mdl_mesh_free(m);
    return 0;
  }
  m->face_count = f;
  m->vertex_count = total;
  // Normals follow the v model vertices: with v = 8 and f = 12, face 0 uses vertex 8 and face 11
  // uses vertex 19.
  for (int32_t k = 0; k < f; ++k) {
    m->faces[k].index = k;
    m->faces[k].normal = &m->vertices[v + k];
  }
  return 1;
}

// The face lists hang off the vertices, so they must go before the vertex array. Afterwards all
// but the matrix is zero, and a second call finds nothing to release.
void mdl_mesh_free(mesh* m) {
  if (m->vertices) {
    for (int32_t i = 0; i < m->vertex_capacity; ++i) {
      vertex_face_node* n = m->vertices[i].face_list;
      while (n) {
        vertex_face_node* next = n->next;
        mem_free(n, sizeof(vertex_face_node));
        n = next;
      }
    }
  }
  if (m->vertices) mem_free(m->vertices, int64_t(sizeof(vertex)) * m->vertex_capacity);
  if (m->faces) mem_free(m->faces, int64_t(sizeof(face)) * m->face_capacity);
  if (m->work_vertices) mem_free(m->work_vertices, list_bytes(m->work_vertex_capacity));
  if (m->work_normals) mem_free(m->work_normals, list_bytes(m->work_normal_capacity));
  if (m->work_faces) mem_free(m->work_faces, list_bytes(m->work_face_capacity));
  const mat4 keep = m->matrix;
  std::memset(m, 0, sizeof(*m));
  m->matrix = keep;
}

void mdl_free(model* mdl) {
  for (int32_t i = 0; i < mdl->mesh_count; ++i) mdl_mesh_free(&mdl->meshes[i]);
  if (mdl->meshes) mem_free(mdl->meshes, int64_t(sizeof(mesh)) * mdl->mesh_count);
  mdl->meshes = nullptr;
  mdl->mesh_count = 0;
}

int mdl_copy(model* dst, const model* src) {
  std::memset(dst, 0, sizeof(*dst));
  std::memcpy(dst->name, src->name, sizeof dst->name);
  if (src->mesh_count <= 0 || !src->meshes) return 1;
  if (!mem_alloc(&dst->meshes, int64_t(sizeof(mesh)) * src->mesh_count, 1)) return 0;
  dst->mesh_count = src->mesh_count;
  for (int32_t i = 0; i < src->mesh_count; ++i) {
    const mesh& s = src->meshes[i];
    mesh& d = dst->meshes[i];
    // vertex_count includes the normals, and the allocator adds them again, so they are taken off
    // here: 20 - 12 = 8.
    if (!mdl_mesh_alloc(&d, s.vertex_count - s.face_count, s.face_count)) {
      dst->mesh_count = i;
      mdl_free(dst);
      return 0;
    }
    d.matrix = s.matrix;
    for (int32_t k = 0; k < s.vertex_count; ++k) {
      d.vertices[k] = s.vertices[k];
      d.vertices[k].face_list = nullptr;  // adjacency is rebuilt on demand, never shared
      d.vertices[k].face_list_count = 0;
    }
    // Corners point into the copy's own vertices, at the same positions.
    auto own = [&](const vertex* v) { return v ? d.vertices + (v - s.vertices) : nullptr; };
    for (int32_t k = 0; k < s.face_count; ++k) {
      const face& f = s.faces[k];
      face& g = d.faces[k];
      // The plain copy brings colour, tag, depth and the shared texture pointer, but its vertex
      // pointers still refer to the source until the lines below rebase them by index.
      g = f;
      g.a = own(f.a);
      g.b = own(f.b);
      g.c = own(f.c);
      g.normal = own(f.normal);
    }
  }
  return 1;
}
