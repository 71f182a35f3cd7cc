// The "render" source: replay slots, skip and clear on a tiny screen, keys and knobs, the user
// count, parameter lines through save and load, and a headless 1280x720 run in which row 0
// replays the mix of a moving source in row 1 through fader 1 at 128.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "app/engine.h"
#include "app/input.h"
#include "core/clock.h"
#include "core/mem.h"
#include "mixer/mix_frame.h"
#include "mixer/mixer.h"
#include "mixer/mixer_state.h"
#include "sources/host/source_host.h"
#include "sources/media/render_src.h"
#include "tests/line_cases.h"
#include "tests/test_support.h"

namespace {
// The write_line callback receives only the text, so what it collects has to live outside the
// fixture. A test clears the vector before a save, or lines left by an earlier one would shift the
// indices it checks.
std::vector<std::string> saved_lines;
void collect_line(const char* line) { saved_lines.emplace_back(line); }

// A small screen whose eight ring slots hold 0x100 + slot in every pixel.
class RenderSrc : public ::testing::Test {
 protected:
  static constexpr int W = 6, H = 4;
  int32_t old_w = screen_width, old_h = screen_height;
  // Holds the pool's own slot pointers while the fixture's vectors stand in for them.
  uint32_t* old_ring[8];
  std::vector<uint32_t> ring[8];
  std::vector<uint32_t> frame;
  render_params params{};

