#include "sources/media/vec_file.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/log.h"
#include "core/eng_settings.h"
#include "core/mem.h"
#include "platform/plat_file.h"

std::atomic<int32_t> avi_vec_file{-1};
std::atomic<int32_t> avi_vec_frame_count{0};

namespace {

// Render threads of several rows paint at once; every record goes out whole under this lock.
std::mutex vec_lock;
std::string vec_name;

// What one writer has recorded: the end point of its last line (a strip goes on from there)
// and, for a row, its records held until the pass ends. `framed` bytes of them end on a frame
// end (`ends` of those); what follows is the frame being painted.
struct vec_stream {
  int32_t last_x = -1, last_y = -1;
  std::vector<uint8_t> held;
  size_t framed = 0;
  int32_t ends = 0;
};
// Rows 0..3 while they render, and every other caller (a render outside the rows' pass, a
// tool), which writes at once.
vec_stream row_streams[4];
vec_stream direct_stream;

// The stream of the calling thread: its row while it renders one, else the direct one.
vec_stream& stream_of_caller() {
  const int32_t row = eng_render_row;
  return row >= 0 && row < 4 ? row_streams[row] : direct_stream;
}
bool held(const vec_stream& s) { return &s != &direct_stream; }

void forget_streams() {
  for (vec_stream& s : row_streams) s = vec_stream{};
  direct_stream = vec_stream{};
}

// A coordinate outside the frame would give the byte 255, which the readers take for the
// marker bytes of a strip start or a frame end: strokes are kept on the frame.
uint8_t coord_on_frame(int32_t v, int32_t size) {
  if (v < 0) v = 0;
  if (size > 0 && v > size - 1) v = size - 1;
  return vec_coord_byte(v, size);
}

bool name_taken(const char* n) { return file_exists(n) || file_exists_disk(n, 1); }

// Creates the file under the name, or the first free "%s%03d.%s" when it exists.
int32_t create_file(const char* stem, const char* ext) {
  char name[128];
  std::snprintf(name, sizeof name, "%s.%s", stem, ext);
  for (int k = 1; name_taken(name) && k <= 999; ++k)
    std::snprintf(name, sizeof name, "%s%03d.%s", stem, k, ext);
  if (name_taken(name)) return -1;
  int fd = file_open(name, 0, 1);
  if (fd < 0) return -1;
  vec_name = name;
  forget_streams();
  avi_vec_frame_count.store(0);
  avi_vec_file.store(fd);
  return fd;
}

void write_all(const uint8_t* bytes, int64_t n) {
  int32_t fd = avi_vec_file.load();
  if (fd >= 0 && n > 0 && plat_write(fd, bytes, n) != n)
    log_msg("!! error writing vector video %s !!", vec_name.c_str());
}

// A record into the caller's stream: at once, or held with the row's other records.
void put(vec_stream& s, const uint8_t* bytes, int64_t n) {
  if (held(s)) s.held.insert(s.held.end(), bytes, bytes + n);
  else write_all(bytes, n);
}

// A frame end written: numbered and logged.
int32_t count_frame() {
  const int32_t count = avi_vec_frame_count.fetch_add(1) + 1;
  log_fmt("frame %d", count);
  return count;
}

// The rows' whole frames, row 0's first; a frame a row is still painting stays with it. With
// `all`, what follows the last frame end goes too (the file closes: bytes after the last frame
// end belong to no frame).
void write_held(bool all) {
  for (vec_stream& s : row_streams) {
    write_all(s.held.data(), static_cast<int64_t>(s.framed));
    for (int32_t i = 0; i < s.ends; ++i) count_frame();
    s.held.erase(s.held.begin(), s.held.begin() + static_cast<std::ptrdiff_t>(s.framed));
    s.framed = 0;
    s.ends = 0;
  }
  if (!all) return;
  for (vec_stream& s : row_streams) {
    write_all(s.held.data(), static_cast<int64_t>(s.held.size()));
    s.held.clear();
  }
}

bool all_ff(const uint8_t* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] != 0xFF) return false;
  return true;
}

}  // namespace

uint8_t vec_coord_byte(int32_t v, int32_t size) {
  if (size <= 0) return 0;
  return static_cast<uint8_t>((static_cast<int64_t>(v) * 255) / size);
}

int32_t vec_coord_pixel(uint8_t b, int32_t size) {
  return static_cast<int32_t>((static_cast<int64_t>(b) * size) / 255);
}

