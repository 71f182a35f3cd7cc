// The built-in configuration plays its replay script unattended: an exported run shows a
// picture that is neither black nor standing still, and the same run gives the same frames. Its
// script shows the demo scene in row 0 for a stretch near the start.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "control/control.h"
#include "core/clock.h"
#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "scene/scene.h"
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
  bool scene = false;  // the demo part existed (an OpenGL context)
};

// The demo scene's stretch of the script, in frames at 5 frames/s (7.6 s to 14.4 s).
constexpr size_t asd_first = 38, asd_end = 72;
// The other 3D scene's, zq-3d (36.4 s to 43.6 s).
constexpr size_t zq3d_first = 182, zq3d_end = 219;

// The pack's script without the lines that bring the demo scene into row 0.
std::string script_without_asd() {
  uint8_t* buf = nullptr;
  const int32_t n = file_load("timeline_marvolen.ctl", &buf, 0);
  if (n <= 0) return {};
  const std::string text(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
  file_free(buf, n);
  std::string out;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(at, end - at);
    if (line.find(",down,asd") == std::string::npos && line.find("state,down,fx,") == std::string::npos &&
        line.find("state,down,time_shift,") == std::string::npos &&
        line.find("state,down,slider3,") == std::string::npos)
      out += line;
    at = end;
  }
  return out;
}

show_run play(int frames, bool without_asd = false) {
  show_run out;
  testsup::ScratchDir dir;
  std::filesystem::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  std::filesystem::create_symlink(testsup::build_dir() + "/dat", "dat");
  if (pack_open("") != 0) return out;
  std::string ini = "saveavi\nfps_video=5\nnosound\nres_x=320\nres_y=180\navi_dir=avi\n";
  if (without_asd) {
    const std::string script = script_without_asd();
    if (script.empty()) return out;
    testsup::write_file("noasd.ctl", script);
    ini += "replay=" + dir.path() + "/noasd.ctl\n";
  }
  testsup::write_file("sormandelix.ini", ini);
  const int mark = log_count();
  eng_run_options opt;
  opt.builtin_show = 1;
  if (eng_run_start(opt) == 1) {
    const size_t n = static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height);
    out.scene = scene_part_ready() != 0;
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
  // Not black: after the opening fade the picture has light in it, besides the two 3D
  // scenes' solos (shapes on black).
  int lit = 0, counted = 0;
  for (size_t f = 50; f < a.luma.size(); ++f) {
    if ((f >= asd_first && f < asd_end) || (f >= zq3d_first && f < zq3d_end)) continue;
    ++counted;
    lit += a.luma[f] >= 24.0;
  }
  EXPECT_GE(lit * 10, counted * 9) << lit << " of " << counted << " frames with a mean luma of 24 or more";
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
  if (!a.scene) return;  // no OpenGL here: the demo scene shows nothing
  // The demo scene's stretch: lit and moving.
  for (size_t f = asd_first; f < asd_end; ++f) {
    EXPECT_GT(a.luma[f], 0.5) << "frame " << f;
    EXPECT_NE(a.hashes[f], a.hashes[f - 1]) << "frame " << f;
  }
  // Without the demo scene's lines that stretch shows something else.
  const show_run c = play(static_cast<int>(asd_end), true);
  ASSERT_EQ(c.hashes.size(), asd_end);
  EXPECT_TRUE(c.replayed);
  for (size_t f = 0; f < asd_first - 2; ++f) EXPECT_EQ(c.hashes[f], a.hashes[f]) << "frame " << f;
  for (size_t f = asd_first; f < asd_end; ++f) EXPECT_NE(c.hashes[f], a.hashes[f]) << "frame " << f;
}
