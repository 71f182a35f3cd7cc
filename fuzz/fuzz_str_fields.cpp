// Fuzzes the field splitters, quoted fields, option lists and value parsers on
// arbitrary text, and checks that every output stays inside its buffer and is trimmed when
// the rule says so.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/str.h"

namespace {
void check(bool ok) {
  if (!ok) __builtin_trap();
}

// A trimmed text has no capital A-Z and no leading or trailing blank.
void check_trimmed(const char* s) {
  size_t n = std::strlen(s);
  for (size_t i = 0; i < n; ++i) check(!(s[i] >= 'A' && s[i] <= 'Z'));
  if (n) check(s[0] != ' ' && s[n - 1] != ' ');
}

// Exactly-sized heap buffers, so the sanitizer sees any write past the end.
void run_fields(const char* text, size_t size, char sep, int n) {
  for (size_t cap : {size_t(1), size_t(2), size_t(7), size_t(64)}) {
    std::vector<char> out(cap, 'X');
    str_field(text, out.data(), cap, n, sep, 1);
    check(std::strlen(out.data()) < cap);
    check_trimmed(out.data());
    str_field(text, out.data(), cap, n, sep, 0);
    check(std::strlen(out.data()) < cap);
    check(std::strlen(out.data()) <= size);
    str_field_quoted(text, out.data(), cap, n, sep, '"');
    check(std::strlen(out.data()) < cap);
    check_trimmed(out.data());
    str_field_quoted(text, out.data(), cap, n, ' ', '"');
    check(std::strlen(out.data()) < cap);
  }
  char f[32];
  str_field0(text, f);
  check_trimmed(f);
  str_field1(text, f);
  str_field2(text, f);
  str_field3(text, f);
  str_field4(text, f);
  check_trimmed(f);
  (void)str_field_int(text, n, sep);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  // Byte 0 picks the separator, byte 1 the field index; the rest is the text.
  char sep = size > 0 ? static_cast<char>(data[0]) : ',';
  int n = size > 1 ? static_cast<int>(data[1] % 24) - 2 : 0;
  size_t off = size > 2 ? 2 : size;
  std::vector<char> text(data + off, data + size);
  text.push_back(0);
  const char* t = text.data();
  size_t len = std::strlen(t);

  run_fields(t, len, sep, n);
  run_fields(t, len, ',', n);

  (void)str_is_int(t);
  (void)str_parse_onoff(t);
  int b = str_parse_bool(t);
  check(b >= -1 && b <= 1);
  int w = str_parse_wave(t);
  check(w == 0 || (w >= 1 && w <= 6) || w == 12 || w == 34 || w == 56);
  int32_t v = str_atoi_clamped(t, -100, 100);
  check(v >= -100 && v <= 100);
  (void)str_atoi(t);

  std::vector<char> hex(text);
  uint32_t h = str_parse_hex(hex.data());
  if (len == 0 || len > 8) check(h == 0);
  for (size_t i = 0; i < len; ++i) check(!(hex[i] >= 'a' && hex[i] <= 'z'));

  std::vector<char> trimmed(text);
  str_trim(trimmed.data());
  check_trimmed(trimmed.data());

  // Option lists: the text is the list; its first half is also tried as the wanted item.
  for (size_t cap : {size_t(1), size_t(9), size_t(80)}) {
    std::vector<char> out(cap, 'X');
    str_format_option(out.data(), cap, "key", static_cast<uint8_t>(n & 0xff), t);
    check(std::strlen(out.data()) < cap);
    str_format_option(out.data(), cap, nullptr, static_cast<uint8_t>(n & 0xff), t);
    check(std::strlen(out.data()) < cap);
  }
  std::vector<char> want(text.begin(), text.begin() + len / 2);
  want.push_back(0);
  uint8_t idx = 77;
  (void)str_parse_option(&idx, want.data(), t);
  (void)str_parse_option(&idx, t, t);

  int32_t xs[4] = {0, 0, 0, 0};
  std::memcpy(xs, t, len < sizeof xs ? len : sizeof xs);
  int32_t a = eng_angle512(xs[0], xs[1], xs[2], xs[3]);
  check(a >= 0 && a <= 511);
  a = eng_angle1024(xs[0], xs[1], xs[2], xs[3]);
  check(a >= 0 && a <= 1023);
  (void)eng_clamp(xs[0], xs[1], xs[2]);
  return 0;
}
