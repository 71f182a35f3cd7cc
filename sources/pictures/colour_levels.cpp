/*
 * Turns key presses and knob turns into three colour levels, and writes and reads them as one text
 * line per channel. The caller owns the three-integer array, and nothing is kept between calls.
 */
#include "sources/pictures/colour_levels.h"

#include <cstdio>
#include <cstring>

#include "core/input.h"
#include "core/str.h"

void colour_levels_input(int32_t* levels, const input_record* in, int32_t row) {
  if (in->kind == 2 && !in->ctrl) {
    static const char rows[3][6] = {"QWERT", "ASDFG", "ZXCVB"};
    static const int32_t steps[5] = {0, 64, 128, 192, 255};
    // The match's offset picks the step: E is at offset 2 of row 0, so red becomes 128. The key
    // test is needed because strchr also matches the terminating zero, whose offset 5 lies past
    // steps.
    for (int c = 0; c < 3; ++c)
      if (const char* k = std::strchr(rows[c], in->key); k && in->key) levels[c] = steps[k - rows[c]];
    return;
  }
  if (in->kind == 4 && row >= 0 && row < 4) {
    const int32_t scale = in->left_ctrl ? 16 : 8;
    for (int k = 0; k < 3; ++k)
      if (in->knob_changed[row][k]) levels[k] += in->knob_delta[row][k] * scale;
  }
}

void colour_levels_save(const int32_t* levels, src_line_writer write) {
  if (!write) return;
  static const char* const keys[3] = {"red_level", "green_level", "blue_level"};
  char line[40];
  for (int c = 0; c < 3; ++c) {
    std::snprintf(line, sizeof line, "%s,%d", keys[c], levels[c]);
    write(line);
  }
}

void colour_levels_load(int32_t* levels, const char* text) {
  char key[128], value[128];
  str_field0(text, key);
  str_field1(text, value);
  const int32_t v = str_atoi_clamped(value, 0, 255);
  // A line with any other key leaves all three levels unchanged.
  if (!std::strcmp(key, "red_level") || !std::strcmp(key, "red")) levels[0] = v;
  else if (!std::strcmp(key, "green_level") || !std::strcmp(key, "green")) levels[1] = v;
  else if (!std::strcmp(key, "blue_level") || !std::strcmp(key, "blue")) levels[2] = v;
}
