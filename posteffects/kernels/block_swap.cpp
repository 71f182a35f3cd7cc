// Block swap and pixel sort kernels.
#include "posteffects/kernels/block_swap.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "core/mem.h"
#include "mixer/kernels/mix_kernels.h"

// Each half keeps its value in the low 16 bits and its carry in the high 16; the product plus
// carry fits 32 bits. From z = 1, w = 1 the call returns (36969 << 16) + 18000.
uint32_t pe_mwc_next(pe_mwc* g) {
  g->z = 36969u * (g->z & 65535u) + (g->z >> 16);
  g->w = 18000u * (g->w & 65535u) + (g->w >> 16);
  return (g->z << 16) + g->w;
}

pe_block_grid pe_block_swap_grid(int32_t type, int32_t w, int32_t h, int32_t a, int32_t m) {
  a = a < 16 ? 16 : a > 512 ? 512 : a;
  m = m < 0 ? 0 : m > 512 ? 512 : m;
  pe_block_grid g{};
  g.tw = type == 2 ? 1 : a;
  g.th = type == 1 ? 1 : a;
  // Rounded up so that a partial tile counts: height 1080 with a = 128 gives 9 rows, the last 56
  // pixels high.
  g.nx = (w + g.tw - 1) / g.tw;
  g.ny = (h + g.th - 1) / g.th;
  g.part_w = w % g.tw;
  g.part_h = h % g.th;
  g.n = static_cast<int64_t>(g.nx) * g.ny;
  // m is the number of swaps per 256 tiles: 135 tiles at m = 128 give 67. Strips are one pixel
  // thin, so their count is raised by a / 16, here 8 times.
  g.swaps = static_cast<int64_t>(m) * g.n / 256;
  if (type == 1 || type == 2) g.swaps *= a / 16;
  // The added 2 keeps the reach above zero, which the remainders in pe_block_swap rely on.
  g.reach = a * m / 256 + 2;
  return g;
}

namespace {
inline int32_t limit(int32_t v, int32_t hi) { return std::max(std::min(v, hi), 0); }
}  // namespace

// The swaps are made on the table alone, where each entry packs a source tile as row << 16 |
// column; pixels are copied once at the end. Both indices must therefore fit 16 bits. The same
// seed and settings repeat the same picture.
void pe_block_swap(uint32_t* out, const uint32_t* in, uint32_t* table, int32_t type, int32_t a, int32_t m,
                   int32_t rand_type, int32_t seed) {
  const int32_t W = screen_width, H = screen_height;
  if (!out || !in || !table || out == in || W < 1 || H < 1) return;
  type = type < 0 || type > 2 ? 0 : type;
  const pe_block_grid g = pe_block_swap_grid(type, W, H, a, m);
  pe_mwc gen{987654321u, static_cast<uint32_t>(seed)};
  for (int32_t r = 0; r < g.ny; ++r)
    for (int32_t k = 0; k < g.nx; ++k) table[static_cast<int64_t>(r) * g.nx + k] = static_cast<uint32_t>(r) << 16 | k;
  const uint32_t R = static_cast<uint32_t>(g.reach);
  const int32_t half = g.reach / 2;
  // Last full-size column and row. Width 1000 with a = 128 has 8 columns, the last 104 wide, so
  // kmax is 6. With a single partial column kmax is -1, but the test in the loop then skips the
  // sideways move.
  const int32_t kmax = g.part_w ? g.nx - 2 : g.nx - 1, rmax = g.part_h ? g.ny - 2 : g.ny - 1;
  const bool sideways = rand_type == 0 || rand_type == 1, upright = rand_type == 0 || rand_type == 2;
  for (int64_t i = 0; i < g.swaps; ++i) {
    const int64_t p = static_cast<int64_t>(pe_mwc_next(&gen) % static_cast<uint64_t>(g.n));
    const int32_t r0 = static_cast<int32_t>(p / g.nx), k0 = static_cast<int32_t>(p % g.nx);
    int32_t k = k0, r = r0;
    // A tile in the partial column keeps its column, and a full one cannot land there, so both
    // ends of a swap have the same width. A reach of 66 moves it by -33 to 32 columns before
    // limiting. The generator advances only for an axis that moves, so changing these conditions
    // changes the whole sequence.
    if (sideways && !(g.part_w && k0 == g.nx - 1))
      k = limit(k0 - half + static_cast<int32_t>(pe_mwc_next(&gen) % R), kmax);
    if (upright && !(g.part_h && r0 == g.ny - 1))
      r = limit(r0 - half + static_cast<int32_t>(pe_mwc_next(&gen) % R), rmax);
    const int64_t q = static_cast<int64_t>(r) * g.nx + k;
    if (q != p) std::swap(table[p], table[q]);
  }
  // Every position receives a source tile of its own size, so the tiles cover the frame.
  for (int32_t r = 0; r < g.ny; ++r) {
    const int32_t th = g.part_h && r == g.ny - 1 ? g.part_h : g.th;
    for (int32_t k = 0; k < g.nx; ++k) {
      const int32_t tw = g.part_w && k == g.nx - 1 ? g.part_w : g.tw;
      const uint32_t e = table[static_cast<int64_t>(r) * g.nx + k];
      const int64_t sr = e >> 16, sc = e & 65535u;
      // Full tile sizes are right even for partial tiles, since those stand only in the last
      // column or row.
      const uint32_t* s = in + sr * g.th * W + sc * g.tw;
      uint32_t* d = out + static_cast<int64_t>(r) * g.th * W + static_cast<int64_t>(k) * g.tw;
      for (int32_t y = 0; y < th; ++y) std::memcpy(d + static_cast<int64_t>(y) * W, s + static_cast<int64_t>(y) * W, static_cast<size_t>(tw) * 4);
    }
  }
}

