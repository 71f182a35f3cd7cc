// Time distortion: a ring of the last seventeen frames, from which every pixel is shown with
// its own delay. Each caller owns its ring, index and plane cache (the mixer one, the copper
// source another), so callers on different threads never share them.
#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "core/mem.h"
#include "mixer/kernels/mix_kernels.h"
#include "mixer/master/master.h"
#include "mixer/master/master_kernels.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/fader_maps.h"

mix_distort_state mix_distort = {nullptr, nullptr, 0, 0, 0, -1, -1, 0};

namespace {
inline int64_t screen_pixels() { return static_cast<int64_t>(screen_width) * screen_height; }

// The 8-bit picture of fader map `index`, clamped to the maps there are; null when there is
// none or it does not cover the screen. `*key` is the entry's index (for the plane cache).
const uint8_t* distort_map_plane(int32_t index, int32_t* key) {
  const fader_map_entry* e = fader_map_get_clamped(index);
  *key = e ? static_cast<int32_t>(e - fader_maps) : -1;
  if (!e || !e->picture.pixels || e->picture.kind != 1 || e->picture.width != screen_width ||
      e->picture.height < screen_height)
    return nullptr;
  return e->picture.pixels;
}
}  // namespace

int mix_distort_alloc(mix_distort_state* st) {
  if (!st) return 0;
  mix_distort_free(st);
  const int64_t n = screen_pixels();
  *st = {nullptr, nullptr, 0, 0, 1, -1, -1, n};
  if (!mem_alloc(&st->ring, n * 4 * mix_distort_slots, 1) || !mem_alloc(&st->plane, n, 1)) {
    mix_distort_free(st);
    return 0;
  }
  return 1;
}

void mix_distort_free(mix_distort_state* st) {
  if (!st) return;
  if (st->owned) {
    mem_free(st->ring, st->ring ? st->pixels * 4 * mix_distort_slots : 0);
    mem_free(st->plane, st->plane ? st->pixels : 0);
  }
  *st = {nullptr, nullptr, 0, 0, 0, -1, -1, 0};
}

void mix_distort_step(mix_distort_state* st, uint32_t* frame, int32_t amount, int32_t type,
                      int32_t map_index, const uint8_t* map_plane) {
  const int64_t n = screen_pixels();
  // A ring made for another screen size is never read or written.
  if (!st || !frame || !st->ring || !st->plane || st->pixels != n || n <= 0) return;
  const size_t frame_size = static_cast<size_t>(n) * 4;
  amount = std::clamp(amount, 0, 128);
  if (st->index < 0 || st->index >= mix_distort_slots) st->index = 0;
  auto slot = [&](int k) { return st->ring + static_cast<int64_t>(k) * n; };

  if (!st->primed) {
    for (int k = 0; k < mix_distort_slots; ++k) std::memcpy(slot(k), frame, frame_size);
    st->primed = 1;
  }
  std::memcpy(slot(st->index), frame, frame_size);

  if (amount > 0) {
    if (type == 3) {
      mix_frame_to_luma8(st->plane, slot(st->index));
      mix_scale_plane8(st->plane, st->plane, 2 * amount);
      st->cache_amount = st->cache_map = -1;
    } else if (st->cache_amount != amount || st->cache_map != map_index) {
      if (map_plane) {
        mix_scale_plane8(st->plane, map_plane, 2 * amount);
        st->cache_amount = amount;
        st->cache_map = map_index;
      } else {
        std::memset(st->plane, 0, static_cast<size_t>(n));
        st->cache_amount = st->cache_map = -1;
      }
    }
    const uint32_t* aged[mix_distort_slots];
    for (int m = 0; m < mix_distort_slots; ++m)
      aged[m] = slot((st->index - m + mix_distort_slots) % mix_distort_slots);
    mix_distort_mix(frame, aged, st->plane, n, type == 2);
  }
  st->index = (st->index + 1) % mix_distort_slots;
}

void mix_time_distort(mix_distort_state* st, uint32_t* frame) {
  const mixer_state& m = mix_state;
  int32_t a = m.time_distort;
  if (m.time_distort_gen) a = gen_apply(a, &m.mix_gen, 0, 127, 0);
  const int32_t type = std::clamp(m.time_distort_type, 0, 3);
  int32_t key = -1;
  const uint8_t* plane = type == 3 ? nullptr : distort_map_plane(m.time_distort_map, &key);
  mix_distort_step(st, frame, a, type, key, plane);
}

void mix_time_distort_apply() {
  if (mix_state.time_distort_type <= 0) {
    mix_distort.primed = 0;
    return;
  }
  // The ring is made on first use (or by start-up) at the screen size; a failed allocation
  // is logged once per size and the distortion then skips its step.
  static int64_t failed_pixels = -1;
  const int64_t n = screen_pixels();
  if ((!mix_distort.ring || mix_distort.pixels != n) && failed_pixels != n) {
    if (!mix_distort_alloc(&mix_distort)) failed_pixels = n;
  }
  mix_time_distort(&mix_distort, frame_pool.frame_output);
}
