/*
 * Turns script text into timed events of the record list. Raw bytes are cut into lines, each line
 * may be rewritten by the caller's transform, and what remains is split into time, name and value
 * and inserted. One running time is passed by pointer through all the lines, so a relative line
 * counts from the time the line before it left. Text is changed in place, with terminators written
 * over separators, so the parsers need a writable buffer.
 */
#include "control/rec_line.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "control/control.h"
#include "control/rec_take.h"
#include "core/script_define.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/str.h"

int32_t insert_base_time = -1;

namespace {

constexpr size_t name_max = 128;

char* trim_spaces(char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  size_t n = std::strlen(s);
  while (n && (s[n - 1] == ' ' || s[n - 1] == '\t')) s[--n] = 0;
  return s;
}

// Summed in 64 bits, then clamped: INT32_MAX plus 1 stays INT32_MAX instead of overflowing.
int32_t add_saturated(int32_t a, int32_t b) {
  const int64_t s = int64_t{a} + b;
  return s > INT32_MAX ? INT32_MAX : s < INT32_MIN ? INT32_MIN : static_cast<int32_t>(s);
}

// One event; the text is trimmed, lower case and not a comment.
void parse_event(int32_t* time, char* s) {
  int32_t at = *time;
  // The stamp fills characters 0 to 11, so its comma is at 12 and the name starts at 13. Returning
  // here leaves the caller's time as it was.
  if (script_is_time(s) && s[12] == ',' && !script_time_digits(s)) {
    log_msg("! time stamp %.12s is not all digits: line skipped", s);
    return;
  }
  if (script_is_time(s) && s[12] == ',') {
    at = script_parse_time(s);
    // With a base of 5000, "00:00:01.000,x" lands at 6000.
    if (insert_base_time != -1) at = add_saturated(at, insert_base_time);
    s += 13;
  } else if (s[0] == '+') {
    char* comma = std::strchr(s, ',');
    if (comma) *comma = 0;
    // From time 1000, "+500,fade,3" gives 1500, and a following "+500,x" gives 2000.
    at = add_saturated(at, script_define_int(trim_spaces(s + 1)));
    // "+amount" alone only moves the time.
    s = comma ? comma + 1 : s + std::strlen(s);
  }
  *time = at;
  // Only the first comma splits, so a value keeps its own commas. "name" has a null value, "name,"
  // an empty one.
  char* comma = std::strchr(s, ',');
  const char* value = nullptr;
  if (comma) {
    *comma = 0;
    value = comma + 1;
  }
  s = trim_spaces(s);
  if (!*s) return;
  // The time has already moved by now, so lines after a skipped name keep their places.
  if (std::strlen(s) > name_max) {
    log_msg("! event name too long: skipped");
    return;
  }
  rec_take_made(rec_insert_event(at, s, value, 0));
}

bool too_long(const char* line) {
  if (std::strlen(line) <= static_cast<size_t>(rec_line_max)) return false;
  log_msg("! event line over %d characters: skipped", rec_line_max);
  return true;
}

// Reads, transforms and trims the next line into out; 0 at the end of the text.
int next_text_line(const char* text, int32_t size, int32_t* pos, std::string& out, void* user,
                   script_transform_fn transform) {
  char line[rec_line_max + 1];
  for (;;) {
    bool over = false;
    if (!rec_read_line(text, size, pos, line, &over)) return 0;
    if (over) {
      log_msg("! event line over %d characters: skipped", rec_line_max);
      continue;
    }
    if (transform) {
      // One character more than a line may have fits here, so a result that is too long shows up
      // in the length check below.
      char changed[rec_line_max + 2];
      // A transform that writes nothing yields a blank line.
      changed[0] = 0;
      transform(changed, sizeof changed, line, user);
      changed[sizeof changed - 1] = 0;
      if (std::strlen(changed) > static_cast<size_t>(rec_line_max)) {
        log_msg("! event line over %d characters: skipped", rec_line_max);
        continue;
      }
      str_trim(changed);
      out = changed;
    } else {
      out = line;
    }
    return 1;
  }
}

}  // namespace

int rec_read_line(const char* text, int32_t size, int32_t* pos, char* out, bool* over) {
  *over = false;
  out[0] = 0;
  if (!text || *pos >= size) return 0;
  if (*pos == 0) {
    const auto* u = reinterpret_cast<const uint8_t*>(text);
    // UTF-16 (with its mark, or the zero bytes of its ASCII letters) is no event text.
    if (size >= 2 && ((u[0] == 0xFF && u[1] == 0xFE) || (u[0] == 0xFE && u[1] == 0xFF) ||
                      u[0] == 0 || u[1] == 0)) {
      log_msg("! script text is UTF-16: not read (save it as UTF-8 or ASCII)");
      *pos = size;
      return 0;
    }
    // An editor's UTF-8 mark is not part of the first line.
    if (size >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) *pos = 3;
  }
  // Checked again because the mark may have been the whole text. The 0x0F is not consumed, so
  // further calls also return 0.
  if (*pos >= size || text[*pos] == 0x0F) return 0;
  int32_t n = 0;
  while (*pos < size) {
    const char c = text[(*pos)++];
    if (c == '\n' || c == 0x0F) break;
    // CR alone ends a line too (old Mac files); CR LF is one end.
    if (c == '\r') {
      if (*pos < size && text[*pos] == '\n') ++*pos;
      break;
    }
    // Excess characters are still consumed, so the next call starts at the following line.
    if (n < rec_line_max)
      out[n++] = c;
    else
      *over = true;
  }
  out[n] = 0;
  str_trim(out);
  return 1;
}

int rec_parse_line(int32_t* time, char* line, int list) {
  if (!time || !line) return 1;
  str_trim(line);
  char* s = trim_spaces(line);
  if (!*s || s[0] == '#' || s[0] == ';') return 1;
  if (too_long(s)) return 1;
  if (!list) {
    if (std::strcmp(s, "eof") == 0) return 0;
    parse_event(time, s);
    return 1;
  }
  // "+100,a;+100,b" from 0 puts a at 100 and b at 200; "a;;b" inserts only a.
  while (s) {
    char* semi = std::strchr(s, ';');
    if (semi) *semi = 0;
    char* part = trim_spaces(s);
    if (!*part) break;
    // Parts before the "eof" are already inserted.
    if (std::strcmp(part, "eof") == 0) return 0;
    parse_event(time, part);
    s = semi ? semi + 1 : nullptr;
  }
  return 1;
}

void script_insert_text(const char* text, void* user, script_transform_fn transform) {
  if (!text) return;
  // The bound keeps the length within int32_t.
  const int32_t size = static_cast<int32_t>(strnlen(text, INT32_MAX));
  int32_t pos = 0;
  int32_t time = eng_time_ms;
  std::string line;
  while (next_text_line(text, size, &pos, line, user, transform))
    if (rec_parse_line(&time, line.data(), 0) == 0) break;
}

// Searches the transformed lines, comments included, and "eof" does not stop it. Without a match
// `out` is left untouched.
int script_find_line(const char* text, const char* key, char* out, size_t out_size, void* user,
                     script_transform_fn transform) {
  if (!text || !*text || !key || !out || out_size == 0) return 0;
  const int32_t size = static_cast<int32_t>(strnlen(text, INT32_MAX));
  int32_t pos = 0;
  std::string line;
  while (next_text_line(text, size, &pos, line, user, transform))
    if (line.find(key) != std::string::npos) {
      str_copy(out, out_size, line.c_str());
      return 1;
    }
  return 0;
}
