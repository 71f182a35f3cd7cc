#include "core/pack.h"

#include <zlib.h>

#include <cstring>

#include "core/log.h"
#include "core/mem.h"
#include "core/pack_format.h"
#include "platform/plat_file.h"

char pack_path[260];
int64_t pack_file_size = 0;
int32_t pack_count = 0;
uint32_t pack_dir_checksum = 0;
pack_dir_entry pack_dir[pack_max_entries];

namespace {
constexpr char pack_fallback_name[] = "sormandelix.dat";

struct fd_owner {
  int fd;
  explicit fd_owner(int f) : fd(f) {}
  ~fd_owner() {
    if (fd >= 0) plat_close(fd);
  }
  fd_owner(const fd_owner&) = delete;
  fd_owner& operator=(const fd_owner&) = delete;
};

struct scratch_owner {
  uint8_t* p = nullptr;
  ~scratch_owner() { mem_free(p, 0); }
};

bool read_from_end(int fd, int64_t dist, void* buf, int64_t n) {
  return plat_seek_from_end(fd, dist) >= 0 && plat_read(fd, buf, n) == n;
}

enum class pack_try { ready, not_opened, bad_version, bad_header, damaged };

// Reads and verifies the pack held by `path`; fills the directory when it is whole.
pack_try pack_try_file(const char* path) {
  plat_file_kind kind = plat_kind_missing;
  // Only a regular file: a FIFO in its place would hold start-up in open().
  fd_owner f(plat_open_read_regular(path, &kind));
  if (f.fd < 0) {
    // Something else at the name is passed over, the data then taken from dat/ alone: the
    // operator must learn why the show's data may be missing.
    static const char* const words[] = {"", "", "folder", "FIFO", "device", "special file"};
    if (kind != plat_kind_missing && kind != plat_kind_regular)
      log_always("! %.200s is a %s, not a data pack - passed over", path, words[kind]);
    return pack_try::not_opened;
  }
  std::memcpy(pack_path, path, std::strlen(path) + 1);

  int64_t size = plat_file_size_fd(f.fd);
  uint8_t trailer[pack_trailer_size];
  // A file too short for a trailer carries no pack, just like one with a foreign trailer.
  if (size < pack_trailer_size || !read_from_end(f.fd, pack_trailer_size, trailer, sizeof trailer))
    return pack_try::bad_version;
  if (trailer[12] < pack_version || std::memcmp(trailer + 13, pack_banner, pack_banner_size) != 0)
    return pack_try::bad_version;

  const uint32_t dist = pack_get_u32(trailer + 8) ^ pack_distance_mask;
  constexpr int64_t fixed = pack_banner_size + pack_skip_size + pack_trailer_size;
  uint8_t head[pack_banner_size];
  if (dist < fixed || dist > size || dist > 0x7FFFFFFFu ||
      !read_from_end(f.fd, dist, head, sizeof head) ||
      std::memcmp(head, pack_banner, pack_banner_size) != 0)
    return pack_try::bad_header;

  // From here on the file claims to be a pack: anything inconsistent is damage.
  const uint32_t n = pack_get_u32(trailer + 4) ^ pack_count_mask;
  if (n > static_cast<uint32_t>(pack_max_entries) ||
      fixed + int64_t{pack_record_size} * n > static_cast<int64_t>(dist)) {
    log_msg("datapack crc");
    return pack_try::damaged;
  }
  const int64_t entry_area = static_cast<int64_t>(dist) - int64_t{pack_record_size} * n - 145;
  const int64_t dir_bytes = pack_skip_size + int64_t{pack_record_size} * n;
  scratch_owner dir_buf;
  if (!mem_alloc(&dir_buf.p, dir_bytes, 0) ||
      !read_from_end(f.fd, int64_t{pack_record_size} * n + 81, dir_buf.p, dir_bytes)) {
    log_msg("datapack crc");
    return pack_try::damaged;
  }

  uint32_t checksum = 0;
  int64_t sum = 0;
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t* rec = dir_buf.p + pack_skip_size + pack_record_size * i;
    pack_dir_entry& e = pack_dir[i];
    pack_apply_name_key(rec);
    std::memcpy(e.name, rec, sizeof e.name);
    e.name[sizeof e.name - 1] = 0;
    for (char& c : e.name) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      else if (c == '\\') c = '/';
    }
    const uint32_t sz = pack_get_u32(rec + 256) ^ pack_size_mask_at(i);
    const uint8_t flag = rec[260] ^ pack_flag_mask;
    checksum = pack_checksum_step(checksum, i, sz, flag);
    sum += sz;
    e.size = static_cast<int32_t>(sz);  // range checked through the sum below
    e.flag = flag;
  }
  const uint32_t stored_checksum = pack_get_u32(trailer);
  // The sizes must tile the entry area exactly, or positions would point outside the pack.
  if (checksum != stored_checksum || sum != entry_area) {
    log_msg("datapack crc");
    return pack_try::damaged;
  }
  int64_t pos = 81 + int64_t{pack_record_size} * n;
  for (uint32_t k = n; k-- > 0;) {
    pos += static_cast<uint32_t>(pack_dir[k].size);
    pack_dir[k].position = static_cast<int32_t>(pos);
  }
  pack_count = static_cast<int32_t>(n);
  pack_file_size = size;
  pack_dir_checksum = stored_checksum;
  return pack_try::ready;
}

