// The toolkit's triangle mesh: interleaved 60-byte vertices shared between corners, a 32-bit
// index list, groups drawn one at a time with client arrays, per-triangle materials condensed
// into draw batches, and bounds. Loaded from the OBJ dialect the demo's meshes are written in.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "scene/toolkit/scene_mat.h"
#include "scene/toolkit/scene_vec3.h"

struct mesh_vertex {
  float position[3];
  float texcoord[2];
  float normal[3];
  float tangent[3];
  float tangent_sign;
  float bitangent[3];
};
static_assert(sizeof(mesh_vertex) == 60, "vertices are handed to GL with a 60-byte stride");

struct mesh_material {
  float ambient[4] = {};
  float diffuse[4] = {};
  float specular[4] = {};
  float shininess = 0;
  float opacity = 0;
  std::string name, texture_name, normal_map_name;
};

struct draw_batch {
  int32_t first_index = 0;     // in indices (triangle number x 3)
  int32_t triangle_count = 0;  // in triangles
  const mesh_material* material = nullptr;
};

struct scene_mesh {
  std::vector<int32_t> group_starts;  // group g: triangles [entry g, entry g + 1); then the total
  std::vector<std::array<int32_t, 4>> face_quads;   // position//normal faces: corners 1-3, last
  std::vector<std::array<int32_t, 4>> spare_quads;  // kept empty
  std::vector<scene_vec3> triangle_points;          // corner positions, when normals are computed
  uint8_t loaded = 0;
  uint8_t random_mirror = 1;
  uint8_t use_debug_mesh = 0;
  uint8_t has_positions = 0, has_texcoords = 0, has_normals = 0, has_tangents = 0;
  int32_t position_count = 0, texcoord_count = 0, normal_count = 0, triangle_count = 0;
  int32_t library_count = 0;
  int32_t batch_count = 0;
  float centre[3] = {};
  float size[3] = {};
  float max_size = 0;
  std::string folder;
  std::vector<draw_batch> batches;
  std::vector<mesh_material> materials;
  std::vector<mesh_vertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<int32_t> triangle_materials;
  std::vector<float> positions, texcoords, normals;
  std::map<std::string, int32_t> material_ids;
  std::map<int32_t, std::vector<int32_t>> vertex_lookup;

  scene_mesh() = default;
  ~scene_mesh();
  scene_mesh(const scene_mesh&) = delete;
  scene_mesh& operator=(const scene_mesh&) = delete;
};

// Empties what a load fills (flags, counts, bounds, lists, maps); loaded, random_mirror,
// use_debug_mesh, group_starts, face_quads, spare_quads and triangle_points stay.
void scene_mesh_clear(scene_mesh* m);

// Prints "Obj Load: <path>" and reads the file: paths beginning "dat/" are data lookups (pack,
// then dat/), others are opened as given. 1 when the file was read, 0 when it was not found.
// A mesh that already holds one is emptied first.
int scene_mesh_load(scene_mesh* m, const char* path, int force_normals);
// The same reader over bytes in memory; `path` gives the folder.
int scene_mesh_load_bytes(scene_mesh* m, const char* path, const uint8_t* bytes, size_t size,
                          int force_normals);
void scene_mesh_read_pass1(scene_mesh* m, FILE* f);
int32_t scene_mesh_read_pass2(scene_mesh* m, FILE* f);

// Draws group g, or every group when g < 0, with client arrays; nothing for an unloaded mesh
// or a group it does not have.
void scene_mesh_draw(const scene_mesh* m, int32_t group);
// Tests: sees every scene_mesh_draw call first.
extern void (*scene_mesh_draw_hook)(const scene_mesh* m, int32_t group);

void scene_mesh_build_batches(scene_mesh* m);
void scene_mesh_compute_bounds(scene_mesh* m);
// The bounds rule of scene_mesh_compute_bounds written into the arguments; the mesh keeps its
// own bounds. Returns centre.
scene_vec3f& scene_mesh_get_bounds(const scene_mesh* m, scene_vec3f& centre, float& size_x, float& size_y,
                                   float& size_z, float& largest);
// Scales to a largest extent of `size` (after centring on the origin when `centre`), then
// stores the new bounds. A mesh without extent keeps its positions.
void scene_mesh_normalise(scene_mesh* m, float size, bool centre);
// Every position becomes (position + offset) x factor; the bounds are not updated.
void scene_mesh_translate_scale(scene_mesh* m, float factor, const scene_vec3f& offset);
// Turns the mesh inside out: reversed windings, negated normals and tangents.
void scene_mesh_flip(scene_mesh* m);
// The mean of the group's triangle centroids (each the corner sum x 0.33333), state 1; (0, 0, 0)
// for an unloaded mesh, a group without triangles or a group the mesh does not have.
scene_vec3& scene_mesh_group_centre(const scene_mesh* m, scene_vec3& out, int32_t group);
// Smooth normals: the area-weighted sum of the triangles' normals; a zero sum stays zero.
void scene_mesh_compute_normals(scene_mesh* m);
// Tangent frames from the texture coordinates; a tangent parallel to its normal stays zero.
void scene_mesh_compute_tangents(scene_mesh* m);
bool draw_batch_before(const draw_batch& a, const draw_batch& b);

void scene_mesh_add_triangle_v(scene_mesh* m, int32_t tri, int32_t material, int32_t p0, int32_t p1,
                               int32_t p2);
void scene_mesh_add_triangle_vt(scene_mesh* m, int32_t tri, int32_t material, int32_t p0, int32_t p1,
                                int32_t p2, int32_t t0, int32_t t1, int32_t t2);
void scene_mesh_add_triangle_vtn(scene_mesh* m, int32_t tri, int32_t material, int32_t p0, int32_t p1,
                                 int32_t p2, int32_t t0, int32_t t1, int32_t t2, int32_t n0, int32_t n1,
                                 int32_t n2);
void scene_mesh_add_triangle_vn(scene_mesh* m, int32_t tri, int32_t material, int32_t p0, int32_t p1,
                                int32_t p2, int32_t n0, int32_t n1, int32_t n2);
// The number of a vertex bit-identical to the candidate made from the same position, appending
// it when there is none.
int32_t scene_mesh_vertex_index(scene_mesh* m, int32_t position, const mesh_vertex& candidate);

// Called every 1500 statements of the first pass and 2000 of the second; null by default.
extern void (*scene_mesh_progress_hook)(double);
// The demo scene's own random generator state (the engine's formula, eng_rand_r): mesh loads
// seed it with 123456 before the random mirroring.
extern uint32_t scene_rand_state;
