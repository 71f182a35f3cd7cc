// The list-file manager. Lookups go through file_load_max (the pack, then "dat/");
// lists are written to "dat/". Every field and line is bounded by its buffer.
#include "core/listfile.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/cfg.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/str.h"
#include "platform/plat_file.h"

namespace {
constexpr int kLineSize = 1023;   // read buffer: the rest of a longer line is skipped
constexpr int kFieldSize = 512;   // one field: at most 511 characters
constexpr int kOutLineSize = 2048;  // one written line: at most 2047 characters, CR LF included
constexpr int32_t kRefusalsNamed = 8;  // a damaged list names this many bad records, then counts

// The strict reader's refusals of the list being read (per thread, so lists read on two
// threads count apart); a new list starts at 0.
thread_local const list_file* refusing_list = nullptr;
thread_local int32_t refused = 0;

// folder + separator (when asked and missing) + name into a 260-byte path; false when it
// doesn't fit (the name is then refused, not cut into another name).
bool join_path(char (&out)[260], const char* folder, const char* name, bool add_sep) {
  std::string p = folder ? folder : "";
  if (add_sep && !p.empty() && p.back() != '/' && p.back() != '\\') p.push_back('/');
  p += name ? name : "";
  if (p.size() >= sizeof out) return false;
  std::memcpy(out, p.c_str(), p.size() + 1);
  return true;
}

// Takes the field at p into out (trimmed, so lower-cased). A quoted field (allowed for the
// text types) runs from after its opening quote to the closing one, and the character after
// the closing quote is skipped as its separator; any other field ends at the next blank.
// Returns where the next field starts (the end of the text when none follows). *cut tells
// that the field did not fit in out, *was_quoted that it stood in quotes (so "" is a field).
const char* take_field(const char* p, bool quoted, char (&out)[kFieldSize], bool* cut,
                       bool* was_quoted) {
  const char* s = p;
  const bool in_quotes = quoted && *p == '"';
  *was_quoted = in_quotes;
  if (in_quotes) ++s;
  const char* e = std::strchr(s, in_quotes ? '"' : ' ');
  const char* next;
  if (!e) {
    e = s + std::strlen(s);
    next = e;
  } else {
    next = e + 1;
    if (in_quotes && *next) ++next;  // the character after the closing quote is the separator
  }
  while (s < e && *s == ' ') ++s;
  while (e > s && e[-1] == ' ') --e;
  size_t n = static_cast<size_t>(e - s);
  *cut = n > sizeof out - 1;
  if (*cut) n = sizeof out - 1;
  std::memcpy(out, s, n);
  out[n] = 0;
  str_trim(out);
  return next;
}

// The decimal number of an integer field; false for a 0 from a text not beginning with "0".
bool field_number(const char* text, int32_t* v, bool low8) {
  int32_t n = str_atoi(text);
  if (low8) n &= 0xff;
  if (n == 0 && text[0] != '0') return false;
  *v = n;
  return true;
}

// Stores one field by its type; false when it fails (the rest of the line is not parsed).
bool store_field(const list_field& f, const char* text, bool cut) {
  switch (f.type) {
    case list_text:
    case list_quoted: {
      size_t n = std::strlen(text);
      if (cut || f.max_length <= 0 || n >= static_cast<size_t>(f.max_length)) return false;
      if (f.value) std::memcpy(f.value, text, n + 1);
      return true;
    }
    case list_letter: {
      char c = text[0];
      bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      if (!letter || text[1]) return false;
      if (f.value) *static_cast<char*>(f.value) = (c >= 'a') ? static_cast<char>(c - 32) : c;
      return true;
    }
    case list_int: {
      int32_t v;
      if (!field_number(text, &v, false)) return false;
      if (f.min != f.max) v = eng_clamp(v, f.min, f.max);
      if (f.value) *static_cast<int32_t*>(f.value) = v;
      return true;
    }
    case list_byte: {
      int32_t v;
      if (!field_number(text, &v, true)) return false;
      if (f.min != f.max) v = eng_clamp(v, f.min, f.max);
      if (f.value) *static_cast<uint8_t*>(f.value) = static_cast<uint8_t>(v);
      return true;
    }
    default:
      return true;  // read past, not stored
  }
}

// Appends text to a line being written; false (nothing appended) when it doesn't fit before
// the reserved CR LF.
bool line_append(char (&line)[kOutLineSize], size_t* len, const char* text, size_t n) {
  if (*len + n > sizeof line - 3) return false;
  std::memcpy(line + *len, text, n);
  *len += n;
  line[*len] = 0;
  return true;
}

// Parses one record text into the schema's variables: how many fields in a row were stored.
int32_t parse_fields(const char* text, const list_field* schema) {
  if (!text || !schema) return 0;
  const char* p = text;
  char field[kFieldSize];
  int32_t stored = 0;
  for (const list_field* f = schema; f->type != list_end; ++f) {
    bool cut = false, was_quoted = false;
    p = take_field(p, f->type == list_quoted || f->type == list_text, field, &cut, &was_quoted);
    if (!field[0] && !was_quoted) break;  // an empty field (the first one included) ends the record
    if (!store_field(*f, field, cut)) break;
    ++stored;
  }
  return stored;
}

// The text form of one field for the writer.
void field_text(const list_field& f, std::string* out) {
  char num[16];
  out->clear();
  switch (f.type) {
    case list_byte:
      std::snprintf(num, sizeof num, "%d", f.value ? *static_cast<const uint8_t*>(f.value) : 0);
      *out = num;
      break;
    case list_int:
      std::snprintf(num, sizeof num, "%d", f.value ? *static_cast<const int32_t*>(f.value) : 0);
      *out = num;
      break;
    case list_letter: {
      char c = f.value ? *static_cast<const char*>(f.value) : 0;
      out->push_back(c ? c : '-');
      break;
    }
    case list_quoted:
    case list_text: {
      const char* t = static_cast<const char*>(f.value);
      size_t n = t && f.max_length > 0 ? strnlen(t, static_cast<size_t>(f.max_length)) : 0;
      // Raw, an empty text or one with a blank would shift every later field when read back.
      const bool quote = f.type == list_quoted || n == 0 || std::memchr(t, ' ', n) != nullptr;
      if (quote) out->push_back('"');
      out->append(t ? t : "", n);
      if (quote) out->push_back('"');
      break;
    }
    default:
      out->push_back('-');  // a placeholder keeps the later fields in their places
      break;
  }
}
}  // namespace

