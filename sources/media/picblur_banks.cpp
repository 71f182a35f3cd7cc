// The picture table of "picblur": list files with nested banks, run-time additions, the
// switch between pictures with its row references, and the four work pictures.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/cfg.h"
#include "core/file.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/failed_files.h"
#include "gfx/gif_frames.h"
#include "gfx/imgcache.h"
#include "gfx/picture.h"
#include "platform/plat_file.h"
#include "sources/media/picblur.h"

picblur_pic picblur_pics[picblur_max_pics];
int32_t picblur_count = 0;
int32_t picblur_row_hold[picblur_rows] = {-1, -1, -1, -1, -1, -1};
image picblur_work[4];
int64_t picblur_work_cap[4];

namespace {
constexpr const char* kGroup = "picblur";
// Lists nest at most this deep (each list is read once a load, see lists_read).
constexpr int32_t kMaxListDepth = 8;
// Which file a list name opened: the pack entry's place, or the loose file whatever name
// reached it ("a//list.txt", a link).
struct list_id {
  uint64_t device = 0, inode = 0;
  int64_t position = 0;
  bool operator==(const list_id&) const = default;
};
// The lists read this load: a list naming itself or one above it (an empty folder names the
// top list) would otherwise be read again for every such line, exponentially in the depth.
std::vector<list_id> lists_read;
uint8_t table_full_logged = 0;
// The work pictures' own blocks; picblur_work borrows their pixels.
image work_store[4];

// Copies text into a fixed field; a text that doesn't fit is refused (false), not cut, so
// two long names never collide on a shared prefix.
template <size_t N>
bool put_field(char (&out)[N], const char* text) {
  const size_t n = std::strlen(text);
  if (n >= N) return false;
  std::memcpy(out, text, n + 1);
  return true;
}

void clear_record(picblur_pic* p) {
  p->browse = p->is_gif = p->bank = p->deferred = 0;
  p->image = image{};
  p->gif = nullptr;
  p->frames = nullptr;
  p->frame_count = 0;
  p->key = 0;
  p->name[0] = p->path[0] = p->label[0] = p->folder[0] = 0;
  p->browse_index = 0;
  p->cached = image{};
  p->loaded = 0;
  p->shared = 0;
  p->users.store(0);
}

// The record a "load" of that name already made (-1 when none): its picture serves again.
int32_t loaded_before(const char* name) {
  for (int32_t i = 0; i < picblur_count; ++i) {
    const picblur_pic& q = picblur_pics[i];
    if (q.browse || q.shared || q.path[0] || std::strcmp(q.name, name) != 0) continue;
    if (q.is_gif ? q.gif != nullptr : q.image.pixels != nullptr) return i;
  }
  return -1;
}

bool list_identity(const char* name, list_id* out) {
  const int fd = file_open_read(name);
  if (fd < 0) return false;
  plat_file_status st;
  const bool ok = plat_file_status_fd(fd, &st) == 0;
  *out = list_id{st.device, st.inode, plat_tell(fd)};
  plat_close(fd);
  return ok;
}

bool quit_asked() { return eng_state.load(std::memory_order_acquire) == 2; }

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool has_gif(const char* s) { return std::strstr(s, ".gif") != nullptr; }

// Blank-separated field n, untrimmed: two blanks in a row give an empty field.
void blank_field(const char* text, char* out, size_t size, int n) {
  str_field(text, out, size, n, ' ', 0);
}

// A GIF the player can show: a screen, and images that all have pixels and lie on it.
bool gif_usable(const gif_file* g) {
  if (!g->screen || g->screen->width <= 0 || g->screen->height <= 0) return false;
  int32_t images = 0;
  for (int32_t i = 0; i < g->block_count; ++i) {
    const gif_block* b = g->blocks[i];
    if (!b || b->introducer != 44) continue;
    const gif_image* im = b->image;
    if (!im || im->width <= 0 || im->height <= 0 || im->left < 0 || im->top < 0 ||
        im->left + im->width > g->screen->width || im->top + im->height > g->screen->height)
      return false;
    ++images;
  }
  return images > 0;
}

// The GIF record fields from its file. False when it fails.
bool take_gif(picblur_pic* p, const char* path) {
  gif_file* g = picblur_gif_open(path);
  if (!g) return false;
  p->gif = g;
  p->image.kind = 2;
  p->image.width = g->screen ? g->screen->width : 0;
  p->image.height = g->screen ? g->screen->height : 0;
  p->image.pixels = nullptr;
  p->is_gif = 1;
  p->deferred = 1;
  return true;
}

const char* dir_value() { return cfg_get("picblur_dir"); }
}  // namespace

