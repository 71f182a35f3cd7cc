// The channel row rotate and shift: table of shifts against the placement each promises, and
// the other three bytes of every pixel left alone.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "core/mem.h"
#include "posteffects/kernels/row_shift.h"

namespace {
struct screen_guard {
  int32_t w = screen_width, h = screen_height;
  explicit screen_guard(int32_t nw) {
    screen_width = nw;
    screen_height = 1;
  }
  ~screen_guard() {
    screen_width = w;
    screen_height = h;
  }
};

// Source pixel j: B = 10 + j, G = 100 + j, R = 200 - j, fourth 7. Destination pixels start
// as 0xA1B2C3D4 so untouched bytes show.
std::vector<uint32_t> source(int32_t w) {
  std::vector<uint32_t> s(w);
  for (int32_t j = 0; j < w; ++j)
    s[j] = 7u << 24 | static_cast<uint32_t>(200 - j) << 16 | static_cast<uint32_t>(100 + j) << 8 |
           static_cast<uint32_t>(10 + j);
  return s;
}
uint8_t byte(uint32_t p, int c) { return static_cast<uint8_t>(p >> (8 * c)); }

// The channel c of dst must equal src channel at from(j) (-1: 0), all else 0xA1B2C3D4's.
template <typename F>
void expect_moved(const std::vector<uint32_t>& src, const std::vector<uint32_t>& dst, int c, F from,
                  const char* what, int32_t n) {
  const int32_t w = static_cast<int32_t>(src.size());
  for (int32_t j = 0; j < w; ++j) {
    const int32_t k = from(j);
    const uint8_t want = k < 0 ? 0 : byte(src[k], c);
    ASSERT_EQ(byte(dst[j], c), want) << what << " n " << n << " pixel " << j;
    for (int o = 0; o < 4; ++o)
      if (o != c) { ASSERT_EQ(byte(dst[j], o), byte(0xA1B2C3D4u, o)) << what << " n " << n << " byte " << o; }
  }
}

TEST(PeRowChannel, RotateTable) {
  for (const int32_t w : {1, 7, 10}) {
    screen_guard g(w);
    const auto src = source(w);
    for (const int64_t n : {0ll, 1ll, 3ll, -1ll, static_cast<long long>(w), -static_cast<long long>(w),
                            2ll * w + 3, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)}) {
      for (int c = 0; c < 4; ++c) {
        std::vector<uint32_t> dst(w, 0xA1B2C3D4u);
        pe_row_channel_rotate(reinterpret_cast<const uint8_t*>(src.data()) + c,
                              reinterpret_cast<uint8_t*>(dst.data()) + c, static_cast<int32_t>(n));
        const int64_t s = ((n % w) + w) % w;
        expect_moved(src, dst, c, [&](int32_t j) { return static_cast<int32_t>((j + s) % w); }, "rotate",
                     static_cast<int32_t>(n));
      }
    }
  }
}

TEST(PeRowChannel, RotateNamedCases) {
  screen_guard g(10);
  const auto src = source(10);
  std::vector<uint32_t> dst(10, 0xA1B2C3D4u);
  pe_row_channel_rotate(reinterpret_cast<const uint8_t*>(src.data()) + 1, reinterpret_cast<uint8_t*>(dst.data()) + 1,
                        -1);
  EXPECT_EQ(byte(dst[0], 1), 100 + 9);  // source pixel W - 1 at 0
  EXPECT_EQ(byte(dst[1], 1), 100 + 0);
  EXPECT_EQ(dst[0] & 0xFFFF00FFu, 0xA1B200D4u & 0xFFFF00FFu);
}

TEST(PeRowChannel, ShiftTable) {
  struct row_case {
    int32_t w, n;
    int32_t k;  // effective shift: dst j takes src j + k
  };
  const row_case cases[] = {
      {10, 0, 0},  {10, 3, 3},  {10, -3, -3}, {10, 7, -3}, {10, 5, -5}, {10, 4, 4},  {10, -6, 4},
      {10, 19, -1}, {10, 14, 4}, {10, -10, 0}, {9, 4, 4},   {9, 5, -4},  {1, 0, 0},   {1, -1, 0},
  };
  const struct {
    const char* name;
    void (*shift)(const uint8_t*, uint8_t*, int32_t);
  } forms[] = {{"shift", pe_row_channel_shift}, {"shift ref", pe_row_channel_shift_ref}};
  for (const auto& f : forms)
    for (const row_case& t : cases) {
      screen_guard g(t.w);
      const auto src = source(t.w);
      for (int c = 0; c < 4; ++c) {
        std::vector<uint32_t> dst(t.w, 0xA1B2C3D4u);
        f.shift(reinterpret_cast<const uint8_t*>(src.data()) + c, reinterpret_cast<uint8_t*>(dst.data()) + c, t.n);
        expect_moved(src, dst, c, [&](int32_t j) { return j + t.k >= 0 && j + t.k < t.w ? j + t.k : -1; }, f.name,
                     t.n);
      }
    }
}

// The word-wide shift against the byte loops, bit for bit: every width 1..1366, each channel,
// shifts across the callers' range and beyond, on random rows whose destination bytes differ.
TEST(PeRowChannel, ShiftMatchesTheReference) {
  std::mt19937 rng(23);
  for (int32_t w = 1; w <= 1366; ++w) {
    screen_guard g(w);
    std::vector<uint32_t> src(w), dst(w);
    for (auto& p : src) p = rng();
    for (auto& p : dst) p = rng();
    const int32_t shifts[] = {0, 1, -1, w / 2, -(w / 2), w - 1, -w, 2 * w - 1, static_cast<int32_t>(rng() % (3 * w)) - w,
                              static_cast<int32_t>(rng() % (3 * w)) - w, INT_MIN, INT_MAX};
    for (const int32_t n : shifts)
      for (int c = 0; c < 4; ++c) {
        auto a = dst, b = dst;
        pe_row_channel_shift(reinterpret_cast<const uint8_t*>(src.data()) + c, reinterpret_cast<uint8_t*>(a.data()) + c, n);
        pe_row_channel_shift_ref(reinterpret_cast<const uint8_t*>(src.data()) + c, reinterpret_cast<uint8_t*>(b.data()) + c,
                                 n);
        ASSERT_EQ(a, b) << "width " << w << " n " << n << " channel " << c;
      }
  }
}

TEST(PeRowChannel, ShiftNamedCases) {
  screen_guard g(10);
  const auto src = source(10);
  auto shifted = [&](int32_t n) {
    std::vector<uint32_t> dst(10, 0xA1B2C3D4u);
    pe_row_channel_shift(reinterpret_cast<const uint8_t*>(src.data()), reinterpret_cast<uint8_t*>(dst.data()), n);
    std::vector<int> b;
    for (uint32_t p : dst) b.push_back(byte(p, 0));
    return b;
  };
  EXPECT_EQ(shifted(3), (std::vector<int>{13, 14, 15, 16, 17, 18, 19, 0, 0, 0}));
  EXPECT_EQ(shifted(-3), (std::vector<int>{0, 0, 0, 10, 11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(shifted(7), shifted(-3));
  EXPECT_EQ(shifted(5), (std::vector<int>{0, 0, 0, 0, 0, 10, 11, 12, 13, 14}));
  // Outside the callers' range: reduced, never read past the row.
  EXPECT_EQ(shifted(INT_MIN), shifted(static_cast<int32_t>(((static_cast<int64_t>(INT_MIN) % 10) + 10) % 10)));
}
}  // namespace