void aviplay_vec_record(int32_t kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        int32_t x3, int32_t y3, const uint8_t* colour, uint8_t opacity) {
  if ((kind != 1 && kind != 4) || !colour) return;
  const int32_t w = screen_width, h = screen_height;
  std::lock_guard<std::mutex> hold(vec_lock);
  if (avi_vec_file.load() < 0) {
    if (kind == 1 ? create_file("aviplay", "vec") < 0 : create_file("inwaters", "vec") < 0) return;
  }
  vec_stream& s = stream_of_caller();
  if (kind == 1) {
    const uint8_t rec[vec_triangle_size] = {coord_on_frame(x1, w), coord_on_frame(y1, h),
                                            coord_on_frame(x2, w), coord_on_frame(y2, h),
                                            coord_on_frame(x3, w), coord_on_frame(y3, h),
                                            colour[0]};
    put(s, rec, sizeof rec);
    return;
  }
  // A strip goes on only from the same row's last line.
  if (x1 == s.last_x && y1 == s.last_y) {
    const uint8_t rec[vec_strip_point_size] = {coord_on_frame(x2, w), coord_on_frame(y2, h)};
    put(s, rec, sizeof rec);
  } else {
    const uint8_t rec[vec_strip_start_size] = {
        0xFF, 0xFF, coord_on_frame(x1, w), coord_on_frame(y1, h), coord_on_frame(x2, w),
        coord_on_frame(y2, h), colour[0], colour[1], colour[2], opacity};
    put(s, rec, sizeof rec);
  }
  s.last_x = x2;
  s.last_y = y2;
}

int32_t aviplay_vec_frame_end(const uint32_t* grid) {
  std::lock_guard<std::mutex> hold(vec_lock);
  if (avi_vec_file.load() < 0) return -1;
  uint8_t rec[vec_frame_end_size];
  std::memset(rec, 0xFF, 7);
  rec[7] = vec_thumb_w;
  rec[8] = vec_thumb_h;
  for (int32_t i = 0; i < vec_thumb_w * vec_thumb_h; ++i) {
    uint32_t p = grid ? grid[i] : 0;
    rec[9 + i * 3] = static_cast<uint8_t>(p);
    rec[10 + i * 3] = static_cast<uint8_t>(p >> 8);
    rec[11 + i * 3] = static_cast<uint8_t>(p >> 16);
  }
  vec_stream& s = stream_of_caller();
  // A frame is drawn on its own: its first line must not continue the last frame's strip.
  s.last_x = s.last_y = -1;
  if (!held(s)) {
    write_all(rec, sizeof rec);
    return count_frame();
  }
  s.held.insert(s.held.end(), rec, rec + sizeof rec);
  s.framed = s.held.size();
  ++s.ends;
  return 0;
}

void aviplay_vec_pass_end() {
  std::lock_guard<std::mutex> hold(vec_lock);
  if (avi_vec_file.load() >= 0) write_held(false);
}

void aviplay_vec_close() {
  std::lock_guard<std::mutex> hold(vec_lock);
  if (avi_vec_file.load() >= 0) write_held(true);
  int32_t fd = avi_vec_file.exchange(-1);
  if (fd >= 0 && plat_close(fd) != 0) log_msg("!! error closing vector video %s !!", vec_name.c_str());
  forget_streams();
  vec_name.clear();
}

void aviplay_vec_file_name(char* out, int32_t size) {
  if (!out || size <= 0) return;
  std::lock_guard<std::mutex> hold(vec_lock);
  std::snprintf(out, static_cast<size_t>(size), "%s", vec_name.c_str());
}

namespace {

// A frame end at pos (seven 0xFF already seen): its thumbnail must fit in the data too.
bool take_frame_end(const uint8_t* d, int64_t n, int64_t pos, int64_t start, int32_t items,
                    vec_frame* f, int64_t* next) {
  if (pos + 9 > n) return false;
  int64_t cells = int64_t{d[pos + 7]} * d[pos + 8];
  if (pos + 9 + 3 * cells > n) return false;
  f->start = static_cast<int32_t>(start);
  f->length = static_cast<int32_t>(pos - start);
  f->items = items;
  f->thumb = static_cast<int32_t>(pos + 9);
  f->thumb_w = d[pos + 7];
  f->thumb_h = d[pos + 8];
  *next = pos + 9 + 3 * cells;
  return true;
}

int32_t clamp_max(int32_t max) { return max < 0 ? 0 : (max > vec_max_frames ? vec_max_frames : max); }

}  // namespace

