// The vector-video replay source: its two clips and model from the demo data, the clock, keys
// and lines that restart clips, rendering that moves over half a minute, a missing clip, and
// two rows of it on the render workers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "app/engine.h"
#include "app/input.h"
#include "core/clock.h"
#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "gfx/coltab.h"
#include "mixer/mixer.h"
#include "sources/media/vectvid.h"
#include "tests/test_support.h"

namespace {
class Vectvid : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  int32_t old_w = screen_width, old_h = screen_height, old_time = eng_time_ms;
  std::vector<uint32_t> frame;
  vectvid_params params{};

  void SetUp() override {
    screen_width = 320;
    screen_height = 240;
    if (!coltab) gfx_init();
    frame.assign(320 * 240, 0);
    pack_close();
    const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
    ASSERT_EQ(pack_open(pack.c_str()), 0);
    eng_time_ms = 0;
    send(SRC_MSG_INIT);
    send(SRC_MSG_RESET);
    params = *static_cast<vectvid_params*>(last_live);
  }
  void TearDown() override {
    pack_close();
    screen_width = old_w;
    screen_height = old_h;
    eng_time_ms = old_time;
  }
  void* last_live = nullptr;
  void send(int32_t msg, int32_t step = 0, const char* line = nullptr, input_record* in = nullptr) {
    source_ctx ctx{};
    ctx.row = 0;
    ctx.params = &params;
    ctx.time_step = step;
    ctx.line = line;
    ctx.input = in;
    uint32_t* f = frame.data();
    ctx.frame = &f;
    vectvid_proc(msg, &ctx);
    EXPECT_EQ(ctx.block_size, 16);
    last_live = ctx.live_block;
  }
  uint64_t hash() const {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t p : frame) h = (h ^ (p & 0xFFFFFFu)) * 1099511628211ull;
    return h;
  }
  // A file of the open data pack, as bytes.
  static std::string packed(const std::string& name) {
    uint8_t* data = nullptr;
    const int32_t n = file_load_max(name.c_str(), &data, 0, file_max_vector);
    if (n < 0) return {};
    std::string out(reinterpret_cast<char*>(data), static_cast<size_t>(n));
    file_free(data, n);
    return out;
  }
  bool black() const {
    for (uint32_t p : frame)
      if (p & 0xFFFFFFu) return false;
    return true;
  }
};

TEST_F(Vectvid, DemoClipsSplitIntoTheirFrames) {
  EXPECT_EQ(vectvid_clip_frames(0), 240);
  EXPECT_EQ(vectvid_clip_frames(1), 180);
  EXPECT_EQ(params.clip, 0);
  EXPECT_EQ(params.frame, 0);
}

TEST_F(Vectvid, ClockAdvancesByClipSpeedAndWraps) {
  // 20-ms steps at speed 100: clip 0 one frame a step, clip 1 0.7.
  for (int i = 0; i < 10; ++i) send(SRC_MSG_TICK, 20);
  EXPECT_EQ(params.frame, 10);
  params.position = 239.5f;
  send(SRC_MSG_TICK, 20);
  EXPECT_EQ(params.frame, 0);
  input_record in{};
  in.kind = 2;
  in.key = '2';
  send(SRC_MSG_INPUT, 0, nullptr, &in);
  EXPECT_EQ(params.clip, 1);
  for (int i = 0; i < 10; ++i) send(SRC_MSG_TICK, 20);
  EXPECT_NEAR(params.position, 7.0f, 1e-4f);
  EXPECT_EQ(params.frame, static_cast<int32_t>(params.position));
}

TEST_F(Vectvid, KeysAndLinesRestartClips) {
  eng_time_ms = 5000;
  input_record in{};
  in.kind = 2;
  in.key = '1';
  in.ctrl = 1;  // Ctrl held: nothing
  params.frame = 9;
  send(SRC_MSG_INPUT, 0, nullptr, &in);
  EXPECT_EQ(params.frame, 9);
  in.kind = 1;  // a release: nothing
  in.ctrl = 0;
  send(SRC_MSG_INPUT, 0, nullptr, &in);
  EXPECT_EQ(params.frame, 9);
  send(SRC_MSG_LOAD_LINE, 0, "vid,1");
  EXPECT_EQ(params.clip, 1);
  EXPECT_EQ(params.frame, 0);
  EXPECT_EQ(params.start, 5000);
  send(SRC_MSG_LOAD_LINE, 0, "vid,0");
  EXPECT_EQ(params.clip, 0);
  // Only two clips exist: a higher number plays the last one.
  send(SRC_MSG_LOAD_LINE, 0, "vid,255");
  EXPECT_EQ(params.clip, 1);
  send(SRC_MSG_LOAD_LINE, 0, "other,0");
  EXPECT_EQ(params.clip, 1);
}

