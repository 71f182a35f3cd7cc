#include "core/file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "core/str.h"
#include "platform/plat_file.h"

namespace {
constexpr size_t name_max = 260;  // every name and path the layer builds fits here, or is refused
constexpr char loose_dir[] = "dat/";

struct find_record {
  uint8_t attrib;  // bit 4: directory
  char name[name_max];
};
// One record per thread, so finders on different threads never overwrite each other's answer.
thread_local find_record file_find_record;

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Copies the name with '\' turned into '/', lower-casing A-Z when `fold`; false (and an empty
// result) when it doesn't fit.
bool copy_name(char* out, size_t out_size, const char* name, bool fold) {
  if (out_size == 0) return false;
  out[0] = 0;
  if (!name) return false;
  size_t n = std::strlen(name);
  if (n + 1 > out_size) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = name[i] == '\\' ? '/' : name[i];
    out[i] = fold ? lower_ascii(c) : c;
  }
  out[n] = 0;
  return true;
}

bool join(char* out, size_t out_size, const char* a, const char* b) {
  size_t la = std::strlen(a), lb = std::strlen(b);
  if (la + lb + 1 > out_size) {
    out[0] = 0;
    return false;
  }
  std::memcpy(out, a, la);
  std::memcpy(out + la, b, lb + 1);
  return true;
}

// Disk path for the write-side operations: ("dat/" if in_dat) + name, separators turned,
// case kept. An absolute name stays where it points.
bool disk_path(char (&out)[name_max], const char* name, int in_dat) {
  char slashed[name_max];
  if (!copy_name(slashed, sizeof slashed, name, false)) return false;
  if (in_dat && !file_is_absolute(slashed)) return join(out, sizeof out, loose_dir, slashed);
  return join(out, sizeof out, "", slashed);
}

bool same_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  return true;
}

// The path with each component that has no exact match replaced by the first entry of its
// folder (in byte order) that matches it without regard to ASCII case; false when none does.
bool case_blind_path(const char* path, char (&out)[name_max]) {
  std::string cur = path[0] == '/' ? "/" : "";
  const char* p = path[0] == '/' ? path + 1 : path;
  while (*p) {
    const char* end = std::strchr(p, '/');
    std::string comp = end ? std::string(p, static_cast<size_t>(end - p)) : std::string(p);
    p = end ? end + 1 : p + comp.size();
    if (comp.empty()) continue;
    std::string exact = cur + comp;
    if (comp != "." && comp != ".." && !plat_exists(exact.c_str())) {
      bool found = false;
      for (const plat_dir_entry& e : plat_list_dir(cur.empty() ? "." : cur.c_str(), nullptr))
        if (same_ignoring_case(e.name, comp)) {
          exact = cur + e.name;
          found = true;
          break;
        }
      if (!found) return false;
    }
    cur = exact;
    if (*p || end) cur += '/';
  }
  if (cur.size() + 1 > name_max) return false;
  std::memcpy(out, cur.c_str(), cur.size() + 1);
  return true;
}

// Reads only regular files: a FIFO would hold the engine in open() or read(), a device or a
// folder has no end to read to. Anything else there is refused with a line.
int open_regular(const char* path, plat_file_kind* kind) {
  const int fd = plat_open_read_regular(path, kind);
  if (fd >= 0 || *kind == plat_kind_missing || *kind == plat_kind_regular) return fd;
  static const char* const words[] = {"", "", "folder", "FIFO", "device", "special file"};
  log_msg("! %.200s is a %s, not a file - not read", path, words[*kind]);
  return -1;
}

int open_file_not_dir(const char* path) {
  plat_file_kind kind = plat_kind_missing;
  int fd = open_regular(path, &kind);
  if (fd >= 0 || kind != plat_kind_missing) return fd;
  // Linux names are case-sensitive, the engine's are not: a mixed-case file is still found.
  char found[name_max];
  if (!case_blind_path(path, found)) return -1;
  return open_regular(found, &kind);
}

void log_too_large(const char* name, int64_t size, int64_t max_size) {
  log_msg("! %.200s holds %lld bytes, more than the %lld it may - not read", name,
          static_cast<long long>(size), static_cast<long long>(max_size));
}

