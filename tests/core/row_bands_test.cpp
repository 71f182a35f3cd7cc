// Row bands: every row of a pass done exactly once, by the caller alone outside a render pass
// and by whichever thread takes each band inside one.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/row_bands.h"

namespace {
struct band_rows_seen {
  std::vector<int> count;
  std::vector<std::thread::id> by;
};
void band_mark(void* p, int32_t y0, int32_t y1) {
  auto* s = static_cast<band_rows_seen*>(p);
  for (int32_t y = y0; y < y1; ++y) {
    ++s->count[y];
    s->by[y] = std::this_thread::get_id();
  }
}

TEST(RowBands, OutsideAPassTheCallerDoesEveryRowOnce) {
  for (const int32_t rows : {1, 3, 7, 8, 9, 720, 721}) {
    band_rows_seen s{std::vector<int>(rows, 0), std::vector<std::thread::id>(rows)};
    row_bands_run(rows, band_mark, &s);
    for (int32_t y = 0; y < rows; ++y) {
      ASSERT_EQ(s.count[y], 1) << rows << " row " << y;
      EXPECT_EQ(s.by[y], std::this_thread::get_id());
    }
  }
  row_bands_run(0, band_mark, nullptr);  // no rows: nothing called
}

// Three threads of a pass: two post passes from their own rows while the third, with no row of
// its own, helps; every row of both is done once and the pass closes with no band left.
TEST(RowBands, HelpersTakeBandsUntilEveryThreadOfThePassIsDone) {
  for (int round = 0; round < 20; ++round) {
    band_rows_seen a{std::vector<int>(240, 0), std::vector<std::thread::id>(240)};
    band_rows_seen b{std::vector<int>(5, 0), std::vector<std::thread::id>(5)};
    band_rows_seen c{std::vector<int>(240, 0), std::vector<std::thread::id>(240)};
    row_bands_open(3);
    std::thread t1([&] {
      row_bands_run(240, band_mark, &a);
      row_bands_help();
    });
    std::thread t2([&] {
      row_bands_run(5, band_mark, &b);
      row_bands_run(240, band_mark, &c);
      row_bands_help();
    });
    std::thread t3([] { row_bands_help(); });
    t1.join();
    t2.join();
    t3.join();
    for (int y = 0; y < 240; ++y) ASSERT_EQ(a.count[y] * 10 + c.count[y], 11) << y;
    for (int y = 0; y < 5; ++y) ASSERT_EQ(b.count[y], 1) << y;
  }
  // The pass is closed: the caller does the rows again.
  band_rows_seen s{std::vector<int>(16, 0), std::vector<std::thread::id>(16)};
  row_bands_run(16, band_mark, &s);
  for (int y = 0; y < 16; ++y) EXPECT_EQ(s.by[y], std::this_thread::get_id());
}
}  // namespace
