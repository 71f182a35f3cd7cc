// Text fields and value parsers. Every output is cut to the caller's buffer.
#include "core/str.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/plat_file.h"

namespace {

inline bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Copies [s, e) into out, cut to out_size - 1 bytes, terminated. Nothing when out_size is 0.
void copy_span(char* out, size_t out_size, const char* s, const char* e) {
  if (out_size == 0) return;
  size_t n = static_cast<size_t>(e - s);
  if (n > out_size - 1) n = out_size - 1;
  std::memcpy(out, s, n);
  out[n] = 0;
}

// Copies a field, trimmed when asked. Blanks are dropped from the span before the cut, so a
// long field keeps its text rather than its blanks; the trim rule then runs on the copy.
void copy_field(char* out, size_t out_size, const char* s, const char* e, int trim) {
  if (trim) {
    while (s < e && *s == ' ') ++s;
    while (e > s && e[-1] == ' ') --e;
  }
  copy_span(out, out_size, s, e);
  // str_trim also lower-cases, so a trimmed field loses its case; only the copy changes, not the
  // source.
  if (trim && out_size) str_trim(out);
}

// The start of item `index` of a '|' list, or null when the list has fewer items.
const char* option_item(const char* options, int64_t index) {
  const char* p = options ? options : "";
  for (int64_t i = 0; i < index; ++i) {
    p = std::strchr(p, '|');
    if (!p) return nullptr;
    ++p;
  }
  return p;
}

// Item at p (up to the next '|'), copied into a 64-byte item buffer and trimmed.
void option_copy(char (&item)[64], const char* p) {
  // A missing item and a blank one both come out empty, which str_parse_option takes as no such
  // item. Items are cut to 63 characters and lower-cased.
  if (!p) {
    item[0] = 0;
    return;
  }
  const char* e = std::strchr(p, '|');
  if (!e) e = p + std::strlen(p);
  copy_field(item, sizeof item, p, e, 1);
}

// Maps the direction from point 0 to point 1 onto a turn that ends at Q. a is the angle off the
// horizontal within one quadrant, and the signs of dx and dy then place it. With Q = 511, H = 256
// and scale 80.85, which is 127 / (pi / 2), a diagonal has a = 63: (10, 10) returns 63, (-10, 10)
// 193, (-10, -10) 319 and (10, -10) 448. Straight along positive x returns Q, not 0.
template <int Q, int H>
int32_t angle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float scale, int vertical) {
  // The differences wrap as the 32-bit originals did (modular conversion, no overflow UB).
  int32_t dx = static_cast<int32_t>(static_cast<uint32_t>(x1) - static_cast<uint32_t>(x0));
  int32_t dy = static_cast<int32_t>(static_cast<uint32_t>(y1) - static_cast<uint32_t>(y0));
  int32_t a;
  if (dy == 0) {
    a = 0;
  } else if (dx == 0) {
    a = vertical;
  } else {
    // Made absolute as floats, since INT32_MIN has no positive 32-bit counterpart.
    float fy = std::fabs(static_cast<float>(dy));
    float fx = std::fabs(static_cast<float>(dx));
    float t = std::atan(fy / fx);
    float s = t * scale;
    a = static_cast<int32_t>(s);
  }
  if (dx > 0) {
    if (dy > 0) return a;
    if (dy == 0) return Q;
    return Q - a;
  }
  // dx = 0 lands here too: with H = 256 and a = 127, straight towards larger y gives 129 and the
  // opposite way 383.
  return dy >= 0 ? H - a : H + a;
}
}  // namespace

void str_copy(char* out, size_t out_size, const char* text) {
  if (out_size == 0) return;
  if (!text) text = "";
  // The length search stops at the room available, so a long text is not read beyond the cut.
  size_t n = strnlen(text, out_size - 1);
  std::memcpy(out, text, n);
  out[n] = 0;
}

// The lower-casing pass also finds the end. A text of blanks only becomes empty, and the kept part
// moves down with memmove because source and target overlap.
void str_trim(char* text) {
  if (!text || !*text) return;
  char* p = text;
  for (; *p; ++p)
    if (is_upper(*p)) *p = static_cast<char>(*p + 32);
  char* end = p;
  while (end > text && end[-1] == ' ') --end;
  char* start = text;
  while (start < end && *start == ' ') ++start;
  size_t n = static_cast<size_t>(end - start);
  if (start != text) std::memmove(text, start, n);
  text[n] = 0;
}

// Separators side by side make empty fields, and a missing field leaves out empty. With trim,
// field 1 of "Foo, Bar ,x" is "bar".
void str_field(const char* text, char* out, size_t out_size, int n, char sep, int trim) {
  if (out_size == 0) return;
  out[0] = 0;
  const char* p = text ? text : "";
  for (int i = 0; i < n; ++i) {
    p = std::strchr(p, sep);
    // strchr finds the terminator when sep is 0, so without the second test the step below would
    // leave the text.
    if (!p || sep == 0) return;  // the text ends before field n
    ++p;
  }
  const char* e = sep ? std::strchr(p, sep) : nullptr;
  if (!e) e = p + std::strlen(p);
  copy_field(out, out_size, p, e, trim);
}

