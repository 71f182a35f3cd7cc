// The mesh record: clearing, draw batches, bounds, computed normals and tangent frames.
#include "scene/toolkit/scene_mesh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// Derives what a filled mesh needs from its vertex, index and material lists, and empties those
// lists again. Batches are runs of triangles with one material, bounds come from a scan over the
// vertices, and normals and tangents are summed per triangle into the shared vertices before being
// brought to unit length. Tangents are squared up against the stored normals, so normals have to
// be present first. The batches point into the mesh's own materials list, and clearing drops both
// together.
scene_mesh::~scene_mesh() { scene_mesh_clear(this); }

void scene_mesh_clear(scene_mesh* m) {
  m->has_positions = m->has_texcoords = m->has_normals = m->has_tangents = 0;
  m->position_count = m->texcoord_count = m->normal_count = m->triangle_count = 0;
  m->library_count = m->batch_count = 0;
  for (int a = 0; a < 3; ++a) m->centre[a] = m->size[a] = 0;
  m->max_size = 0;
  m->folder.clear();
  m->batches.clear();
  m->materials.clear();
  m->vertices.clear();
  m->indices.clear();
  m->triangle_materials.clear();
  m->positions.clear();
  m->texcoords.clear();
  m->normals.clear();
  m->material_ids.clear();
  m->vertex_lookup.clear();
}

// Orders by falling opacity, so opaque batches come before see-through ones. Both material
// pointers are dereferenced and must not be null.
bool draw_batch_before(const draw_batch& a, const draw_batch& b) {
  return a.material->opacity > b.material->opacity;
}

// Counts the runs first so that the list gets its full size at once, then fills it. Materials 0,
// 0, 1, 0 make three batches: from index 0 with two triangles, from 6 with one and from 9 with
// one. Each batch keeps an address inside m->materials, so that list must not be resized
// afterwards.
void scene_mesh_build_batches(scene_mesh* m) {
  const size_t n = m->triangle_materials.size();
  int32_t runs = 0;
  int32_t previous = -1;
  for (size_t i = 0; i < n; ++i) {
    if (m->triangle_materials[i] != previous) ++runs;
    previous = m->triangle_materials[i];
  }
  m->batch_count = runs;
  m->batches.assign(static_cast<size_t>(runs), draw_batch{});
  previous = -1;
  size_t j = 0;
  draw_batch* current = nullptr;
  for (size_t i = 0; i < n; ++i) {
    const int32_t mat = m->triangle_materials[i];
    if (mat != previous) {
      current = &m->batches[j++];
      // A number beyond the materials (only a hand-filled list has one) falls back to the first.
      const size_t k = mat >= 0 && static_cast<size_t>(mat) < m->materials.size() ? static_cast<size_t>(mat) : 0;
      current->material = m->materials.empty() ? nullptr : &m->materials[k];
      current->first_index = static_cast<int32_t>(3 * i);
    }
    ++current->triangle_count;
    previous = mat;
  }
  // Stable, so batches of equal opacity stay in triangle order. Without materials the pointers are
  // null and the comparison cannot be used.
  if (!m->materials.empty()) std::stable_sort(m->batches.begin(), m->batches.end(), draw_batch_before);
}

namespace {
void bounds_of(const scene_mesh* m, float centre[3], float size[3], float* largest) {
  if (m->vertices.empty()) {
    // Nothing to measure: zero bounds instead of the sentinels' difference.
    for (int a = 0; a < 3; ++a) centre[a] = size[a] = 0;
    *largest = 0;
    return;
  }
  // The upper start is -FLT_MAX and not FLT_MIN, which is a tiny positive number and would spoil a
  // mesh lying wholly below zero. A NaN coordinate loses both comparisons below and leaves the
  // bounds alone.
  float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (const mesh_vertex& v : m->vertices)
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], v.position[a]);
      hi[a] = std::max(hi[a], v.position[a]);
    }
  for (int a = 0; a < 3; ++a) {
    centre[a] = (lo[a] + hi[a]) * 0.5f;
    size[a] = hi[a] - lo[a];
  }
  *largest = std::max(size[2], std::max(size[1], size[0]));
}
}  // namespace

void scene_mesh_compute_bounds(scene_mesh* m) { bounds_of(m, m->centre, m->size, &m->max_size); }

scene_vec3f& scene_mesh_get_bounds(const scene_mesh* m, scene_vec3f& centre, float& size_x, float& size_y,
                                   float& size_z, float& largest) {
  float c[3], s[3];
  bounds_of(m, c, s, &largest);
  centre.set(c[0], c[1], c[2]);
  size_x = s[0], size_y = s[1], size_z = s[2];
  return centre;
}