TEST_F(Vectvid, RendersMovingFramesOverHalfAMinute) {
  uint64_t last = 0;
  int changes = 0;
  for (int i = 0; i < 60; ++i) {
    eng_time_ms = i * 500;
    send(SRC_MSG_TICK, 500);
    send(SRC_MSG_RENDER);
    ASSERT_FALSE(black()) << "at " << eng_time_ms << " ms";
    const uint64_t h = hash();
    if (i && h != last) ++changes;
    last = h;
  }
  EXPECT_GE(changes, 55);
}

TEST_F(Vectvid, MissingClipLogsAndDrawsTheModelAlone) {
  const std::string model = packed("demos/drovnik/lotus.3d");
  ASSERT_FALSE(model.empty());
  pack_close();
  testsup::write_file("dat/demos/drovnik/lotus.3d", model);
  const int mark = log_count();
  send(SRC_MSG_INIT);
  EXPECT_TRUE(testsup::log_has_since(mark, "error loading vector video"));
  EXPECT_EQ(vectvid_clip_frames(0), 0);
  for (int i = 0; i < 5; ++i) send(SRC_MSG_TICK, 20);
  EXPECT_EQ(params.frame, 0);
  eng_time_ms = 1000;
  send(SRC_MSG_RENDER);
  EXPECT_FALSE(black());  // the model
}

// Clips of our own, without the model: one triangle a frame on black. Worked by hand at
// 320 x 240: the corner bytes (51, 25), (51, 230), (204, 127) become (51 x 320 / 255,
// 25 x 240 / 255) = (64, 23), (64, 216) and (256, 119); clip 0 fills it in its shade 100, clip 1
// in trunc(sqrt(2.5 x 100 x 100)) = 158. Its left edge is the column x = 64.
TEST_F(Vectvid, OwnClipsTrianglesInTheirGreys) {
  pack_close();
  // The frame end with an empty thumbnail (0 x 0): one frame whether or not a reader skips one.
  const std::string frame_end = std::string(7, '\xFF') + std::string(2, '\0');
  const std::string tri = {51, 25, 51, static_cast<char>(230), static_cast<char>(204), 127, 100};
  testsup::write_file("dat/demos/drovnik/aviplay.vec", tri + frame_end);
  testsup::write_file("dat/demos/drovnik/aviplay3.vec", tri + frame_end);
  send(SRC_MSG_INIT);
  ASSERT_EQ(vectvid_clip_frames(0), 1);
  const struct {
    const char* line;
    uint32_t grey;
  } cases[] = {{"vid,0", 100}, {"vid,1", 158}};
  for (const auto& c : cases) {
    eng_time_ms = 1000;
    send(SRC_MSG_LOAD_LINE, 0, c.line);
    send(SRC_MSG_RENDER);
    auto at = [&](int x, int y) { return frame[size_t(y) * 320 + x] & 0xFFFFFFu; };
    EXPECT_EQ(at(150, 119), c.grey * 0x010101u) << c.line;
    EXPECT_EQ(at(66, 119), c.grey * 0x010101u) << c.line;
    EXPECT_EQ(at(250, 119), c.grey * 0x010101u) << c.line;
    EXPECT_EQ(at(61, 119), 0u) << c.line;
    EXPECT_EQ(at(150, 15), 0u) << c.line;
    EXPECT_EQ(at(262, 119), 0u) << c.line;
  }
}

TEST_F(Vectvid, NoModelStillRendersTheTriangles) {
  const std::string clip0 = packed("demos/drovnik/aviplay.vec");
  const std::string clip1 = packed("demos/drovnik/aviplay3.vec");
  pack_close();
  testsup::write_file("dat/demos/drovnik/aviplay.vec", clip0);
  testsup::write_file("dat/demos/drovnik/aviplay3.vec", clip1);
  send(SRC_MSG_INIT);
  EXPECT_EQ(vectvid_clip_frames(0), 240);
  eng_time_ms = 20000;  // deep into the melt: no faces to melt into
  send(SRC_MSG_RENDER);
  EXPECT_FALSE(black());
}
}  // namespace

// Two rows of the source rendered by the render workers at once, each with its own model.
TEST(VectvidThreads, TwoRowsInRenderModeFour) {
  testsup::ScratchDir dir;
  std::filesystem::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nfps25\nres_x=160\nres_y=120\n"
                                         "render_mth=4\nsource_vectvid\n");
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  ASSERT_EQ(eng_render_mode, 4);
  const int32_t idx = src_registry_find("vectvid");
  ASSERT_GE(idx, 0);
  ASSERT_EQ(src_row_load(0, idx), 1);
  ASSERT_EQ(src_row_load(1, idx), 1);
  EXPECT_EQ(eng_run_frames(40), 40);
  eng_shutdown();
}
