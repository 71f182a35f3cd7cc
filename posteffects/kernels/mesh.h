// The colour-split Delaunay mesh of VECTORIZE: a window of points from one fixed random pool,
// triangulated incrementally (Bowyer-Watson), each triangle split where its corners sample
// different colours. The pool is shared read-only; every stage owns its own arrays and window
// position, so stages rendering on different threads never touch each other's state.
#pragma once
#include <cstdint>

struct pe_mesh_point {
  float x, y;
};

struct pe_mesh_triangle {
  int32_t a, b, c;   // indices into the point array
  float cx, cy;      // centre of the disc through the corners
  float r2;          // its squared radius; negative until computed
  uint32_t colour;   // a frame pixel value
};

struct pe_mesh_edge {
  int32_t from, to;  // both -1 when cancelled
};

// One stage's arrays, sized from the point limit L: points 73 L + 3, triangles 18 L (with one
// complete flag each), edges 3 L. `full` is set when a build stopped early at a full array.
struct pe_mesh_state {
  int32_t limit;
  int32_t cursor;
  pe_mesh_point* points;
  pe_mesh_triangle* tris;
  uint8_t* complete;
  pe_mesh_edge* edges;
  int32_t point_cap, tri_cap, edge_cap;
  uint8_t full;
};

// The pool: distinct points (repeats removed after clamping), followed by copies of its first
// min(1024, n) points so a window never wraps.
struct pe_mesh_pool {
  pe_mesh_point* points;
  int32_t count;  // distinct points, at most 2048
  int32_t limit;
  pe_mesh_point super[3];
};

constexpr int32_t pe_mesh_stages = 4;
extern pe_mesh_pool pe_mesh_shared_pool;
extern pe_mesh_state pe_mesh_states[pe_mesh_stages];

// Pool over (x0, y0)..(x1, y1) from the calling thread's engine random numbers and one state of
// `limit` points per stage. 1 when ready; 0 (everything freed) when an allocation failed.
int32_t pe_vectorize_mesh_init(int32_t limit, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Builds the mesh of `count` pool points (clamped to the limit, the pool and 1024) for a stage
// over the 32-bit pixels (stride pixels a row). The outputs point into the stage's arrays and
// stay valid until its next build or the release. Nothing comes back before the init.
void pe_vectorize_mesh(int32_t stage, const uint32_t* pixels, int32_t stride, pe_mesh_triangle** tris,
                       int32_t* tri_count, pe_mesh_point** points, int32_t* point_count, int32_t count);
void pe_vectorize_mesh_free();
bool pe_vectorize_mesh_ready();

// The same on explicit state, for tests and benchmarks.
bool pe_mesh_state_alloc(pe_mesh_state* s, int32_t limit);
void pe_mesh_state_free(pe_mesh_state* s);
bool pe_mesh_pool_build(pe_mesh_pool* pool, int32_t limit, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void pe_mesh_pool_free(pe_mesh_pool* pool);
void pe_mesh_build(pe_mesh_state* s, const pe_mesh_pool* pool, const uint32_t* pixels, int32_t stride,
                   int32_t count, pe_mesh_triangle** tris, int32_t* tri_count, pe_mesh_point** points,
                   int32_t* point_count);

// Other names for the same records.
using pe_point = pe_mesh_point;
using pe_delaunay_tri = pe_mesh_triangle;