int pack_entry_index(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < pack_count; ++i)
    if (std::strncmp(pack_dir[i].name, name, sizeof pack_dir[i].name) == 0) return i;
  return -1;
}
}  // namespace

void pack_close() {
  pack_path[0] = 0;
  pack_file_size = 0;
  pack_count = 0;
  pack_dir_checksum = 0;
  std::memset(pack_dir, 0, sizeof pack_dir);
}

int pack_open(const char* command_line) {
  pack_close();
  // The executable's path: a leading quote is dropped and the next quote ends the path.
  char exe[sizeof pack_path] = {};
  bool have_exe = false;
  if (command_line) {
    const char* p = command_line;
    if (*p == '"') ++p;
    const char* end = std::strchr(p, '"');
    size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
    if (len > 0 && len < sizeof exe) {  // a longer path can't be recorded: treat as no pack there
      std::memcpy(exe, p, len);
      exe[len] = 0;
      have_exe = true;
    }
  }
  if (have_exe) {
    pack_try r = pack_try_file(exe);
    if (r == pack_try::ready) return 0;
    if (r == pack_try::damaged) {
      pack_close();
      return -1;
    }
  }
  // A version or banner mismatch on the executable only means it carries no pack.
  pack_close();
  switch (pack_try_file(pack_fallback_name)) {
    case pack_try::ready:
      return 0;
    case pack_try::not_opened:
      pack_close();
      return 0;
    case pack_try::bad_version:
      log_msg("datapack version");
      break;
    case pack_try::bad_header:
      log_msg("datapack header");
      break;
    case pack_try::damaged:
      break;
  }
  pack_close();
  return -1;
}

int32_t pack_entry_offset(const char* name) {
  int i = pack_entry_index(name);
  return i < 0 ? 0 : pack_dir[i].position;
}

int32_t pack_entry_size(const char* name) {
  int i = pack_entry_index(name);
  return i < 0 ? -1 : pack_dir[i].size;
}

uint8_t* pack_load_entry(const char* path, int32_t position, int32_t stored_size,
                         int32_t* content_size, int64_t max_content) {
  if (content_size) *content_size = 0;
  if (!path || !content_size || position <= 0 || stored_size < 4) return nullptr;
  plat_file_kind kind = plat_kind_missing;
  fd_owner f(plat_open_read_regular(path, &kind));
  if (f.fd < 0) return nullptr;
  const int64_t file_size = plat_file_size_fd(f.fd);
  if (file_size < position || stored_size > position) return nullptr;

  uint8_t head[4];
  if (!read_from_end(f.fd, position, head, sizeof head)) return nullptr;
  const uint32_t content = pack_get_u32(head) ^ pack_content_mask;
  const int64_t packed = int64_t{stored_size} - 4;
  if (content > static_cast<uint32_t>(pack_max_content) ||
      content > packed * pack_max_inflate_ratio + 64)
    return nullptr;
  if (content > max_content) {
    *content_size = static_cast<int32_t>(content);
    return nullptr;
  }

  scratch_owner src;
  if (!mem_alloc(&src.p, packed, 0)) return nullptr;
  if (plat_read(f.fd, src.p, packed) != packed) return nullptr;
  pack_apply_key(src.p, static_cast<size_t>(packed));

  uint8_t* out = nullptr;
  if (!mem_alloc(&out, int64_t{content} + 1, 1)) return nullptr;
  uLongf out_len = content;
  int r = uncompress(out, &out_len, src.p, static_cast<uLong>(packed));
  if (r != Z_OK || out_len != content) {
    mem_free(out, int64_t{content} + 1);
    return nullptr;
  }
  *content_size = static_cast<int32_t>(content);
  return out;
}

void pack_unscramble(uint8_t* buf, int32_t len) {
  if (!buf || len <= 0) return;
  pack_apply_key(buf, static_cast<size_t>(len));
}
