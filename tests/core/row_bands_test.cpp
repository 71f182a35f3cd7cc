// Bands: every row of a pass done exactly once, by the caller alone outside a render pass
// and by whichever thread takes each band inside one; a crew between passes takes the bands of
// the lead thread's whole-frame loops, always the same bands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/bands.h"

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

// Which rows each band drew, from any thread.
struct bands_seen {
  std::mutex m;
  std::vector<std::pair<int32_t, int32_t>> bands;
  std::vector<int> count;
  static void mark(void* p, int32_t y0, int32_t y1) {
    auto* s = static_cast<bands_seen*>(p);
    std::lock_guard<std::mutex> lk(s->m);
    for (int32_t y = y0; y < y1; ++y) ++s->count[size_t(y)];
    s->bands.emplace_back(y0, y1);
  }
};
// The n bands bands_share cuts `rows` into, in order.
std::vector<std::pair<int32_t, int32_t>> band_shares(int32_t rows, int32_t n) {
  std::vector<std::pair<int32_t, int32_t>> shares;
  for (int32_t k = 0; k < n; ++k) {
    int64_t first = 0, size = 0;
    bands_share(rows, 1, k, n, &first, &size);
    shares.emplace_back(static_cast<int32_t>(first), static_cast<int32_t>(first + size));
  }
  return shares;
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

// The bands a whole-frame loop was cut into, whoever ran them.
struct item_bands_seen {
  std::mutex m;
  std::vector<std::pair<int64_t, int64_t>> bands;
  std::vector<uint8_t> count;
};
void item_mark(void* p, int64_t first, int64_t size) {
  auto* s = static_cast<item_bands_seen*>(p);
  for (int64_t i = first; i < first + size; ++i) ++s->count[static_cast<size_t>(i)];
  std::lock_guard<std::mutex> lk(s->m);
  s->bands.emplace_back(first, size);
}

// A crew of three waits between passes: the lead's whole-frame loops go in fixed bands, four
// per thread (one call each), small ones and those inside a pass in one call; every pass releases each
// worker once, and their row bands and the lead's are all done when the lead's help returns.
TEST(RowBands, CrewTakesWholeFrameBandsBetweenPassesAndRowBandsInThem) {
  constexpr int workers = 3, rounds = 4;
  const int64_t big = bands_min_items + 17;
  std::vector<std::pair<int64_t, int64_t>> shares;
  for (int k = 0; k < (workers + 1) * bands_per_thread; ++k) {
    int64_t first = 0, size = 0;
    bands_share(big, 16, k, (workers + 1) * bands_per_thread, &first, &size);
    shares.emplace_back(first, size);
  }
  band_rows_seen own[workers];
  int passes[workers] = {};
  bands_crew_open(workers);
  ASSERT_TRUE(bands_ready());
  std::thread crew[workers];
  for (int k = 0; k < workers; ++k)
    crew[k] = std::thread([&, k] {
      uint64_t seen = 0;
      while (bands_crew_wait(&seen)) {
        ++passes[k];
        row_bands_run(static_cast<int32_t>(own[k].count.size()), band_mark, &own[k]);
        row_bands_help();
      }
    });
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    item_bands_seen whole;
    whole.count.assign(static_cast<size_t>(big), 0);
    bands_run(big, 16, item_mark, &whole);
    std::sort(whole.bands.begin(), whole.bands.end());
    EXPECT_EQ(whole.bands, shares);
    EXPECT_EQ(std::count(whole.count.begin(), whole.count.end(), 1), big);

    item_bands_seen small;
    small.count.assign(static_cast<size_t>(bands_min_items - 1), 0);
    bands_run(bands_min_items - 1, 16, item_mark, &small);
    EXPECT_EQ(small.bands.size(), 1u);

    for (int k = 0; k < workers; ++k) own[k] = {std::vector<int>(60 + 7 * k, 0), std::vector<std::thread::id>(60 + 7 * k)};
    band_rows_seen lead{std::vector<int>(240, 0), std::vector<std::thread::id>(240)};
    item_bands_seen in_pass;
    in_pass.count.assign(static_cast<size_t>(big), 0);
    row_bands_open(workers + 1);
    row_bands_run(240, band_mark, &lead);
    bands_run(big, 16, item_mark, &in_pass);
    row_bands_help();
    EXPECT_EQ(in_pass.bands.size(), 1u);
    for (int y = 0; y < 240; ++y) ASSERT_EQ(lead.count[y], 1) << y;
    for (int k = 0; k < workers; ++k)
      for (size_t y = 0; y < own[k].count.size(); ++y) ASSERT_EQ(own[k].count[y], 1) << k << " row " << y;
  }
  bands_crew_close();
  for (std::thread& t : crew) t.join();
  EXPECT_FALSE(bands_ready());
  for (int k = 0; k < workers; ++k) EXPECT_EQ(passes[k], rounds) << k;
}

// Between passes the lead's row bands of a large frame go to the crew: every row once, in the
// same eight bands as inside a pass or on the caller alone; small frames stay with the caller.
TEST(RowBands, LeadsRowBandsBetweenPassesGoToTheCrew) {
  const int32_t rows = 2161;
  const auto shares = band_shares(rows, row_band_count);
  bands_crew_open(1, 2);
  std::thread worker([] {
    uint64_t seen = 0;
    while (bands_crew_wait(&seen)) row_bands_help();
  });
  for (int round = 0; round < 3; ++round) {
    bands_seen s;
    s.count.assign(rows, 0);
    row_bands_run(rows, bands_seen::mark, &s);
    for (int32_t y = 0; y < rows; ++y) ASSERT_EQ(s.count[y], 1) << y;
    std::sort(s.bands.begin(), s.bands.end());
    EXPECT_EQ(s.bands, shares);
  }
  band_rows_seen small{std::vector<int>(row_bands_lead_rows - 1, 0),
                       std::vector<std::thread::id>(row_bands_lead_rows - 1)};
  row_bands_run(row_bands_lead_rows - 1, band_mark, &small);
  for (int32_t y = 0; y < row_bands_lead_rows - 1; ++y) ASSERT_EQ(small.by[y], std::this_thread::get_id()) << y;
  bands_crew_close();
  worker.join();
}

