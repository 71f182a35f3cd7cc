// A sample karix scene, "izoload.dat": a few objects of boxes in the palette's colours (stairs,
// a tower, a flat of tiles), for the editor's load button.
#pragma once
#include <cstdio>
#include <string>

#include "data/gen/gen_writers.h"

// The text starts with 32 palette lines, then three objects, each opened by an "o" line and filled
// with "i" lines. snprintf returns the length it wrote and put appends just that many characters,
// so a line must stay under the 96 bytes of the buffer.
inline std::string gen_karix_scene() {
  std::string s;
  char line[96];
  const auto put = [&](int n) { s.append(line, static_cast<size_t>(n)); };
  for (int e = 0; e < 32; ++e) {
    // The mask wraps red and green round: entry 7 has red 259, which becomes 3. The last two
    // triples are a darker and a lighter version, so red 37 gives 18 and 146.
    const int r = (e * 37) & 255, g = (e * 91 + 60) & 255, b = (255 - e * 8) & 255;
    put(std::snprintf(line, sizeof line, "c,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\r\n", e, r, g, b, r / 2, g / 2, b / 2,
                      (r + 255) / 2, (g + 255) / 2, (b + 255) / 2));
  }
  put(std::snprintf(line, sizeof line, "; ---------------- obj 1\r\no,1\r\n"));
  for (int k = 0; k < 12; ++k)
    put(std::snprintf(line, sizeof line, "i,%d,%d,%d,3,3,%d,%d,%d\r\n", 100 + k, 120 + 2 * k, 0, 2 + k, k % 32, k));
  put(std::snprintf(line, sizeof line, "; ---------------- obj 2\r\no,2\r\n"));
  for (int z = 0; z < 16; ++z)
    put(std::snprintf(line, sizeof line, "i,80,140,%d,4,4,4,%d,0\r\n", z, 8 + z % 8));
  put(std::snprintf(line, sizeof line, "; ---------------- obj 3\r\no,3\r\n"));
  // The colour stays in 20 to 31, inside the 32 palette entries: x = 7, y = 7 gives 20 + 14 % 12 =
  // 22.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      put(std::snprintf(line, sizeof line, "i,%d,%d,0,2,2,1,%d,%d\r\n", 60 + x, 150 + y, 20 + (x + y) % 12, x + 8 * y));
  return s;
}

inline bool gen_karix(const std::string& loose_dir) {
  const std::string s = gen_karix_scene();
  return gen_write_file(loose_dir + "/izoload.dat", bytes(s.begin(), s.end()));
}
