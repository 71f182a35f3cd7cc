/*
 * Pushes brightness outwards from the frame's centre. The tables, built beforehand, give each
 * pixel a ray and a distance, and each ray the pixels it crosses. A displacement call first
 * computes a new radius for every sample inside the frame, then lets each pixel look along its ray
 * for a sample that reaches it. The result goes to the stage's work frame, which then changes
 * places with the caller's frame.
 */
#include "posteffects/kernels/sphere.h"

#include <cmath>
#include <vector>

#include "core/mem.h"
#include "core/str.h"
#include "posteffects/kernels/warp_maps.h"
#include "gfx/pe_kernels.h"

int32_t* pe_sphere_angle_map = nullptr;
int32_t* pe_sphere_dist_map = nullptr;
int32_t* pe_sphere_rays = nullptr;
int32_t* pe_sphere_ray_len = nullptr;
int32_t* pe_sphere_radius[4] = {};

namespace {
constexpr int32_t rays = 512, samples = 512;
// Kept so that mem_free gets the size that was allocated, even if the screen size has changed
// since.
int64_t map_bytes = 0;  // bytes of each W x H map as allocated

// Heights stay within 0..c - 1 for either type, so the divisor c - h used later is at least 1.
// Gain grows along the ray from 0 at the centre to c at sample 511.
void ramps(int32_t c, uint8_t type, uint8_t* height, int32_t* gain) {
  for (int32_t v = 0; v < 768; ++v)
    height[v] = static_cast<uint8_t>(type == 0 ? v * (c - 1) / 767 : (c - 1) * (767 - v) / 767);
  for (int32_t k = 0; k < samples; ++k) gain[k] = k * c / 511;
}

inline int32_t sum_bgr(uint32_t p) { return static_cast<int32_t>((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)); }

// Step 4: every pixel from the first sample of its ray whose radius reaches it; the input's
// pixel where none does.
void gather(const uint32_t* src, uint32_t* dst, const int32_t* radius, int64_t y0, int64_t y1) {
  const int64_t w = screen_width;
  for (int64_t i = y0 * w; i < y1 * w; ++i) {
    const int32_t d = pe_sphere_dist_map[i];
    uint32_t out = src[i];
    // The search starts at half the pixel's distance, so nearer samples never supply it, however
    // far they were pushed: d = 100 starts at k = 50. From d = 1024 on there is no sample to start
    // at and the pixel keeps its input.
    if (d / 2 < samples) {
      const int32_t j = pe_sphere_angle_map[i];
      const int32_t* r = radius + j * samples;
      const int32_t len = pe_sphere_ray_len[j];
      // Stopping at len matters: beyond it the radii were not written by this call and the ray
      // table may hold -1.
      for (int32_t k = d / 2; k < len; ++k)
        if (r[k] >= d) {
          out = src[pe_sphere_rays[j * samples + k]];
          break;
        }
    }
    dst[i] = out;
  }
}
}  // namespace

void pe_sphere_tables_free() {
  mem_free(pe_sphere_angle_map, map_bytes);
  mem_free(pe_sphere_dist_map, map_bytes);
  mem_free(pe_sphere_rays, rays * samples * 4);
  mem_free(pe_sphere_ray_len, rays * 4);
  pe_sphere_angle_map = pe_sphere_dist_map = pe_sphere_rays = pe_sphere_ray_len = nullptr;
  for (auto& r : pe_sphere_radius) {
    mem_free(r, rays * samples * 4);
    r = nullptr;
  }
  map_bytes = 0;
}

bool pe_sphere_tables_ready() {
  return pe_sphere_angle_map && pe_sphere_dist_map && pe_sphere_rays && pe_sphere_ray_len && pe_sphere_radius[0] &&
         pe_sphere_radius[1] && pe_sphere_radius[2] && pe_sphere_radius[3];
}

bool pe_sphere_tables_init() {
  pe_sphere_tables_free();
  const int32_t w = screen_width, h = screen_height;
  if (w <= 0 || h <= 0) return false;
  // Set after the free above, which needs the old size and then clears it.
  map_bytes = static_cast<int64_t>(w) * h * 4;
  bool ok = mem_alloc(&pe_sphere_angle_map, map_bytes, 1) && mem_alloc(&pe_sphere_dist_map, map_bytes, 1) &&
            mem_alloc(&pe_sphere_rays, rays * samples * 4, 1) && mem_alloc(&pe_sphere_ray_len, rays * 4, 1);
  for (auto& r : pe_sphere_radius) ok = ok && mem_alloc(&r, rays * samples * 4, 1);
  // A failed allocation stops the later ones, and those already made are released, so the tables
  // exist together or not at all.
  if (!ok) {
    pe_sphere_tables_free();
    return false;
  }
  const int32_t cx = w / 2, cy = h / 2;
  pe_parallel_rows(h, pe_build_threads(), [&](int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const int64_t i = static_cast<int64_t>(y) * w + x;
        const float dx = static_cast<float>(x - cx), dy = static_cast<float>(y - cy);
        // The centre pixel has no direction, so it is given ray 0.
        pe_sphere_angle_map[i] = (x == cx && y == cy) ? 0 : eng_angle512(cx, cy, x, y);
        pe_sphere_dist_map[i] = static_cast<int32_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
      }
  });
  for (int32_t j = 0; j < rays; ++j) {
    const double t = 2.0 * j * 3.141592653 / 511.0;
    const double c = std::cos(t), s = std::sin(t);
    int32_t len = samples;
    for (int32_t k = 0; k < samples; ++k) {
      const int32_t x = static_cast<int32_t>(cx + k * c), y = static_cast<int32_t>(cy + k * s);
      const bool in = x >= 0 && x < w && y >= 0 && y < h;
      pe_sphere_rays[j * samples + k] = in ? y * w + x : -1;
      // Only the first exit is recorded, so every entry below len is a valid pixel index.
      if (!in && len == samples) len = k;
    }
    pe_sphere_ray_len[j] = len;
  }
  return true;
}