// A quote counts only as the very first character of a field, where it hides separators: field 1
// of "a,b",c with quote '"' is c. The quotes are dropped and the result is always trimmed and
// lower-cased.
void str_field_quoted(const char* text, char* out, size_t out_size, int n, char sep, char quote) {
  if (out_size == 0) return;
  out[0] = 0;
  const char* p = text ? text : "";
  for (int i = 0; i < n; ++i) {
    if (*p == 0) return;
    if (*p == quote && quote) {
      const char* q = std::strchr(p + 1, quote);
      if (!q) return;  // an unterminated quoted field runs to the end
      p = q + 1;
      if (*p) ++p;  // the character after the closing quote is the separator, whatever it is
    } else {
      const char* q = sep ? std::strchr(p, sep) : nullptr;
      if (!q) return;
      p = q + 1;
    }
  }
  const char* e;
  if (*p == quote && quote) {
    ++p;
    e = std::strchr(p, quote);
  } else {
    e = sep ? std::strchr(p, sep) : nullptr;
  }
  // Either the last field or a quoted one that is never closed: it runs to the end of the text.
  if (!e) e = p + std::strlen(p);
  copy_field(out, out_size, p, e, 1);
}

// Needs no trim, as str_atoi skips leading blanks and stops at trailing ones. A missing field
// gives 0, and only the first 31 characters count.
int32_t str_field_int(const char* text, int n, char sep) {
  char buf[32];
  str_field(text, buf, sizeof buf, n, sep, 0);
  return str_atoi(buf);
}

void str_field0(const char* text, char* out, size_t out_size) { str_field(text, out, out_size, 0, ',', 1); }
void str_field1(const char* text, char* out, size_t out_size) { str_field(text, out, out_size, 1, ',', 1); }
void str_field2(const char* text, char* out, size_t out_size) { str_field(text, out, out_size, 2, ',', 1); }
void str_field3(const char* text, char* out, size_t out_size) { str_field(text, out, out_size, 3, ',', 1); }
void str_field4(const char* text, char* out, size_t out_size) { str_field(text, out, out_size, 4, ',', 1); }

// Checks the form, not the range. Null, "" and a lone "-" pass; a leading '+' or blank fails.
int str_is_int(const char* text) {
  if (!text) return 1;
  const char* p = text;
  if (*p == '-') ++p;
  for (; *p; ++p)
    if (!is_digit(*p)) return 0;
  return 1;
}

// Works from the last character up, four bits each. A character that is no hex digit counts as 0
// but keeps its place, so "0x1F" gives 31. Empty text or more than 8 characters gives 0, with the
// upper-casing already done.
uint32_t str_parse_hex(char* text) {
  if (!text) return 0;
  size_t len = 0;
  for (char* p = text; *p; ++p, ++len)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 32);
  if (len == 0 || len > 8) return 0;
  uint32_t v = 0;
  uint32_t shift = 0;
  for (size_t i = len; i-- > 0; shift += 4) {
    char c = text[i];
    uint32_t d = 0;
    if (is_digit(c)) d = static_cast<uint32_t>(c - '0');
    else if (c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
    v |= d << shift;
  }
  return v;
}

int32_t str_atoi(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool neg = false;
  if (*p == '+' || *p == '-') neg = *p++ == '-';
  int64_t v = 0;
  // The negative side reaches one further, so "-2147483648" is exact. v is 64-bit and stays below
  // the limit before each digit, so the step cannot overflow.
  const int64_t limit = neg ? 2147483648LL : 2147483647LL;
  for (; is_digit(*p); ++p) {
    v = v * 10 + (*p - '0');
    if (v >= limit) {
      v = limit;  // saturate; further digits change nothing
      while (is_digit(p[1])) ++p;
    }
  }
  return static_cast<int32_t>(neg ? -v : v);
}

// The words must match in exact lower case; other text goes through str_atoi, so "2" is 1 while
// "ON" and "true" are 0.
int str_parse_onoff(const char* text) {
  if (!text) return 0;
  if (std::strcmp(text, "off") == 0) return 0;
  if (std::strcmp(text, "on") == 0) return 1;
  return str_atoi(text) != 0 ? 1 : 0;
}

// Unlike str_parse_onoff, anything but the four exact words gives -1, so a caller can tell bad
// input from off.
int str_parse_bool(const char* text) {
  if (!text) return -1;
  if (std::strcmp(text, "on") == 0 || std::strcmp(text, "1") == 0) return 1;
  if (std::strcmp(text, "off") == 0 || std::strcmp(text, "0") == 0) return 0;
  return -1;
}

