#include "posteffects/kernels/offset_remap.h"

#include <cstdint>
#include <cstring>

#include "core/bands.h"

namespace {
void scalar(const uint8_t* s, uint64_t last, bool any, uint32_t* dst, const int32_t* map, int64_t lo, int64_t hi) {
  for (int64_t i = lo; i < hi; ++i) {
    const uint64_t o = static_cast<uint64_t>(static_cast<int64_t>(map[i]));
    uint32_t v = 0;
    if (any && o <= last) std::memcpy(&v, s + o, 4);
    dst[i] = v;
  }
}

// Maps built by the offset builder never leave the source, so the bound check is one
// predictable branch; the loop is unrolled by four to keep the loads in flight. A group with an
// offset outside the source goes through the scalar loop alone.
int64_t unrolled(const uint8_t* __restrict s, uint32_t last, uint32_t* __restrict dst,
                 const int32_t* __restrict map, int64_t n) {
  int64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const uint32_t o0 = static_cast<uint32_t>(map[i]), o1 = static_cast<uint32_t>(map[i + 1]);
    const uint32_t o2 = static_cast<uint32_t>(map[i + 2]), o3 = static_cast<uint32_t>(map[i + 3]);
    if ((o0 > last) | (o1 > last) | (o2 > last) | (o3 > last)) [[unlikely]] {
      scalar(s, last, true, dst, map, i, i + 4);
      continue;
    }
    uint32_t v0, v1, v2, v3;
    std::memcpy(&v0, s + o0, 4);
    std::memcpy(&v1, s + o1, 4);
    std::memcpy(&v2, s + o2, 4);
    std::memcpy(&v3, s + o3, 4);
    dst[i] = v0;
    dst[i + 1] = v1;
    dst[i + 2] = v2;
    dst[i + 3] = v3;
  }
  return i;
}
}  // namespace

void pe_offset_remap_ref(const uint32_t* src, int64_t src_pixels, uint32_t* dst, const int32_t* map, int64_t n) {
  if (!src || !dst || !map) return;
  const uint64_t last = src_pixels > 0 ? static_cast<uint64_t>(src_pixels) * 4 - 4 : 0;
  scalar(reinterpret_cast<const uint8_t*>(src), last, src_pixels > 0, dst, map, 0, n);
}

namespace {
struct remap_job {
  const uint8_t* s;
  uint64_t last;
  bool any;
  uint32_t* dst;
  const int32_t* map;
};
// Pixels i0 .. i1 - 1: one band.
void remap_band(void* job, int32_t i0, int32_t i1) {
  const remap_job& j = *static_cast<const remap_job*>(job);
  int64_t done = i0;
  // The 32-bit bound check needs a source below 2 GB.
  if (j.any && j.last < 0x7FFFFFF0u)
    done += unrolled(j.s, static_cast<uint32_t>(j.last), j.dst + i0, j.map + i0, int64_t{i1} - i0);
  scalar(j.s, j.last, j.any, j.dst, j.map, done, i1);
}
}  // namespace

// The pixels go in bands that idle render threads may take; each band writes only its own.
void pe_offset_remap(const uint32_t* src, int64_t src_pixels, uint32_t* dst, const int32_t* map, int64_t n) {
  if (!src || !dst || !map || n <= 0) return;
  const uint64_t last = src_pixels > 0 ? static_cast<uint64_t>(src_pixels) * 4 - 4 : 0;
  remap_job job{reinterpret_cast<const uint8_t*>(src), last, src_pixels > 0, dst, map};
  if (n <= INT32_MAX) {
    row_bands_run(static_cast<int32_t>(n), remap_band, &job);
    return;
  }
  scalar(job.s, last, job.any, dst, map, 0, n);
}