void pe_sphere_displace_ref(const uint32_t* src, uint32_t* dst, int32_t* radius, int32_t size, uint8_t type) {
  const int32_t c = size;
  uint8_t height[768];
  int32_t gain[samples];
  ramps(c, type, height, gain);
  for (int32_t j = 0; j < rays; ++j)
    for (int32_t k = 0; k < pe_sphere_ray_len[j]; ++k) {
      const int32_t h = height[sum_bgr(src[pe_sphere_rays[j * samples + k]])];
      // With c = 200 and type 0, a sample at k = 100 whose bytes sum to 386 has h = 100 and gain
      // 39, so it lands at 100 + 39 x 100 / 100 = 139.
      radius[j * samples + k] = k + gain[k] * h / (c - h);
    }
  gather(src, dst, radius, 0, screen_height);
}

void pe_sphere_displace_run(const uint32_t* src, uint32_t* dst, int32_t* radius, int32_t size, uint8_t type) {
  const int32_t c = size;
  uint8_t height[768];
  int32_t gain[samples];
  ramps(c, type, height, gain);
  // n / (c - h) by multiply and shift: exact for n and the divisor below 2^16 (n <= 255 x 254).
  uint64_t recip[256];
  // The + 1 keeps exact quotients from falling one short: for 6 / 3 the reciprocal 1431655766
  // gives 2, while 1431655765 would give 1. c must not exceed 256, the size of the array.
  for (int32_t h = 0; h < c; ++h) recip[h] = (uint64_t{1} << 32) / static_cast<uint64_t>(c - h) + 1;
  // The sample a pixel takes, per ray and distance: the first k >= d / 2 with radius >= d never
  // comes earlier for a larger d, so one forward sweep per ray finds all of them.
  static thread_local std::vector<int32_t> first;
  first.resize(static_cast<size_t>(rays) * 1024);
  for (int32_t j = 0; j < rays; ++j) {
    const int32_t* ray = pe_sphere_rays + j * samples;
    int32_t* r = radius + j * samples;
    const int32_t len = pe_sphere_ray_len[j];
    for (int32_t k = 0; k < len; ++k) {
      const int32_t h = height[sum_bgr(src[ray[k]])];
      r[k] = k + static_cast<int32_t>((static_cast<uint64_t>(gain[k] * h) * recip[h]) >> 32);
    }
    int32_t* f = first.data() + j * 1024;
    int32_t k = 0;
    for (int32_t d = 0; d < 1024; ++d) {
      // Same lower bound as in gather. k is never moved back between distances, so the sweep
      // passes each sample at most once.
      if (k < d / 2) k = d / 2;
      while (k < len && r[k] < d) ++k;
      f[d] = k < len ? ray[k] : -1;
    }
  }
  const int64_t n = static_cast<int64_t>(screen_width) * screen_height;
  const int32_t* fs = first.data();
  for (int64_t i = 0; i < n; ++i) {
    const int32_t d = pe_sphere_dist_map[i];
    // The table has 1024 distances per ray, the same limit as d / 2 < samples in gather.
    const int32_t at = d < 1024 ? fs[pe_sphere_angle_map[i] * 1024 + d] : -1;
    dst[i] = at >= 0 ? src[at] : src[i];
  }
}

void pe_sphere_displace(uint32_t** frame, int32_t stage, int32_t size, uint8_t type) {
  if (!frame || !*frame || stage < 0 || stage > 3 || size < 1 || !pe_sphere_tables_ready()) return;
  // A reference to the stage's slot, so the swap below changes the slot itself. Afterwards a
  // pointer the caller saved from *frame names the work frame, not the result.
  uint32_t*& work = pe_work_frame(stage);
  if (!work) return;
  pe_sphere_displace_run(*frame, work, pe_sphere_radius[stage], size > 255 ? 255 : size, type);
  mem_swap_ptr(*frame, work);
}
