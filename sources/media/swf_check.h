// Checks a Flash movie file before it is handed to the player: what the name is, its size,
// and its header (signature "FWS", "CWS" or "ZWS", version, declared length against the
// file's size). The player gets only regular files of a sane size whose header holds.
#pragma once
#include <cstddef>
#include <cstdint>

enum swf_verdict : int {
  swf_ok = 0,
  swf_missing,
  swf_folder,
  swf_fifo,
  swf_device,
  swf_not_regular,  // socket and the like
  swf_unreadable,
  swf_too_large,
  swf_not_movie,    // no signature
  swf_bad_version,
  swf_bad_length,   // a declared length no movie can have
  swf_truncated,
};

// A movie file larger than this is refused before it is read (four rows may hold one each).
constexpr int64_t swf_max_file_bytes = int64_t{64} << 20;
// A compressed movie may not unpack to more than this.
constexpr uint32_t swf_max_movie_bytes = uint32_t{256} << 20;
// The header versions taken (the format's versions so far lie well inside).
constexpr int swf_max_version = 64;

struct swf_header {
  char kind = 0;            // 'F' plain, 'C' zlib, 'Z' LZMA
  int version = 0;
  uint32_t declared = 0;    // the header's length: of the whole movie, once unpacked
  int64_t file_size = 0;
};

// Checks the first `n` bytes of a movie file of `file_size` bytes (the more of its first 17
// bytes given, the more is checked). Fills what it read into *out.
swf_verdict swf_header_check(const uint8_t* head, size_t n, int64_t file_size, swf_header* out);
// Checks the file at `path`: its kind (a FIFO or device is never opened, so nothing waits),
// its size, then its header.
swf_verdict swf_file_check(const char* path, swf_header* out);
// One line's reason, with the numbers of *h where they tell it.
void swf_verdict_text(swf_verdict v, const swf_header& h, char* out, size_t size);
