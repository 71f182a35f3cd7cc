// copper, picliner, picslicer and rotozoom in a headless run: the generated list files fill
// picliner's and rotozoom's lists, and each source draws moving frames in its row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "mixer/mix_frame.h"
#include "sources/host/source_host.h"
#include "tests/source_fixture.h"

namespace {
uint64_t pic3_hash(const uint32_t* px, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ (px[i] & 0xFFFFFFu)) * 1099511628211ull;
  return h;
}

struct run_case {
  const char* name;
  int row;
  std::vector<std::string> lines;
  const char* saved;  // a line the source then saves
};

TEST(Pictures3Run, SourcesPlayFromTheirContent) {
  const run_case cases[] = {
      {"copper", 0, {"dir_v,1"}, "bar_cnt,5"},
      {"picliner", 1, {"v1,64", "v7,1", "keep_bg,0"}, "photo,picliner/tall.png"},
      {"picslicer", 2, {"photo,picliner/wide.png"}, nullptr},
      {"rotozoom", 3, {"anp1,700", "p2,rotozoom/tile_b.png"}, "p1,rotozoom/tile_a.png"},
  };
  // One run, the four rows rendered every frame by the workers; picslicer takes picliner's
  // pictures from the image cache.
  testsup::SourceRun run;
  testsup::source_run_options opt;
  opt.width = 96;
  opt.height = 64;
  opt.render_mode = 4;
  opt.ini = "source_picliner\nsource_picslicer\nsource_rotozoom\n";
  ASSERT_TRUE(run.start("copper", 0, opt));
  for (const run_case& c : cases) {
    if (c.row != 0) { ASSERT_EQ(src_row_load(c.row, src_registry_find(c.name)), 1) << c.name; }
    testsup::row_load_lines(c.row, c.lines);
    if (c.saved) {
      const auto saved = testsup::row_save_lines(c.row);
      EXPECT_NE(std::find(saved.begin(), saved.end(), c.saved), saved.end()) << c.name;
    }
  }
  std::vector<uint64_t> first(4), last(4);
  for (int f = 0; f < 4; ++f) {
    ASSERT_EQ(run.frames(1), 1);
    for (int r = 0; r < 4; ++r) (f == 0 ? first : last)[size_t(r)] = pic3_hash(mix_row_buffer(r), run.pixels());
  }
  for (const run_case& c : cases) {
    EXPECT_NE(first[size_t(c.row)], last[size_t(c.row)]) << c.name;
    const uint32_t* px = mix_row_buffer(c.row);
    bool lit = false;
    for (size_t i = 0; i < run.pixels() && !lit; ++i) lit = (px[i] & 0xFFFFFFu) != 0;
    EXPECT_TRUE(lit) << c.name;
  }
}
}  // namespace
