#include "data/gen/gen_q5r.h"

#include <cstdint>

namespace {
constexpr int kRecords = 11677;

void put32(bytes* out, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(u >> (8 * i)));
}

void record(bytes* out, int32_t time, int32_t slot, int32_t launch, int32_t active, int32_t param,
            int32_t size) {
  put32(out, time);
  put32(out, slot);
  put32(out, launch);
  put32(out, active);
  put32(out, param);
  put32(out, size);
}
}  // namespace

bytes gen_q5r_table() {
  bytes out;
  out.reserve(static_cast<size_t>(kRecords) * 24);
  uint32_t seed = 0x5151u;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  // Kinds that fire and fade by themselves, and those that stay on until switched off.
  const int32_t fading[] = {1, 5, 7, 8, 10, 12};
  const int32_t lasting[] = {2, 3, 6, 9, 13};
  int32_t count = 0;
  int32_t beat = 0;
  record(&out, 500, 13, 1, 1, beat++, 0);
  ++count;
  // Four-beat bars of 480 ms from about 1 s to about 3 minutes; every 24 s one lasting kind is
  // switched off again (the next launch brings it back).
  for (int32_t t = 960; t < 180000; t += 120) {
    const bool downbeat = (t / 120) % 4 == 0;
    if (t % 24000 == 0) {
      const int32_t k = lasting[(t / 24000) % 5];
      record(&out, t, k, 0, 0, beat++, 0);
      ++count;
      continue;
    }
    if (!downbeat && next(3) != 0) continue;
    int32_t k;
    if (next(2) == 0) {
      k = fading[next(6)];
    } else {
      k = lasting[next(5)];
    }
    const int32_t size = (k == 7 || k == 12) ? static_cast<int32_t>(next(9)) : 0;
    record(&out, t, k, 1, 1, beat++, size);
    ++count;
  }
  for (int32_t k : lasting) {
    record(&out, 180000, k, 0, 0, beat++, 0);
    ++count;
  }
  while (count < kRecords) {
    record(&out, 2000000000, 0, 0, 0, 0, 0);
    ++count;
  }
  return out;
}

bool gen_q5r(const std::string& pack_dir) {
  return gen_write_file(pack_dir + "/demos/q5r/inst.dat", gen_q5r_table());
}
