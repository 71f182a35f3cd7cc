// The built-in configuration plays its replay script unattended: an exported run shows a
// picture that is neither black nor standing still, and the same run gives the same frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "control/control.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "tests/test_support.h"

namespace {
uint64_t fnv(const uint32_t* px, size_t n) {
  uint64_t h = 1469598103934665603ull;
  const auto* b = reinterpret_cast<const uint8_t*>(px);
  for (size_t i = 0; i < n * 4; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

// Mean luma (BT.601 weights, 0..255) of the output frame.
double mean_luma(const uint32_t* px, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = px[i];
    sum += 0.299 * ((p >> 16) & 255) + 0.587 * ((p >> 8) & 255) + 0.114 * (p & 255);
  }
  return sum / static_cast<double>(n);
}

struct show_run {
  std::vector<uint64_t> hashes;
  std::vector<double> luma;
  bool replayed = false;
};

show_run play(int frames) {
  show_run out;
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini",
                      "saveavi\nfps_video=5\nnosound\nres_x=320\nres_y=180\navi_dir=avi\n");
  std::filesystem::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  std::filesystem::create_symlink(testsup::build_dir() + "/dat", "dat");
  if (pack_open("") != 0) return out;
  const int mark = log_count();
  eng_run_options opt;
  opt.builtin_show = 1;
  if (eng_run_start(opt) == 1) {
    const size_t n = static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height);
    for (int f = 0; f < frames && eng_run_frames(1) == 1; ++f) {
      out.hashes.push_back(fnv(frame_pool.frame_output, n));
      out.luma.push_back(mean_luma(frame_pool.frame_output, n));
    }
    out.replayed = testsup::log_has_since(mark, "timeline marvolen: start");
  }
  eng_shutdown();
  pack_close();
  return out;
}
}  // namespace

TEST(BuiltinShow, PlaysUnattendedTheSameTwice) {
  const show_run a = play(300);
  ASSERT_EQ(a.hashes.size(), 300u);
  EXPECT_TRUE(a.replayed);
  // Not black: after the opening fade the picture has light in it.
  int lit = 0;
  for (size_t f = 50; f < a.luma.size(); ++f) lit += a.luma[f] >= 24.0;
  EXPECT_GE(lit, 225) << "frames 50..299 with a mean luma of 24 or more";
  // Changing: consecutive frames differ, and never stand still for long.
  int still = 0, longest_still = 0;
  for (size_t f = 1; f < a.hashes.size(); ++f) {
    still = a.hashes[f] == a.hashes[f - 1] ? still + 1 : 0;
    if (still > longest_still) longest_still = still;
  }
  EXPECT_LT(longest_still, 10);
  const show_run b = play(300);
  ASSERT_EQ(b.hashes.size(), 300u);
  for (size_t f = 0; f < 300; ++f) ASSERT_EQ(a.hashes[f], b.hashes[f]) << "frame " << f;
}