namespace {
// The data pack holds an entry of that name (names there are lower case with '/').
bool in_pack(const char* name) {
  char folded[260];
  size_t n = 0;
  for (; name[n] && n + 1 < sizeof folded; ++n) folded[n] = name[n] == '\\' ? '/' : str_lower_char(name[n]);
  folded[n] = 0;
  return pack_entry_offset(folded) != 0;
}
}  // namespace

int cfg_list_open_saved(list_file* list) {
  if (!list) return 0;
  cfg_list_close(list);
  char path[260];
  if (join_path(path, list->folder, list->default_name ? list->default_name : "", true)) {
    const std::string saved = std::string("dat/") + path;
    uint8_t* text = nullptr;
    // No saved copy is the usual case, not a read error: only an existing one is loaded.
    const bool there = plat_exists(saved.c_str());
    const int32_t size = there ? file_load_max(saved.c_str(), &text, 1, file_max_text) : -1;
    if (size >= 0 && text) {
      list->text = text;
      list->size = size;
      line_reader_init_mem(&list->reader, text, size);
      list->records_read = 0;
      return 1;
    }
    // One that is there but was refused (and said so) is not tried again through the
    // loose-file folder: only the pack's own copy may stand in for it.
    if (there && !in_pack(path)) {
      log_msg("%s: can't open default config: %s", list->title ? list->title : "", path);
      return 0;
    }
  }
  return cfg_list_open(list);
}

int cfg_list_open(list_file* list) {
  if (!list) return 0;
  cfg_list_close(list);
  const char* title = list->title ? list->title : "";
  bool configured_allowed = true;
  for (;;) {
    bool configured = configured_allowed && list->cfg_key && cfg_has_value(list->cfg_key);
    if (!configured) configured_allowed = false;
    const char* name = configured ? cfg_get(list->cfg_key) : list->default_name;
    char path[260];
    uint8_t* text = nullptr;
    int32_t size = -1;
    bool fits = join_path(path, list->folder, name, true);
    if (fits) size = file_load_max(path, &text, 0, file_max_text);
    if (!fits) {
      std::string whole = std::string(list->folder ? list->folder : "") + (name ? name : "");
      str_copy(path, whole.c_str());  // for the message only
    }
    if (size >= 0 && text) {
      list->text = text;
      list->size = size;
      line_reader_init_mem(&list->reader, text, size);
      list->records_read = 0;
      return 1;
    }
    if (configured) {
      log_msg("%s: can't open config: %s defined by '%s'", title, path, list->cfg_key);
      configured_allowed = false;
      continue;
    }
    log_msg("%s: can't open default config: %s", title, path);
    return 0;
  }
}

