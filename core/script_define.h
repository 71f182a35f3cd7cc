// The script's named constants ("$define,name,value" makes "$name") and the value reader that
// event fields use: a constant's name (with an optional leading '+' or '-') or a decimal integer.
#pragma once
#include <cstdint>

constexpr int script_define_max = 128;
constexpr int script_define_name_size = 64;  // "$" + at most 62 characters + terminator

// Appends "$" + name (cut to 62 characters) while fewer than 128 rows exist. Rows are never
// replaced: the first definition of a name wins every lookup.
void script_define_add(const char* name, int32_t value);
int script_define_exists(const char* text);
// The first row named like the text (after an optional sign, negated for '-'), else the
// decimal integer at the start of the text (0 without digits; huge numbers saturate).
int32_t script_define_int(const char* text);
int32_t script_define_int_clamped(const char* text, int32_t lo, int32_t hi);
// The first row of exactly that name; 1 and its value when found.
int script_define_find(const char* name, int32_t* value);
void script_define_clear();
// The rows in order: how many, and row i's name (with its "$") and value; null past the end.
int script_define_count();
const char* script_define_row(int i, int32_t* value);

// Other names for the same lookups.
inline int32_t script_define_value(const char* text, int32_t lo, int32_t hi) {
  return script_define_int_clamped(text, lo, hi);
}
inline int32_t script_define_value_clamped(const char* text, int32_t lo, int32_t hi) {
  return script_define_int_clamped(text, lo, hi);
}
