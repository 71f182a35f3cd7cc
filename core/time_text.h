// Event-line time stamps "HH:MM:SS.mmm": scripts, takes, triggers and clip lists write and read
// them.
#pragma once
#include <cstdint>

// The shape "HH:MM:SS.mmm" by its separators (the digit places are not looked at).
int script_is_time(const char* text);
// A stamp of that shape whose nine places are all digits; a line whose stamp is not is refused
// by the readers, not read as some other time.
int script_time_digits(const char* text);
// HH:MM:SS.mmm into milliseconds (separators not checked; a short text counts as zeros).
int32_t script_parse_time(const char* text);
void rec_format_time(char* out, int32_t ms);  // out holds at least 16 bytes
