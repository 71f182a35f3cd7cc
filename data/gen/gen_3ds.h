// A small writer of ".3ds" chunk files and the shapes the engine's models are made from.
// Shapes are built in engine space (y up, camera along +z) with faces wound so that
// (b - a) x (c - a) points outwards; the writer stores (x, z, y), which the reader swaps back.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct gen_3ds_mesh {
  std::string name;
  std::vector<float> xyz;     // engine space, 3 per vertex
  std::vector<float> uv;      // 2 per vertex, or empty
  std::vector<uint16_t> abc;  // 3 per face
};

inline void gen_3ds_u16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void gen_3ds_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void gen_3ds_f32(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  gen_3ds_u32(out, v);
}
// Opens a chunk: its id and a length patched by gen_3ds_end.
inline size_t gen_3ds_begin(std::vector<uint8_t>& out, uint16_t id) {
  const size_t at = out.size();
  gen_3ds_u16(out, id);
  gen_3ds_u32(out, 0);
  return at;
}
inline void gen_3ds_end(std::vector<uint8_t>& out, size_t at) {
  const uint32_t len = static_cast<uint32_t>(out.size() - at);
  for (int i = 0; i < 4; ++i) out[at + 2 + i] = static_cast<uint8_t>(len >> (8 * i));
}

// Object block 0x4000 with its tri-mesh: vertices 0x4110, mapping 0x4140, faces 0x4120.
inline void gen_3ds_object(std::vector<uint8_t>& out, const gen_3ds_mesh& m) {
  const size_t obj = gen_3ds_begin(out, 0x4000);
  out.insert(out.end(), m.name.begin(), m.name.end());
  out.push_back(0);
  const size_t tri = gen_3ds_begin(out, 0x4100);
  const uint16_t nv = static_cast<uint16_t>(m.xyz.size() / 3);
  size_t c = gen_3ds_begin(out, 0x4110);
  gen_3ds_u16(out, nv);
  for (size_t i = 0; i < nv; ++i) {
    gen_3ds_f32(out, m.xyz[i * 3]);
    gen_3ds_f32(out, m.xyz[i * 3 + 2]);  // file y holds engine z
    gen_3ds_f32(out, m.xyz[i * 3 + 1]);
  }
  gen_3ds_end(out, c);
  if (!m.uv.empty()) {
    c = gen_3ds_begin(out, 0x4140);
    gen_3ds_u16(out, nv);
    for (size_t i = 0; i < nv; ++i) {
      gen_3ds_f32(out, m.uv[i * 2]);
      gen_3ds_f32(out, m.uv[i * 2 + 1]);
    }
    gen_3ds_end(out, c);
  }
  c = gen_3ds_begin(out, 0x4120);
  const uint16_t nf = static_cast<uint16_t>(m.abc.size() / 3);
  gen_3ds_u16(out, nf);
  for (size_t k = 0; k < nf; ++k) {
    for (int j = 0; j < 3; ++j) gen_3ds_u16(out, m.abc[k * 3 + j]);
    gen_3ds_u16(out, 7);  // edge visibility flags
  }
  gen_3ds_end(out, c);
  gen_3ds_end(out, tri);
  gen_3ds_end(out, obj);
}

// Main chunk 0x4D4D holding a mesh version and the editor chunk 0x3D3D with the objects.
inline std::vector<uint8_t> gen_3ds(const std::vector<gen_3ds_mesh>& meshes) {
  std::vector<uint8_t> out;
  const size_t main = gen_3ds_begin(out, 0x4D4D);
  size_t c = gen_3ds_begin(out, 0x0002);
  gen_3ds_u32(out, 3);
  gen_3ds_end(out, c);
  const size_t editor = gen_3ds_begin(out, 0x3D3D);
  c = gen_3ds_begin(out, 0x3D3E);
  gen_3ds_u32(out, 3);
  gen_3ds_end(out, c);
  for (const gen_3ds_mesh& m : meshes) gen_3ds_object(out, m);
  gen_3ds_end(out, editor);
  gen_3ds_end(out, main);
  return out;
}

