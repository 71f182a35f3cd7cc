/*
 * Fills tables that give each output pixel the place of its source pixel. The lens and twirl fills
 * store pixel indices and map everything outside their disc to itself, while the offset fill
 * stores byte offsets, four per pixel. For the latter, pe_parallel_rows runs pe_offset_map_rows in
 * bands that share the input pictures but write separate output rows, so they need no locks.
 */
#include "posteffects/kernels/warp_maps.h"

#include <cmath>
#include <thread>
#include <vector>

#include "core/eng_settings.h"
#include "platform/plat_process.h"

namespace {
constexpr int32_t side = pe_lens_side, half = side / 2;

inline int32_t clamp_side(int32_t v) { return v < 0 ? 0 : v >= side ? side - 1 : v; }
}  // namespace

// A smaller f reads nearer the centre and so magnifies more: at the centre with s = 1, d is about
// 467 and f about 0.47. A negative s could bring d below 220 and break the bound on f.
void pe_lens_map_fill(int32_t* map, double s) {
  for (int32_t i = 0; i < side; ++i)
    for (int32_t j = 0; j < side; ++j) {
      const int32_t dx = half - j, dy = half - i, q = dx * dx + dy * dy;
      const int32_t rt = static_cast<int32_t>(std::sqrt(static_cast<float>(q)));
      // Past this test q is below 221 * 221 = 48841, which keeps the root of 60500 - q real.
      if (rt > half) {
        map[i * side + j] = i * side + j;
        continue;
      }
      const double z = std::sqrt(static_cast<double>(60500 - q));
      const double d = z * s * (311 - rt) / 311 + 221;
      const double f = 220.0 / d;
      // f < 1 keeps both offsets inside the square.
      map[i * side + j] = (half - static_cast<int32_t>(dy * f)) * side + (half - static_cast<int32_t>(dx * f));
    }
}

void pe_twirl_map_fill(int32_t* map, double k) {
  for (int32_t i = 0; i < side; ++i)
    for (int32_t j = 0; j < side; ++j) {
      const int32_t dx = half - j, dy = half - i;
      const float r = std::sqrt(static_cast<float>(dx * dx + dy * dy));
      if (r > 220.0f) {
        map[i * side + j] = i * side + j;
        continue;
      }
      const double t = 1.0 - r / 220.0f;
      // The square eases the turn out towards the rim: at r = 110, t is 0.5 and the turn a quarter
      // of k.
      const double a = -k * (t * t);
      const double sa = std::sin(a), ca = std::cos(a);
      // A turned offset of length 220 lands on row or column 440: kept inside the square.
      const int32_t row = clamp_side(half - static_cast<int32_t>(dx * sa + dy * ca));
      const int32_t col = clamp_side(half - static_cast<int32_t>(dx * ca - dy * sa));
      map[i * side + j] = row * side + col;
    }
}

void pe_offset_map_rows(const uint8_t* p1, const uint8_t* p2, int32_t w, int32_t h, int32_t level,
                        bool smooth, int32_t* out, int32_t y0, int32_t y1) {
  const int64_t wm = w - 1, hm = h - 1;
  for (int32_t i = y0; i < y1; ++i) {
    const uint8_t* a = p1 + static_cast<int64_t>(i) * w;
    const uint8_t* b = p2 + static_cast<int64_t>(i) * w;
    const bool edge_row = i < 2 || i > h - 3;
    for (int32_t j = 0; j < w; ++j) {
      int32_t tx, ty;
      // The 17-pixel sum reaches two rows and columns each way, so the border uses the single
      // pixel.
      if (!smooth || edge_row || j < 2 || j > w - 3) {
        tx = static_cast<int32_t>((wm * a[j]) / 255);
        ty = static_cast<int32_t>((hm * b[j]) / 255);
      } else {
        auto sum17 = [w, j](const uint8_t* r) {
          const uint8_t* u1 = r - w;
          const uint8_t* u2 = r - 2 * w;
          const uint8_t* d1 = r + w;
          const uint8_t* d2 = r + 2 * w;
          return r[j - 2] + r[j - 1] + r[j] + r[j + 1] + r[j + 2] + u1[j - 1] + u1[j] + u1[j + 1] + d1[j - 1] +
                 d1[j] + d1[j + 1] + u2[j - 2] + u2[j] + u2[j + 2] + d2[j - 2] + d2[j] + d2[j + 2];
        };
        // 4335 is 17 * 255, so 17 white pixels still give the last column, w - 1.
        tx = static_cast<int32_t>((wm * sum17(a)) / 4335);
        ty = static_cast<int32_t>((hm * sum17(b)) / 4335);
      }
      // Truncation keeps x between j and tx: level 128, j 100 and tx 200 give 100 + 12800 / 255 =
      // 150.
      const int32_t x = j + (level * (tx - j)) / 255;
      const int32_t y = i + (level * (ty - i)) / 255;
      out[static_cast<int64_t>(i) * w + j] = 4 * (x + w * y);
    }
  }
}

void pe_offset_map_fill(const uint8_t* p1, const uint8_t* p2, int32_t w, int32_t h, int32_t level,
                        bool smooth, int32_t* out, int32_t threads) {
  pe_parallel_rows(h, threads, [&](int32_t y0, int32_t y1) {
    pe_offset_map_rows(p1, p2, w, h, level, smooth, out, y0, y1);
  });
}

void pe_parallel_rows(int32_t rows, int32_t threads, const std::function<void(int32_t, int32_t)>& fn) {
  if (rows <= 0) return;
  if (threads < 1) threads = 1;
  // This leaves no band empty; 10 rows over 4 threads start at 0, 2, 5 and 7.
  if (threads > rows) threads = rows;
  std::vector<std::thread> pool;
  for (int32_t t = 1; t < threads; ++t) {
    const int32_t y0 = static_cast<int32_t>(static_cast<int64_t>(rows) * t / threads);
    const int32_t y1 = static_cast<int32_t>(static_cast<int64_t>(rows) * (t + 1) / threads);
    // Rows come out the same on every thread only when each flushes denormals alike.
    pool.emplace_back([&fn, y0, y1] {
      eng_fp_setup();
      fn(y0, y1);
    });
  }
  fn(0, static_cast<int32_t>(rows / threads));
  // The threads hold fn by reference, so they must end before this returns.
  for (auto& t : pool) t.join();
}

int32_t pe_build_threads() {
  const int n = plat_cpu_count();
  return n > 8 ? 8 : static_cast<int32_t>(n);
}