// Reads a whole disk file into a counted zero-terminated buffer. -1 when it can't be opened;
// -2 (app_error_flag set) when it opened but couldn't be read whole.
int32_t load_disk(const char* path, uint8_t** out, int64_t max_size) {
  int fd = open_file_not_dir(path);
  if (fd < 0) return -1;
  int64_t size = plat_file_size_fd(fd);
  if (size > max_size) {
    log_too_large(path, size, max_size);
    plat_close(fd);
    app_error_flag = 1;
    return -2;
  }
  uint8_t* buf = nullptr;
  if (size < 0 || size >= 0x7FFFFFFF || !mem_alloc(&buf, size + 1, 1) ||
      plat_read(fd, buf, size) != size) {
    if (buf) mem_free(buf, size + 1);
    plat_close(fd);
    app_error_flag = 1;
    return -2;
  }
  plat_close(fd);
  *out = buf;
  return static_cast<int32_t>(size);
}

// Splits "folder/pattern" (after the "dat/" rule) for a directory search.
bool search_parts(const char* pattern, int absolute, std::string* folder, std::string* mask) {
  char path[name_max];
  if (absolute || file_is_absolute(pattern)) {
    if (!copy_name(path, sizeof path, pattern, false)) return false;
  } else {
    char slashed[name_max];
    if (!copy_name(slashed, sizeof slashed, pattern, false) ||
        !join(path, sizeof path, loose_dir, slashed))
      return false;
  }
  const char* slash = std::strrchr(path, '/');
  if (!slash) {
    *folder = ".";
    *mask = path;
  } else {
    *folder = slash == path ? "/" : std::string(path, static_cast<size_t>(slash - path));
    *mask = slash + 1;
  }
  return true;
}

bool has_wildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

std::vector<plat_dir_entry> search(const char* pattern, int absolute) {
  std::string folder, mask;
  if (!pattern || !search_parts(pattern, absolute, &folder, &mask) || mask.empty()) return {};
  return plat_list_dir(folder.c_str(), mask.c_str());
}

int walk(const std::string& folder, int depth, void* ctx, file_walk_fn fn) {
  // Symbolic links may loop; a fixed depth ends the walk instead of the stack.
  if (depth > 64 || folder.size() + 1 > name_max) return 0;
  int count = 0;
  for (const plat_dir_entry& e : plat_list_dir(folder.c_str(), nullptr)) {
    if (e.is_dir) {
      log_fmt("dir: %s", e.name.c_str());
      count += walk(folder + "/" + e.name, depth + 1, ctx, fn);
    } else {
      char lowered[name_max];
      if (!copy_name(lowered, sizeof lowered, e.name.c_str(), true)) continue;
      if (fn) fn(ctx, lowered);
      ++count;
    }
  }
  return count;
}

// The shared loop of the line readers. `next` yields the next byte or -1 at the end.
template <typename Next>
int read_line(Next next, char* buf, int size, int trim, bool stop_at_15) {
  if (!buf || size <= 0) return 0;
  if (size == 1) {  // no room for a character: report the end rather than endless empty lines
    buf[0] = 0;
    return 0;
  }
  int stored = 0;
  int result = 0;
  for (;;) {
    if (stored == size - 1) {
      result = 1;
      // A full buffer: the line may end right here; else its rest is skipped, never read as
      // a line of its own (the tail of a comment could name a file).
      int c = next();
      while (c == 13) c = next();
      if (c < 0 || c == 10 || (stop_at_15 && c == 15)) break;
      while (c >= 0 && c != 10 && !(stop_at_15 && c == 15)) c = next();
      log_msg("! line longer than %d characters - the rest is skipped !", size - 1);
      break;
    }
    int c = next();
    if (c < 0 || (stop_at_15 && c == 15)) {
      result = stored > 0;
      break;
    }
    if (c == 13) continue;
    if (c == 10) {
      result = 1;
      break;
    }
    buf[stored++] = static_cast<char>(c);
  }
  buf[stored] = 0;
  if (trim) str_trim(buf);
  return result;
}
}  // namespace

