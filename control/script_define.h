// The script's named constants ("$name" = value) and the value reader that event fields use:
// a constant's name (with an optional leading '+' or '-') or a decimal integer.
#pragma once
#include <cstdint>

constexpr int script_define_max = 256;

// Stores or replaces a constant; the name keeps its leading "$". 0 when the table is full or
// the name is empty or longer than 31 characters.
int script_define_set(const char* name, int32_t value);
void script_define_clear();
// 1 and the value when a constant of exactly that name exists.
int script_define_find(const char* name, int32_t* value);
// A constant's value (negated after '-') or the decimal integer at the start of the text
// (0 without digits; huge numbers saturate), clamped to [minimum, maximum]. Null reads as 0.
int32_t script_define_value(const char* text, int32_t minimum, int32_t maximum);
