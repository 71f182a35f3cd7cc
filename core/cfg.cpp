// The configuration store: the working folder's
// "sormandelix.ini" is read between the display lines and the built-in lines.
#include "core/cfg.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/file.h"
#include "core/log.h"
#include "core/str.h"

cfg_entry cfg_table[cfg_capacity];
int32_t cfg_count = 0;
char cfg_file_name[256] = "sormandelix.ini";
uint8_t app_windowed = 0;
uint8_t app_output_secondary = 1;  // set at load; the tokens "1" and "fs" clear it
uint8_t cfg_builtin_without_sources = 0;

namespace {
const char* const builtin_lines[] = {
    "fastquit",
    "no_shutdown_logo",
    "master_with_fx",
    "mmx",
    "replay=timeline_marvolen.ctl",
    "res_x=1280",
    "res_y=720",
    "render_mth=4",
    "fps_max=60",
    "glgpu",
    "bpm=132",
    "bpm_sync=int",
    "preset_xfmotion_frames=0",
    "source_zq-3d",
    "source_asd",
    "source_noise",
    "source_render",
    "source_picplasma",
    "source_picwave",
    "source_picmaze",
    "source_picblock",
    "source_picblur",
    "source_mtadist",
    "source_zq-schm",
    "source_genetron",
    "picblur_dir=marvolen",
    "sound_device=0",
    "timeline_music=marvolen.mp3",
    "timeline=timeline-marvolen.ctd",
};
constexpr int builtin_count = sizeof builtin_lines / sizeof builtin_lines[0];
static_assert(builtin_count == 29);

const char* const setup_lines[] = {
    "log",           "master_with_fx",      "fps_nolimit",     "mmx",
    "interactive",   "resolution=800x600",  "render_cores=4",  "display_primary=gui",
    "display_secondary=output", "source_painter", "source_copper", "source_render",
    "tool_painter",  "replay=welcome.crs",
};

const char empty_text[] = "";

// True when the line adds a record (its first character is not "#", ";" or the end).
bool line_adds(const char* line) { return line && line[0] && line[0] != '#' && line[0] != ';'; }

void drop_blanks(const char*& s, const char*& e) {
  while (s < e && *s == ' ') ++s;
  while (e > s && e[-1] == ' ') --e;
}

// Copies [s, e) into a field: blanks are dropped first, then the text is cut to the field and
// passes the trim rule (which lower-cases it and drops blanks the cut exposed).
template <size_t N>
void set_field(char (&out)[N], const char* s, const char* e, bool keep_case = false) {
  drop_blanks(s, e);
  size_t n = static_cast<size_t>(e - s);
  if (n > N - 1) n = N - 1;
  std::memcpy(out, s, n);
  out[n] = 0;
  if (!keep_case) str_trim(out);
}

bool same_ignoring_case(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (str_lower_char(*a) != str_lower_char(*b)) return false;
  return *a == *b;
}

bool ends_with(const char* s, const char* tail) {
  size_t n = std::strlen(s), m = std::strlen(tail);
  return n >= m && std::strcmp(s + n - m, tail) == 0;
}

const cfg_entry* find(const char* key) {
  if (!key) return nullptr;
  for (int32_t i = 0; i < cfg_count; ++i)
    if (std::strcmp(cfg_table[i].key, key) == 0) return &cfg_table[i];
  return nullptr;
}

void add_display_lines() {
  if (app_windowed) {
    cfg_add_line("display_primary=output");
    cfg_add_line("gui_windowed");
  } else if (app_output_secondary) {
    cfg_add_line("display_secondary=output");
  } else {
    cfg_add_line("display_primary=output");
  }
}

void add_builtin_lines() {
  for (const char* line : builtin_lines) {
    if (cfg_builtin_without_sources && std::strncmp(line, "source_", 7) == 0) continue;
    cfg_add_line(line);
  }
}

// Reads the whole file (a regular one, of text size); false when it can't be read.
bool read_whole_file(const char* path, std::string* out) {
  return file_read_disk(path, 0, file_max_text, out);
}

// Adds the lines of the configuration file, keeping room for the built-in lines and "%config".
// Lines past the room are dropped; *dropped gets the warning naming the first one.
void add_file_lines(const char* path, std::string* dropped) {
  std::string text;
  if (!read_whole_file(path, &text)) return;
  const int32_t room = cfg_capacity - builtin_count - 1;
  int32_t left_out = 0;
  std::string first_key;
  std::string line;
  // An editor's UTF-8 byte-order mark is no part of the first key.
  size_t pos = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  while (pos < text.size()) {
    size_t lf = text.find('\n', pos);
    if (lf == std::string::npos) lf = text.size();
    line.clear();
    for (size_t i = pos; i < lf; ++i)
      if (text[i] != '\r') line.push_back(text[i]);
    pos = lf + 1;
    if (!line_adds(line.c_str())) continue;
    if (cfg_count >= room) {
      if (left_out++ == 0) {
        char key[64];
        size_t eq = line.find('=');
        std::string k = line.substr(0, eq);
        set_field(key, k.data(), k.data() + k.size());
        first_key = key;
      }
      continue;
    }
    cfg_add_line(line.c_str());
  }
  if (left_out) {
    char msg[400];
    std::snprintf(msg, sizeof msg,
                  "WARNING (cfg) >> %s: too many lines, %d ignored from \"%s\" on", path,
                  static_cast<int>(left_out), first_key.c_str());
    *dropped = msg;
  }
}
}  // namespace