gif_file* picblur_gif_open(const char* path) {
  char full[300];
  if (std::snprintf(full, sizeof full, "dat/%s", path) >= static_cast<int>(sizeof full)) return nullptr;
  // A file that failed before is neither read nor logged again for the next line naming it.
  failed_file_key key;
  const bool known = failed_file_key_of(full, 0, &key);
  const bool failed_before = known && failed_file_seen(key);
  gif_file* g = failed_before ? nullptr : gif_load(full);
  if (g && !gif_usable(g)) {
    gif_file_free(g);
    g = nullptr;
  }
  if (!g && !failed_before) {
    if (known) failed_file_remember(key);
    log_fmt("FILEREAD ERROR: %s", path);  // as a picture that can't be read
  }
  return g;
}

namespace {

void add_browse(picblur_pic* p, const char* line, const char* dir) {
  char folder[256];
  blank_field(line, folder, sizeof folder, 2);
  char full[300];
  int n = dir ? std::snprintf(full, sizeof full, "pictures/%s/%s", dir, folder)
              : std::snprintf(full, sizeof full, "pictures/%s", folder);
  if (n >= static_cast<int>(sizeof p->folder)) full[0] = 0;
  put_field(p->folder, full);
  p->browse = 1;
  p->browse_index = 0;
  char pattern[300];
  std::snprintf(pattern, sizeof pattern, "%s/*.jpg", p->folder);
  if (p->folder[0] == 0 || file_count(pattern, 0) < 1) return;
  const char* first = file_find_nth(pattern, 0, 0, nullptr);
  if (!first) return;
  char path[300];
  if (std::snprintf(path, sizeof path, "%s/%s", p->folder, first) >= static_cast<int>(sizeof p->path))
    return;
  image loaded{};
  if (img_load(path, &loaded, -1, -1) != 0) return;
  // The cache names this file for the run; browsing swaps only the record's own picture.
  p->cached = loaded;
  p->image = loaded;
  put_field(p->path, path);
  imgcache_add(&p->cached, path, kGroup);
}

// One picture line of a list; true when it added a record.
bool add_picture_line(const char* line, const char* prefix, uint8_t bank, uint8_t noload) {
  picblur_pic* p = &picblur_pics[picblur_count];
  clear_record(p);
  p->key = upper(line[0]);
  const char* dir = dir_value();
  char field1[256];
  blank_field(line, field1, sizeof field1, 1);
  if (std::strcmp(field1, "<browse>") == 0) {
    add_browse(p, line, dir);
  } else {
    if (field1[0] == 0) return false;
    char path[512];
    const int n = dir ? std::snprintf(path, sizeof path, "pictures/%s/%s%s", dir, prefix, field1)
                      : std::snprintf(path, sizeof path, "pictures/%s%s", prefix, field1);
    if (n >= static_cast<int>(sizeof path) || !put_field(p->name, field1) || !put_field(p->path, path))
      return false;
    if (has_gif(path)) {
      if (!take_gif(p, path)) return false;
    } else if (noload) {
      image info{};
      if (img_load_info(path, &info) != 0) return false;
      p->image = info;
      p->image.pixels = nullptr;
      p->deferred = 1;
    } else {
      image loaded{};
      if (img_load(path, &loaded, -1, -1) != 0) return false;
      p->image = loaded;
      imgcache_add(&p->image, path, kGroup);
    }
  }
  p->bank = bank;
  ++picblur_count;
  return true;
}
}  // namespace

void picblur_trim(char* text) {
  size_t b = 0, e = std::strlen(text);
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  std::memmove(text, text + b, e - b);
  text[e - b] = 0;
}

void picblur_field(const char* text, char* out, size_t out_size, int n, char sep) {
  str_field(text, out, out_size, n, sep, 0);
  picblur_trim(out);
}