bool file_case_blind_path(const char* path, char* out, size_t out_size) {
  if (!out || out_size == 0) return false;
  out[0] = 0;
  if (!path || !path[0]) return false;
  char found[name_max];
  if (!case_blind_path(path, found) || std::strlen(found) + 1 > out_size) return false;
  std::memcpy(out, found, std::strlen(found) + 1);
  return true;
}

void file_fold_name(char* out, size_t out_size, const char* name) {
  if (!out || out_size == 0) return;
  out[0] = 0;
  if (!name) return;
  size_t i = 0;
  for (; name[i] && i + 1 < out_size; ++i) out[i] = lower_ascii(name[i] == '\\' ? '/' : name[i]);
  out[i] = 0;
}

bool file_is_absolute(const char* name) { return name && (name[0] == '/' || name[0] == '\\'); }

bool file_name_is_confined(const char* name) {
  if (!name || file_is_absolute(name)) return false;
  // Any ".." component could climb out of the data folders.
  const char* p = name;
  for (;;) {
    const char* end = p;
    while (*end && *end != '/' && *end != '\\') ++end;
    if (end - p == 2 && p[0] == '.' && p[1] == '.') return false;
    if (!*end) break;
    p = end + 1;
  }
  return true;
}

int32_t file_load_max(const char* name, uint8_t** out, int from_disk, int64_t max_size) {
  app_error_flag = 0;
  if (!out) return -1;
  *out = nullptr;
  char folded[name_max];
  if (!copy_name(folded, sizeof folded, name, true)) {
    log_fmt("FILEREAD ERROR: %s", name);
    return -1;
  }
  // Nothing larger than a buffer's size can be held, whatever the caller allows.
  if (max_size > 0x7FFFFFFE) max_size = 0x7FFFFFFE;
  uint8_t* buf = nullptr;
  int32_t size = -1;
  if (from_disk) {
    size = load_disk(folded, &buf, max_size);
    // Linux names are case-sensitive: a disk path given in mixed case is also tried as given.
    if (size == -1) {
      char slashed[name_max];
      if (copy_name(slashed, sizeof slashed, name, false) && std::strcmp(slashed, folded) != 0)
        size = load_disk(slashed, &buf, max_size);
    }
    if (size == -1) app_error_flag = 1;
  } else if (file_is_absolute(name)) {
    // The operator's own files may be named absolutely: read from disk, never the pack.
    char slashed[name_max];
    size = copy_name(slashed, sizeof slashed, name, false) ? load_disk(slashed, &buf, max_size)
                                                           : -1;
    if (size == -1) {
      log_fmt("Datapack file not found: %s", name);
      return -1;
    }
  } else {
    int32_t position = pack_entry_offset(folded);
    if (position != 0) {
      // The entry's head tells its size: a larger one is refused before the rest is read.
      buf = pack_load_entry(pack_path, position, pack_entry_size(folded), &size, max_size);
      if (!buf && size > max_size) log_too_large(name, size, max_size);
      if (!buf) app_error_flag = 1;
    } else {
      char loose[name_max];
      size = join(loose, sizeof loose, loose_dir, folded) ? load_disk(loose, &buf, max_size) : -1;
      if (size == -1) {
        log_fmt("Datapack file not found: %s", name);
        return -1;
      }
    }
  }
  if (app_error_flag) {
    log_fmt("FILEREAD ERROR: %s", name);
    app_error_flag = 0;
    return -1;
  }
  *out = buf;
  return size;
}

bool file_size_fits(const char* name, int64_t size, int64_t max_size) {
  if (size <= max_size) return true;
  log_too_large(name ? name : "", size, max_size);
  return false;
}

bool file_disk_fits(const char* path, int64_t max_size) {
  if (!path) return true;
  plat_file_kind kind = plat_kind_missing;
  const int fd = plat_open_read_regular(path, &kind);
  if (fd < 0) return true;
  const int64_t size = plat_file_size_fd(fd);
  plat_close(fd);
  return file_size_fits(path, size, max_size);
}

