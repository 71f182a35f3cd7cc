// The extra3d source through the engine's run entry at 320 x 180: every display type for ten
// seconds of engine time, the heads over mixer input 1 in row 1, and the receding head's shader.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "core/clock.h"
#include "core/mem.h"
#include "core/pack.h"
#include "glout/glout.h"
#include "mixer/mix_frame.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
struct Extra3dRunEnd {
  ~Extra3dRunEnd() {
    eng_shutdown();
    pack_close();
  }
};

std::vector<uint32_t> extra3d_row_picture(int32_t row) {
  const size_t n = static_cast<size_t>(screen_width) * screen_height;
  const uint32_t* f = mix_row_buffer(row);
  std::vector<uint32_t> v(f, f + n);
  for (auto& p : v) p &= 0xFFFFFF;
  return v;
}

int64_t extra3d_lit(const std::vector<uint32_t>& f) {
  int64_t n = 0;
  for (uint32_t p : f) n += p != 0;
  return n;
}

void extra3d_send_line(int32_t row, const char* line) {
  source_ctx c{};
  c.line = line;
  src_row_send(row, SRC_MSG_LOAD_LINE, &c);
}

bool extra3d_start(const char* ini) {
  if (pack_open(SORM_BUILD_DIR "/sormandelix.dat") != 0) return false;
  testsup::write_file("sormandelix.ini", ini);
  return eng_run_start(eng_run_options{.light = 1}) == 1;
}

// Frames of one type from `from` on: how many were black and how many repeated the last one.
struct Extra3dWatch {
  int black = 0, still = 0, frames = 0;
  std::vector<uint32_t> last;
  void see(const std::vector<uint32_t>& now) {
    black += extra3d_lit(now) == 0;
    still += !last.empty() && now == last;
    last = now;
    ++frames;
  }
};

TEST(Extra3dRun, EveryTypeShowsAndMoves) {
  testsup::ScratchDir dir;
  ASSERT_TRUE(extra3d_start("nosound\nfps25\nres_x=320\nres_y=180\nrender_mth=0\nsource_extra3d\n"));
  Extra3dRunEnd end;
  const int32_t entry = src_registry_find("extra3d");
  ASSERT_GE(entry, 0);
  ASSERT_EQ(source_registry[entry].load_state, 1);
  ASSERT_EQ(src_row_load(0, entry), 1);
  // Type 7's sweep follows the engine clock: it crosses the model from about 4 to 11 s.
  extra3d_send_line(0, "type,7");
  // The titles span about 17 units: from 5 to 10 s the sweep lights every face (within 36 units
  // of it), at the window's ends only the faces on its side.
  Extra3dWatch sweep, middle;
  while (eng_time_ms < 11000) {
    ASSERT_EQ(eng_run_frames(1), 1);
    if (eng_time_ms >= 4000) sweep.see(extra3d_row_picture(0));
    if (eng_time_ms >= 5000 && eng_time_ms <= 10000) middle.see(extra3d_row_picture(0));
  }
  EXPECT_GT(sweep.frames, 150);
  EXPECT_EQ(middle.black, 0) << "type 7";
  EXPECT_LT(sweep.black, sweep.frames / 4) << "type 7";
  EXPECT_LT(sweep.still, sweep.frames / 4) << "type 7";
  for (int type : {0, 1, 2, 3, 4, 5, 6}) {
    src_row_reset(0);
    extra3d_send_line(0, ("type," + std::to_string(type)).c_str());
    glout_state.glout_shader_current = 0;
    // The reveal reaches the head (about 36 units in) after 7 s; the others show within 2 s
    // and are watched for 4 s.
    const int from = type == 0 ? 200 : 50;
    Extra3dWatch w;
    for (int k = 0; k < from + (type == 0 ? 50 : 100); ++k) {
      ASSERT_EQ(eng_run_frames(1), 1);
      if (k >= from) w.see(extra3d_row_picture(0));
    }
    EXPECT_EQ(w.black, 0) << "type " << type;
    // The blinking titles change every 64 ms: every third 40-ms frame repeats the last.
    EXPECT_LT(w.still, type == 6 ? w.frames / 2 : 10) << "type " << type;
    if (type == 3) { EXPECT_EQ(glout_state.glout_shader_current, 3); }
  }
}

// A flat picture in row 0 (borrowing place 0, whose "black" source the test does not need).
int extra3d_flat_proc(int32_t msg, source_ctx* c) {
  if (msg == SRC_MSG_RENDER && c->frame && *c->frame)
    for (int64_t i = 0; i < int64_t{screen_width} * screen_height; ++i) (*c->frame)[i] = 0x00406080u;
  return 0;
}

TEST(Extra3dRun, HeadsInRowOneShowRowZeroDisplaced) {
  testsup::ScratchDir dir;
  const source_entry keep = source_registry[0];
  source_registry[0] = {extra3d_flat_proc, "flat", "flat", src_kind_source};
  {
    // The render workers render every row, row 1 included.
    ASSERT_TRUE(extra3d_start("nosound\nfps25\nres_x=320\nres_y=180\nrender_mth=4\nsource_extra3d\nsource_flat\n"));
    Extra3dRunEnd end;
    ASSERT_EQ(src_row_load(0, 0), 1);
    ASSERT_EQ(src_row_load(1, src_registry_find("extra3d")), 1);
    for (int type : {1, 4}) {
      extra3d_send_line(1, ("type," + std::to_string(type)).c_str());
      ASSERT_EQ(eng_run_frames(30), 30);
      const std::vector<uint32_t> pic = extra3d_row_picture(1);
      int64_t input = 0, curves = 0;
      for (uint32_t p : pic) {
        bool near = true;
        for (int s = 0; s < 24; s += 8)
          near = near && std::abs(static_cast<int>((p >> s) & 255) - static_cast<int>((0x406080u >> s) & 255)) <= 2;
        input += near;
        curves += (p & 255) > 0xA0 && ((p >> 16) & 255) > 0xA0;
      }
      EXPECT_GT(input, int64_t{320} * 180 / 2) << "type " << type;
      EXPECT_GT(curves, 50) << "type " << type;
    }
  }
  source_registry[0] = keep;
}
}  // namespace
