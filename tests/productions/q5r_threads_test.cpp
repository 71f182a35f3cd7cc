// q5r in two rows under the render workers (render mode 4): the rows share the slots, the
// table and the figures' variables, so they render one after another in row order; two runs
// give the same frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "mixer/mix_frame.h"
#include "sources/productions/q5r/q5r.h"
#include "tests/source_fixture.h"

namespace {
std::vector<uint32_t> q5r_two_rows_run(const char* keys, bool table) {
  std::vector<uint32_t> seen;
  q5r_state_clear();
  testsup::SourceRun run;
  testsup::source_run_options opt;
  opt.width = 160;
  opt.height = 120;
  opt.render_mode = 4;
  if (!run.start("q5r", 0, opt)) return seen;
  if (src_row_load(1, src_registry_find("q5r")) != 1) return seen;
  if (!table) q5r_load_table(nullptr, 0);
  for (int k = 0; k < 30; ++k) {
    // One letter every third frame.
    if (k % 3 == 0 && static_cast<size_t>(k / 3) < std::strlen(keys)) run.key(static_cast<uint8_t>(keys[k / 3]));
    if (run.frames(1) != 1) break;
    for (int r = 0; r < 2; ++r) {
      const uint32_t* f = mix_row_buffer(r);
      seen.insert(seen.end(), f, f + 160 * 120);
    }
  }
  q5r_state_clear();
  return seen;
}

int64_t q5r_lit(const std::vector<uint32_t>& v) {
  int64_t lit = 0;
  for (uint32_t p : v) lit += (p & 0xFFFFFF) != 0;
  return lit;
}

TEST(Q5rThreads, TwoRowsInRenderModeFourRenderInTurn) {
  // Every kind: the random ones follow each worker's own generator, so only run cleanly.
  const std::vector<uint32_t> all = q5r_two_rows_run("BCDFGHIJKMN", true);
  ASSERT_EQ(all.size(), size_t{30} * 2 * 160 * 120);
  EXPECT_GT(q5r_lit(all), 1000);
  // Without the table, the kinds that draw no random numbers give the same frames on every run.
  const std::vector<uint32_t> a = q5r_two_rows_run("FBI", false);
  ASSERT_EQ(a.size(), size_t{30} * 2 * 160 * 120);
  EXPECT_GT(q5r_lit(a), 1000);
  EXPECT_EQ(q5r_two_rows_run("FBI", false), a);
}
}  // namespace