int file_open_tail(const char* path, int64_t tail, int64_t max_size, int64_t* left) {
  *left = 0;
  if (!path || tail < 0) return -1;
  plat_file_kind kind = plat_kind_missing;
  const int fd = open_regular(path, &kind);
  if (fd < 0) return -1;
  const int64_t size = plat_file_size_fd(fd);
  const int64_t want = tail ? tail : size;
  bool ok = size >= 0 && want <= size;
  if (ok && want > max_size) {
    log_too_large(path, want, max_size);
    ok = false;
  }
  if (ok) ok = plat_seek_set(fd, size - want) == size - want;
  if (!ok) {
    plat_close(fd);
    return -1;
  }
  *left = want;
  return fd;
}

bool file_read_disk(const char* path, int64_t tail, int64_t max_size, std::string* out) {
  if (!out) return false;
  out->clear();
  int64_t want = 0;
  const int fd = file_open_tail(path, tail, max_size, &want);
  if (fd < 0) return false;
  out->resize(static_cast<size_t>(want));
  const bool ok = want == 0 || plat_read(fd, out->data(), want) == want;
  plat_close(fd);
  if (!ok) out->clear();
  return ok;
}

void file_free(uint8_t* buf, int32_t size) {
  if (buf) mem_free(buf, int64_t{size} + 1);
}

int file_open_read(const char* name) {
  if (!name) return -1;
  if (file_is_absolute(name)) {
    char slashed[name_max];
    return copy_name(slashed, sizeof slashed, name, false) ? open_file_not_dir(slashed) : -1;
  }
  app_error_flag = 0;
  char folded[name_max];
  if (!copy_name(folded, sizeof folded, name, true)) return -1;
  int32_t position = pack_entry_offset(folded);
  if (position != 0) {
    plat_file_kind kind = plat_kind_missing;
    int fd = open_regular(pack_path, &kind);
    if (fd < 0 || plat_seek_from_end(fd, position) < 0) {
      plat_close(fd);
      app_error_flag = 1;
      return -1;
    }
    return fd;
  }
  char loose[name_max];
  return join(loose, sizeof loose, loose_dir, folded) ? open_file_not_dir(loose) : -1;
}

int file_exists(const char* name) {
  int fd = file_open_read(name);
  if (fd < 0) return 0;
  plat_close(fd);
  return 1;
}

int file_open(const char* name, int overwrite, int in_dat, char* chosen, size_t chosen_size) {
  char path[name_max];
  if (chosen && chosen_size) chosen[0] = 0;
  if (!name || !disk_path(path, name, in_dat)) return -1;
  // The path tried is told even when its creation fails, so a failure names the real file.
  auto create = [&](const char* p) {
    if (chosen && chosen_size) str_copy(chosen, chosen_size, p);
    return plat_create_new(p);
  };
  if (overwrite) {
    plat_chmod(path, 0600);
    plat_unlink(path);
    return create(path);
  }
  // The target itself counts too, so a file outside "dat/" is never overwritten in place.
  auto taken = [in_dat](const char* n) {
    char p[name_max];
    return file_exists(n) || !disk_path(p, n, in_dat) || plat_name_taken(p);
  };
  if (!taken(name)) {
    const int fd = create(path);
    if (fd >= 0 || !plat_name_taken(path)) return fd;
  }

  std::string whole(name);
  size_t slash = whole.find_last_of("/\\");
  size_t dot = whole.rfind('.');
  bool has_dot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  std::string base = has_dot ? whole.substr(0, dot) : whole;
  std::string ext = has_dot ? whole.substr(dot + 1) : std::string();
  for (int k = 1; k <= 99999; ++k) {
    char candidate[name_max];
    int len = has_dot ? std::snprintf(candidate, sizeof candidate, "%s%03d.%s", base.c_str(), k,
                                      ext.c_str())
                      : std::snprintf(candidate, sizeof candidate, "%s%03d", base.c_str(), k);
    if (len < 0 || static_cast<size_t>(len) >= sizeof candidate) return -1;
    if (taken(candidate)) continue;
    if (!disk_path(path, candidate, in_dat)) return -1;
    // A name made meanwhile (another writer, a planted link) moves on to the next number.
    const int fd = create(path);
    if (fd >= 0 || !plat_name_taken(path)) return fd;
  }
  return -1;
}

