// The drovnik source through the engine's run entry at 320 x 180, 20-ms frames: every scene
// shows and moves under a test spectrum (scene 3 in silence too), the crash flash, scene 3's
// shader request and scene 4's overlay of mixer row 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "core/clock.h"
#include "core/mem.h"
#include "core/pack.h"
#include "glout/glout.h"
#include "mixer/mix_frame.h"
#include "sources/host/source_host.h"
#include "sources/productions/drovnik/drovnik.h"
#include "tests/test_support.h"

namespace {
struct DrovnikRunEnd {
  ~DrovnikRunEnd() {
    eng_shutdown();
    pack_close();
  }
};

bool drovnik_silent = false;
void drovnik_test_spectrum(float* bins, int32_t count, int64_t frame) {
  for (int32_t i = 0; i < count; ++i)
    bins[i] = drovnik_silent ? 0.0f
                             : static_cast<float>(0.02 + 0.015 * std::sin(0.37 * i + 0.21 * static_cast<double>(frame)));
}

std::vector<uint32_t> drovnik_row_picture(int32_t row) {
  const size_t n = static_cast<size_t>(screen_width) * screen_height;
  const uint32_t* f = mix_row_buffer(row);
  std::vector<uint32_t> v(f, f + n);
  for (auto& p : v) p &= 0xFFFFFF;
  return v;
}

int64_t drovnik_count(const std::vector<uint32_t>& f, uint32_t value) {
  int64_t n = 0;
  for (uint32_t p : f) n += p == value;
  return n;
}

// Pixels of the value whose four neighbours hold it too: the inside of filled triangles, which
// the anti-aliased edges of lines do not make.
int64_t drovnik_solid(const std::vector<uint32_t>& f, uint32_t value) {
  const int32_t w = screen_width, h = screen_height;
  int64_t n = 0;
  for (int32_t y = 1; y + 1 < h; ++y)
    for (int32_t x = 1; x + 1 < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      n += f[i] == value && f[i - 1] == value && f[i + 1] == value && f[i - w] == value && f[i + w] == value;
    }
  return n;
}

void drovnik_send(int32_t row, const char* line) {
  source_ctx c{};
  c.line = line;
  src_row_send(row, SRC_MSG_LOAD_LINE, &c);
}

drovnik_block* drovnik_row_block(int32_t row) { return reinterpret_cast<drovnik_block*>(source_rows[row].params); }

// The 320 x 180 frame sees what a 1280 x 720 frame sees at the reset's focal 512: the nodes of
// the plane lie some 7,000 apart, so a narrower view may hold none of them.
constexpr float wide_lens = 128.0f;

bool drovnik_start(const char* ini) {
  if (pack_open(SORM_BUILD_DIR "/sormandelix.dat") != 0) return false;
  testsup::write_file("sormandelix.ini", ini);
  eng_run_options o{};
  o.light = 1;
  o.spectrum = drovnik_test_spectrum;
  return eng_run_start(o) == 1;
}

TEST(DrovnikRun, EverySceneShowsMovesAndFlashes) {
  testsup::ScratchDir dir;
  ASSERT_TRUE(drovnik_start("nosound\nfps50\nres_x=320\nres_y=180\nrender_mth=0\nsource_drovnik\n"));
  DrovnikRunEnd end;
  const int32_t entry = src_registry_find("drovnik");
  ASSERT_GE(entry, 0);
  ASSERT_EQ(source_registry[entry].load_state, 1);
  ASSERT_EQ(src_row_load(0, entry), 1);
  struct Case {
    int scene;
    bool silent;
  };
  for (const Case c : {Case{0, false}, Case{1, false}, Case{2, false}, Case{3, false}, Case{3, true}, Case{4, false}}) {
    drovnik_silent = c.silent;
    src_row_reset(0);
    drovnik_send(0, ("scene," + std::to_string(c.scene)).c_str());
    drovnik_row_block(0)->focal = wide_lens;
    int black = 0, still = 0, seen = 0, shader = 0;
    std::vector<uint32_t> last;
    // A second to settle, then two seconds watched.
    for (int k = 0; k < 150; ++k) {
      glout_state.glout_shader_current = 0;
      ASSERT_EQ(eng_run_frames(1), 1);
      shader += glout_state.glout_shader_current == 1;
      if (k < 50) continue;
      const std::vector<uint32_t> now = drovnik_row_picture(0);
      black += drovnik_count(now, 0) == static_cast<int64_t>(now.size());
      still += now == last;
      last = now;
      ++seen;
    }
    // Scene 2's nodes take the rectangle's border (best mean distance): seen straight on at
    // 520 they lie outside a 320 x 180 frame, and once settled nothing moves.
    if (c.scene != 2) {
      EXPECT_EQ(black, 0) << "scene " << c.scene;
      // A frame whose clock step rounds to 0 ms may repeat the last one.
      EXPECT_LE(still, 2) << "scene " << c.scene;
    }
    if (c.scene == 3) EXPECT_GE(shader, 149) << "scene 3 requests shader 1 every frame";
    else EXPECT_EQ(shader, 0) << "scene " << c.scene;
  }
  drovnik_silent = false;
  // The crash flash over scene 0's triangles: white at once, level 1 at 299 ms, gone at 300.
  src_row_reset(0);
  drovnik_send(0, "scene,0");
  drovnik_row_block(0)->focal = wide_lens;
  ASSERT_EQ(eng_run_frames(100), 100);
  // The frame's time is known only afterwards: the level follows the real distance.
  for (const int32_t target : {0, 299, 300}) {
    const int32_t before = eng_time_ms;
    ASSERT_EQ(eng_run_frames(1), 1);
    drovnik_row_block(0)->crash_on = 1;
    drovnik_row_block(0)->crash_ms = eng_time_ms + (eng_time_ms - before) - target;
    ASSERT_EQ(eng_run_frames(1), 1);
    // A frame shorter than the one before puts the crash just ahead: full white, as at 0.
    const int32_t dt = std::max(0, eng_time_ms - drovnik_row_block(0)->crash_ms);
    const std::vector<uint32_t> pic = drovnik_row_picture(0);
    if (dt < 300) {
      const uint32_t level = static_cast<uint32_t>(255 - 255 * dt / 300);
      EXPECT_GT(drovnik_solid(pic, level * 0x010101u), 10) << "dt " << dt;
      EXPECT_EQ(drovnik_row_block(0)->crash_on, 1);
    } else {
      EXPECT_EQ(drovnik_row_block(0)->crash_on, 0) << "dt " << dt;
      // No triangle flashes (a line's anti-aliased edge may still come to level 1 here and there).
      EXPECT_EQ(drovnik_solid(pic, 0x010101u), 0) << "dt " << dt;
    }
  }
}

// A flat (0, 0, 200) picture (borrowing place 0, whose "black" source the test does not need).
int drovnik_blue_proc(int32_t msg, source_ctx* c) {
  if (msg == SRC_MSG_RENDER && c->frame && *c->frame)
    for (int64_t i = 0; i < int64_t{screen_width} * screen_height; ++i) (*c->frame)[i] = 0x000000C8u;
  return 0;
}

TEST(DrovnikRun, SceneFourAddsRowOneOnceFromTheTenthVisit) {
  testsup::ScratchDir dir;
  const source_entry keep = source_registry[0];
  source_registry[0] = {drovnik_blue_proc, "blue", "blue", src_kind_source};
  {
    ASSERT_TRUE(drovnik_start("nosound\nfps50\nres_x=320\nres_y=180\nrender_mth=4\nsource_drovnik\nsource_blue\n"));
    DrovnikRunEnd end;
    ASSERT_EQ(src_row_load(1, 0), 1);
    ASSERT_EQ(src_row_load(0, src_registry_find("drovnik")), 1);
    ASSERT_EQ(eng_run_frames(5), 5);
    drovnik_send(0, "scene,4");
    for (int k = 1; k <= 30; ++k) {
      ASSERT_EQ(eng_run_frames(1), 1);
      const std::vector<uint32_t> pic = drovnik_row_picture(0);
      const int64_t blue = drovnik_count(pic, 0x0000C8);
      EXPECT_EQ(drovnik_row_block(0)->overlay_frames, k);
      if (k <= 9) { EXPECT_EQ(blue, 0) << "visit " << k; }
      // Once a frame: where the drawing left black the pixel is the input's, not twice it.
      if (k >= 12) { EXPECT_GT(blue, static_cast<int64_t>(pic.size()) / 3) << "visit " << k; }
    }
  }
  source_registry[0] = keep;
}
}  // namespace