// Only "off" gives 0. Numbers are held to 1..6 except for 12, 34 and 56, so "0" and null give 1
// and "13" gives 6.
int str_parse_wave(const char* text) {
  if (text && std::strcmp(text, "off") == 0) return 0;
  int32_t v = str_atoi(text);
  if (v == 12 || v == 34 || v == 56) return v;
  if (v > 6) return 6;
  if (v < 1) return 1;
  return v;
}

int32_t str_atoi_clamped(const char* text, int32_t lo, int32_t hi) {
  return eng_clamp(str_atoi(text), lo, hi);
}

char str_lower_char(char c) { return is_upper(c) ? static_cast<char>(c + 32) : c; }

// An index past the list leaves the item empty, so the output is the key and a comma.
void str_format_option(char* out, size_t out_size, const char* key, uint8_t index, const char* options) {
  if (out_size == 0) return;
  char item[64];
  option_copy(item, option_item(options, index));
  if (key) std::snprintf(out, out_size, "%s,%s", key, item);
  else str_copy(out, out_size, item);
}

// Takes a position or an item's name: in "off|on" both "1" and "on" store 1. Items are compared
// after lower-casing and text is not, so the caller must pass it in lower case.
int str_parse_option(uint8_t* index, const char* text, const char* options) {
  if (!text) text = "";
  char item[64];
  bool digits = true;
  for (const char* p = text; *p; ++p)
    if (!is_digit(*p)) {
      digits = false;
      break;
    }
  // Empty text also counts as digits and selects item 0. A position whose item is missing or blank
  // still returns 1, but *index keeps its old value.
  if (digits) {
    int32_t v = str_atoi(text);
    option_copy(item, option_item(options, v));
    if (item[0] && index) *index = static_cast<uint8_t>(v);
    return 1;
  }
  const char* p = options ? options : "";
  for (uint32_t i = 0;; ++i) {
    option_copy(item, p);
    if (!item[0]) return 0;  // an empty item ends the search
    if (std::strcmp(item, text) == 0) {
      if (index) *index = static_cast<uint8_t>(i);
      return 1;
    }
    p = std::strchr(p, '|');
    if (!p) return 0;
    ++p;
  }
}

int32_t eng_clamp(int32_t v, int32_t lo, int32_t hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

int32_t eng_angle512(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return angle<511, 256>(x0, y0, x1, y1, 80.8507080078125f, 127);
}

int32_t eng_angle1024(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // Without this test equal points would give 512, just as they give 256 in eng_angle512.
  if (x0 == x1 && y0 == y1) return 0;
  return angle<1023, 512>(x0, y0, x1, y1, 161.701416015625f, 255);
}

void str_timestamp(char* out, size_t out_size) {
  if (out_size == 0) return;
  plat_local_time t = plat_now_local();
  char date[16], time[16];
  // The remainders hold each part to two digits, so date and time take six characters each.
  std::snprintf(date, sizeof date, "%02d%02d%02d", t.day % 100, t.month % 100, t.year % 100);
  std::snprintf(time, sizeof time, "%02d%02d%02d", t.hour % 100, t.minute % 100, t.second % 100);
  std::snprintf(out, out_size, "%s-%s", date, time);
}

// Moves in steps of 1000 and starts again from 0 at midnight; 23:59:59 gives 86,399,000.
int32_t clock_time_of_day_ms() {
  plat_local_time t = plat_now_local();
  return t.hour * 3600000 + t.minute * 60000 + t.second * 1000;
}

// Passes trim 0 because str_trim would lower-case, then strips blanks itself. The cut therefore
// comes first, and leading blanks use up room in out. size must be at least 1.
void str_field_keep_case(const char* line, int n, char* out, size_t size) {
  str_field(line, out, size, n, ',', 0);
  size_t k = std::strlen(out);
  while (k > 0 && out[k - 1] == ' ') out[--k] = 0;
  size_t s = 0;
  while (out[s] == ' ') ++s;
  if (s) std::memmove(out, out + s, k - s + 1);
}

bool str_next_line(const char* text, int32_t n, int32_t* pos, char* out, int32_t size) {
  // Only a start at the end returns false. A blank line returns true with out empty, and a final
  // newline adds no extra line.
  if (*pos >= n) return false;
  int32_t k = 0;
  while (*pos < n) {
    const char c = text[(*pos)++];
    if (c == '\n') break;
    if (c == '\r') continue;
    // Excess characters are still consumed, so the next call starts on the next line. size must be
    // at least 1 for the terminator.
    if (k < size - 1) out[k++] = c;
  }
  out[k] = 0;
  while (k > 0 && (out[k - 1] == ' ' || out[k - 1] == '\t')) out[--k] = 0;
  int32_t s = 0;
  while (out[s] == ' ' || out[s] == '\t') ++s;
  if (s) std::memmove(out, out + s, static_cast<size_t>(k - s + 1));
  return true;
}
