// Event lines as text (a script, a records file, a line typed into a mix view): lines become
// timed events of the record list, inserted as not yet played.
#pragma once
#include <cstddef>
#include <cstdint>

// The time base of absolute time stamps while a file is inserted at a later time; -1: none.
extern int32_t insert_base_time;

// Next line of a text of `size` bytes from *pos: LF, CR LF, CR alone or a 0x0F byte ends it,
// trimmed and lower-cased into out (room for rec_line_max + 1). A line longer than rec_line_max
// is passed over whole and *too_long set. 0 at the end of the text (or a 0x0F byte starting a
// line). At the text's start a UTF-8 byte-order mark is skipped and UTF-16 text is refused
// (logged; nothing of it is read).
int rec_read_line(const char* text, int32_t size, int32_t* pos, char* out, bool* too_long);

// Forms of one event: "name", "name,value", "+amount,name[,value]" (after the caller's time,
// which moves there; the amount is a constant or an integer) and "hh:mm:ss.mmm,name[,value]"
// (absolute, plus insert_base_time when set; the time moves there too). `line` is trimmed and
// lower-cased in place. With `list` the line is ';'-separated parts, ending at the first empty
// part. Lines starting with '#' or ';', blank lines and lines over rec_line_max characters
// (logged) insert nothing. Result: 0 when the line (or a part) is "eof", else 1.
int rec_parse_line(int32_t* time, char* line, int list);

// Turns a line into another (for example a launcher's placeholders) before it is parsed.
using script_transform_fn = void (*)(char* out, size_t out_size, const char* line, void* user);
// Inserts every line of a text from the current engine time on; "eof" stops.
void script_insert_text(const char* text, void* user, script_transform_fn transform);
// Copies the first line that contains `key` into out; 1 when found.
int script_find_line(const char* text, const char* key, char* out, size_t out_size, void* user,
                     script_transform_fn transform);
