// Arbitrary bytes as a Flash movie file: the file check and the header check on the same
// bytes must agree, whatever size the header claims; every verdict has its line.
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_tempdir.h"
#include "platform/plat_file.h"
#include "sources/media/swf_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_temp_dir("fuzz_swf_check-");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* input = "input.swf";
  const int fd = plat_open_write_trunc(input);
  if (fd < 0) return 0;
  plat_write(fd, data, static_cast<int64_t>(size));
  plat_close(fd);
  swf_header from_file, from_bytes;
  const swf_verdict a = swf_file_check(input, &from_file);
  // The file check reads no more than the first 17 bytes.
  const swf_verdict b = swf_header_check(data, size < 17 ? size : 17, static_cast<int64_t>(size), &from_bytes);
  if (a != b || from_file.declared != from_bytes.declared || from_file.version != from_bytes.version)
    __builtin_trap();
  // A plain movie that passes is never shorter than it says.
  if (a == swf_ok && from_file.kind == 'F' && static_cast<int64_t>(size) < from_file.declared)
    __builtin_trap();
  // The same head claimed by files of other sizes: small, huge, and past the limit.
  for (const int64_t claimed : {int64_t{0}, int64_t{9}, int64_t{1} << 31, swf_max_file_bytes + 1}) {
    swf_header h;
    const swf_verdict v = swf_header_check(data, size, claimed, &h);
    if (claimed > swf_max_file_bytes && v != swf_too_large) __builtin_trap();
    char text[160];
    swf_verdict_text(v, h, text, sizeof text);
    if (std::strlen(text) == 0) __builtin_trap();
  }
  return 0;
}
