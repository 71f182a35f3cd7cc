// The configuration store: a flat table of keys, flags by presence, first match wins.
#pragma once
#include <cstdint>

struct cfg_entry {
  char key[64];
  char value[256];  // room for a path
};

// The built-in lines and "%config" always fit; the rest is the user's.
constexpr int cfg_capacity = 1024;
extern cfg_entry cfg_table[cfg_capacity];
extern int32_t cfg_count;
extern char cfg_file_name[256];

// Display choice made by the command line before the store is filled.
extern uint8_t app_windowed;          // "0" / "win"
extern uint8_t app_output_secondary;  // "2"

// Adds a record. Keys are cut to 63 characters; a value longer than 255 characters refuses
// the line with a log line (a cut path would name another file). Values are lower-cased except
// those of keys that name files or folders (cfg_key_keeps_case).
void cfg_add_line(const char* line);
bool cfg_key_keeps_case(const char* key);
int cfg_has(const char* key);
const char* cfg_get(const char* key);
int32_t cfg_get_int(const char* key);
int32_t cfg_get_int_clamped(const char* key, int32_t lo, int32_t hi);
int cfg_has_value(const char* key);
int cfg_value_equals(const char* key, const char* text);
int cfg_value_is_digits(const char* key);
void cfg_remove(const char* key);
void cfg_dump();
int cfg_load_builtin(const char* file_name);
void cfg_setup_defaults();

// Start-up fill: the display lines the tokens chose, then the lines of the configuration file
// in the working folder (when it exists), then the built-in lines, then "%config".
void cfg_fill(const char* file_name);
void cfg_reset();  // empties the store (tests, setup restart)
// 1: the built-in lines leave out their "source_" lines (a test run that starts only the
// sources its own lines name); the configuration file's lines stay.
extern uint8_t cfg_builtin_without_sources;
