#include "platform/plat_unpack.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
constexpr size_t chunk = 64 << 10;
// The largest LZMA dictionary taken: the player would have to hold it too.
constexpr uint64_t lzma_memory = uint64_t{128} << 20;

int64_t zlib_length(const uint8_t* body, size_t n, int64_t limit) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return -1;
  std::vector<uint8_t> out(chunk);
  int64_t total = 8;
  z.next_in = const_cast<Bytef*>(body);
  z.avail_in = static_cast<uInt>(std::min<size_t>(n, 0x7FFFFFFF));
  for (;;) {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&z, Z_NO_FLUSH);
    total += static_cast<int64_t>(out.size() - z.avail_out);
    if (total > limit) {
      total = limit + 1;
      break;
    }
    if (r != Z_OK) break;  // the end, a damaged stream, or no more input
  }
  inflateEnd(&z);
  return total;
}

int64_t lzma_length(const uint8_t* file, size_t n, int64_t limit) {
  // The movie's form: packed length (4 bytes), the coder's 5 property bytes, the data. The
  // coder's own "alone" form wants the properties, an 8-byte unpacked size (unknown: all ones)
  // and the data.
  if (n < 17) return -1;
  lzma_stream z = LZMA_STREAM_INIT;
  if (lzma_alone_decoder(&z, lzma_memory) != LZMA_OK) return -1;
  uint8_t head[13];
  std::memcpy(head, file + 12, 5);
  std::memset(head + 5, 0xFF, 8);
  std::vector<uint8_t> out(chunk);
  int64_t total = 8;
  const auto run = [&](const uint8_t* in, size_t len, lzma_action action) {
    z.next_in = in;
    z.avail_in = len;
    for (;;) {
      z.next_out = out.data();
      z.avail_out = out.size();
      const lzma_ret r = lzma_code(&z, action);
      total += static_cast<int64_t>(out.size() - z.avail_out);
      if (total > limit) return false;
      if (r == LZMA_MEMLIMIT_ERROR) {
        total = -1;
        return false;
      }
      if (r != LZMA_OK) return false;
      if (z.avail_in == 0 && z.avail_out != 0) return true;
    }
  };
  if (run(head, sizeof head, LZMA_RUN)) run(file + 17, n - 17, LZMA_FINISH);
  lzma_end(&z);
  return total > limit ? limit + 1 : total;
}
}  // namespace

int64_t plat_swf_unpacked_length(const uint8_t* file, size_t n, int64_t limit) {
  if (!file || n < 8 || file[1] != 'W' || file[2] != 'S') return -1;
  if (file[0] == 'C') return zlib_length(file + 8, n - 8, limit);
  if (file[0] == 'Z') return lzma_length(file, n, limit);
  return -1;
}
