// The karix world through the engine's run entry at 1280 x 720: the start-up picture, the level
// keys, knobs and lines of a row, two rows over one world, and the memory the world costs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/eng_run.h"
#include "mixer/mix_frame.h"
#include "sources/generative/karix.h"
#include "sources/host/source_host.h"
#include "tests/source_fixture.h"

namespace {
// Resident kB of the mapping that holds the address.
int64_t resident_kb_at(const void* p) {
  FILE* f = std::fopen("/proc/self/smaps", "r");
  if (!f) return -1;
  char line[512];
  bool inside = false;
  int64_t kb = -1;
  const auto a = reinterpret_cast<uintptr_t>(p);
  while (std::fgets(line, sizeof line, f)) {
    unsigned long lo = 0, hi = 0;
    if (std::sscanf(line, "%lx-%lx ", &lo, &hi) == 2 && std::strchr(line, '-') < std::strchr(line, ' ')) {
      inside = a >= lo && a < hi;
    } else if (inside && !std::strncmp(line, "Rss:", 4)) {
      kb = std::atoll(line + 4);
      break;
    }
  }
  std::fclose(f);
  return kb;
}

karix_params* row_block(int row) { return reinterpret_cast<karix_params*>(source_rows[row].params); }

TEST(KarixRun, StartUpPictureLevelsAndTwoRows) {
  testsup::SourceRun run;
  testsup::source_run_options o;
  o.width = 1280, o.height = 720;
  ASSERT_TRUE(run.start("karix", 0, o));
  ASSERT_NE(karix_world, nullptr);
  EXPECT_EQ(run.frames(1), 1);
  // The world is reserved from zero pages: only the rows written so far are resident.
  const int64_t world_kb = resident_kb_at(karix_world);
  EXPECT_GE(world_kb, 0);
  EXPECT_LT(world_kb, 128 * 1024);
  int64_t lit = 0;
  for (size_t i = 0; i < run.pixels(); ++i) lit += (run.picture()[i] & 0xFFFFFF) != 0;
  EXPECT_GT(lit, 10000);

  const struct {
    char key;
    uint8_t ctrl;
    int32_t want;
  } keys[] = {{'Q', 0, 0}, {'W', 0, 64}, {'E', 0, 128}, {'R', 0, 192}, {'T', 0, 255}, {'Q', 1, 255}};
  for (const auto& k : keys) {
    run.key(static_cast<uint8_t>(k.key), k.ctrl);
    run.frames(1);
    EXPECT_EQ(row_block(0)->red_level, k.want) << k.key << int(k.ctrl);
  }
  run.line("green,300");
  EXPECT_EQ(row_block(0)->green_level, 255);
  run.key('B');
  run.frames(1);
  run.knob(2, 5);
  run.frames(1);
  EXPECT_EQ(row_block(0)->blue_level, 255);

  // A second row over the same world keeps its own cursor, scale and pan.
  ASSERT_EQ(src_row_load(2, src_registry_find("karix")), 1);
  run.frames(1);
  row_block(2)->scale = 4.0f;
  row_block(2)->pan_x = 40;
  row_block(2)->cur_x = 7;
  run.frames(1);
  EXPECT_EQ(row_block(0)->scale, 8.0f);
  EXPECT_EQ(row_block(0)->pan_x, 0);
  EXPECT_EQ(row_block(0)->cur_x, 128);
  EXPECT_EQ(row_block(2)->scale, 4.0f);
  EXPECT_NE(std::memcmp(mix_row_buffer(0), mix_row_buffer(2), 4 * 1280 * 720), 0);
  src_row_close(2);
}
}  // namespace
