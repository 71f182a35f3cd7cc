// Triangle models of the software 3D pipeline. Each face's unit normal lives in an extra
// vertex appended after the real ones, so one transform loop moves positions and normals.
#pragma once
#include <cstdint>

#include "gfx/matrix.h"

struct image;
struct face;

constexpr int32_t mdl_work_capacity = 32768;  // entries in each per-mesh work list
constexpr int32_t mdl_name_size = 128;        // model name buffer, at most 127 characters

struct vertex_face_node {
  struct face* face;
  vertex_face_node* next;
};

struct vertex {
  float x, y, z;     // model space; a face-normal vertex holds the face's unit normal
  float tx, ty, tz;  // camera space after the last transform (looks along +z)
  int32_t sx, sy;    // screen pixels after the last projection
  float u, v;        // texture coordinates, non-negative after loading
  uint8_t kind;      // 0 model vertex, 1 face-normal vertex
  uint8_t outside;   // 1 when the last cull found it outside the view volume
  uint8_t intensity; // shading level; 255 for model vertices after loading
  vertex_face_node* face_list;
  int32_t face_list_count;
  int32_t index;     // position in the mesh's vertices (model vertices only)
};

struct face_color {
  uint8_t r, g, b;
};

struct face {
  vertex* a;
  vertex* b;
  vertex* c;
  vertex* normal;  // this face's face-normal vertex
  float depth;     // sort key: the largest tz of the corners
  face_color color;
  uint32_t tag;
  image* texture;
  uint8_t state;   // last cull: 0 culled, 1 inside, 2 straddles
  int32_t index;   // position in the mesh's faces
};

struct mesh {
  mat4 matrix;               // model space to world space
  int32_t vertex_count;      // V + F after loading
  int32_t face_count;
  vertex* vertices;          // V + F records
  face* faces;
  int32_t work_vertex_count;
  int32_t work_normal_count;
  int32_t work_face_count;
  int32_t clip_face_count;
  vertex** work_vertices;    // each sized for the most entries the mesh can list, at most
  vertex** work_normals;     // mdl_work_capacity
  face** work_faces;
  int32_t vertex_capacity;   // records allocated in vertices / faces (for release)
  int32_t face_capacity;
  int32_t work_vertex_capacity;  // entries allocated in the three work lists
  int32_t work_normal_capacity;
  int32_t work_face_capacity;
};

struct model {
  int32_t mesh_count;
  mesh* meshes;
  char name[mdl_name_size];
};

// Fills each face's normal vertex with the unit normal of (b - a) x (c - a) and kind 1.
// A degenerate face (zero or non-finite length) gets the zero normal.
void mdl_face_normals(mesh* m);

// Allocates one mesh's arrays (zero-filled, counted) for v model vertices and f faces, sets the
// matrix to the identity and links each face to its normal vertex. 1 done; 0 out of memory
// (nothing left allocated).
int mdl_mesh_alloc(mesh* m, int32_t v, int32_t f);
// Releases what mdl_mesh_alloc allocated, and the vertices' face lists (nodes are counted
// mem_alloc blocks of sizeof(vertex_face_node)).
void mdl_mesh_free(mesh* m);
// Releases every mesh and the mesh array; mesh_count becomes 0 (the name stays).
void mdl_free(model* mdl);
// Makes dst (its old contents not released) an independent copy of src: name, meshes, vertices,
// faces and texture pointers, corners pointing into dst's own vertices. 1 done; 0 out of
// memory (dst then holds no meshes).
int mdl_copy(model* dst, const model* src);
