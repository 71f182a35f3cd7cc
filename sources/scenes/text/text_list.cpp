// One list-line parser for the banner and the poem visualiser.
#include "sources/scenes/text/text_list.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/file.h"
#include "core/log.h"
#include "core/str.h"

namespace {
// Field n of the line, fields being the runs between single blanks, each trimmed.
void field(const char* line, int n, char* out, size_t size) { str_field(line, out, size, n, ' ', 1); }

// "<prefix>/<name>" cut to the field size.
void join(char* out, const char* prefix, const char* name) {
  char buf[2 * text_field_size + 2];
  std::strcpy(buf, prefix);
  std::strcat(buf, "/");
  std::strncat(buf, name, text_field_size);
  str_copy(out, text_field_size, buf);
}

// The value of an option field: between the first '=' and the next '=' (or the end), trimmed.
void option_value(const char* f, char* out, size_t size) {
  const char* eq = std::strchr(f, '=');
  str_field(eq ? eq + 1 : "", out, size, 0, '=', 1);
}
}  // namespace

bool text_name_confined(const char* name) {
  if (!name) return false;
  if (name[0] == '/' || name[0] == '\\') return false;
  return !std::strstr(name, "..") && !std::strchr(name, ':');
}

int32_t text_option_int(const char* value) {
  const char* p = value;
  while (*p == ' ') ++p;
  // Only leading digits count: a sign is no digit, so "-5" is 0, not a size the text service
  // would read as 251.
  if (*p < '0' || *p > '9') return 0;
  return str_atoi(p);
}

float text_option_float(const char* value) {
  const float v = std::strtof(value, nullptr);
  if (!std::isfinite(v)) return 0.0f;
  return v < -100.0f ? -100.0f : v > 100.0f ? 100.0f : v;
}

int text_list_parse(const char* line, const char* folder, const char* who, text_entry* e) {
  *e = text_entry{};
  e->spacing = 1.1f;
  e->shift = 1.6f;
  if (!line) line = "";
  char f[text_field_size];
  field(line, 0, f, sizeof f);
  if (!f[0]) return 0;
  e->key = static_cast<char>(f[0] >= 'a' && f[0] <= 'z' ? f[0] - 'a' + 'A' : f[0]);
  field(line, 1, f, sizeof f);
  if (!f[0]) return 0;
  if (!text_name_confined(f)) {
    log_msg("%s name outside its folder refused: %s", who, f);
    return -1;
  }
  join(e->path, folder, f);
  str_copy(e->name, e->path);
  for (int n = 2;; ++n) {
    field(line, n, f, sizeof f);
    if (!f[0]) break;
    char v[text_field_size];
    option_value(f, v, sizeof v);
    if (std::strstr(f, "name=")) {
      str_copy(e->name, v);
    } else if (std::strstr(f, "font=")) {
      if (!text_name_confined(v)) {
        log_msg("%s name outside its folder refused: %s", who, v);
        return -1;
      }
      if (v[0]) join(e->font, "fonts", v);
    } else if (std::strstr(f, "size=")) {
      e->size = text_option_int(v);
    } else if (std::strstr(f, "spacing=")) {
      e->spacing = text_option_float(v);
    } else if (std::strstr(f, "shift=")) {
      e->shift = text_option_float(v);
    } else if (std::strstr(f, "unicode")) {
      e->unicode = 1;
    }
  }
  // A line need not name a font: its text is set in the default one (as the typer's is),
  // rather than failing, with two lines, on an empty font name.
  if (!e->font[0]) join(e->font, "fonts", "default.ttf");
  return 0;
}

int32_t text_entry_load(text_entry* e) {
  uint8_t* buf = nullptr;
  const int32_t n = e->path[0] ? file_load_max(e->path, &buf, 0, text_file_max) : -1;
  if (n < 0) return -1;
  e->text = buf;
  e->file_size = n;
  e->length = e->unicode ? (n >= 2 ? n - 2 : 0) : n;
  return n;
}

int text_list_read(const char* list_path, text_list_line_fn fn, const int32_t* count) {
  uint8_t* buf = nullptr;
  const int32_t n = file_load_max(list_path, &buf, 0, text_file_max);
  if (n < 0) return -1;
  char line[text_line_size];
  int32_t pos = 0;
  while (*count < text_list_max &&
         file_read_line_mem(reinterpret_cast<const char*>(buf), n, &pos, line, text_line_size - 1, 1)) {
    if (line[0] == ';' || line[0] == '#') continue;
    fn(line);
  }
  file_free(buf, n);
  return 0;
}