namespace {
// Counting sort of n bytes, ascending or descending.
void sort_bytes(uint8_t* p, int64_t n, bool descending) {
  int64_t count[256] = {};
  for (int64_t i = 0; i < n; ++i) ++count[p[i]];
  int64_t at = 0;
  for (int32_t v = 0; v < 256; ++v) {
    // Each value is written back as one run, so no second buffer is needed: 5, 2, 5 becomes 2, 5,
    // 5, or 5, 5, 2 descending.
    const int32_t b = descending ? 255 - v : v;
    std::memset(p + at, b, static_cast<size_t>(count[b]));
    at += count[b];
  }
}

// Rows of pixels ordered by a least-significant-byte radix sort on the signed value (sign bit
// flipped; all bits flipped again for descending). Equal pixels are equal words, so the result
// is the one a comparison sort gives. A byte that is the same over the whole row (often the
// fourth) costs no pass.
void sort_words(uint32_t* v, uint32_t* tmp, int64_t n, bool descending) {
  // Flipping the sign bit makes unsigned byte order equal signed order: 0xFF000000 becomes
  // 0x7F000000 and sorts before 0, which becomes 0x80000000.
  const uint32_t flip = descending ? 0x7FFFFFFFu : 0x80000000u;
  uint32_t count[4][256] = {};
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t k = v[i] ^ flip;
    ++count[0][k & 255];
    ++count[1][k >> 8 & 255];
    ++count[2][k >> 16 & 255];
    ++count[3][k >> 24];
  }
  uint32_t* from = v;
  uint32_t* to = tmp;
  for (int b = 0; b < 4; ++b) {
    const int sh = 8 * b;
    // The counts stay valid through all passes because a pass only reorders the words, so testing
    // the bucket of any one word is enough.
    if (count[b][(from[0] ^ flip) >> sh & 255] == static_cast<uint32_t>(n)) continue;
    uint32_t at[256];
    uint32_t sum = 0;
    for (int d = 0; d < 256; ++d) {
      at[d] = sum;
      sum += count[b][d];
    }
    // Reading front to back keeps words with equal digits in order; without that the work of the
    // lower bytes would be lost.
    for (int64_t i = 0; i < n; ++i) {
      const uint32_t w = from[i];
      to[at[((w ^ flip) >> sh) & 255]++] = w;
    }
    std::swap(from, to);
  }
  // After an odd number of passes the sorted row lies in tmp.
  if (from != v) std::memcpy(v, from, static_cast<size_t>(n) * 4);
}

void luma_to_fourth(uint32_t* frame, int64_t n) {
  mix_luma_to_alpha(frame);
  // The mixer's kernel works in pixel pairs; an odd frame's last pixel needs its luma too.
  if (n & 1) {
    const uint32_t p = frame[n - 1], B = p & 255, G = p >> 8 & 255, R = p >> 16 & 255;
    // The two shifts are separate, so white gives 178 + 75 = 253, and the sum always fits the top
    // byte.
    frame[n - 1] = (p & 0x00FFFFFFu) | (((28 * B + 151 * G) >> 8) + ((76 * R) >> 8)) << 24;
  }
}
}  // namespace

void pe_pixel_sort(uint32_t* frame, int32_t type) {
  const int32_t W = screen_width, H = screen_height;
  if (!frame || type < 0 || type > 3 || W < 1) return;
  if (type >= 2) luma_to_fourth(frame, static_cast<int64_t>(W) * H);
  // Kept per thread and only ever grown, so repeated frames do not allocate; the byte sorts need
  // no buffer.
  thread_local std::vector<uint32_t> tmp;
  if (type < 2 && tmp.size() < static_cast<size_t>(W)) tmp.resize(static_cast<size_t>(W));
  for (int32_t y = 0; y < H; ++y) {
    uint32_t* row = frame + static_cast<int64_t>(y) * W;
    if (type >= 2) sort_bytes(reinterpret_cast<uint8_t*>(row), 4 * static_cast<int64_t>(W), type == 3);
    else sort_words(row, tmp.data(), W, type == 1);
  }
}

// Differs from pe_pixel_sort only for types 0 and 1, where std::sort orders the row directly as
// signed values.
void pe_pixel_sort_ref(uint32_t* frame, int32_t type) {
  const int32_t W = screen_width, H = screen_height;
  if (!frame || type < 0 || type > 3 || W < 1) return;
  if (type >= 2) luma_to_fourth(frame, static_cast<int64_t>(W) * H);
  for (int32_t y = 0; y < H; ++y) {
    uint32_t* row = frame + static_cast<int64_t>(y) * W;
    if (type >= 2) {
      sort_bytes(reinterpret_cast<uint8_t*>(row), 4 * static_cast<int64_t>(W), type == 3);
      continue;
    }
    int32_t* v = reinterpret_cast<int32_t*>(row);
    if (type == 0)
      std::sort(v, v + W);
    else
      std::sort(v, v + W, std::greater<int32_t>());
  }
}