bool cfg_key_keeps_case(const char* key) {
  static const char* const path_keys[] = {"output_shader", "timeline", "replay", "record",
                                          "timeline_music", "typer_font", "%config"};
  if (!key) return false;
  for (const char* k : path_keys)
    if (std::strcmp(key, k) == 0) return true;
  return ends_with(key, "_dir") || ends_with(key, "_list");
}

void cfg_add_line(const char* line) {
  if (!line_adds(line)) return;
  if (cfg_count >= cfg_capacity) return;  // a full table refuses the line
  cfg_entry& e = cfg_table[cfg_count];
  const char* end = line + std::strlen(line);
  const char* eq = std::strchr(line, '=');
  if (eq) {
    set_field(e.key, line, eq);
    const char* vs = eq + 1;
    const char* ve = end;
    drop_blanks(vs, ve);
    if (static_cast<size_t>(ve - vs) > sizeof e.value - 1) {
      log_msg("WARNING (cfg) >> %s: value longer than %d characters, line ignored", e.key,
              static_cast<int>(sizeof e.value - 1));
      e.key[0] = 0;
      return;
    }
    set_field(e.value, vs, ve, cfg_key_keeps_case(e.key));
  } else {
    set_field(e.key, line, end);
    e.value[0] = 0;
  }
  ++cfg_count;
}

int cfg_has(const char* key) { return find(key) ? 1 : 0; }

const char* cfg_get(const char* key) {
  const cfg_entry* e = find(key);
  return e ? e->value : empty_text;
}

int32_t cfg_get_int(const char* key) {
  const cfg_entry* e = find(key);
  return e ? str_atoi(e->value) : -1;
}

int32_t cfg_get_int_clamped(const char* key, int32_t lo, int32_t hi) {
  const cfg_entry* e = find(key);
  return e ? eng_clamp(str_atoi(e->value), lo, hi) : -1;
}

int cfg_has_value(const char* key) {
  const cfg_entry* e = find(key);
  return e && e->value[0] ? 1 : 0;
}

int cfg_value_equals(const char* key, const char* text) {
  const cfg_entry* e = find(key);
  if (!e || !text) return 0;
  // A path value keeps its case; its words ("<none>") still match in any case.
  if (cfg_key_keeps_case(e->key)) return same_ignoring_case(e->value, text) ? 1 : 0;
  return std::strcmp(e->value, text) == 0 ? 1 : 0;
}

int cfg_value_is_digits(const char* key) {
  const cfg_entry* e = find(key);
  if (!e) return 0;
  for (const char* p = e->value; *p; ++p)
    if (*p < '0' || *p > '9') return 0;
  return 1;
}

void cfg_remove(const char* key) {
  const cfg_entry* e = find(key);
  if (e) cfg_table[e - cfg_table].key[0] = 0;
}

void cfg_dump() {
  for (int32_t i = 0; i < cfg_count; ++i) log_msg("INI: %s %s", cfg_table[i].key, cfg_table[i].value);
}

int cfg_load_builtin(const char* file_name) {
  add_builtin_lines();
  add_display_lines();
  return 0;
}

void cfg_setup_defaults() {
  for (const char* line : setup_lines) cfg_add_line(line);
}

void cfg_fill(const char* file_name) {
  if (!file_name || !file_name[0]) file_name = "sormandelix.ini";
  str_copy(cfg_file_name, file_name);
  add_display_lines();
  std::string dropped;
  const int mark = log_count();
  add_file_lines(cfg_file_name, &dropped);
  // A file there that was refused (a FIFO, a folder, too large) leaves the built-in show to
  // start as if there were none: its line must reach the operator, "log" or not.
  log_always_since(mark);
  add_builtin_lines();
  std::string config = std::string("%config=") + cfg_file_name;
  cfg_add_line(config.c_str());
  log_set_stderr(cfg_has("log") != 0);
  // Logged once "log" has chosen standard error; without it the warning goes there anyway.
  if (!dropped.empty()) log_always("%s", dropped.c_str());
}

void cfg_reset() {
  std::memset(cfg_table, 0, sizeof cfg_table);
  cfg_count = 0;
}
