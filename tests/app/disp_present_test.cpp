// The output step's re-creation of an output display that failed to present.
#include <gtest/gtest.h>

#include <string>

#include "app/disp.h"
#include "core/clock.h"
#include "core/eng_settings.h"
#include "core/log.h"
#include "gui/gui.h"
#include "tests/test_support.h"

namespace {
int recreates_since(int mark) {
  int n = 0;
  for (const std::string& l : testsup::log_lines_since(mark)) n += l.find("recreate output") != std::string::npos;
  return n;
}

// An output role whose display is gone fails its present. The tries are 250 ms of real time
// apart whatever the engine time does: a seek back does not hold them off, a seek ahead does
// not hurry them. The display is let go before each step: where an earlier test brought up a
// video driver, a try would make it anew and the next present would not fail.
TEST(DispPresent, FailedOutputIsRecreatedByRealTime) {
  const int32_t keep_p = disp_primary_role, keep_s = disp_secondary_role;
  const int32_t keep_t = eng_time_ms, keep_r = clock_real_ms;
  const uint8_t keep_dirty = gui_dirty_mode;
  disp_release_all();
  disp_primary_role = 0;
  disp_secondary_role = -1;
  gui_dirty_mode = 0;
  struct step {
    int32_t engine_ms, real_ms;
    int tries;
  } steps[] = {
      {50000, 1000000, 1}, {50100, 1000100, 0}, {1000, 1000300, 1}, {1100, 1000400, 0},
      {90000, 1000500, 0}, {90100, 1000600, 1},
  };
  for (const step& s : steps) {
    eng_time_ms = s.engine_ms;
    clock_real_ms = s.real_ms;
    disp_release_all();
    const int mark = log_count();
    disp_present_outputs();
    EXPECT_EQ(recreates_since(mark), s.tries) << s.engine_ms << " at " << s.real_ms;
  }
  disp_release_all();
  disp_primary_role = keep_p;
  disp_secondary_role = keep_s;
  eng_time_ms = keep_t;
  clock_real_ms = keep_r;
  gui_dirty_mode = keep_dirty;
}
}  // namespace
