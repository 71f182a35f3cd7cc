// The list files of the text sources ("banner/list.txt", "poemviz/list.txt"): one line names a
// hot key, a text file in the source's folder and the font and layout its text is set with.
// One parser serves both sources; each keeps its own table of entries.
#pragma once
#include <cstdint>

constexpr int32_t text_list_max = 128;    // entries per source
constexpr int32_t text_field_size = 128;  // path and font: 127 characters, folder included
constexpr int32_t text_name_size = 32;    // name: 31 characters
constexpr int32_t text_line_size = 1024;  // list lines: 1022 characters are read
constexpr int32_t text_file_max = 16 << 20;  // larger text files are refused

struct text_entry {
  uint8_t loaded;             // 1 once the text file was read
  uint8_t* text;              // the whole file, zero-terminated (owned, never freed)
  int32_t file_size;          // bytes of the file
  int32_t length;             // bytes of the text: the file less its 2-byte BOM when unicode
  char path[text_field_size]; // "<folder>/<file>"
  char name[text_name_size];
  char key;                   // upper-case hot key
  char font[text_field_size]; // "fonts/<file>", or empty
  int32_t size;               // glyph size; the text service takes its low 8 bits
  float spacing;              // factor on each glyph's advance
  float shift;                // factor on the size between text lines
  uint8_t unicode;            // UTF-16 little-endian behind a BOM
};

// True when a file or font name from a list or a parameter line stays inside its folder: no
// "..", no leading '/' or '\', no ':'.
bool text_name_confined(const char* name);

// Parses one list line into `e` (zeroed, then the defaults: spacing 1.1, shift 1.6, name = path).
// Returns 0, or -1 when the file or font name would leave its folder: `e` is then unusable and
// "<who> name outside its folder refused: <field>" is logged.
int text_list_parse(const char* line, const char* folder, const char* who, text_entry* e);

// Reads the entry's text file; returns its size, or -1 (nothing owned then).
int32_t text_entry_load(text_entry* e);

// Walks a list file's lines (CR dropped, trimmed, comments ";" and "#" skipped, empty lines
// kept) and hands each to `fn` while *count stays below text_list_max. -1 when the list is
// missing, else 0.
using text_list_line_fn = void (*)(const char* line);
int text_list_read(const char* list_path, text_list_line_fn fn, const int32_t* count);

// The text of a line, read as numbers: leading digits (0 without), and a decimal number kept
// finite and within +-100.
int32_t text_option_int(const char* value);
float text_option_float(const char* value);
