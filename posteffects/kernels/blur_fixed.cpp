// Fixed-neighbourhood blurs. Samples are (row, column) offsets; counts are powers of two so the
// average is a shift. Every type is symmetric, so the picture does not drift as blurs repeat.
#include "posteffects/kernels/blur_fixed.h"

#include <cstring>

#include "core/mem.h"
#include "gfx/kernel_clones.h"
#include "gfx/pe_kernels.h"

namespace {
struct off {
  int8_t dy, dx;
};
constexpr off t1[] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
constexpr off t2[] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
constexpr off t3[] = {{0, -2}, {0, 2}, {-2, 0}, {2, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
constexpr off t4[] = {{0, -1}, {0, 1},  {-1, 0}, {1, 0},  {-1, -1}, {-1, 1}, {1, -1}, {1, 1},
                      {0, -2}, {0, 2},  {-2, 0}, {2, 0},  {-2, -2}, {-2, 2}, {2, -2}, {2, 2}};
constexpr off t5[] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}, {0, -2},  {0, 2},  {-2, 0}, {2, 0},
                      {-2, -2}, {-2, 2}, {2, -2}, {2, 2}, {0, -3}, {0, 3}, {-3, 0}, {3, 0}};
constexpr off t6[] = {{-1, -1}, {-1, 1}, {1, -1},  {1, 1},  {0, -2},  {0, 2},  {-2, 0}, {2, 0},
                      {-2, -2}, {-2, 2}, {2, -2},  {2, 2},  {0, -3},  {0, 3},  {-3, 0}, {3, 0},
                      {-1, -3}, {-1, 3}, {1, -3},  {1, 3},  {-3, -1}, {-3, 1}, {3, -1}, {3, 1},
                      {0, -4},  {0, 4},  {-4, 0},  {4, 0},  {-3, -3}, {-3, 3}, {3, -3}, {3, 3}};

struct kind {
  const off* s;
  int32_t count, shift, border;
};
constexpr kind kinds[7] = {{nullptr, 0, 0, 0},   {t1, 4, 2, 1},   {t2, 8, 3, 1}, {t3, 8, 3, 2},
                           {t4, 16, 4, 2},       {t5, 16, 4, 3},  {t6, 32, 5, 4}};

bool inner_exists(int32_t n) { return screen_width > 2 * n && screen_height > 2 * n; }

// Every type is symmetric left to right, so the fast form first adds, per column, the rows each
// column offset |dx| takes (one column sum per |dx|), then each output adds the column sum at x
// and the pairs at x - k and x + k.
struct plan {
  uint32_t rows[5] = {};  // bit n + dy set when column offset |dx| = k takes row y + dy
};

constexpr plan make_plan(int32_t type) {
  plan p;
  const kind& k = kinds[type];
  for (int32_t i = 0; i < k.count; ++i) {
    const off o = k.s[i];
    p.rows[o.dx < 0 ? -o.dx : o.dx] |= 1u << (k.border + o.dy);
  }
  return p;
}

// Each sample appears once, its mirror left to right appears alike, and every sample at dx 0
// and every (dy, dx) pair is taken once per row set (so the column sums count them right).
constexpr bool symmetric(int32_t type) {
  const kind& k = kinds[type];
  for (int32_t i = 0; i < k.count; ++i) {
    int32_t same = 0, mirror = 0;
    for (int32_t j = 0; j < k.count; ++j) {
      same += k.s[j].dy == k.s[i].dy && k.s[j].dx == k.s[i].dx;
      mirror += k.s[j].dy == k.s[i].dy && k.s[j].dx == -k.s[i].dx;
    }
    if (same != 1 || mirror != 1 || k.s[i].dx < -k.border || k.s[i].dx > k.border ||
        k.s[i].dy < -k.border || k.s[i].dy > k.border)
      return false;
  }
  return true;
}

// Two 16-bit lanes per 32-bit word hold bytes 0 and 2 (lo) and 1 and 3 (hi); 32 samples of at
// most 255 stay below 8192, so no lane carries into the next.
constexpr int32_t kChunk = 256;

template <int T>
SORM_CLONES void pass_fast(const uint32_t* src, uint32_t* dst) {
  static_assert(symmetric(T), "column sums need samples left and right alike");
  constexpr plan P = make_plan(T);
  constexpr kind k = kinds[T];
  constexpr int32_t n = k.border;
  constexpr uint32_t M = 0x00FF00FFu;
  const int32_t w = screen_width, h = screen_height;
  // Column sums over the chunk's columns and n more on each side.
  alignas(32) uint32_t lo[n + 1][kChunk + 2 * n];
  alignas(32) uint32_t hi[n + 1][kChunk + 2 * n];
  for (int32_t y = n; y < h - n; ++y) {
    const uint32_t* r0 = src + static_cast<int64_t>(y) * w;
    uint32_t* o = dst + static_cast<int64_t>(y) * w;
    for (int32_t x0 = n; x0 < w - n; x0 += kChunk) {
      const int32_t x1 = x0 + kChunk < w - n ? x0 + kChunk : w - n;
      const int32_t c0 = x0 - n, len = x1 - x0 + 2 * n;
      for (int32_t i = 0; i < len; ++i) {
        uint32_t vl[2 * n + 1], vh[2 * n + 1];
#pragma GCC unroll 9
        for (int32_t dy = -n; dy <= n; ++dy) {
          const uint32_t q = r0[static_cast<int64_t>(dy) * w + c0 + i];
          vl[n + dy] = q & M;
          vh[n + dy] = (q >> 8) & M;
        }
#pragma GCC unroll 5
        for (int32_t c = 0; c <= n; ++c) {
          uint32_t sl = 0, sh = 0;
#pragma GCC unroll 9
          for (int32_t j = 0; j <= 2 * n; ++j)
            if (P.rows[c] >> j & 1) {
              sl += vl[j];
              sh += vh[j];
            }
          lo[c][i] = sl;
          hi[c][i] = sh;
        }
      }
      for (int32_t i = n; i < len - n; ++i) {
        uint32_t sl = lo[0][i], sh = hi[0][i];
#pragma GCC unroll 4
        for (int32_t c = 1; c <= n; ++c)
          if (P.rows[c]) {
            sl += lo[c][i - c] + lo[c][i + c];
            sh += hi[c][i - c] + hi[c][i + c];
          }
        o[c0 + i] = ((sl >> k.shift) & M) | ((sh >> k.shift) & M) << 8;
      }
    }
  }
}
}  // namespace