  void SetUp() override {
    screen_width = W;
    screen_height = H;
    std::memcpy(old_ring, frame_pool.frame_mix, sizeof old_ring);
    for (int s = 0; s < 8; ++s) {
      // One row more than the screen shows: 6 x 5 = 30 pixels, of which 24 are visible. A copy
      // that runs one row too far still reads valid memory and shows up as a changed last row in
      // frame.
      ring[s].assign(W * (H + 1), 0x100u + static_cast<uint32_t>(s));
      frame_pool.frame_mix[s] = ring[s].data();
    }
    // 0xABCDEF is neither black nor a slot value, so an untouched frame can't be mistaken for a
    // cleared or a copied one.
    frame.assign(W * (H + 1), 0xABCDEFu);
    render_ring_reset();
  }
  void TearDown() override {
    // The pool gets its own pointers back before the ring vectors are destroyed with the fixture;
    // otherwise it would go on pointing at freed memory.
    std::memcpy(frame_pool.frame_mix, old_ring, sizeof old_ring);
    render_ring_reset();
    screen_width = old_w;
    screen_height = old_h;
  }
  // Each message gets a fresh context, so only params, frame and the ring globals carry over from
  // one call to the next. ctx.frame points at a local pointer and is valid only during the call.
  // The block pointer and size are checked on every message sent this way.
  void send(int32_t msg, const char* line = nullptr, input_record* in = nullptr, uint8_t row = 0) {
    source_ctx ctx{};
    ctx.row = row;
    ctx.params = &params;
    ctx.line = line;
    ctx.input = in;
    ctx.write_line = collect_line;
    uint32_t* f = frame.data();
    ctx.frame = &f;
    render_proc(msg, &ctx);
    EXPECT_EQ(ctx.live_block, &render_live);
    EXPECT_EQ(ctx.block_size, static_cast<int32_t>(sizeof(render_params)));
  }
  // A reset fills render_live, not the row's own block, so the copy into params is done by hand
  // here.
  void reset_params() {
    send(SRC_MSG_RESET);
    params = render_live;
  }
  // Every pixel of the visible frame equals v, and the row past it is untouched.
  bool frame_is(uint32_t v) const {
    for (int i = 0; i < W * H; ++i)
      if (frame[i] != v) return false;
    for (int i = W * H; i < W * (H + 1); ++i)
      if (frame[i] != 0xABCDEFu) return false;
    return true;
  }
};

TEST_F(RenderSrc, TableRowAndEveryMessageHandsTheLiveBlock) {
  EXPECT_EQ(src_registry_find("render"), 15);
  EXPECT_EQ(source_registry[15].proc, &render_proc);
  for (int32_t msg : {2, 9, 10, 11, 12, 13, 16}) send(msg);
  EXPECT_EQ(render_ring_users, 0);
  EXPECT_EQ(render_ring_index, 0);
  // Loading at the start of a run forgets an earlier run's users and index.
  render_ring_users = 3;
  // These start at values other than the expected ones, so the checks below pass only if the init
  // message really writes them.
  render_ring_users_seen = 3;
  render_ring_index = 5;
  render_store_point = render_point_output;
  send(SRC_MSG_INIT);
  EXPECT_EQ(render_ring_users, 0);
  EXPECT_EQ(render_ring_users_seen, 0);
  EXPECT_EQ(render_ring_index, 0);
  EXPECT_EQ(render_store_point, render_point_mixer);
}

TEST_F(RenderSrc, ResetSkipsTheFirstRenderThenReplaysSlots) {
  render_store_point = render_point_output;
  params.clear = 0;
  // The row's block and the live block start with opposite values: the 1 found in params after the
  // reset can only have come from render_live.
  render_live.clear = 1;
  reset_params();
  EXPECT_EQ(render_ring_users, 1);
  EXPECT_EQ(render_store_point, render_point_mixer);
  EXPECT_EQ(params.skip, 1);
  EXPECT_EQ(params.render_pos, 7);
  EXPECT_EQ(params.clear, 1);  // a reset leaves clear as it was
  // With clear still set, the next render would black the frame and the untouched pattern could
  // not be checked.
  render_live.clear = 0;
  params.clear = 0;
  // skip is 1 here, so this render copies nothing and uses the flag up; the renders after it do
  // copy.
  send(SRC_MSG_RENDER);
  EXPECT_TRUE(frame_is(0xABCDEFu));
  EXPECT_EQ(params.skip, 0);
  // Index 2: position 5 is slot 5 (2 - 5 + 8), 0 the newest, 2 slot 0, 7 slot 3.
  render_ring_index = 2;
  const struct { int32_t pos; uint32_t slot; } cases[] = {{5, 5}, {0, 2}, {2, 0}, {7, 3}, {3, 7}};
  for (auto c : cases) {
    params.render_pos = c.pos;
    send(SRC_MSG_RENDER);
    EXPECT_TRUE(frame_is(0x100u + c.slot)) << c.pos;
  }
  // A block out of range from elsewhere still reads a real slot.
  params.render_pos = 40;
  // 40 is limited to 7, which gives slot 2 - 7 + 8 = 3. Keeping only the low three bits would give
  // position 0 and slot 2 instead. In the same way -9 becomes 0 and reads slot 2, not slot 3.
  send(SRC_MSG_RENDER);
  EXPECT_TRUE(frame_is(0x100u + 3));
  params.render_pos = -9;
  send(SRC_MSG_RENDER);
  EXPECT_TRUE(frame_is(0x100u + 2));
}

// With both flags set the frame turns black and stays so, because skip stops only the copy. Both
// flags last for one render.
TEST_F(RenderSrc, ClearBlacksTheFrameBeforeSkipOrCopy) {
  params.clear = 1;
  params.skip = 1;
  send(SRC_MSG_RENDER);
  EXPECT_TRUE(frame_is(0u));
  EXPECT_EQ(params.clear, 0);
  EXPECT_EQ(params.skip, 0);
  send(SRC_MSG_LOAD_LINE, "clear");
  EXPECT_EQ(params.clear, 1);
  // Index 6 less position 1 is slot 5. The clear happens here too, but the copy then covers it, so
  // only the flag going back to 0 shows it was used.
  render_ring_index = 6;
  params.render_pos = 1;
  send(SRC_MSG_RENDER);
  EXPECT_TRUE(frame_is(0x105u));
  EXPECT_EQ(params.clear, 0);
}

TEST_F(RenderSrc, NoFramePoolLeavesTheFrame) {
  // params is all zero, so neither clear nor skip is at work and the missing slots alone keep the
  // frame as it was. TearDown restores the pointers.
  for (auto& s : frame_pool.frame_mix) s = nullptr;
  send(SRC_MSG_RENDER);
  EXPECT_TRUE(frame_is(0xABCDEFu));
}

TEST_F(RenderSrc, KeysAndKnob) {
  input_record in{};
  in.kind = 2;
  struct key_case {
    uint8_t key, ctrl, shift, alt;
    int32_t pos_before, pos_after;
    uint8_t point_before, point_after;
  };
  // Each row gives the key, ctrl, shift, alt, the position before and after, then the store point
  // before and after. Keys 1 to 8 choose positions 0 to 7, while 9, 0 and the number pad leave it
  // alone. Ctrl blocks a key, but shift and alt don't.
  const key_case cases[] = {
      {'8', 0, 0, 0, 0, 7, 0, 0}, {'1', 0, 0, 0, 5, 0, 0, 0}, {'9', 0, 0, 0, 3, 3, 0, 0},
      {'0', 0, 0, 0, 3, 3, 0, 0}, {'1', 1, 0, 0, 4, 4, 0, 0}, {'1', 0, 1, 0, 4, 0, 0, 0},
      {'4', 0, 0, 1, 0, 3, 0, 0}, {0x61, 0, 0, 0, 2, 2, 0, 0},  // number pad 1
      {'O', 0, 0, 0, 2, 2, 0, 1}, {'O', 1, 0, 0, 2, 2, 0, 0}, {'M', 0, 1, 0, 2, 2, 1, 0},
      {'Q', 0, 0, 0, 2, 2, 1, 1}};
  for (const auto& c : cases) {
    params.render_pos = c.pos_before;
    render_store_point = c.point_before;
    in.key = c.key;
    in.ctrl = c.ctrl;
    in.shift = c.shift;
    in.alt = c.alt;
    send(SRC_MSG_INPUT, nullptr, &in);
    EXPECT_EQ(params.render_pos, c.pos_after) << int{c.key} << " ctrl " << int{c.ctrl};
    EXPECT_EQ(render_store_point, c.point_after) << int{c.key};
  }
  // A released key does nothing.
  in = {};
  in.kind = 1;
  // Taken as a press, this key would move the position from 6 to 2.
  in.key = '3';
  params.render_pos = 6;
  send(SRC_MSG_INPUT, nullptr, &in);
  EXPECT_EQ(params.render_pos, 6);
  // Knob 1 of the row's relative bank, clamped to 0..7; other rows' knobs do nothing.
  const struct { uint8_t row; int32_t start; int8_t delta; int32_t end; } knobs[] = {
      {0, 6, 3, 7}, {0, 2, -10, 0}, {2, 4, -1, 3}, {3, 0, 127, 7}, {3, 7, -128, 0}};
  for (const auto& k : knobs) {
    in = {};
    in.kind = 4;
    in.knob_changed[k.row][0] = 1;
    in.knob_delta[k.row][0] = k.delta;
    params.render_pos = k.start;
    // The sum is limited, not wrapped: 6 + 3 = 9 ends at 7, and 2 - 10 = -8 ends at 0. The last
    // two cases use the extremes of the signed 8-bit delta.
    send(SRC_MSG_INPUT, nullptr, &in, k.row);
    EXPECT_EQ(params.render_pos, k.end) << int{k.row} << " " << int{k.delta};
    params.render_pos = k.start;
    // The same record goes to the next row, with row 3 wrapping round to 0. That row's knob isn't
    // flagged, so the position must stay at its start.
    send(SRC_MSG_INPUT, nullptr, &in, static_cast<uint8_t>((k.row + 1) & 3));
    EXPECT_EQ(params.render_pos, k.start);
  }
  in = {};
  in.kind = 4;
  in.knob_delta[0][0] = 3;  // not flagged as moved
  params.render_pos = 1;
  // The flag decides, not the delta: adding 3 regardless would give 4.
  send(SRC_MSG_INPUT, nullptr, &in, 0);
  EXPECT_EQ(params.render_pos, 1);
}

TEST_F(RenderSrc, UsersCountResetsClosesAndCopies) {
  send(SRC_MSG_RESET);
  send(SRC_MSG_RESET);
  EXPECT_EQ(render_ring_users, 2);
  send(SRC_MSG_CLOSE);
  EXPECT_EQ(render_ring_users, 1);
  // A copied row is closed later like any other: it must not take the count below its source.
  render_store_point = render_point_output;
  // A copy counts as a user just as a reset does, but it keeps the store point, which a reset
  // would put back to the mixer.
  send(SRC_MSG_ROW_COPIED);
  EXPECT_EQ(render_ring_users, 2);
  EXPECT_EQ(render_store_point, render_point_output);
  send(SRC_MSG_CLOSE);
  EXPECT_EQ(render_ring_users, 1);
  // Starting from 1, two closes give 0 and then 255, as nothing stops the count at zero. The reset
  // that follows adds one and wraps it back to 0.
  send(SRC_MSG_CLOSE);
  send(SRC_MSG_CLOSE);
  EXPECT_EQ(render_ring_users, 255);  // wraps like a byte
  send(SRC_MSG_RESET);
  EXPECT_EQ(render_ring_users, 0);
}

TEST_F(RenderSrc, LinesRoundTripIntoAFreshRow) {
  const struct { uint8_t point; int32_t pos; const char* point_text; } cases[] = {
      {render_point_output, 5, "output"}, {render_point_mixer, 0, "mixer"},
      {render_point_output, 7, "output"}};
  for (const auto& c : cases) {
    params = {};
    params.render_pos = c.pos;
    // The store point is a global, not part of params, yet it is saved and loaded with the row's
    // lines.
    render_store_point = c.point;
    saved_lines.clear();
    send(SRC_MSG_SAVE);
    ASSERT_EQ(saved_lines.size(), 2u);
    EXPECT_EQ(saved_lines[0], std::string("store_point,") + c.point_text);
    EXPECT_EQ(saved_lines[1], "render_pos," + std::to_string(c.pos));
    // A fresh row: reset (store point back to mixer, position 7), then the lines.
    reset_params();
    EXPECT_EQ(render_store_point, render_point_mixer);
    // The loop walks a copy, so it would stay valid even if a message added to saved_lines.
    for (const auto& l : std::vector<std::string>(saved_lines)) send(SRC_MSG_LOAD_LINE, l.c_str());
    EXPECT_EQ(params.render_pos, c.pos);
    EXPECT_EQ(render_store_point, c.point);
    saved_lines.clear();
    send(SRC_MSG_SAVE);
    EXPECT_EQ(saved_lines[0], std::string("store_point,") + c.point_text);
    EXPECT_EQ(saved_lines[1], "render_pos," + std::to_string(c.pos));
  }
}

TEST_F(RenderSrc, LoadedValuesClampAndUnknownNamesAreIgnored) {
  const testsup::line_value positions[] = {
      {"render_pos,5", 0, 5},   {"render_pos,12", 0, 7},  {"render_pos", 0, 0},         {"render_pos,", 0, 0},
      {"render_pos,-3", 0, 0},  {"render_pos,abc", 0, 0}, {"render_pos,99999999999", 0, 7},
      {"render_pos, 6 ", 0, 6}, {"render_pos,4x", 0, 4}};
  testsup::expect_line_values(
      positions,
      [&](const char* l) {
        // 3 is not the result of any case, so a line that was ignored would be noticed.
        params.render_pos = 3;
        send(SRC_MSG_LOAD_LINE, l);
      },
      [&](int32_t) { return params.render_pos; });
  const struct { const char* line; uint8_t point; } points[] = {
      {"store_point,output", 1}, {"store_point,mixer", 0}, {"store_point, OUTPUT", 1},
      {"store_point,", 0},       {"store_point", 0},       {"store_point,mixer2", 0}};
  for (const auto& c : points) {
    // Starts at the opposite point, so every line has to write a value. Text other than "output",
    // even none at all, selects the mixer rather than keeping the old point.
    render_store_point = 1 - c.point;
    send(SRC_MSG_LOAD_LINE, c.line);
    EXPECT_EQ(render_store_point, c.point) << c.line;
  }
  params = {};
  params.render_pos = 2;
  render_store_point = render_point_output;
  // Names must match in full, so a longer name starting with "render_pos" or "clear" does nothing,
  // and skip can't be set from a line.
  for (const char* l : {"skip,1", "render_posx,5", "", "clearx"}) send(SRC_MSG_LOAD_LINE, l);
  EXPECT_EQ(params.render_pos, 2);
  EXPECT_EQ(params.skip, 0);
  EXPECT_EQ(params.clear, 0);
  EXPECT_EQ(render_store_point, render_point_output);
  source_ctx ctx{};
  ctx.params = &params;
  render_proc(SRC_MSG_LOAD_LINE, &ctx);  // no line
  EXPECT_EQ(params.render_pos, 2);
}

// Headless run: row 1 draws a pattern that moves with the engine time, row 0 replays the ring.
std::atomic<int32_t> mover_time{-1};
uint8_t mover_live[4];

// Every channel moves with time: 40 ms adds 5 to blue, 2 to green and 1 to red, each wrapping at
// 256. Frames drawn at different times therefore differ, and the test can rebuild any of them from
// its time alone.
uint32_t mover_pixel(int32_t x, int32_t y, int32_t t) {
  const uint32_t b = static_cast<uint32_t>(x * 3 + t / 8) & 0xFF;
  const uint32_t g = static_cast<uint32_t>(y * 5 + t / 20) & 0xFF;
  const uint32_t r = static_cast<uint32_t>((x ^ y) + t / 40) & 0xFF;
  return b | g << 8 | r << 16;
}

int mover_proc(int32_t msg, source_ctx* c) {
  c->live_block = mover_live;
  c->block_size = sizeof mover_live;
  if ((msg & 0xFF) == SRC_MSG_RENDER && c->frame && *c->frame) {
    // The time is read once, so all pixels and the value kept in mover_time belong to the same
    // moment.
    const int32_t t = eng_time_ms;
    mover_time.store(t);
    for (int32_t y = 0; y < screen_height; ++y)
      for (int32_t x = 0; x < screen_width; ++x)
        (*c->frame)[static_cast<size_t>(y) * screen_width + x] = mover_pixel(x, y, t);
  }
  return 0;
}

// d + floor((s - d) x 128 / 256) per byte: fader 1's "cross" at 128.
std::vector<uint32_t> half_mix(const std::vector<uint32_t>& a, int32_t t) {
  std::vector<uint32_t> out(a.size());
  for (int32_t y = 0; y < screen_height; ++y)
    for (int32_t x = 0; x < screen_width; ++x) {
      const size_t i = static_cast<size_t>(y) * screen_width + x;
      const uint32_t s = mover_pixel(x, y, t);
      uint32_t v = 0;
      for (int k = 0; k < 32; k += 8) {
        const int d = static_cast<int>(a[i] >> k & 0xFF), m = static_cast<int>(s >> k & 0xFF);
        // The shift rounds down for negative differences too: d = 10 and m = 5 give -640 >> 8 =
        // -3, so 7, where a division by 256 would give 8. The result lies between d and m, so no
        // byte spills into the next.
        v |= static_cast<uint32_t>(d + ((m - d) * 128 >> 8)) << k;
      }
      out[i] = v;
    }
  return out;
}

struct run_case {
  int render_mode;
  int32_t pos;
};

class RenderSrcRun : public ::testing::TestWithParam<run_case> {
 protected:
  source_entry saved = source_registry[2];
  void TearDown() override {
    // Row 1 still holds the mover when the test ends, so the engine shuts down while entry 2 is
    // still the mover's; only then does the old entry return.
    eng_shutdown();
    source_registry[2] = saved;
  }
};

TEST_P(RenderSrcRun, ReplaysTheMixOfAMovingRow) {
  const run_case rc = GetParam();
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nfps25\nres_x=1280\nres_y=720\n"
                                         "render_mth=" + std::to_string(rc.render_mode) +
                                         "\nsource_render\nsource_mover\n");
  // The entry is in place before the engine starts, because the settings file names this source.
  source_registry[2] = {mover_proc, "mover", "mover", src_kind_source};
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  ASSERT_EQ(screen_width, 1280);
  ASSERT_EQ(screen_height, 720);
  // The count is compared with its value after the start, not with zero, so users that already
  // exist don't matter.
  const int32_t users_before = render_ring_users;
  ASSERT_EQ(src_row_load(0, src_registry_find("render")), 1);
  ASSERT_EQ(src_row_load(1, 2), 1);
  EXPECT_EQ(render_ring_users, users_before + 1);
  auto* p = reinterpret_cast<render_params*>(source_rows[0].params);
  ASSERT_EQ(p->render_pos, 7);
  ASSERT_EQ(p->skip, 1);
  p->render_pos = rc.pos;
  mix_state.cross_fade = 128;
  mix_state.cross_fade2 = 0;
  mix_state.cross_fade3 = 0;
  const size_t n = static_cast<size_t>(screen_width) * screen_height;
  // mixed[k]: the frame stored at the "mixer" point in frame k (k = 1 the first).
  std::vector<std::vector<uint32_t>> mixed(1);
  // Five frames beyond the position let the replay leave the first stored frame behind. At
  // position 7, frames 2 to 9 all replay frame 1, and frames 10 to 12 replay frames 2 to 4.
  const int frames = rc.pos + 5;
  for (int k = 1; k <= frames; ++k) {
    ASSERT_EQ(eng_run_frames(1), 1);
    const uint32_t* stored = render_ring_frame_back(0);
    ASSERT_NE(stored, nullptr);
    // The pixels are copied out because the ring has only eight slots and reuses them during the
    // longer run.
    mixed.emplace_back(stored, stored + n);
    if (k == 1) continue;  // the first render after the reset leaves its frame
    // The first stored frame filled every slot, so positions reaching before it show it.
    const int from = k - 1 - rc.pos < 1 ? 1 : k - 1 - rc.pos;
    const std::vector<uint32_t> want = half_mix(mixed[from], mover_time.load());
    ASSERT_TRUE(std::memcmp(want.data(), mixed[k].data(), n * 4) == 0) << "frame " << k;
    // Rules out a picture that stands still, which could satisfy the comparison above without any
    // real replay.
    EXPECT_NE(mixed[k], mixed[k - 1]) << "frame " << k;
  }
  // The ring was compared above; this only makes sure that something other than black reached the
  // output, leaving out the top byte.
  uint32_t any = 0;
  for (size_t i = 0; i < n; ++i) any |= frame_pool.frame_output[i] & 0x00FFFFFFu;
  EXPECT_NE(any, 0u);
  src_row_close(0);
  EXPECT_EQ(render_ring_users, users_before);
}

INSTANTIATE_TEST_SUITE_P(Modes, RenderSrcRun,
                         ::testing::Values(run_case{0, 0}, run_case{4, 7}),
                         [](const ::testing::TestParamInfo<run_case>& i) {
                           // GoogleTest accepts only letters, digits and underscores here, and
                           // each name must be unique, such as mode4_pos7.
                           return "mode" + std::to_string(i.param.render_mode) + "_pos" +
                                  std::to_string(i.param.pos);
                         });
}  // namespace