namespace {
// Unit length by a reciprocal square root and one Newton step; a zero (or non-finite) vector
// becomes zero rather than NaN.
void normalise(float* v) {
  const float x = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  if (!(x > 0) || !std::isfinite(x)) {
    v[0] = v[1] = v[2] = 0;
    return;
  }
  const float y0 = 1.0f / std::sqrt(x);
  const float y = 0.5f * y0 * (3.0f - x * y0 * y0);
  for (int a = 0; a < 3; ++a) v[a] *= y;
}

void sub(const float* a, const float* b, float* out) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}

void cross(const float* a, const float* b, float* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

float dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The three vertices of triangle t, or false when the lists do not hold it.
bool corners(scene_mesh* m, int32_t t, mesh_vertex** a, mesh_vertex** b, mesh_vertex** c) {
  const size_t i = static_cast<size_t>(t) * 3;
  if (i + 2 >= m->indices.size()) return false;
  const size_t n = m->vertices.size();
  if (m->indices[i] >= n || m->indices[i + 1] >= n || m->indices[i + 2] >= n) return false;
  *a = &m->vertices[m->indices[i]];
  *b = &m->vertices[m->indices[i + 1]];
  *c = &m->vertices[m->indices[i + 2]];
  return true;
}
}  // namespace

void scene_mesh_compute_normals(scene_mesh* m) {
  for (mesh_vertex& v : m->vertices) v.normal[0] = v.normal[1] = v.normal[2] = 0;
  for (int32_t t = 0; t < m->triangle_count; ++t) {
    mesh_vertex *a, *b, *c;
    // The first triangle the lists do not hold ends the loop; those before it keep their share.
    if (!corners(m, t, &a, &b, &c)) break;
    for (const mesh_vertex* v : {a, b, c}) {
      scene_vec3 p;
      p.state = 1;
      p.x = v->position[0];
      p.y = v->position[1];
      p.z = v->position[2];
      m->triangle_points.push_back(p);
    }
    float e1[3], e2[3], n[3];
    sub(b->position, a->position, e1);
    sub(c->position, a->position, e2);
    // The cross product is as long as twice the triangle's area, and adding it unscaled is what
    // weights the sum: edges (1, 0, 0) and (0, 1, 0) give (0, 0, 1) for an area of 0.5.
    cross(e1, e2, n);
    for (mesh_vertex* v : {a, b, c})
      for (int k = 0; k < 3; ++k) v->normal[k] += n[k];
  }
  for (mesh_vertex& v : m->vertices) normalise(v.normal);
  m->has_normals = 1;
}

void scene_mesh_compute_tangents(scene_mesh* m) {
  for (mesh_vertex& v : m->vertices) {
    for (int k = 0; k < 3; ++k) v.tangent[k] = v.bitangent[k] = 0;
    v.tangent_sign = 0;
  }
  for (int32_t t = 0; t < m->triangle_count; ++t) {
    mesh_vertex *a, *b, *c;
    if (!corners(m, t, &a, &b, &c)) break;
    float e1[3], e2[3];
    sub(b->position, a->position, e1);
    sub(c->position, a->position, e2);
    const float s1 = b->texcoord[0] - a->texcoord[0], t1 = b->texcoord[1] - a->texcoord[1];
    const float s2 = c->texcoord[0] - a->texcoord[0], t2 = c->texcoord[1] - a->texcoord[1];
    // Determinant for solving e1 = s1 T + t1 B and e2 = s2 T + t2 B. With s1 = t2 = 1 and t1 = s2
    // = 0 it is 1, and T and B are e1 and e2. Near zero the texture corners lie almost on one
    // line, and the fixed axes below are added instead.
    const float d = s1 * t2 - t1 * s2;
    float tan[3] = {1, 0, 0}, bit[3] = {0, 1, 0};
    if (!(std::fabs(d) < 1e-6f)) {
      const float r = 1.0f / d;
      for (int k = 0; k < 3; ++k) {
        tan[k] = (t2 * e1[k] - t1 * e2[k]) * r;
        bit[k] = (s1 * e2[k] - s2 * e1[k]) * r;
      }
    }
    for (mesh_vertex* v : {a, b, c})
      for (int k = 0; k < 3; ++k) {
        v->tangent[k] += tan[k];
        v->bitangent[k] += bit[k];
      }
  }
  for (mesh_vertex& v : m->vertices) {
    // Takes out the part of the tangent that runs along the normal, which works out only for a
    // normal of length one or zero.
    const float nt = dot(v.normal, v.tangent);
    float tp[3];
    for (int k = 0; k < 3; ++k) tp[k] = v.tangent[k] - v.normal[k] * nt;
    normalise(tp);
    float c[3];
    cross(v.normal, tp, c);
    // -1 marks a cross product that agrees with the summed bitangent, +1 one that opposes it, as
    // with a mirrored texture. The summed bitangent serves only for this test and is then replaced
    // by the cross product.
    v.tangent_sign = dot(c, v.bitangent) < 0 ? 1.0f : -1.0f;
    for (int k = 0; k < 3; ++k) {
      v.tangent[k] = tp[k];
      v.bitangent[k] = c[k];
    }
  }
  m->has_tangents = 1;
}
