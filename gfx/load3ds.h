// 3D Studio ".3ds" models: a table-driven walk over the file's chunks that keeps the triangle
// meshes (vertices, texture coordinates, faces) and reads past everything else. File (x, y, z)
// becomes (x, z, y).
#pragma once
#include <cstdint>

#include "gfx/model.h"

struct mdl_3ds_stream;

struct chunk_def {
  uint32_t id;  // compared on its low 16 bits
  const char* name;
  uint8_t has_children;
  int (*handler)(mdl_3ds_stream* s);  // 1 go on; -1 short read or bad data
};

extern const chunk_def mdl_3ds_chunks[80];
constexpr int mdl_3ds_max_objects = 100;
constexpr int mdl_3ds_max_depth = 32;

// Trace switches: verbose announces every chunk and the values each handler reads; quiet
// drops the announcement of chunks that have a handler. Both start cleared.
extern uint8_t mdl_3ds_verbose;
extern uint8_t mdl_3ds_quiet;

// Loads `name` from the data pack (stored plain), else from "dat/". 0 when the file can't be
// opened (or the name is over 127 characters); 1 otherwise, also when the file was refused
// ("error loading 3ds"): the model then keeps its previous meshes. A filled model's earlier
// meshes are not released: call mdl_free before loading into a used record.
int mdl_load_3ds(const char* name, model* mdl);
// The chunk walk and model build over bytes in memory; `base` is the stream's place in its file
// (for the trace). 1 when the model was filled; 0 when refused (logged, model untouched).
int mdl_load_3ds_mem(const uint8_t* data, int64_t size, int64_t base, model* mdl);

const chunk_def* mdl_3ds_find_chunk(uint16_t id);

// An edge list no reader fills; kept for tools that want unique ordered pairs.
constexpr int32_t mdl_wire_capacity = 50000;
extern int32_t mdl_wire_edges[mdl_wire_capacity][2];
extern int32_t mdl_wire_edge_count;
void mdl_wire_add_edge(int32_t a, int32_t b);