int file_delete(const char* name, int in_dat) {
  char path[name_max];
  if (!name || !disk_path(path, name, in_dat)) return -1;
  plat_chmod(path, 0600);
  return plat_unlink(path) == 0 ? 0 : -1;
}

int file_exists_disk(const char* name, int in_dat) {
  char path[name_max];
  if (!name || !disk_path(path, name, in_dat)) return 0;
  std::string folder, mask;
  if (!search_parts(path, 1, &folder, &mask) || mask.empty()) return 0;
  if (!has_wildcard(mask)) return plat_exists(path) ? 1 : 0;
  return plat_list_dir(folder.c_str(), mask.c_str()).empty() ? 0 : 1;
}

int file_chmod(const char* name, int mode) {
  char path[name_max];
  if (!name || !disk_path(path, name, 1)) return -1;
  return plat_chmod(path, mode);
}

int64_t file_size(const char* name) {
  char folded[name_max];
  if (!name || !copy_name(folded, sizeof folded, name, true)) return -1;
  int32_t stored = pack_entry_size(folded);
  if (stored >= 0) return stored;
  char loose[name_max];
  if (!join(loose, sizeof loose, loose_dir, folded)) return -1;
  int fd = open_file_not_dir(loose);
  if (fd < 0) return -1;
  int64_t size = plat_file_size_fd(fd);
  plat_close(fd);
  return size;
}

int file_count(const char* pattern, int absolute) {
  return static_cast<int>(search(pattern, absolute).size());
}

const char* file_find_nth(const char* pattern, int n, int absolute, uint8_t* is_dir) {
  std::vector<plat_dir_entry> found = search(pattern, absolute);
  if (n < 0 || static_cast<size_t>(n) >= found.size()) return nullptr;
  const plat_dir_entry& e = found[static_cast<size_t>(n)];
  if (e.name.size() + 1 > sizeof file_find_record.name) return nullptr;
  std::memcpy(file_find_record.name, e.name.c_str(), e.name.size() + 1);
  file_find_record.attrib = e.is_dir ? 0x10 : 0;
  if (is_dir) *is_dir = e.is_dir ? 1 : 0;
  return file_find_record.name;
}

std::vector<plat_dir_entry> file_find_all(const char* pattern, int absolute) {
  return search(pattern, absolute);
}

int file_walk(const char* folder, void* ctx, file_walk_fn fn, int absolute) {
  char path[name_max];
  if (!folder) return 0;
  if (absolute || file_is_absolute(folder)) {
    if (!copy_name(path, sizeof path, folder, false)) return 0;
  } else {
    char slashed[name_max];
    if (!copy_name(slashed, sizeof slashed, folder, false) ||
        !join(path, sizeof path, loose_dir, slashed))
      return 0;
  }
  std::string root(path);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return walk(root, 0, ctx, fn);
}

// Linux has no drive letters.
uint32_t file_drives() { return 0; }

void file_current_dir(char* buf, size_t size) {
  if (!buf || size == 0) return;
  std::string cwd = plat_current_dir();
  // A cut path would name another folder: refuse it instead.
  if (cwd.size() + 1 > size) {
    buf[0] = 0;
    return;
  }
  std::memcpy(buf, cwd.c_str(), cwd.size() + 1);
}

int file_has_ext(const char* name, const char* ext) {
  if (!name || !ext) return 0;
  size_t ln = std::strlen(name), le = std::strlen(ext);
  if (ln < le + 1 || name[ln - le - 1] != '.') return 0;
  for (size_t i = 0; i < le; ++i)
    if (lower_ascii(name[ln - le + i]) != lower_ascii(ext[i])) return 0;
  return 1;
}

void file_copy_with_ext(char* out, size_t out_size, const char* name, const char* replacement) {
  if (!out || out_size == 0) return;
  out[0] = 0;
  if (!name || !replacement) return;
  size_t ln = std::strlen(name);
  if (ln + 1 > out_size) return;
  std::memcpy(out, name, ln + 1);
  const char* dot = ln > 1 ? std::strrchr(name + 1, '.') : nullptr;
  if (!dot) return;
  size_t at = static_cast<size_t>(dot - name);
  size_t lr = std::strlen(replacement);
  if (at + lr + 1 > out_size) {  // the new name wouldn't fit: refuse rather than cut
    out[0] = 0;
    return;
  }
  std::memcpy(out + at, replacement, lr + 1);
}

