#include "sources/media/swfplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/file.h"
#include "core/globals.h"
#include "core/input.h"
#include "core/listfile.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/raster.h"
#include "sources/media/flash_host.h"
#include "sources/media/media_panels.h"
#include "sources/media/swf_check.h"

swfplay_movie swfplay_movies[swfplay_max_movies];
int32_t swfplay_movie_count = 0;
swfplay_params swfplay_live;

namespace {
std::string g_start_dir;
bool g_host_up = false;

std::string start_dir() {
  if (!g_start_dir.empty()) return g_start_dir;
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

std::string lowered(const char* s) {
  std::string out = s;
  for (char& c : out) c = str_lower_char(c);
  return out;
}

// "file://<start>/dat/swfplay/<name>", or the name as it is when it is a web address (its
// scheme in any case). A formed address that does not fit leaves the entry empty, so its key
// loads nothing.
void form_address(swfplay_movie& m, const char* name) {
  const std::string low = lowered(name);
  std::string url = low.find("http://") != std::string::npos ? std::string(name)
                                                               : "file://" + start_dir() + "/dat/swfplay/" + name;
  if (low.compare(0, 7, "http://") == 0) url.replace(0, 7, "http://");
  if (url.size() >= sizeof m.file) {
    log_msg("swfplay: movie address too long: %s", name);
    m.file[0] = 0;
    return;
  }
  std::memcpy(m.file, url.c_str(), url.size() + 1);
}

// A name inside the movie folder that the player's address reads as that same file: no
// step up out of the folder, none of the characters an address gives a meaning of its own.
bool plain_name(const char* name) {
  if (std::strpbrk(name, "%#?")) return false;
  for (const char* c = name; *c;) {
    const char* end = std::strchr(c, '/');
    const size_t len = end ? static_cast<size_t>(end - c) : std::strlen(c);
    if (len == 2 && c[0] == '.' && c[1] == '.') return false;
    if (!end) break;
    c = end + 1;
  }
  return true;
}

// Web addresses go to the player as they are; a file goes only when it lies in the movie
// folder and its kind, size and header hold. Anything else gets one line and is not loaded.
// A name with no exact match is looked up without regard to case. *use: the address to hand
// over.
bool playable(const char* url, std::string* use) {
  *use = url;
  if (std::strncmp(url, "http://", 7) == 0) return true;
  const std::string folder = "file://" + start_dir() + "/dat/swfplay/";
  if (std::strncmp(url, folder.c_str(), folder.size()) != 0) {
    log_msg("swfplay: can't play %s: neither a web address nor a file of dat/swfplay/", url);
    return false;
  }
  const char* path = url + 7;
  if (!plain_name(url + folder.size())) {
    log_msg("swfplay: can't play %s: the name leaves the movie folder or holds %%, # or ?", path);
    return false;
  }
  swf_header h;
  swf_verdict v = swf_file_check(path, &h);
  if (v == swf_missing) {
    char found[sizeof swfplay_movies[0].file];
    if (file_case_blind_path(path, found, sizeof found)) {
      v = swf_file_check(found, &h);
      *use = std::string("file://") + found;
    }
  }
  if (v == swf_ok) return true;
  char why[160];
  swf_verdict_text(v, h, why, sizeof why);
  log_msg("swfplay: can't play %s: %s", path, why);
  return false;
}

// "bgcolor=RRGGBB" (one to six hexadecimal digits after the "="): the colour; anything else
// is refused with one line and the movie keeps its own colour (-1).
int32_t bgcolor_of(const char* field, const char* name) {
  const char* eq = std::strstr(field, "bgcolor=");
  const char* hex = eq ? eq + 8 : nullptr;
  const size_t n = hex ? std::strspn(hex, "0123456789abcdefABCDEF") : 0;
  if (!hex || n == 0 || n > 6 || hex[n]) {
    log_msg("swfplay: %s: \"%.40s\" is no bgcolor=RRGGBB; the movie keeps its own colour", name, field);
    return -1;
  }
  return static_cast<int32_t>(std::strtol(hex, nullptr, 16));
}

void write_defaults(swfplay_params* p) {
  std::memset(p, 0, sizeof *p);
  p->movie = -1;
  p->zoom = 200;
  p->zoom_applied = 200;
  p->bank = 1;
}

// The third field of a list line (the movie's name) as the line writes it: in quotes when it
// holds blanks, trimmed.
std::string name_field(const std::string& line) {
  const char* p = line.c_str();
  for (int k = 0; k < 2 && p; ++k) {
    p = std::strchr(p, ' ');
    if (p) ++p;
  }
  if (!p) return std::string();
  const bool quoted = *p == '"';
  if (quoted) ++p;
  const char* e = std::strchr(p, quoted ? '"' : ' ');
  std::string name(p, e ? static_cast<size_t>(e - p) : std::strlen(p));
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// The list line that starts at `at` in the list's text.
std::string line_at(const list_file& list, int32_t at) {
  if (!list.text || at < 0 || at >= list.size) return std::string();
  std::string line(reinterpret_cast<const char*>(list.text) + at, static_cast<size_t>(list.size - at));
  line.resize(std::min(line.find('\n'), line.size()));
  line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
  return line;
}

void read_list() {
  std::memset(swfplay_movies, 0, sizeof swfplay_movies);
  swfplay_movie_count = 0;
  static list_file list = {"SWFPLAY", "swfplay/", "list.txt", "swfplay_list", swfplay_max_movies,
                           0, nullptr, 0, {}};
  if (cfg_list_open(&list)) {
    while (swfplay_movie_count < swfplay_max_movies) {
      swfplay_movie& m = swfplay_movies[swfplay_movie_count];
      char colour[32] = {};
      const list_field schema[] = {
          {list_byte, "bank", &m.bank, 0, 9, 0},
          {list_letter, "key", &m.key, 0, 0, 0},
          {list_quoted, "file", m.file, 0, 0, static_cast<int32_t>(sizeof m.file)},
          {list_text, "bgcolor", colour, 0, 0, static_cast<int32_t>(sizeof colour)},
          {list_end, nullptr, nullptr, 0, 0, 0}};
      const int32_t at = list.reader.position;
      if (cfg_list_read(&list, schema) != 1) break;
      // Without the field the player keeps the movie's own background.
      m.bgcolor = colour[0] ? bgcolor_of(colour, m.file) : -1;
      // The reader lower-cases its fields and Linux names are not: the name as the line writes
      // it, so an exact match wins. One too long for an entry is refused whole (its key loads
      // nothing), never cut into another name or left to stand for the folder.
      const std::string written = name_field(line_at(list, at));
      if (!m.file[0] && written.size() >= sizeof m.file) {
        log_msg("swfplay: movie address too long: %.80s...", written.c_str());
      } else {
        if (written.size() < sizeof m.file && lowered(written.c_str()) == m.file)
          std::memcpy(m.file, written.c_str(), written.size() + 1);
        char name[sizeof m.file];
        std::memcpy(name, m.file, sizeof name);
        name[sizeof name - 1] = 0;
        form_address(m, name);
      }
      ++swfplay_movie_count;
    }
    cfg_list_close(&list);
    if (swfplay_movie_count == 0)
      log_msg("swfplay: the movie list holds no movie (a list ends at its first line that starts "
              "with # or ;)");
  }
}

int32_t init(source_ctx* ctx) {
  (void)ctx;
  if (!flash_host_init(0x40000, screen_width, screen_height, nullptr)) {
    log_msg("! ERROR ! can't init flash replay plugin");
    return 0;
  }
  g_host_up = true;
  read_list();
  return 1;
}

bool row_ok(const source_ctx* ctx) { return ctx->row < flash_instance_count; }

// The zoom's range (the panel's); 0 stands for 100.
constexpr int32_t zoom_min = 100, zoom_max = 400;

int32_t zoom_held(int32_t zoom) { return zoom == 0 ? zoom_min : std::clamp(zoom, zoom_min, zoom_max); }

void tick(source_ctx* ctx) {
  auto* p = static_cast<swfplay_params*>(ctx->params);
  if (!p || !row_ok(ctx)) return;
  const int32_t row = ctx->row;
  // While the engine exports, the movie's clock follows the engine's: one export frame's time
  // a frame, the frame's picture there before it is drawn; otherwise the wall clock. Stepped
  // before a movie is chosen too, so a movie chosen in an export starts on the engine's clock.
  flash_advance(row, eng_video_export == 1 ? std::max(1, eng_frame_delta) : 0);
  if (p->movie == -1) return;
  flash_mouse(row, p->mouse_x, p->mouse_y, p->mouse_buttons);
  bool zoomed = false;
  if (p->zoom != p->zoom_applied) {
    p->zoom = zoom_held(p->zoom);
    flash_zoom(row, p->zoom);
    p->zoom_applied = p->zoom;
    zoomed = true;
  }
  if (p->pan_x != p->pan_x_applied || p->pan_y != p->pan_y_applied || zoomed) {
    const float f = std::sqrt(static_cast<float>(zoom_held(p->zoom)) / 100.0f * 16.0f);
    const float dx = static_cast<float>(p->pan_x - p->pan_x_applied - 1) * f;
    const float dy = static_cast<float>(p->pan_y - p->pan_y_applied - 1) * f;
    flash_pan(row, static_cast<int32_t>(std::clamp(dx, -1e6f, 1e6f)),
              static_cast<int32_t>(std::clamp(dy, -1e6f, 1e6f)));
    p->pan_x_applied = p->pan_x;
    p->pan_y_applied = p->pan_y;
  }
}

// Hands list entry i to the row's control as its key does. False when it did not load (a
// file that can't play also leaves the row black).
bool play_entry(swfplay_params* p, int32_t row, int32_t i) {
  const swfplay_movie& m = swfplay_movies[i];
  std::string use;
  if (!playable(m.file, &use)) {
    flash_unload(row);
    p->movie = -1;
    return false;
  }
  if (!flash_load(row, use.c_str())) return false;
  flash_total_frames(row);
  flash_bgcolor(row, m.bgcolor);
  p->movie = i;
  p->zoom = 0;
  p->pan_x = p->pan_y = 0;
  return true;
}

// An entry's movie as a parameter line names it: its name in the movie folder, or its web
// address, so a saved state finds it again wherever the show's folder lies.
std::string entry_name(const swfplay_movie& m) {
  const std::string folder = "file://" + start_dir() + "/dat/swfplay/";
  if (std::strncmp(m.file, folder.c_str(), folder.size()) == 0) return m.file + folder.size();
  return m.file;
}

// The entry a "file" line names: an exact match in the row's bank, then anywhere in the list,
// then one without regard to case; -1 when the list has none.
int32_t entry_named(const char* name, uint8_t bank) {
  int32_t exact = -1, blind = -1;
  const std::string low = lowered(name);
  for (int32_t i = 0; i < swfplay_movie_count; ++i) {
    const std::string n = entry_name(swfplay_movies[i]);
    if (n.empty()) continue;
    if (n == name) {
      if (swfplay_movies[i].bank == bank) return i;
      if (exact < 0) exact = i;
    } else if (blind < 0 && lowered(n.c_str()) == low) {
      blind = i;
    }
  }
  return exact >= 0 ? exact : blind;
}

void save_lines(source_ctx* ctx) {
  const auto* p = static_cast<const swfplay_params*>(ctx->params);
  if (!p || !ctx->write_line) return;
  std::string line = "bank," + std::to_string(p->bank);
  ctx->write_line(line.c_str());
  const bool has = p->movie >= 0 && p->movie < swfplay_movie_count;
  line = "file," + (has ? entry_name(swfplay_movies[p->movie]) : std::string("<none>"));
  ctx->write_line(line.c_str());
  line = "zoom," + std::to_string(zoom_held(p->zoom));
  ctx->write_line(line.c_str());
  line = "pan_x," + std::to_string(p->pan_x);
  ctx->write_line(line.c_str());
  line = "pan_y," + std::to_string(p->pan_y);
  ctx->write_line(line.c_str());
}

// "bank", "file" (a movie of the list by its name, or "<none>"), "zoom", "pan_x", "pan_y": the
// lines a state holds; the movie plays at once, its view follows at the next tick.
void load_line(source_ctx* ctx) {
  auto* p = static_cast<swfplay_params*>(ctx->params);
  if (!p || !ctx->line || !row_ok(ctx)) return;
  char key[32], value[32];
  str_field_keep_case(ctx->line, 0, key, sizeof key);
  str_field_keep_case(ctx->line, 1, value, sizeof value);
  if (std::strcmp(key, "bank") == 0) {
    p->bank = static_cast<uint8_t>(str_atoi_clamped(value, 0, 9));
  } else if (std::strcmp(key, "file") == 0) {
    // The name is the rest of the line: a web address or a file name may hold commas.
    const char* comma = std::strchr(ctx->line, ',');
    std::string name = comma ? comma + 1 : "";
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\r')) name.pop_back();
    if (name == "<none>") {
      flash_unload(ctx->row);
      p->movie = -1;
      return;
    }
    const int32_t i = entry_named(name.c_str(), p->bank);
    if (i < 0) {
      log_msg("swfplay: row %d: no movie of the list is named %.200s", ctx->row, name.c_str());
      return;
    }
    play_entry(p, ctx->row, i);
  } else if (std::strcmp(key, "zoom") == 0) {
    p->zoom = str_atoi_clamped(value, zoom_min, zoom_max);
  } else if (std::strcmp(key, "pan_x") == 0) {
    p->pan_x = str_atoi_clamped(value, -256, 256);
  } else if (std::strcmp(key, "pan_y") == 0) {
    p->pan_y = str_atoi_clamped(value, -256, 256);
  }
}

void input(source_ctx* ctx) {
  auto* p = static_cast<swfplay_params*>(ctx->params);
  const input_record* in = ctx->input;
  if (!p || !in || !row_ok(ctx)) return;
  const int32_t row = ctx->row;
  if (in->kind == 3) {
    p->mouse_x = in->mouse_x;
    p->mouse_y = in->mouse_y;
    p->mouse_buttons = (in->left ? 1 : 0) | (in->right ? 2 : 0) | (in->middle ? 16 : 0);
    flash_mouse(row, p->mouse_x, p->mouse_y, p->mouse_buttons);
    return;
  }
  if (in->kind != 2) return;
  const uint8_t k = in->key;
  if (!in->ctrl) {
    if (k >= '0' && k <= '9') {
      p->bank = static_cast<uint8_t>(k - '0');
      return;
    }
    for (int32_t i = 0; i < swfplay_movie_count; ++i) {
      const swfplay_movie& m = swfplay_movies[i];
      if (m.bank != p->bank || static_cast<uint8_t>(m.key) != k || !m.file[0]) continue;
      play_entry(p, row, i);
    }
    return;
  }
  if (!in->left_ctrl) return;
  switch (k) {
    case 'A': flash_pan(row, 0, 16); break;
    case 'Q': flash_pan(row, 0, -16); break;
    case 'O': flash_pan(row, -16, 0); break;
    case 'P': flash_pan(row, 16, 0); break;
    case 'V': flash_control(row, 0); break;
    case 'B': flash_control(row, 1); break;
    case 'N': flash_control(row, 2); break;
    case 'M': flash_control(row, 3); break;
    // The zoom stays in its range: at either end the key does nothing.
    case 'X':
      if (zoom_held(p->zoom) + 5 > zoom_max) break;
      p->zoom = zoom_held(p->zoom) + 5;
      flash_zoom(row, 105);
      break;
    case 'Z':
      if (zoom_held(p->zoom) - 5 < zoom_min) break;
      p->zoom = zoom_held(p->zoom) - 5;
      flash_zoom(row, 95);
      break;
    default: break;
  }
}

void render(source_ctx* ctx) {
  if (!ctx->frame || !*ctx->frame) return;
  auto* p = static_cast<swfplay_params*>(ctx->params);
  uint32_t* f = *ctx->frame;
  const uint32_t* bits = row_ok(ctx) ? flash_bits(ctx->row) : nullptr;
  if (!p || p->movie == -1 || !bits) {
    gfx_clear(f);
    return;
  }
  const int32_t row = ctx->row;
  flash_render(row);
  std::this_thread::yield();
  // The block is bottom-up; it was made at the output size of its set-up.
  const int32_t bw = flash_width(row), bh = flash_height(row);
  if (bw != screen_width || bh != screen_height) {
    gfx_clear(f);
    return;
  }
  for (int32_t y = 0; y < bh; ++y)
    std::memcpy(f + static_cast<int64_t>(y) * bw, bits + static_cast<int64_t>(bh - 1 - y) * bw,
                static_cast<size_t>(bw) * 4);
  swfplay_thumb_store(row, f);
}

void shutdown() {
  for (int32_t i = 0; i < flash_instance_count; ++i) flash_unload(i);
  // The pause lets the unloads reach the player; a quitting engine's player is ended anyway.
  const bool quits = eng_state.load(std::memory_order_acquire) == 2;
  if (g_host_up && !quits) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  flash_host_shutdown();
  g_host_up = false;
}
}  // namespace

void swfplay_set_start_dir(const char* dir) { g_start_dir = dir ? dir : ""; }

void swfplay_parse_line(const char* line) {
  if (swfplay_movie_count >= swfplay_max_movies || !line) return;
  swfplay_movie& m = swfplay_movies[swfplay_movie_count++];
  std::memset(&m, 0, sizeof m);
  m.bgcolor = -1;
  // As long as the line, so a name too long for an entry is seen whole and refused.
  std::vector<char> buf(std::strlen(line) + 2);
  char* field = buf.data();
  const size_t n = buf.size();
  str_field(line, field, n, 0, ' ', 1);
  if (!field[0]) return;
  m.bank = static_cast<uint8_t>(str_atoi(field) & 255);
  str_field(line, field, n, 1, ' ', 0);
  if (!field[0]) return;
  m.key = (field[0] >= 'a' && field[0] <= 'z') ? static_cast<char>(field[0] - 32) : field[0];
  str_field_quoted(line, field, n, 2, ' ', '"');
  if (!field[0]) return;
  form_address(m, field);
  for (int k = 3;; ++k) {
    str_field(line, field, n, k, ' ', 0);
    if (!field[0]) break;
    if (std::strstr(field, "bgcolor=")) m.bgcolor = bgcolor_of(field, m.file);
  }
}

int swfplay_proc(int32_t msg, source_ctx* ctx) {
  if (!ctx) return 0;
  switch (msg & 255) {
    case SRC_MSG_INIT:
      if (!init(ctx)) ctx->init_error = 1;
      break;
    case SRC_MSG_RESET: write_defaults(&swfplay_live); break;
    case SRC_MSG_TICK: tick(ctx); break;
    case SRC_MSG_INPUT: input(ctx); break;
    case SRC_MSG_RENDER: render(ctx); break;
    case SRC_MSG_SAVE: save_lines(ctx); break;
    case SRC_MSG_LOAD_LINE: load_line(ctx); break;
    case SRC_MSG_CLOSE:
      if (row_ok(ctx)) flash_unload(ctx->row);
      break;
    case SRC_MSG_SHUTDOWN: shutdown(); break;
    case SRC_MSG_BUILD_PANEL: swfplay_build_panel(ctx); break;
    default: break;
  }
  ctx->live_block = &swfplay_live;
  ctx->block_size = static_cast<int32_t>(sizeof(swfplay_params));
  return 0;
}