// Helpers beside one worker: the lead's loop goes in bands for every band thread, each item
// once, the same bands in every round, with helpers taking a share while the worker still
// renders a pass's rows; the close joins them and a crew opened again starts without them.
TEST(RowBands, HelpersTakeWholeFrameBandsBesideTheCrew) {
  constexpr int workers = 1, helpers = 2;
  const int64_t big = bands_min_items + 33;
  const int bands = (workers + helpers + 1) * bands_per_thread;
  std::vector<std::pair<int64_t, int64_t>> shares;
  for (int k = 0; k < bands; ++k) {
    int64_t first = 0, size = 0;
    bands_share(big, 16, k, bands, &first, &size);
    shares.emplace_back(first, size);
  }
  for (int open = 0; open < 2; ++open) {
    bands_crew_open(workers, helpers);
    std::thread worker([] {
      uint64_t seen = 0;
      while (bands_crew_wait(&seen)) row_bands_help();
    });
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      item_bands_seen whole;
      whole.count.assign(static_cast<size_t>(big), 0);
      bands_run(big, 16, item_mark, &whole);
      std::sort(whole.bands.begin(), whole.bands.end());
      EXPECT_EQ(whole.bands, shares);
      EXPECT_EQ(std::count(whole.count.begin(), whole.count.end(), 1), big);
      row_bands_open(workers + 1);
      band_rows_seen rows{std::vector<int>(100, 0), std::vector<std::thread::id>(100)};
      row_bands_run(100, band_mark, &rows);
      row_bands_help();
      for (int y = 0; y < 100; ++y) ASSERT_EQ(rows.count[y], 1) << y;
    }
    bands_crew_close();
    worker.join();
    EXPECT_FALSE(bands_ready());
  }
}

// A row's whole-frame copy or clear inside a pass: every pixel once, whichever threads took the
// bands; outside a pass and on small frames the caller does it alone.
TEST(RowBands, FrameCopyAndClearInRowBands) {
  struct copy_case {
    int64_t width;
    int32_t rows;
    bool clear, in_pass;
  };
  const copy_case cases[] = {{1920, 1081, false, true}, {1921, 1080, true, true},
                             {3840, 2160, false, false}, {17, 5, false, true},
                             {7, 3, true, true},         {1920, 1080, true, false}};
  for (const copy_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.rows << " clear " << c.clear << " in pass " << c.in_pass);
    const size_t n = static_cast<size_t>(c.width) * static_cast<size_t>(c.rows);
    std::vector<uint32_t> src(n), dst(n);
    for (size_t i = 0; i < n; ++i) {
      src[i] = static_cast<uint32_t>(i * 2654435761u);
      dst[i] = ~src[i] | 1u;
    }
    if (c.in_pass) {
      row_bands_open(3);
      std::thread idle1([] { row_bands_help(); });
      std::thread idle2([] { row_bands_help(); });
      row_bands_copy_pixels(dst.data(), c.clear ? nullptr : src.data(), c.width, c.rows);
      row_bands_help();
      idle1.join();
      idle2.join();
    } else {
      row_bands_copy_pixels(dst.data(), c.clear ? nullptr : src.data(), c.width, c.rows);
    }
    if (c.clear) {
      EXPECT_EQ(std::count(dst.begin(), dst.end(), 0u), static_cast<std::ptrdiff_t>(n));
    } else {
      EXPECT_TRUE(dst == src);
    }
  }
  row_bands_copy_pixels(nullptr, nullptr, 4, 4);  // nothing to write: nothing done
}

// A caller's own band count: the same bands (bands_share over the rows) alone and inside a
// pass of three threads, every row once; never more bands than rows.
TEST(RowBands, ChosenBandCountGivesTheSameBandsOnAnyThreads) {
  for (const auto& [rows, count] : {std::pair{720, 24}, {721, 32}, {5, 24}, {9, 0}, {1, 3}}) {
    const auto shares = band_shares(rows, std::max(1, std::min(rows, count)));
    for (const bool in_pass : {false, true}) {
      SCOPED_TRACE(testing::Message() << rows << " rows, " << count << " bands, in pass " << in_pass);
      bands_seen s;
      s.count.assign(static_cast<size_t>(rows), 0);
      if (in_pass) {
        row_bands_open(3);
        std::thread idle1([] { row_bands_help(); });
        std::thread idle2([] { row_bands_help(); });
        row_bands_run_in(rows, count, bands_seen::mark, &s);
        row_bands_help();
        idle1.join();
        idle2.join();
      } else {
        row_bands_run_in(rows, count, bands_seen::mark, &s);
      }
      for (int32_t y = 0; y < rows; ++y) ASSERT_EQ(s.count[static_cast<size_t>(y)], 1) << y;
      std::sort(s.bands.begin(), s.bands.end());
      EXPECT_EQ(s.bands, shares);
    }
  }
}

TEST(RowBands, SpareCoresLeaveRoomForTheWorkersAndEngineThread) {
  for (const int workers : {0, 1, 3, 7, 9}) {
    const int spare = bands_spare_cores(workers);
    EXPECT_GE(spare, 0) << workers;
    EXPECT_LE(spare + workers + 1, std::max(8, workers + 1)) << workers;
  }
}
}  // namespace
