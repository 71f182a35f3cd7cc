// Preset auto-play in the frame's tick: the flagged launcher slots selected in the panel's order
// and time, through the panel's one selection.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "control/launcher.h"
#include "core/clock.h"
#include "core/globals.h"
#include "control/presets.h"
#include "mixer/mixer.h"

namespace {
class PresetAutoplay : public ::testing::Test {
 protected:
  void SetUp() override {
    lp_free_banks();
    gui_presets_reset();
    lp_pending_script = nullptr;
    eng_time_ms = 0;
    // Three flagged slots across two banks, and one used slot without the flag.
    for (auto [bank, slot] : {std::pair{0, 3}, {0, 9}, {2, 1}, {1, 0}}) {
      lp_slot& s = lp_banks[bank].slots[slot];
      s.used = 1;
      s.name = strdup("p.crs");
      s.script = strdup("mixer,blur,1\r\n");
      s.auto_play = bank == 1 ? 0 : 1;
    }
  }
  void TearDown() override {
    lp_free_banks();
    gui_presets_reset();
    lp_pending_script = nullptr;
    eng_time_ms = 0;
  }
  // (time, bank * 64 + slot) of every selection over `ms` of 100-ms ticks.
  static std::vector<std::pair<int32_t, int32_t>> run(int32_t ms) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t t = 100; t <= ms; t += 100) {
      eng_time_ms = t;
      // The frame's tick: the mixer's share, then the presets' auto-play.
      mix_tick(100);
      gui_presets_autochange(100);
      if (!lp_pending_script) continue;
      out.push_back({t, presets_state.last_bank * 64 + presets_state.last_slot});
      lp_pending_script = nullptr;
    }
    return out;
  }
};

TEST_F(PresetAutoplay, ModesFollowTheirOrder) {
  constexpr int32_t a = 3, b = 9, c = 2 * 64 + 1;
  struct k {
    int32_t mode;
    std::vector<std::pair<int32_t, int32_t>> picks;
  };
  const k cases[] = {
      {2, {{100, a}, {1000, b}, {2000, c}, {3000, c}, {4000, b}, {5000, a}, {6000, b}, {7000, c}, {8000, c},
           {9000, b}, {10000, a}}},
      {0, {{100, a}, {1000, b}, {2000, c}, {3000, a}, {4000, b}, {5000, c}, {6000, a}, {7000, b}, {8000, c},
           {9000, a}, {10000, b}}},
      {1, {{100, c}, {1000, b}, {2000, a}, {3000, c}, {4000, b}, {5000, a}, {6000, c}, {7000, b}, {8000, a},
           {9000, c}, {10000, b}}},
  };
  for (const k& x : cases) {
    presets_state.autochange = 1;
    presets_state.autochange_mode = x.mode;
    presets_state.autochange_time = 1000;
    presets_state.autochange_timer = 0;
    presets_state.autochange_last_step = -1;
    EXPECT_EQ(run(10000), x.picks) << x.mode;
  }
}

TEST_F(PresetAutoplay, RandomPicksOnlyFlaggedSlotsOncePerStep) {
  presets_state.autochange = 1;
  presets_state.autochange_mode = 3;
  presets_state.autochange_time = 500;
  presets_state.autochange_last_step = -1;
  const auto picks = run(6000);
  ASSERT_EQ(picks.size(), 13u);
  for (const auto& [t, s] : picks) {
    EXPECT_EQ(t % 500 == 0 || t == 100, true) << t;
    EXPECT_TRUE(s == 3 || s == 9 || s == 2 * 64 + 1) << s;
  }
}

// Off, or with no flagged slot, nothing is selected; a time of 0 divides nothing by zero.
TEST_F(PresetAutoplay, NothingWithoutFlagsOrWhenOffAndZeroTimeIsSafe) {
  presets_state.autochange = 0;
  presets_state.autochange_time = 1000;
  EXPECT_TRUE(run(3000).empty());
  presets_state.autochange = 1;
  for (auto [bank, slot] : {std::pair{0, 3}, {0, 9}, {2, 1}}) lp_set_slot_selected(bank, slot, 0);
  EXPECT_TRUE(run(3000).empty());
  EXPECT_EQ(presets_state.autochange_timer, 3000);  // it keeps growing meanwhile
  lp_set_slot_selected(0, 9, 1);
  presets_state.autochange_time = 0;
  presets_state.autochange_timer = 0;
  presets_state.autochange_last_step = -1;
  const auto picks = run(1000);
  ASSERT_FALSE(picks.empty());
  EXPECT_EQ(picks[0].second, 9);
}
}  // namespace
