#include "gfx/model3d.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"

namespace {
constexpr int64_t vertex_bytes = 20;
constexpr int64_t face_bytes = 8;
// Real models have a handful of objects; a short file must not declare thousands of meshes.
constexpr int32_t max_objects = 256;

uint32_t rd_u32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t rd_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
float rd_f32(const uint8_t* p) {
  const uint32_t u = rd_u32(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
// Counts are signed in the file; 0 or less means no records.
int32_t rd_count(const uint8_t* p) {
  const int32_t c = static_cast<int32_t>(rd_u32(p));
  return c < 0 ? 0 : c;
}

struct object_view {
  int32_t v, f;
  const uint8_t* verts;
  const uint8_t* faces;
};

// Checks every object against the bytes before anything is allocated, so a refused file leaves
// nothing behind. Returns the object count, or -1 when the file can't back what it declares.
int32_t check_file(const uint8_t* data, int64_t size, object_view* views, int32_t max_views) {
  if (!data || size < 4) return -1;
  const int32_t n = static_cast<int32_t>(rd_u32(data));
  // Every object needs its two counts: a count the file can't hold is damage, and so is a
  // negative one (a model of no objects would load silently).
  if (n < 0 || n > (size - 4) / 8 || n > max_objects) return -1;
  int64_t pos = 4;
  for (int32_t k = 0; k < n; ++k) {
    if (size - pos < 8) return -1;
    const int32_t v = rd_count(data + pos), f = rd_count(data + pos + 4);
    pos += 8;
    const int64_t need = int64_t{v} * vertex_bytes + int64_t{f} * face_bytes;
    if (need > size - pos) return -1;
    const uint8_t* verts = data + pos;
    const uint8_t* faces = verts + int64_t{v} * vertex_bytes;
    for (int32_t j = 0; j < v; ++j)
      for (int c = 0; c < 5; ++c)
        if (!std::isfinite(rd_f32(verts + j * vertex_bytes + c * 4))) return -1;
    for (int32_t i = 0; i < f; ++i)
      for (int c = 0; c < 3; ++c)
        if (rd_u16(faces + i * face_bytes + c * 2) >= v) return -1;
    if (k < max_views) views[k] = object_view{v, f, verts, faces};
    pos += need;
  }
  return n;
}

float unit_coord(float t) {
  const float a = std::fabs(t);
  return a > 1.0f ? 1.0f : a;
}

void fill_mesh(mesh* m, const object_view& o) {
  for (int32_t j = 0; j < o.v; ++j) {
    const uint8_t* p = o.verts + j * vertex_bytes;
    vertex& d = m->vertices[j];
    d.x = rd_f32(p);
    d.y = rd_f32(p + 8);  // file z is up
    d.z = rd_f32(p + 4);  // file y is depth
    d.u = unit_coord(rd_f32(p + 12));
    d.v = unit_coord(rd_f32(p + 16));
    d.kind = 0;
    d.intensity = 255;
    d.index = j;
  }
  for (int32_t i = 0; i < o.f; ++i) {
    const uint8_t* p = o.faces + i * face_bytes;
    face& f = m->faces[i];
    f.a = &m->vertices[rd_u16(p)];
    f.b = &m->vertices[rd_u16(p + 2)];
    f.c = &m->vertices[rd_u16(p + 4)];
    f.normal = &m->vertices[o.v + i];
    f.index = i;
  }
  mdl_face_normals(m);
}
}  // namespace

int mdl_load_3d_mem(const uint8_t* data, int64_t size, model* mdl) {
  if (!mdl) return 0;
  const int32_t n = check_file(data, size, nullptr, 0);
  if (n < 0) return 0;
  object_view* views = nullptr;
  mesh* meshes = nullptr;
  if (n > 0) {
    if (!mem_alloc(&views, int64_t(sizeof(object_view)) * n, 0)) return 0;
    check_file(data, size, views, n);
    if (!mem_alloc(&meshes, int64_t(sizeof(mesh)) * n, 1)) {
      mem_free(views, 0);
      return 0;
    }
  }
  for (int32_t k = 0; k < n; ++k) {
    if (!mdl_mesh_alloc(&meshes[k], views[k].v, views[k].f)) {
      for (int32_t j = 0; j < k; ++j) mdl_mesh_free(&meshes[j]);
      mem_free(meshes, int64_t(sizeof(mesh)) * n);
      mem_free(views, 0);
      return 0;
    }
    fill_mesh(&meshes[k], views[k]);
  }
  if (views) mem_free(views, 0);
  mdl->mesh_count = n;
  mdl->meshes = meshes;
  return 1;
}

int mdl_load_3d(const char* name, model* mdl) {
  if (!name || !mdl) return 0;
  std::snprintf(mdl->name, sizeof mdl->name, "%s", name);
  if (std::strlen(name) >= sizeof mdl->name) {
    log_msg("3D model fileread error %s", mdl->name);
    return 0;
  }
  uint8_t* buf = nullptr;
  const int32_t size = file_load_max(name, &buf, 0, file_max_model);
  if (size < 0 || !buf) {
    log_msg("3D model fileread error %s", name);
    return 0;
  }
  const int ok = mdl_load_3d_mem(buf, size, mdl);
  file_free(buf, size);
  if (!ok) log_msg("3D model fileread error %s", name);
  return ok;
}
