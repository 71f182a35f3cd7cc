/*
 * Keeps an append-only table of named integers and turns field text into a number, by name or as a
 * decimal. Both integer readers share one 64-bit lookup and narrow its result only at the end, so
 * negation and long digit runs cannot overflow. The table is shared by all callers without a lock.
 */
#include "core/script_define.h"

#include <cstring>

namespace {
struct define_entry {
  char name[script_define_name_size];
  int32_t value;
};
define_entry defines[script_define_max];
int define_count = 0;

// Decimal integer at the start of the text after blanks and one sign; saturates far beyond
// 32 bits so a long digit run cannot overflow.
int64_t decimal(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  bool neg = false;
  if (*s == '+' || *s == '-') neg = *s++ == '-';
  int64_t v = 0;
  for (; *s >= '0' && *s <= '9'; ++s)
    if (v < (int64_t{1} << 40)) v = v * 10 + (*s - '0');
  return neg ? -v : v;
}

int32_t saturate(int64_t v) {
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

int64_t lookup(const char* text) {
  if (!text) return 0;
  if (define_count == 0) return decimal(text);
  const bool neg = *text == '-';
  const char* rest = (*text == '+' || *text == '-') ? text + 1 : text;
  int32_t v = 0;
  // Blanks are not skipped before a name, though decimal() skips them. An unknown "$name" has no
  // digits and reads as 0. Negating INT32_MIN gives 2147483648, which saturate() cuts to
  // INT32_MAX.
  if (script_define_find(rest, &v)) return neg ? -int64_t{v} : v;
  return decimal(text);
}
}  // namespace

void script_define_add(const char* name, int32_t value) {
  if (!name || define_count >= script_define_max) return;
  define_entry& d = defines[define_count++];
  d.name[0] = '$';
  // Longer names are cut to the field.
  size_t n = strnlen(name, script_define_name_size - 2);
  std::memcpy(d.name + 1, name, n);
  d.name[n + 1] = 0;
  d.value = value;
}

int script_define_find(const char* name, int32_t* value) {
  if (!name) return 0;
  for (int i = 0; i < define_count; ++i)
    if (std::strcmp(defines[i].name, name) == 0) {
      if (value) *value = defines[i].value;
      return 1;
    }
  return 0;
}

// Takes the exact name only: "-$x" is not found here, although script_define_int reads it.
int script_define_exists(const char* text) { return script_define_find(text, nullptr); }

int32_t script_define_int(const char* text) { return saturate(lookup(text)); }

int32_t script_define_int_clamped(const char* text, int32_t lo, int32_t hi) {
  // Clamped straight from 64 bits: "5000000000" within 0..255 gives 255.
  const int64_t v = lookup(text);
  return v < lo ? lo : v > hi ? hi : static_cast<int32_t>(v);
}

void script_define_clear() { define_count = 0; }

int script_define_count() { return define_count; }

const char* script_define_row(int i, int32_t* value) {
  if (i < 0 || i >= define_count) return nullptr;
  if (value) *value = defines[i].value;
  // Points into the table, so adding rows after a clear can overwrite the text.
  return defines[i].name;
}
