/*
 * Loads seven 3DS models and fills, for the first mesh of each, a path table, plus seven hit-time
 * buffers of one common size. The arrays models, tables and files run in parallel, so one index
 * ties a model to its table pointer and its path. Init releases the old scene, loads, checks the
 * meshes, allocates, and fills the tables last. A failure on the way runs the release again, which
 * leaves null pointers and zero sizes behind.
 */
#include <cstring>

#include "core/mem.h"
#include "gfx/load3ds.h"
#include "gfx/project.h"
#include "sources/productions/extra3d.h"

model extra3d_head{};
model extra3d_humans[4]{};
model extra3d_head2{};
model extra3d_titles{};
int32_t* extra3d_head_paths = nullptr;
int32_t* extra3d_human_paths[4] = {};
int32_t* extra3d_head2_paths = nullptr;
int32_t* extra3d_titles_paths = nullptr;
int32_t* extra3d_hit_times[7] = {};
int32_t extra3d_max_faces = 0;
mat4 extra3d_view{};

namespace {
// Load order: head, human figures 0..3, head2, titles.
model* const models[7] = {&extra3d_head,      &extra3d_humans[0], &extra3d_humans[1],
                          &extra3d_humans[2], &extra3d_humans[3], &extra3d_head2,
                          &extra3d_titles};
int32_t** const tables[7] = {&extra3d_head_paths,     &extra3d_human_paths[0],
                             &extra3d_human_paths[1], &extra3d_human_paths[2],
                             &extra3d_human_paths[3], &extra3d_head2_paths,
                             &extra3d_titles_paths};
const char* const files[7] = {
    "demos/drovnik/head.3ds",         "demos/drovnik/human_angle.3ds",
    "demos/drovnik/human_angle2.3ds", "demos/drovnik/human_angle3.3ds",
    "demos/drovnik/human_angle4.3ds", "demos/drovnik/head2.3ds",
    "demos/drovnik/titles.3ds"};
int64_t table_bytes[7] = {};
int64_t hit_bytes = 0;
}  // namespace

mesh* extra3d_mesh(model* m) {
  return m && m->mesh_count > 0 && m->meshes ? &m->meshes[0] : nullptr;
}

int32_t extra3d_faces(const model* m) {
  return m && m->mesh_count > 0 && m->meshes && m->meshes[0].face_count > 0 ? m->meshes[0].face_count : 0;
}

void extra3d_build_paths(mesh* m, int32_t* table) {
  if (!m || !table || m->face_count <= 0) return;
  mesh_walks_32(table, int64_t{m->face_count} * extra3d_face_entries, m);
}

void extra3d_scene_release() {
  for (int i = 0; i < 7; ++i) {
    // mem_free is given the block's size, so table_bytes must keep its value until after this
    // call.
    if (*tables[i]) mem_free(*tables[i], table_bytes[i]);
    *tables[i] = nullptr;
    table_bytes[i] = 0;
    mdl_free(models[i]);
    *models[i] = model{};
  }
  for (auto& h : extra3d_hit_times) {
    if (h) mem_free(h, hit_bytes);
    h = nullptr;
  }
  // The seven buffers share this size, so it is cleared after the loop has freed them.
  hit_bytes = 0;
  extra3d_max_faces = 0;
}

bool extra3d_scene_init() {
  extra3d_scene_release();
  for (int i = 0; i < 7; ++i) mdl_load_3ds(files[i], models[i]);
  // Every step below needs each model's first mesh: without one the source does not load.
  bool ok = true;
  for (int i = 0; i < 7; ++i) ok = ok && extra3d_mesh(models[i]) != nullptr;
  for (int i = 0; ok && i < 7; ++i) {
    // Widening before the multiplication keeps a large face count from overflowing 32 bits.
    table_bytes[i] = int64_t{extra3d_faces(models[i])} * extra3d_face_entries * 4;
    // An empty mesh still gets a block, so the table pointer is never null.
    ok = mem_alloc(tables[i], table_bytes[i] > 0 ? table_bytes[i] : 4, 1) != 0;
    // Records the 4 bytes really requested for an empty mesh, so that release passes the matching
    // size.
    if (table_bytes[i] == 0) table_bytes[i] = 4;
  }
  if (ok) {
    extra3d_max_faces = 0;
    // Stops before index 6: the titles do not count towards the hit buffers' length.
    for (int i = 0; i < 6; ++i)
      if (extra3d_faces(models[i]) > extra3d_max_faces) extra3d_max_faces = extra3d_faces(models[i]);
    hit_bytes = int64_t{extra3d_max_faces > 0 ? extra3d_max_faces : 1} * 4;
    for (auto& h : extra3d_hit_times) ok = ok && mem_alloc(&h, hit_bytes, 1) != 0;
  }
  if (!ok) {
    extra3d_scene_release();
    return false;
  }
  for (int i = 0; i < 7; ++i) extra3d_build_paths(extra3d_mesh(models[i]), *tables[i]);
  mat_identity(&extra3d_view);
  mat_translate(&extra3d_view, 0.0f, 0.0f, -70.0f);
  return true;
}