int cfg_list_read(list_file* list, const list_field* schema) {
  if (!list || !list->text) return 0;
  char line[kLineSize];
  if (!file_buf_read_line(&list->reader, line, sizeof line)) return 0;
  if (list->records_read >= list->limit) return 0;
  if (line[0] == ';' || line[0] == '#') return 0;
  ++list->records_read;
  cfg_list_parse(line, schema);
  return 1;
}

int cfg_list_parse(const char* text, const list_field* schema) {
  parse_fields(text, schema);
  return 1;
}

int cfg_list_read_whole(list_file* list, const list_field* schema) {
  if (!list || !list->text || !schema) return 0;
  const char* title = list->title ? list->title : "";
  int32_t fields = 0;
  for (const list_field* f = schema; f->type != list_end; ++f) ++fields;
  if (refusing_list != list || list->records_read == 0) refused = 0;
  refusing_list = list;
  char line[kLineSize];
  int32_t over = 0;
  while (file_buf_read_line(&list->reader, line, sizeof line)) {
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p || *p == '#' || *p == ';') continue;
    if (list->records_read >= list->limit) {
      ++over;
      continue;
    }
    if (parse_fields(line, schema) < fields) {
      if (++refused <= kRefusalsNamed)
        log_msg("%s: record refused, a field is missing or bad: %.80s", title, line);
      continue;
    }
    ++list->records_read;
    return 1;
  }
  if (refused > kRefusalsNamed) log_msg("%s: %d more records refused", title, refused - kRefusalsNamed);
  refused = 0;
  if (over > 0) log_msg("%s: %d records past the limit of %d skipped", title, over, list->limit);
  return 0;
}

void cfg_list_close(list_file* list) {
  if (!list || !list->text) return;
  file_free(list->text, list->size);
  list->text = nullptr;
  list->size = 0;
}

int cfg_list_write(list_file* list, const list_field* schema, int32_t count, list_fill_fn fill) {
  if (!list || !schema) return 1;
  const char* title = list->title ? list->title : "";
  const char* name = list->default_name ? list->default_name : "";
  char path[260];
  bool ok = join_path(path, list->folder, name, true);
  for (char* c = path; ok && *c; ++c)
    if (*c == '\\') *c = '/';
  // Written whole beside the list and renamed over it: a failed save keeps the old list.
  int fd = -1;
  std::string target, temp;
  if (ok) {
    target = file_is_absolute(path) ? std::string(path) : std::string("dat/") + path;
    temp = target + ".tmp";
    size_t slash = target.rfind('/');
    if (slash != std::string::npos && slash > 0)
      plat_mkdir_p(target.substr(0, slash).c_str());  // the list's folder may not exist yet
    fd = plat_open_write_trunc(temp.c_str());
  }
  if (fd < 0) {
    log_msg("confman: error saving config %s to file %s", title, name);
    return 1;
  }
  char line[kOutLineSize];
  std::string text;
  for (int32_t i = 0; i < count && ok; ++i) {
    if (fill) fill(i);
    size_t len = 0;
    line[0] = 0;
    bool cut = false;
    for (const list_field* f = schema; f->type != list_end && !cut; ++f) {
      field_text(*f, &text);
      if (f != schema && !line_append(line, &len, " ", 1)) cut = true;
      if (!cut && !line_append(line, &len, text.data(), text.size())) cut = true;
    }
    if (cut) {
      // Keep whole fields only: drop the partial separator, so the line still reads back.
      while (len > 0 && line[len - 1] == ' ') --len;
      log_msg("confman: %s record %d cut to %d characters", title, i, kOutLineSize - 1);
    }
    line[len++] = '\r';
    line[len++] = '\n';
    if (plat_write(fd, line, static_cast<int64_t>(len)) < 0) ok = false;
  }
  if (plat_close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) {
    plat_unlink(temp.c_str());
    log_msg("confman: error saving config %s to file %s", title, name);
  }
  return ok ? 0 : 1;
}
