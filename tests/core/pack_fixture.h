// Small packs and files made by code for the pack and file-layer tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/pack.h"
#include "core/pack_writer.h"
#include "platform/plat_file.h"
#include "tests/test_support.h"

namespace packfix {

// Each test runs in a fresh folder with no pack open before or after it.
struct ScratchPack : ::testing::Test {
  testsup::ScratchDir dir;
  void SetUp() override { pack_close(); }
  void TearDown() override { pack_close(); }
};

inline std::vector<uint8_t> bytes_of(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Deterministic noise: compresses badly, so stored streams are long.
inline std::vector<uint8_t> noise(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return v;
}

inline pack_source source(const std::string& name, std::vector<uint8_t> bytes,
                          pack_store store = pack_store_compressed) {
  pack_source s;
  s.name = name;
  s.bytes = std::move(bytes);
  s.store = store;
  return s;
}

// A mix of what real data holds: text, binary, empty, larger compressible, plain entries.
inline std::vector<pack_source> sample_sources() {
  std::vector<pack_source> v;
  v.push_back(source("list.txt", bytes_of("first line\r\nsecond line\n")));
  v.push_back(source("sub/noise.bin", noise(5000, 7)));
  v.push_back(source("sub/empty.txt", {}));
  v.push_back(source("deep/er/zeros.raw", std::vector<uint8_t>(70000, 0)));
  v.push_back(source("pic/photo.jpg", noise(777, 3), pack_store_plain));
  v.push_back(source("font/face.ttf", noise(300, 9), pack_store_plain));
  v.push_back(source("shapes/last.txt", bytes_of("x")));
  return v;
}

inline std::vector<uint8_t> build(const std::vector<pack_source>& sources) {
  std::vector<uint8_t> out;
  std::string error;
  if (pack_build_bytes(sources, &out, &error) != 0) out.clear();
  return out;
}

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  testsup::write_file(path, std::string(bytes.begin(), bytes.end()));
}

// Reads up to n bytes from a handle.
inline std::vector<uint8_t> read_fd(int fd, size_t n) {
  std::vector<uint8_t> v(n);
  int64_t got = plat_read(fd, v.data(), static_cast<int64_t>(n));
  v.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return v;
}

}  // namespace packfix
