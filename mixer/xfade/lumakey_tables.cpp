// Builds the luma-key slots in three passes (zero part, full part, ramp); later passes
// overwrite earlier ones, so for levels of 128 and more the full part wins.
#include "mixer/xfade/lumakey_tables.h"

#include <atomic>

#include "mixer/kernels/mix_kernels.h"

mix_lumakey_slot mix_lumakey_tables[mix_lumakey_slots];

namespace {
// The level each slot was last built for, plus 1024 (0: never built). Every build writes the
// whole slot, so a slot already holding the level is left alone: rows on render threads ask
// for their level-0 slots every frame, and a slot is only written when its level changes.
std::atomic<int32_t> built_mark[mix_lumakey_slots];
}  // namespace

void mix_lumakey_table_build(int32_t slot, int32_t level) {
  if (slot < 0 || slot >= mix_lumakey_slots) return;
  int b = mix_clamp(level, -256, 512);
  if (built_mark[slot].load(std::memory_order_acquire) == b + 1024) return;
  mix_lumakey_fill(&mix_lumakey_tables[slot], b);
  built_mark[slot].store(b + 1024, std::memory_order_release);
}

void mix_lumakey_fill(mix_lumakey_slot* tables, int32_t level) {
  if (!tables) return;
  const int b = mix_clamp(level, -256, 512);
  mix_lumakey_slot& t = *tables;
  auto put = [&t](int e, int v, int L) {
    if (e < 0 || e > 767) return;
    for (int k = 0; k < 3; ++k) {
      t.bright[e * 3 + k] = v * 256;
      t.level8[e * 3 + k] = static_cast<uint32_t>(L) | static_cast<uint32_t>(L) << 16;
    }
    t.channel[e] = v * 256;
  };
  if (b >= -255)
    for (int e = 0; e <= b + 255 && e < 768; ++e) put(e, 0, 0);
  if (b > -256)
    for (int e = 512 - b < 0 ? 0 : 512 - b; e < 768; ++e) put(e, 127, 255);
  if (b < 128) {
    int n = 256 - 2 * b;
    for (int j = 0; j <= 255 - 2 * b; ++j) put(256 + b + j, 127 * j / n, 255 * j / n);
  }
}

namespace {
// Slots 0..3 (the rows) hold their level-0 tables before anything runs.
struct lumakey_startup {
  lumakey_startup() {
    for (int s = 0; s < 4; ++s) mix_lumakey_table_build(s, 0);
  }
} lumakey_startup_tables;

}  // namespace
