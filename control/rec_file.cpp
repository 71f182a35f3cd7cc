// Time stamps and the records file: the text form of the record list.
#include <cstdio>
#include <cstring>
#include <string>

#include "control/control.h"
#include "control/rec_line.h"
#include "core/script_define.h"
#include "core/file.h"
#include "core/log.h"
#include "core/str.h"
#include "platform/plat_file.h"

namespace {
constexpr int32_t time_max = 100 * 3600000 - 1;  // 99:59:59.999, the last time a file can hold

// The number formed by the digits right after the text's start (0 when none; saturates).
int32_t leading_digits(const char* s, const char* end) {
  int64_t v = 0;
  for (; s < end && *s >= '0' && *s <= '9'; ++s)
    if (v < INT32_MAX) v = v * 10 + (*s - '0');
  return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

int32_t add_saturated(int32_t a, int32_t b) {
  const int64_t s = int64_t{a} + b;
  return s > INT32_MAX ? INT32_MAX : s < INT32_MIN ? INT32_MIN : static_cast<int32_t>(s);
}

// The whole take into a new file (never over another); a write that fails removes what it
// cut, so no short take is left to be replayed. `tried` names the file it made or tried.
bool write_take(const char* name, int in_dat, const std::string& text, char* tried,
                size_t tried_size) {
  const int fd = file_open(name, 0, in_dat, tried, tried_size);
  if (fd < 0) return false;
  bool ok = plat_write(fd, text.data(), static_cast<int64_t>(text.size())) ==
            static_cast<int64_t>(text.size());
  if (plat_close(fd) != 0) ok = false;
  if (!ok && tried[0]) plat_unlink(tried);
  return ok;
}

// Line-end characters inside a text would split its line when read back.
void append_flat(std::string& out, const char* t) {
  for (; *t; ++t) out += (*t == '\r' || *t == '\n') ? ' ' : *t;
}
}  // namespace

int rec_load_text(const char* text, int32_t size) {
  rec_clear();
  const uint8_t outer_origin = rec_insert_origin;
  rec_insert_origin = rec_origin_file;
  int32_t pos = 0;
  int32_t running = 0;
  char line[rec_line_max + 1];
  bool over = false;
  while (rec_read_line(text, size, &pos, line, &over)) {
    if (over) {
      log_msg("! records line over %d characters: skipped", rec_line_max);
      continue;
    }
    if (std::strcmp(line, "eof") == 0) break;
    if (!line[0] || line[0] == '#' || line[0] == ';') continue;
    char* part = line;
    if (script_is_time(line) && line[12] == ',' && !script_time_digits(line)) {
      log_msg("! time stamp %.12s is not all digits: line skipped", line);
      continue;
    }
    if (script_is_time(line) && line[12] == ',') {
      running = script_parse_time(line);
      part = line + 13;
    } else if (line[0] == '+') {
      char* comma = std::strchr(line, ',');
      char* end = comma ? comma : line + std::strlen(line);
      const char saved = *end;
      *end = 0;
      int32_t amount = 0;
      if (!script_define_find(line + 1, &amount)) amount = leading_digits(line + 1, end);
      *end = saved;
      running = add_saturated(running, amount);
      // "+amount" alone only moves the running time.
      if (!comma) continue;
      part = comma + 1;
    }
    char* comma = std::strchr(part, ',');
    const char* value = nullptr;
    if (comma) {
      *comma = 0;
      value = comma + 1;
    }
    rec_event* e = rec_append(running, part, value, 0);
    if (e && std::strcmp(part, "$define") == 0) {
      rec_event_set_played(e, 1);
      if (value) {
        char name[script_define_name_size], number[32];
        str_field(value, name, 0, ',', 1);
        str_field(value, number, 1, ',', 1);
        script_define_add(name, str_atoi(number));
      }
    }
  }
  rec_insert_origin = outer_origin;
  return 1;
}

int rec_load_file(const char* name) {
  rec_clear();
  uint8_t* buf = nullptr;
  const int32_t size = file_load_max(name, &buf, 0, file_max_text);
  if (size < 0) return 0;
  rec_load_text(reinterpret_cast<const char*>(buf), size);
  file_free(buf, size);
  return 1;
}

void rec_save_file(const char* name) {
  std::string text;
  for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next) {
    int32_t t = e->time;
    if (t < 0 || t > time_max) {
      const int32_t kept = t < 0 ? 0 : time_max;
      log_msg("! record time %d of \"%s\" saved as %d", t, e->name, kept);
      t = kept;
    }
    char stamp[16];
    rec_format_time(stamp, t);
    std::string line = stamp;
    line += ',';
    append_flat(line, e->name);
    if (e->value) {
      line += ',';
      append_flat(line, e->value);
    }
    // A longer line could not be read back whole.
    if (line.size() > static_cast<size_t>(rec_line_max)) {
      log_msg("! record line of \"%.40s\" over %d characters: not saved", e->name, rec_line_max);
      continue;
    }
    text += line;
    text += "\r\n";
  }
  text += "EOF";
  if (!name || !name[0]) {
    log_fmt("error saving records to %s", "");
    return;
  }
  char tried[300];
  // The loose-file folder holds it (numbered when the name is taken): the line says where.
  if (write_take(name, 1, text, tried, sizeof tried)) {
    log_fmt("> records < the take is saved as %s", tried);
    return;
  }
  log_fmt("error saving records to %s", tried[0] ? tried : name);
  // The take is not lost for a full or missing folder: the working folder gets it under the
  // file's own name (numbered when taken).
  const char* base = name;
  for (const char* c = name; *c; ++c)
    if (*c == '/' || *c == '\\') base = c + 1;
  if (base[0] && write_take(base, 0, text, tried, sizeof tried)) {
    log_fmt("> records < the take is saved as %s instead", tried);
    return;
  }
  log_fmt("error saving records to %s", tried[0] ? tried : base);
  log_msg("!! the take could not be saved !!");
}
