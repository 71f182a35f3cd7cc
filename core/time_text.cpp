// Event-line time stamps "HH:MM:SS.mmm".
#include "core/time_text.h"

#include <cstdio>
#include <cstring>

// Looks at the first 12 characters only, so text may follow the stamp; "ab:cd:ef.ghi" passes.
int script_is_time(const char* text) {
  if (!text || strnlen(text, 12) < 12) return 0;
  return text[2] == ':' && text[5] == ':' && text[8] == '.';
}

int script_time_digits(const char* text) {
  if (!script_is_time(text)) return 0;
  static const int places[9] = {0, 1, 3, 4, 6, 7, 9, 10, 11};
  for (int k : places)
    if (text[k] < '0' || text[k] > '9') return 0;
  return 1;
}

// Sums character times weight, with 0 weights at the separators: "01:02:03.004" gives 3,723,004.
int32_t script_parse_time(const char* text) {
  static const int32_t weight[12] = {36000000, 3600000, 0, 600000, 60000, 0,
                                     10000,    1000,    0, 100,    10,    1};
  if (!text) return 0;
  const size_t len = strnlen(text, 12);
  int64_t ms = 0;
  // Digit places are not checked; places past the text's end count as '0'.
  for (size_t k = 0; k < 12; ++k)
    if (weight[k] && k < len) ms += static_cast<int64_t>(weight[k]) * (text[k] - '0');
  // Letters in digit places can push the sum beyond 32 bits, so it is held to the range.
  if (ms > INT32_MAX) ms = INT32_MAX;
  if (ms < INT32_MIN) ms = INT32_MIN;
  return static_cast<int32_t>(ms);
}

// Hours are not wrapped at 24 or 99: the largest t gives "596:31:23.647", which still fits 16
// bytes.
void rec_format_time(char* out, int32_t t) {
  const int32_t ms = t % 1000;
  const int32_t s = (t - ms) / 1000;
  const int32_t m = s / 60;
  const int32_t h = m / 60;
  if (std::snprintf(out, 16, "%02d:%02d:%02d.%03d", h, m - h * 60, s - m * 60, ms) < 0) out[0] = 0;
}