void file_set_ext(char* name, size_t name_size, const char* replacement) {
  if (!name || !replacement || name_size == 0) return;
  size_t ln = strnlen(name, name_size);
  if (ln == name_size) return;
  const char* dot = ln > 1 ? std::strrchr(name + 1, '.') : nullptr;
  if (!dot) return;
  size_t at = static_cast<size_t>(dot - name);
  size_t lr = std::strlen(replacement);
  if (at + lr + 1 > name_size) return;  // leaves the name as it was
  std::memmove(name + at, replacement, lr + 1);
}

int file_name_part(const char* path, char* out, size_t out_size) {
  if (!path || !out || out_size == 0) return 0;
  const char* a = std::strrchr(path, '\\');
  const char* b = std::strrchr(path, '/');
  const char* sep = a > b ? a : b;
  if (!sep) return 0;
  size_t n = std::strlen(sep + 1);
  if (n + 1 > out_size) return 0;
  std::memcpy(out, sep + 1, n + 1);
  return 1;
}

void file_dir_part(char* out, size_t out_size, const char* path) {
  if (!out || out_size == 0) return;
  out[0] = 0;
  if (!path) return;
  const char* a = std::strrchr(path, '\\');
  const char* b = std::strrchr(path, '/');
  const char* sep = a > b ? a : b;
  if (!sep) return;
  size_t n = static_cast<size_t>(sep - path);
  if (n + 1 > out_size) return;
  std::memcpy(out, path, n);
  out[n] = 0;
}

int file_read_line(int fd, char* buf, int size, int trim) {
  auto next = [fd]() -> int {
    uint8_t c;
    return plat_read(fd, &c, 1) == 1 ? c : -1;
  };
  return read_line(next, buf, size, trim, true);
}

int file_read_line_mem(const char* text, int32_t size, int32_t* position, char* buf, int buf_size,
                       int trim) {
  if (!text || !position || *position < 0 || size < 0) {
    if (buf && buf_size > 0) buf[0] = 0;
    return 0;
  }
  auto next = [text, size, position]() -> int {
    if (*position >= size) return -1;
    return static_cast<uint8_t>(text[(*position)++]);
  };
  return read_line(next, buf, buf_size, trim, true);
}

void line_reader_init_mem(line_reader* r, const void* text, int32_t size) {
  if (!r) return;
  r->buffer = static_cast<const uint8_t*>(text);
  r->fd = -1;
  r->chunk_size = size;
  r->loaded = 0;
  r->position = 0;
  r->total_size = text && size > 0 ? size : 0;
  r->from_memory = 1;
}

void line_reader_init_fd(line_reader* r, int fd, uint8_t* chunk, int32_t chunk_size,
                         int32_t total_size) {
  if (!r) return;
  r->buffer = chunk;
  r->fd = fd;
  r->chunk_size = chunk && chunk_size > 0 ? chunk_size : 0;
  r->loaded = 0;
  r->position = 0;
  r->total_size = total_size > 0 ? total_size : 0;
  r->from_memory = 0;
}

int file_buf_read_line(line_reader* r, char* buf, int size) {
  if (!r) return 0;
  auto next = [r]() -> int {
    if (r->position >= r->total_size || !r->buffer) return -1;
    if (r->from_memory) return r->buffer[r->position++];
    if (r->chunk_size <= 0) return -1;
    if (r->position >= r->loaded) {
      int32_t want = r->total_size - r->loaded;
      if (want > r->chunk_size) want = r->chunk_size;
      // The chunk buffer was handed in writable by line_reader_init_fd.
      int64_t got = plat_read(r->fd, const_cast<uint8_t*>(r->buffer), want);
      if (got <= 0) return -1;
      r->loaded += static_cast<int32_t>(got);
    }
    return r->buffer[r->position++ % r->chunk_size];
  };
  return read_line(next, buf, size, 0, false);
}
