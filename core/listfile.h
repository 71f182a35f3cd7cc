// The list-file manager ("confman"): small line-based lists read record by record into the
// caller's variables through a field schema, and written back the same way.
#pragma once
#include <cstdint>

#include "core/file.h"

// One list, declared statically by its user. Folder separators are '/'.
struct list_file {
  const char* title;         // used in messages, e.g. "SHADERS"
  const char* folder;        // path prefix, e.g. "sormandelix/shaders/"; may be empty or null
  const char* default_name;  // file name within the folder; a user may repoint it before opening
  const char* cfg_key;       // null, or a configuration key whose non-empty value names the file
  int32_t limit;             // most records cfg_list_read delivers
  int32_t records_read;      // reset by cfg_list_open
  uint8_t* text;             // the loaded file, owned between open and close
  int32_t size;
  line_reader reader;
};

// Field types of a schema row; a schema ends with a row of type 0.
enum : uint8_t {
  list_end = 0,
  list_byte = 1,    // uint8_t, low 8 bits, clamped when min != max
  list_int = 2,     // int32_t, clamped when min != max
  list_letter = 3,  // char, one letter A-Z (stored upper case)
  list_quoted = 5,  // char[max_length], may be in double quotes (blanks inside)
  list_text = 6,    // char[max_length]
};

struct list_field {
  uint8_t type;
  const char* name;  // for people; the reader and writer don't use it
  void* value;       // the caller's variable
  int32_t min, max;  // range for types 1 and 2; min == max: no range
  int32_t max_length;  // a text of types 5 and 6 must be shorter than this (the buffer size)
};

// 1 when the configured or the default file was loaded, else 0 (both failures logged).
int cfg_list_open(list_file* list);
// For lists the engine rewrites: the default file saved in "dat/" (where cfg_list_write puts
// it) wins over the pack's copy; without it, as cfg_list_open.
int cfg_list_open_saved(list_file* list);
// 1 when a record line was taken (fields stored as far as they parse), 0 at the end.
int cfg_list_read(list_file* list, const list_field* schema);
// For lists whose every record needs every field (the timeline's cues): lines that are empty
// or begin with '#' or ';' are passed over, a record that does not store every field of the
// schema is refused with a log line (its variables are then partly overwritten; past the
// eighth, refusals are only counted, into one line at the end), and the records past the
// limit are counted into one log line at the end. 1 when a whole record was
// stored, 0 at the end of the text.
int cfg_list_read_whole(list_file* list, const list_field* schema);
// Parses one record text into the schema's variables; returns 1.
int cfg_list_parse(const char* text, const list_field* schema);
void cfg_list_close(list_file* list);

// Sets the schema's variables for record i.
using list_fill_fn = void (*)(int32_t i);
// Writes count records to "dat/" + folder + default name (CR LF line ends). A file that can't
// be created or written is reported with "confman: error saving config %s to file %s".
// 0 written, 1 not.
int cfg_list_write(list_file* list, const list_field* schema, int32_t count, list_fill_fn fill);
