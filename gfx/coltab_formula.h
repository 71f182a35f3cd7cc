// The colour table's rule, shared by the data generator and the library's built-in table.
#pragma once
#include <cstdint>

// Row k scales value v by k / 127, rounded down: row 0 gives 0, row 127 is the identity and
// rows k and 127 - k never sum past 255. Rows 128..255 (read only by the multiply blend, the
// source channel as row) continue the same scale, saturated at 255.
inline uint8_t coltab_formula(int k, int v) {
  const int r = v * k / 127;
  return static_cast<uint8_t>(r > 255 ? 255 : r);
}