void picblur_list_read(const char* prefix, uint8_t bank, uint8_t noload, int32_t depth) {
  const char* dir = dir_value();
  char list[400];
  if (dir) std::snprintf(list, sizeof list, "pictures/%s/%slist.txt", dir, prefix);
  else std::snprintf(list, sizeof list, "pictures/%slist.txt", prefix);
  if (depth == 0) lists_read.clear();
  if (depth > kMaxListDepth) {
    log_fmt("picblur: list %s nested too deep, skipped", list);
    return;
  }
  list_id id;
  if (list_identity(list, &id)) {
    if (std::find(lists_read.begin(), lists_read.end(), id) != lists_read.end()) {
      log_fmt("picblur: list %s was read already in this load, skipped", list);
      return;
    }
    lists_read.push_back(id);
  }
  uint8_t* text = nullptr;
  const int32_t size = file_load_max(list, &text, 0, file_max_text);
  if (size < 0 || !text) {
    log_fmt("picblur access error: %s", list);
    return;
  }
  int32_t pos = 0;
  char line[256];
  // A quit (SIGINT, the close box) during start-up leaves the rest of the lists unread.
  while (picblur_count < picblur_max_pics && !quit_asked() &&
         file_read_line_mem(reinterpret_cast<const char*>(text), size, &pos, line, sizeof line, 0)) {
    picblur_trim(line);
    if (line[0] == 0 || line[0] == '#' || line[0] == ';') continue;
    char f0[64];
    picblur_field(line, f0, sizeof f0, 0, ',');
    if (std::strcmp(f0, "bank") == 0) {
      char num[64], folder[200], flag[64];
      picblur_field(line, num, sizeof num, 1, ',');
      picblur_field(line, folder, sizeof folder, 2, ',');
      picblur_field(line, flag, sizeof flag, 3, ',');
      char nested[210];
      std::snprintf(nested, sizeof nested, "%s/", folder);
      const uint8_t b = static_cast<uint8_t>(static_cast<uint32_t>(str_atoi(num)) & 255u);
      picblur_list_read(nested, b, std::strcmp(flag, "noload") == 0 ? 1 : 0, depth + 1);
      continue;
    }
    add_picture_line(line, prefix, bank, noload);
  }
  file_free(text, size);
}

void picblur_banks_load() {
  picblur_table_release();
  // "<none>" in any case: the value keeps the case it was typed in.
  if (!cfg_value_equals("picblur_dir", "<none>")) picblur_list_read("", 0, 0, 0);
  picblur_work_fit();
}

void picblur_pic_add_line(const char* text) {
  if (!text) return;
  if (picblur_count >= picblur_max_pics) {
    if (!table_full_logged) log_fmt("Picblur: max files reached (%d)", picblur_max_pics);
    table_full_logged = 1;
    return;
  }
  picblur_pic* p = &picblur_pics[picblur_count];
  clear_record(p);
  char f[256];
  blank_field(text, f, sizeof f, 0);
  p->key = upper(f[0]);
  blank_field(text, f, sizeof f, 1);
  if (!put_field(p->name, f) || f[0] == 0) return;
  for (int i = 2; i < 64; ++i) {
    blank_field(text, f, sizeof f, i);
    if (f[0] == 0) break;
    const char* eq = std::strstr(f, "name=");
    if (!eq) continue;
    char label[256];
    picblur_field(eq + 5, label, sizeof label, 0, '=');
    if (!put_field(p->label, label)) p->label[0] = 0;
  }
  // A picture the table holds already is not read again: the same line adds nothing, another
  // key or label shares its pixels.
  const int32_t before = loaded_before(p->name);
  if (before >= 0) {
    const picblur_pic& q = picblur_pics[before];
    if (q.key == p->key && std::strcmp(q.label, p->label) == 0) return;
    p->image = q.image;
    p->gif = q.gif;
    p->is_gif = q.is_gif;
    p->deferred = q.is_gif;
    if (p->is_gif) p->image.pixels = nullptr;
    p->shared = 1;
    ++picblur_count;
    return;
  }
  if (has_gif(p->name)) {
    if (!take_gif(p, p->name)) return;
  } else {
    image loaded{};
    if (img_load(p->name, &loaded, -1, -1) != 0) return;
    p->image = loaded;
    imgcache_add(&p->image, p->name, kGroup);
  }
  ++picblur_count;
  picblur_work_fit();
}

void picblur_pool_add(uint8_t flag, image* img) {
  if (flag != 0 || !img || picblur_count >= picblur_max_pics) return;
  picblur_pic* p = &picblur_pics[picblur_count];
  clear_record(p);
  p->image = *img;
  ++picblur_count;
  picblur_work_fit();
}

