/*
 * Keeps constants in a fixed array searched linearly, where only the first define_count entries
 * are live. Setting a name overwrites its entry or appends one, so names stay unique. The value
 * reader tries the table first and parses digits only when no name matches.
 */
#include "control/script_define.h"

#include <cstring>

namespace {
struct define_entry {
  char name[32];
  int32_t value;
};
define_entry defines[script_define_max];
int define_count = 0;

int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Decimal integer at the start of the text after blanks and one sign; saturates far beyond
// 32 bits so a long digit run cannot overflow.
int64_t decimal(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  bool neg = false;
  if (*s == '+' || *s == '-') neg = *s++ == '-';
  int64_t v = 0;
  // Digits stop counting once v reaches 2^40, so v stays below 10 * 2^40.
  for (; *s >= '0' && *s <= '9'; ++s)
    if (v < (int64_t{1} << 40)) v = v * 10 + (*s - '0');
  return neg ? -v : v;
}
}  // namespace

int script_define_set(const char* name, int32_t value) {
  if (!name || !*name || std::strlen(name) > 31) return 0;
  for (int i = 0; i < define_count; ++i)
    if (std::strcmp(defines[i].name, name) == 0) {
      defines[i].value = value;
      return 1;
    }
  if (define_count >= script_define_max) return 0;
  std::strcpy(defines[define_count].name, name);
  defines[define_count++].value = value;
  return 1;
}

// Old entries stay in the array but lie beyond the count, so searches skip them.
void script_define_clear() { define_count = 0; }

int script_define_find(const char* name, int32_t* value) {
  if (!name) return 0;
  for (int i = 0; i < define_count; ++i)
    if (std::strcmp(defines[i].name, name) == 0) {
      if (value) *value = defines[i].value;
      return 1;
    }
  return 0;
}

int32_t script_define_value(const char* text, int32_t minimum, int32_t maximum) {
  int64_t v = 0;
  if (text) {
    const bool sign = *text == '+' || *text == '-';
    int32_t c = 0;
    // "-$a" looks up "$a"; widening before the negation keeps INT32_MIN from overflowing.
    if (script_define_find(text + (sign ? 1 : 0), &c))
      v = *text == '-' ? -static_cast<int64_t>(c) : c;
    else
      v = decimal(text);
  }
  return static_cast<int32_t>(clamp64(v, minimum, maximum));
}
