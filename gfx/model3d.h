// The engine's own ".3d" models: a list of triangle meshes with per-vertex texture coordinates.
// File (little-endian, no header): u32 object count N; per object u32 V, u32 F, V x {f32 x, y,
// z, u, v}, F x {u16 a, b, c, unused}. File y and z are exchanged on reading (file y is depth).
#pragma once
#include <cstdint>

#include "gfx/model.h"

// Loads `name` (data pack, then "dat/") into `mdl`: one mesh per object, identity placement,
// face normals computed, work lists allocated. The name is copied in first. 1 done; 0 refused
// with "3D model fileread error %s" (missing file, a count or index the file can't back, more
// than 256 objects, a coordinate that is not a number); the model then keeps its meshes.
// Earlier meshes are not released: call mdl_free before loading into a used record.
int mdl_load_3d(const char* name, model* mdl);
// The same over bytes in memory (no name copy, no log line); 0 when refused.
int mdl_load_3d_mem(const uint8_t* data, int64_t size, model* mdl);