void picblur_work_fit() {
  int64_t w = 32, h = 32;
  const int64_t sw = screen_width, sh = screen_height;
  for (int32_t i = 0; i < picblur_count; ++i) {
    const picblur_pic& p = picblur_pics[i];
    if (p.is_gif || p.image.width <= 0 || p.image.height <= 0) continue;
    const int64_t iw = p.image.width, ih = p.image.height;
    if (iw > w) w = iw;
    if (ih > h) h = ih;
    if (iw < sw || ih < sh) {
      if (sw > w) w = sw;
      const int64_t fh = ih * sw / iw;
      if (fh > h) h = fh;
      if (sh > h) h = sh;
    }
  }
  for (int r = 0; r < 4; ++r) {
    img_free(&work_store[r]);
    work_store[r] = image{};
    picblur_work_cap[r] = 0;
    if (img_alloc32(&work_store[r], static_cast<int32_t>(w), static_cast<int32_t>(h)))
      picblur_work_cap[r] = w * h;
    picblur_work[r] = work_store[r];
  }
}

// Grows one row's work store to hold at least `pixels` 32-bit pixels (a browsed file can be
// larger than any picture the store was fitted for). False when memory runs out.
bool picblur_work_reserve(int32_t row, int64_t w, int64_t h) {
  if (row < 0 || row > 3) return false;
  if (w * h <= picblur_work_cap[row] && work_store[row].pixels) return true;
  img_free(&work_store[row]);
  work_store[row] = image{};
  picblur_work_cap[row] = 0;
  picblur_work[row] = image{};
  if (w > img_max_side || h > img_max_side) return false;
  if (!img_alloc32(&work_store[row], static_cast<int32_t>(w), static_cast<int32_t>(h))) return false;
  picblur_work_cap[row] = w * h;
  picblur_work[row] = work_store[row];
  return true;
}

void picblur_pic_pixels_drop(picblur_pic* pic) {
  if (pic->image.pixels && pic->image.pixels == pic->cached.pixels) pic->image.pixels = nullptr;
  else img_free(&pic->image);
}

void picblur_pic_unload(picblur_pic* pic) {
  if (pic->is_gif) {
    if (pic->frames) gif_frames_free(pic->frames, pic->frame_count);
    pic->frames = nullptr;
    pic->frame_count = 0;
  } else {
    picblur_pic_pixels_drop(pic);
  }
  pic->loaded = 0;
}

namespace {
void drop_hold(int32_t row) {
  if (row < 0 || row >= picblur_rows) return;
  const int32_t held = picblur_row_hold[row];
  picblur_row_hold[row] = -1;
  if (held < 0 || held >= picblur_count) return;
  picblur_pic* p = &picblur_pics[held];
  if (p->users.fetch_sub(1) == 1) picblur_pic_unload(p);
}
}  // namespace

void picblur_pic_release(int32_t row) { drop_hold(row); }

void picblur_pic_select(picblur_params* p, int32_t row, int32_t index) {
  drop_hold(row);
  p->index = index;
  const bool gif = index >= 0 && index < picblur_count && picblur_pics[index].is_gif;
  p->is_gif = gif ? 1 : 0;
  if (gif) {
    p->gif_pos = 0;
    p->gif_frame = 0;
  }
  p->reload = 1;
  p->load_failed = 0;
}

void picblur_bank_step(picblur_params* p, int32_t row, int32_t direction) {
  for (int32_t i = p->index + direction; i >= 0 && i < picblur_count; i += direction)
    if (picblur_pics[i].bank == p->bank) {
      picblur_pic_select(p, row, i);
      return;
    }
}

void picblur_table_release() {
  for (int32_t r = 0; r < picblur_rows; ++r) picblur_row_hold[r] = -1;
  for (int32_t i = 0; i < picblur_count; ++i) {
    picblur_pic* p = &picblur_pics[i];
    if (p->is_gif) {
      picblur_pic_unload(p);
      if (!p->shared) gif_file_free(p->gif);
      p->gif = nullptr;
      img_free(&p->cached);  // a folder entry browsed to a GIF keeps its first file's picture
    } else if (p->shared) {
      p->image = image{};  // the earlier record frees it
    } else if (p->name[0] || p->path[0] || p->browse) {
      picblur_pic_pixels_drop(p);  // pool pictures (no name, no path) belong to the pool
      img_free(&p->cached);
    }
    p->users.store(0);
  }
  picblur_count = 0;
  table_full_logged = 0;
  for (int r = 0; r < 4; ++r) {
    img_free(&work_store[r]);
    work_store[r] = image{};
    picblur_work[r] = image{};
    picblur_work_cap[r] = 0;
  }
}