// Cube of half size h centred on the origin: 4 vertices per side (each side its own UVs).
inline gen_3ds_mesh gen_3ds_cube(float h) {
  gen_3ds_mesh m;
  m.name = "cube";
  // Per side: outward axis n, and two axes u, v with u x v = n.
  static const int sides[6][3][3] = {
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
  };
  static const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int s = 0; s < 6; ++s) {
    const uint16_t first = static_cast<uint16_t>(m.xyz.size() / 3);
    for (int k = 0; k < 4; ++k) {
      for (int a = 0; a < 3; ++a)
        m.xyz.push_back(h * (static_cast<float>(sides[s][0][a]) +
                             corners[k][0] * static_cast<float>(sides[s][1][a]) +
                             corners[k][1] * static_cast<float>(sides[s][2][a])));
      m.uv.push_back((corners[k][0] + 1.0f) * 0.5f);
      m.uv.push_back((1.0f - corners[k][1]) * 0.5f);
    }
    const uint16_t q[6] = {0, 1, 2, 0, 2, 3};
    for (uint16_t i : q) m.abc.push_back(static_cast<uint16_t>(first + i));
  }
  return m;
}

// Torus around the y axis: ring radius big_r, tube radius small_r, seams duplicated for UVs.
inline gen_3ds_mesh gen_3ds_torus(float big_r, float small_r, int around, int tube) {
  gen_3ds_mesh m;
  m.name = "torus";
  const float two_pi = 6.28318530717958647692f;
  for (int i = 0; i <= around; ++i) {
    const float a = two_pi * static_cast<float>(i) / static_cast<float>(around);
    for (int j = 0; j <= tube; ++j) {
      const float b = two_pi * static_cast<float>(j) / static_cast<float>(tube);
      const float r = big_r + small_r * std::cos(b);
      m.xyz.push_back(r * std::cos(a));
      m.xyz.push_back(small_r * std::sin(b));
      m.xyz.push_back(r * std::sin(a));
      m.uv.push_back(static_cast<float>(i) / static_cast<float>(around));
      m.uv.push_back(static_cast<float>(j) / static_cast<float>(tube));
    }
  }
  const int row = tube + 1;
  for (int i = 0; i < around; ++i)
    for (int j = 0; j < tube; ++j) {
      const uint16_t p00 = static_cast<uint16_t>(i * row + j), p01 = static_cast<uint16_t>(p00 + 1);
      const uint16_t p10 = static_cast<uint16_t>(p00 + row), p11 = static_cast<uint16_t>(p10 + 1);
      const uint16_t t[6] = {p00, p01, p11, p00, p11, p10};
      m.abc.insert(m.abc.end(), t, t + 6);
    }
  return m;
}

// Sphere of radius r: `rings` latitude bands, `segments` around; the poles are single
// vertices so no face is degenerate.
inline gen_3ds_mesh gen_3ds_sphere(float r, int rings, int segments) {
  gen_3ds_mesh m;
  m.name = "sphere";
  const float pi = 3.14159265358979323846f;
  auto put = [&](float x, float y, float z, float u, float v) {
    m.xyz.push_back(x);
    m.xyz.push_back(y);
    m.xyz.push_back(z);
    m.uv.push_back(u);
    m.uv.push_back(v);
  };
  put(0, r, 0, 0.5f, 0);  // north pole, vertex 0
  for (int i = 1; i < rings; ++i) {
    const float t = pi * static_cast<float>(i) / static_cast<float>(rings);
    for (int j = 0; j <= segments; ++j) {
      const float p = 2.0f * pi * static_cast<float>(j) / static_cast<float>(segments);
      put(r * std::sin(t) * std::cos(p), r * std::cos(t), r * std::sin(t) * std::sin(p),
          static_cast<float>(j) / static_cast<float>(segments),
          static_cast<float>(i) / static_cast<float>(rings));
    }
  }
  const uint16_t south = static_cast<uint16_t>(m.xyz.size() / 3);
  put(0, -r, 0, 0.5f, 1);
  const int row = segments + 1;
  auto at = [&](int band, int j) { return static_cast<uint16_t>(1 + (band - 1) * row + j); };
  for (int j = 0; j < segments; ++j) {
    const uint16_t top[3] = {0, at(1, j + 1), at(1, j)};
    m.abc.insert(m.abc.end(), top, top + 3);
    const uint16_t bottom[3] = {south, at(rings - 1, j), at(rings - 1, j + 1)};
    m.abc.insert(m.abc.end(), bottom, bottom + 3);
  }
  for (int i = 1; i < rings - 1; ++i)
    for (int j = 0; j < segments; ++j) {
      const uint16_t q[6] = {at(i, j), at(i, j + 1), at(i + 1, j + 1),
                             at(i, j), at(i + 1, j + 1), at(i + 1, j)};
      m.abc.insert(m.abc.end(), q, q + 6);
    }
  return m;
}
