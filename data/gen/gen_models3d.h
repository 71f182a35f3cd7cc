// The engine's own ".3d" model format, written from the shapes of gen_3ds.h: u32 object count;
// per object u32 V, u32 F, V x {f32 x, y, z, u, v} and F x {u16 a, b, c, 0}. The file stores
// engine (x, y, z) as (x, z, y); the reader swaps them back.
#pragma once
#include <string>
#include <vector>

#include "data/gen/gen_3ds.h"

inline std::vector<uint8_t> gen_3d(const std::vector<gen_3ds_mesh>& meshes) {
  std::vector<uint8_t> out;
  gen_3ds_u32(out, static_cast<uint32_t>(meshes.size()));
  for (const gen_3ds_mesh& m : meshes) {
    const size_t nv = m.xyz.size() / 3, nf = m.abc.size() / 3;
    gen_3ds_u32(out, static_cast<uint32_t>(nv));
    gen_3ds_u32(out, static_cast<uint32_t>(nf));
    for (size_t i = 0; i < nv; ++i) {
      gen_3ds_f32(out, m.xyz[i * 3]);
      gen_3ds_f32(out, m.xyz[i * 3 + 2]);  // file y holds engine z
      gen_3ds_f32(out, m.xyz[i * 3 + 1]);
      gen_3ds_f32(out, m.uv.empty() ? 0.0f : m.uv[i * 2]);
      gen_3ds_f32(out, m.uv.empty() ? 0.0f : m.uv[i * 2 + 1]);
    }
    for (size_t i = 0; i < nf; ++i) {
      for (int c = 0; c < 3; ++c) gen_3ds_u16(out, m.abc[i * 3 + c]);
      gen_3ds_u16(out, 0);
    }
  }
  return out;
}

// Writes the ".3d" models the sources load into the pack folder; false on failure.
bool gen_models3d(const std::string& pack_dir);