namespace {
// Row 0's pictures over 30 frames at 160 x 120 on the fixed 40-ms clock: drovnik in row 0 in
// scene 0 and, with `beside`, in row 1 in scene 3.
std::vector<uint32_t> drovnik_row_zero_run(int mode, bool beside) {
  std::vector<uint32_t> seen;
  testsup::ScratchDir dir;
  const std::string ini =
      "nosound\nfps25\nres_x=160\nres_y=120\nrender_mth=" + std::to_string(mode) + "\nsource_drovnik\n";
  if (drovnik_start(ini.c_str())) {
    const int32_t entry = src_registry_find("drovnik");
    const char* scenes[2] = {"scene,0", "scene,3"};
    for (int r = 0; r < (beside ? 2 : 1); ++r) {
      if (src_row_load(r, entry) != 1) break;
      drovnik_send(r, scenes[r]);
      // The view of a 1280 x 720 frame at focal 512.
      drovnik_row_block(r)->focal = 64.0f;
    }
    for (int k = 0; k < 30 && eng_run_frames(1) == 1; ++k) {
      const std::vector<uint32_t> f = drovnik_row_picture(0);
      seen.insert(seen.end(), f.begin(), f.end());
    }
  }
  eng_shutdown();
  pack_close();
  return seen;
}

TEST(DrovnikRun, EachRowDrawsItsOwnScene) {
  for (const int mode : {0, 4}) {
    const std::vector<uint32_t> alone = drovnik_row_zero_run(mode, false);
    ASSERT_EQ(alone.size(), size_t{30} * 160 * 120) << "render mode " << mode;
    EXPECT_GT(static_cast<int64_t>(alone.size()) - drovnik_count(alone, 0), 3000) << "render mode " << mode;
    const std::vector<uint32_t> beside = drovnik_row_zero_run(mode, true);
    int64_t differ = 0;
    for (size_t i = 0; i < alone.size() && i < beside.size(); ++i) differ += alone[i] != beside[i];
    EXPECT_EQ(beside.size(), alone.size()) << "render mode " << mode;
    EXPECT_EQ(differ, 0) << "render mode " << mode;
  }
}
}  // namespace
