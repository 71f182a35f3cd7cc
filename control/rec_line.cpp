#include "control/rec_line.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "control/control.h"
#include "core/log.h"

namespace {

constexpr size_t part_max = 128;

char* trim(char* s) {
  while (*s && std::isspace(static_cast<unsigned char>(*s))) ++s;
  size_t n = std::strlen(s);
  while (n && std::isspace(static_cast<unsigned char>(s[n - 1]))) s[--n] = 0;
  return s;
}

bool digits(const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return n > 0;
}

// "hh:mm:ss.mmm" in the first 12 characters, a comma after it.
bool absolute_time(const char* s, int32_t* ms) {
  if (std::strlen(s) < 13 || s[12] != ',' || s[2] != ':' || s[5] != ':' || s[8] != '.') return false;
  if (!digits(s, 2) || !digits(s + 3, 2) || !digits(s + 6, 2) || !digits(s + 9, 3)) return false;
  auto num = [](const char* p, int n) {
    int32_t v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (p[i] - '0');
    return v;
  };
  *ms = ((num(s, 2) * 60 + num(s + 3, 2)) * 60 + num(s + 6, 2)) * 1000 + num(s + 9, 3);
  return true;
}

// One event in single form; the text is already trimmed and not a comment.
void parse_event(int32_t* time, char* s) {
  int32_t at = *time;
  int32_t abs_ms = 0;
  if (absolute_time(s, &abs_ms)) {
    at = abs_ms;
    s += 13;
  } else if (s[0] == '+') {
    const char* comma = std::strchr(s, ',');
    const size_t n = comma ? static_cast<size_t>(comma - s - 1) : 0;
    if (comma && n <= 10 && digits(s + 1, n)) {
      int64_t add = 0;
      for (size_t i = 0; i < n; ++i) add = add * 10 + (s[1 + i] - '0');
      // Far-off offsets stop at the end of the time range instead of wrapping.
      const int64_t sum = at + add;
      at = sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
      s = const_cast<char*>(comma) + 1;
    }
  }
  *time = at;
  char* comma = std::strchr(s, ',');
  const char* value = nullptr;
  if (comma) {
    *comma = 0;
    value = comma + 1;
  }
  s = trim(s);
  if (!*s) return;
  if (std::strlen(s) > part_max) {
    log_msg("! event name too long: skipped");
    return;
  }
  rec_insert(at, s, value, 0);
}

}  // namespace

int rec_parse_line(int32_t* time, char* line, int list) {
  if (!time || !line) return 1;
  char* s = trim(line);
  if (!*s || s[0] == '#' || s[0] == ';') return 1;
  if (!list) {
    if (std::strcmp(s, "EOF") == 0) return 0;
    parse_event(time, s);
    return 1;
  }
  while (s) {
    char* semi = std::strchr(s, ';');
    if (semi) *semi = 0;
    char* part = trim(s);
    if (!*part) break;
    if (std::strcmp(part, "EOF") == 0) return 0;
    parse_event(time, part);
    s = semi ? semi + 1 : nullptr;
  }
  return 1;
}
