// Arbitrary bytes as an AVI clip through the clip reader: open, read frames in order and out
// of order, close. Every answer must be a whole frame or null.
#include <cstdint>
#include <cstdio>

#include "core/log.h"
#include "fuzz/fuzz_tempdir.h"
#include "platform/plat_file.h"
#include "sources/media/avi_reader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_temp_dir("fuzz_avi-");
  log_failed.store(1);  // the log only grows
  avi_library_init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* input = "input.avi";
  int fd = plat_open_write_trunc(input);
  if (fd < 0) return 0;
  plat_write(fd, data, static_cast<int64_t>(size));
  plat_close(fd);

  avi_reader r;
  if (avi_open(input, &r) == 0) {
    const size_t bytes = static_cast<size_t>(r.width) * r.height * 4;
    volatile uint32_t sum = 0;
    auto touch = [&](int32_t n) {
      if (const uint8_t* bm = avi_get_frame(&r, n)) {
        const uint8_t* px = reinterpret_cast<const uint8_t*>(avi_bitmap_pixels(bm));
        sum = sum + px[0] + px[bytes - 1];  // first and last byte of the frame are readable
      }
    };
    for (int32_t n = 0; n < r.length && n < 6; ++n) touch(n);
    for (int32_t n : {r.length - 1, r.length / 2, 1, r.length, -1}) touch(n);
    avi_close(&r);
  }
  return 0;
}
