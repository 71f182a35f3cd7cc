#include "sources/media/swf_check.h"

#include <cstdio>

#include "platform/plat_file.h"

namespace {
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Bytes of an uncompressed movie's header: signature, version, length, the frame's
// rectangle (5 bits of field width, then four fields), frame rate and count.
uint32_t plain_header_bytes(uint8_t rect_first) {
  const uint32_t bits = rect_first >> 3;
  return 8 + (5 + 4 * bits + 7) / 8 + 4;
}
}  // namespace

swf_verdict swf_header_check(const uint8_t* head, size_t n, int64_t file_size, swf_header* out) {
  swf_header h;
  h.file_size = file_size;
  const auto done = [&](swf_verdict v) {
    if (out) *out = h;
    return v;
  };
  if (file_size > swf_max_file_bytes) return done(swf_too_large);
  if (!head || n < 3 || file_size < 3 || head[1] != 'W' || head[2] != 'S' ||
      (head[0] != 'F' && head[0] != 'C' && head[0] != 'Z'))
    return done(swf_not_movie);
  h.kind = static_cast<char>(head[0]);
  if (n < 8 || file_size < 8) return done(swf_truncated);
  h.version = head[3];
  h.declared = le32(head + 4);
  if (h.version < 1 || h.version > swf_max_version) return done(swf_bad_version);
  if (h.kind == 'F') {
    if (n < 9 || file_size < 9) return done(swf_truncated);
    const uint32_t header = plain_header_bytes(head[8]);
    if (h.declared < header) return done(swf_bad_length);
    // Bytes after the declared end are left alone; fewer are a cut file.
    if (file_size < static_cast<int64_t>(h.declared)) return done(swf_truncated);
    return done(swf_ok);
  }
  // Compressed: the declared length is the unpacked one, at least a header's worth.
  if (h.declared < plain_header_bytes(0)) return done(swf_bad_length);
  if (h.declared > swf_max_movie_bytes) return done(swf_too_large);
  if (h.kind == 'C') {
    // A zlib stream has at least its 2-byte head, one byte of data and its 4-byte check.
    if (file_size < 8 + 7) return done(swf_truncated);
    return done(swf_ok);
  }
  // LZMA: the packed length, 5 bytes of coder properties, the packed data. Writers differ on
  // whether the length counts the properties, so the shorter reading is the one required.
  if (n < 12 || file_size < 17) return done(swf_truncated);
  if (file_size < 12 + static_cast<int64_t>(le32(head + 8))) return done(swf_truncated);
  return done(swf_ok);
}

swf_verdict swf_file_check(const char* path, swf_header* out) {
  if (out) *out = swf_header{};
  plat_file_kind kind = plat_kind_missing;
  const int fd = plat_open_read_regular(path, &kind);
  if (fd < 0) {
    switch (kind) {
      case plat_kind_missing: return swf_missing;
      case plat_kind_folder: return swf_folder;
      case plat_kind_fifo: return swf_fifo;
      case plat_kind_device: return swf_device;
      case plat_kind_regular: return swf_unreadable;
      default: return swf_not_regular;
    }
  }
  plat_file_status st;
  if (plat_file_status_fd(fd, &st) != 0) {
    plat_close(fd);
    return swf_unreadable;
  }
  // The size first: a huge file is refused without a read.
  uint8_t head[17] = {};
  int64_t got = 0;
  if (st.size <= swf_max_file_bytes) {
    while (got < static_cast<int64_t>(sizeof head)) {
      const int64_t r = plat_read(fd, head + got, static_cast<int64_t>(sizeof head) - got);
      if (r < 0) {
        plat_close(fd);
        return swf_unreadable;
      }
      if (r == 0) break;
      got += r;
    }
  }
  plat_close(fd);
  return swf_header_check(head, static_cast<size_t>(got), st.size, out);
}

void swf_verdict_text(swf_verdict v, const swf_header& h, char* out, size_t size) {
  if (!out || size == 0) return;
  const long long file = h.file_size;
  const unsigned long long declared = h.declared;
  switch (v) {
    case swf_ok: std::snprintf(out, size, "a Flash movie, version %d", h.version); break;
    case swf_missing: std::snprintf(out, size, "no such file"); break;
    case swf_folder: std::snprintf(out, size, "a folder, not a movie file"); break;
    case swf_fifo: std::snprintf(out, size, "a FIFO, not a movie file"); break;
    case swf_device: std::snprintf(out, size, "a device, not a movie file"); break;
    case swf_not_regular: std::snprintf(out, size, "not a regular file"); break;
    case swf_unreadable: std::snprintf(out, size, "can't be read"); break;
    case swf_too_large:
      if (file > swf_max_file_bytes)
        std::snprintf(out, size, "too large: %lld bytes (at most %lld)", file,
                      static_cast<long long>(swf_max_file_bytes));
      else
        std::snprintf(out, size, "unpacks to too much: %llu bytes (at most %llu)", declared,
                      static_cast<unsigned long long>(swf_max_movie_bytes));
      break;
    case swf_not_movie: std::snprintf(out, size, "not a Flash movie"); break;
    case swf_bad_version: std::snprintf(out, size, "Flash version %d unknown", h.version); break;
    case swf_bad_length: std::snprintf(out, size, "damaged header: length %llu", declared); break;
    case swf_truncated:
      if (h.kind == 'F' && h.declared > 0)
        std::snprintf(out, size, "truncated: %lld of %llu bytes", file, declared);
      else
        std::snprintf(out, size, "truncated: %lld bytes", file);
      break;
    default: std::snprintf(out, size, "unusable"); break;
  }
}
