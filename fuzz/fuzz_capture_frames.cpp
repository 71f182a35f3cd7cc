// Device frames of any length for any negotiated format and size: the ring's frame handler
// must drop what is too short and never read past the buffer or write past a slot.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sources/media/capture_kernels.h"
#include "sources/media/capture_ring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static const int32_t kinds[5] = {CAP_FMT_RGB, CAP_FMT_YUY2, CAP_FMT_I420, CAP_FMT_UYVY,
                                   CAP_FMT_UNKNOWN};
  static const int32_t bits[6] = {16, 24, 32, 12, 8, 0};
  const int32_t kind = kinds[data[0] % 5];
  const int32_t b = bits[data[1] % 6];
  const int32_t w = data[2] % 67;  // odd sizes and 0 included
  const int32_t h = data[3] % 37;
  cap_yuv_tables_build();
  if (capture_ring_setup(w, h, b, kind, 2)) {
    capture_ring.users.store(1);
    // An exact-size copy: ASan sees any read past the frame.
    std::vector<uint8_t> frame(data + 4, data + size);
    capture_on_frame(frame.empty() ? nullptr : frame.data(), static_cast<int64_t>(frame.size()));
  }
  capture_ring_release();
  return 0;
}
