// Event-line time stamps "HH:MM:SS.mmm": scripts, takes, triggers and clip lists write and read
// them.
#pragma once
#include <cstdint>

int script_is_time(const char* text);
// HH:MM:SS.mmm into milliseconds (separators not checked; a short text counts as zeros).
int32_t script_parse_time(const char* text);
void rec_format_time(char* out, int32_t ms);  // out holds at least 16 bytes