int32_t pe_blur_border(int32_t type) { return type >= 1 && type <= 6 ? kinds[type].border : 0; }

void pe_blur_pass_ref(const uint32_t* src, uint32_t* dst, int32_t type) {
  if (!src || !dst || type < 1 || type > 6) return;
  const kind& k = kinds[type];
  const int32_t w = screen_width, h = screen_height, n = k.border;
  if (!inner_exists(n)) return;
  for (int32_t y = n; y < h - n; ++y)
    for (int32_t x = n; x < w - n; ++x) {
      uint32_t out = 0;
      for (int32_t c = 0; c < 4; ++c) {
        uint32_t sum = 0;
        for (int32_t i = 0; i < k.count; ++i) {
          const int64_t at = static_cast<int64_t>(y + k.s[i].dy) * w + x + k.s[i].dx;
          sum += (src[at] >> (8 * c)) & 255;
        }
        out |= (sum >> k.shift) << (8 * c);
      }
      dst[static_cast<int64_t>(y) * w + x] = out;
    }
}

void pe_blur_pass(const uint32_t* src, uint32_t* dst, int32_t type) {
  if (!src || !dst || type < 1 || type > 6 || !inner_exists(kinds[type].border)) return;
  switch (type) {
    case 1: pass_fast<1>(src, dst); break;
    case 2: pass_fast<2>(src, dst); break;
    case 3: pass_fast<3>(src, dst); break;
    case 4: pass_fast<4>(src, dst); break;
    case 5: pass_fast<5>(src, dst); break;
    default: pass_fast<6>(src, dst); break;
  }
}

void pe_mirror_border(uint32_t* frame, int32_t n) {
  const int32_t w = screen_width, h = screen_height;
  if (!frame || n < 1 || n > 4 || !inner_exists(n)) return;
  auto row = [&](int32_t y) { return frame + static_cast<int64_t>(y) * w; };
  const size_t bytes = static_cast<size_t>(w - 2 * n) * 4;
  for (int32_t i = 0; i < n; ++i) {
    std::memcpy(row(i) + n, row(2 * n - 1 - i) + n, bytes);
    std::memcpy(row(h - 1 - i) + n, row(h - 2 * n + i) + n, bytes);
  }
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* r = row(y);
    for (int32_t k = 0; k < n; ++k) {
      r[k] = r[2 * n - 1 - k];
      r[w - 1 - k] = r[w - 2 * n + k];
    }
  }
}

void pe_blur_kernel(uint32_t** frame, int32_t stage, int32_t type) {
  type = type < 1 ? 1 : type > 6 ? 6 : type;
  uint32_t*& work = pe_work_frame(stage);
  if (!frame || !*frame || !work || !inner_exists(kinds[type].border)) return;
  pe_blur_pass(*frame, work, type);
  mem_swap_ptr(*frame, work);
  pe_mirror_border(*frame, kinds[type].border);
}