namespace {

// Whether the file is one the recorder writes: whole items only, each a triangle whose corners
// lie on the frame (coordinate bytes up to 254) or a frame end followed by the recorder's own
// 30 x 17 thumbnail, at least one of them. Files in the plain form never pass: one that ends
// on its frame end would have to hold a second thumbnail, whose frame end lies off the plain
// form's 7-byte steps and would make it a record with a coordinate byte of 255.
bool recorder_form(const uint8_t* d, int64_t n) {
  constexpr int64_t thumb_bytes = 2 + 3 * vec_thumb_w * vec_thumb_h;
  int64_t pos = 0;
  int32_t thumbs = 0;
  while (pos < n) {
    if (n - pos < vec_triangle_size) return false;
    if (all_ff(d + pos, 7)) {
      if (n - pos < vec_frame_end_size || d[pos + 7] != vec_thumb_w || d[pos + 8] != vec_thumb_h)
        return false;
      pos += 7 + thumb_bytes;
      ++thumbs;
      continue;
    }
    for (int i = 0; i < 6; ++i)
      if (d[pos + i] == 0xFF) return false;
    pos += vec_triangle_size;
  }
  return thumbs > 0;
}

}  // namespace

// A file is read in one form from its start to its end: the recorder's form, where every frame
// end is followed by its thumbnail, when the whole file is one the recorder writes; otherwise
// the plain form, where the next record follows each frame end.
int32_t vec_split_triangles(const uint8_t* data, int64_t n, vec_frame* frames, int32_t max) {
  max = clamp_max(max);
  if (!data || n <= 0 || n > INT32_MAX) return 0;
  const bool thumbs = recorder_form(data, n);
  int32_t count = 0, items = 0;
  int64_t pos = 0, start = 0;
  while (pos + vec_triangle_size <= n && count < max) {
    if (!all_ff(data + pos, 7)) {
      ++items;
      pos += vec_triangle_size;
      continue;
    }
    vec_frame& f = frames[count++];
    f = vec_frame{static_cast<int32_t>(start), static_cast<int32_t>(pos - start), items, -1, 0, 0};
    pos += 7;
    if (thumbs) {
      f.thumb = static_cast<int32_t>(pos + 2);
      f.thumb_w = vec_thumb_w;
      f.thumb_h = vec_thumb_h;
      pos += 2 + 3 * vec_thumb_w * vec_thumb_h;
    }
    start = pos;
    items = 0;
  }
  return count;
}

int32_t vec_split_lines(const uint8_t* data, int64_t n, vec_frame* frames, int32_t max) {
  max = clamp_max(max);
  if (!data || n <= 0 || n > INT32_MAX) return 0;
  int32_t count = 0, items = 0;
  int64_t pos = 0, start = 0;
  while (pos < n && count < max) {
    if (pos + 2 <= n && data[pos] == 0xFF && data[pos + 1] == 0xFF) {
      if (pos + 7 <= n && all_ff(data + pos + 2, 5)) {
        if (!take_frame_end(data, n, pos, start, items, &frames[count], &pos)) break;
        ++count;
        start = pos;
        items = 0;
        continue;
      }
      if (pos + vec_strip_start_size > n) break;
      pos += vec_strip_start_size;
    } else {
      if (pos + vec_strip_point_size > n) break;
      pos += vec_strip_point_size;
    }
    ++items;
  }
  return count;
}

int32_t vec_walk_lines(const uint8_t* data, const vec_frame& f, void* ctx, vec_line_fn fn) {
  if (!data || f.start < 0 || f.length <= 0) return 0;
  const uint8_t* p = data + f.start;
  const uint8_t* end = p + f.length;
  int32_t lines = 0;
  bool have = false;
  vec_line line{};
  while (p < end) {
    if (end - p >= vec_strip_start_size && p[0] == 0xFF && p[1] == 0xFF) {
      line = vec_line{p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9]};
      have = true;
      p += vec_strip_start_size;
    } else if (end - p >= vec_strip_point_size) {
      const uint8_t x = p[0], y = p[1];
      p += vec_strip_point_size;
      if (!have) continue;
      line.x1 = line.x2;
      line.y1 = line.y2;
      line.x2 = x;
      line.y2 = y;
    } else {
      break;
    }
    if (fn) fn(ctx, line);
    ++lines;
  }
  return lines;
}
