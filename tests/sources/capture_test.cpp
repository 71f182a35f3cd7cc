// Live capture: the YUV and RGB converters against known pixels, the frame ring's hand-over
// rules, and the capture source driven through its procedure with the platform's synthetic
// device (delay, stepping, row counting, flip and letterbox at any frame size, lines, keys).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/entry.h"
#include "app/input.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/imgcache.h"
#include "platform/plat_capture.h"
#include "sources/media/capture.h"
#include "sources/media/capture_kernels.h"
#include "sources/media/capture_ring.h"
#include "tests/test_support.h"

namespace {

uint32_t bgr(uint32_t b, uint32_t g, uint32_t r, uint32_t a = 0) {
  return b | (g << 8) | (r << 16) | (a << 24);
}

struct yuv_case {
  uint8_t y, u, v;
  uint32_t want;  // B, G, R; fourth byte as it was (0xAB)
};

TEST(CaptureConvert, Yuy2PixelsGiveTheTableValues) {
  cap_yuv_tables_build();
  const yuv_case cases[] = {
      {16, 128, 128, bgr(0, 0, 0, 0xAB)},       {235, 128, 128, bgr(254, 254, 254, 0xAB)},
      {255, 128, 128, bgr(255, 255, 255, 0xAB)}, {81, 90, 240, bgr(0, 0, 254, 0xAB)},
      {145, 54, 34, bgr(0, 255, 0, 0xAB)},       {41, 240, 110, bgr(255, 0, 0, 0xAB)},
      {0, 0, 0, bgr(0, 135, 0, 0xAB)},           {255, 255, 255, bgr(255, 125, 255, 0xAB)},
  };
  for (const yuv_case& c : cases) {
    const uint8_t yuy2[4] = {c.y, c.u, c.y, c.v};
    const uint8_t uyvy[4] = {c.u, c.y, c.v, c.y};
    uint32_t out[2] = {0xAB000000u, 0xAB000000u};
    cap_yuv422_to_rgb32(yuy2, out, 2, 1, 0);
    EXPECT_EQ(out[0], c.want) << int(c.y) << "," << int(c.u) << "," << int(c.v);
    EXPECT_EQ(out[1], c.want);
    out[0] = out[1] = 0xAB000000u;
    cap_yuv422_to_rgb32(uyvy, out, 2, 1, 1);
    EXPECT_EQ(out[0], c.want) << "uyvy " << int(c.y);
    EXPECT_EQ(out[1], c.want);
  }
}

TEST(CaptureConvert, PackedRowsKeepOrderAndOddWidthsLeaveTheLastPixel) {
  cap_yuv_tables_build();
  // 3 x 2: one pair a row; the third pixel of each row is not converted.
  const uint8_t src[8] = {235, 128, 16, 128, 16, 128, 235, 128};
  std::vector<uint32_t> out(6, 0x11111111u);
  cap_yuv422_to_rgb32(src, out.data(), 3, 2, 0);
  EXPECT_EQ(out[0], bgr(254, 254, 254, 0x11));
  EXPECT_EQ(out[1], bgr(0, 0, 0, 0x11));
  // The source is walked as one run: the second group lands right after the first pair.
  EXPECT_EQ(out[2], bgr(0, 0, 0, 0x11));
  EXPECT_EQ(out[3], bgr(254, 254, 254, 0x11));
  EXPECT_EQ(out[4], 0x11111111u);
  EXPECT_EQ(out[5], 0x11111111u);
  for (int32_t w : {1, 0, -4}) {
    uint32_t o[2] = {7, 7};
    cap_yuv422_to_rgb32(src, o, w, 1, 0);
    cap_i420_to_rgb32(src, o, w, 2);
    EXPECT_EQ(o[0], 7u);
  }
}

TEST(CaptureConvert, I420TurnsThePictureUpsideDown) {
  cap_yuv_tables_build();
  // 4 x 2: Y row 0 white, Y row 1 black; U then V for the two pairs.
  const uint8_t src[12] = {235, 235, 235, 235, 16, 16, 16, 16, 128, 90, 128, 240};
  std::vector<uint32_t> out(8, 0);
  cap_i420_to_rgb32(src, out.data(), 4, 2);
  // Row 1 holds the first Y row, row 0 the second; the second pair is tinted by U 90, V 240.
  EXPECT_EQ(out[4], bgr(254, 254, 254));
  EXPECT_EQ(out[5], bgr(254, 254, 254));
  EXPECT_EQ(out[0], bgr(0, 0, 0));
  EXPECT_EQ(out[1], bgr(0, 0, 0));
  EXPECT_EQ(out[6], bgr(178, 178, 255));
  EXPECT_EQ(out[2], bgr(0, 0, 178));
  std::vector<uint32_t> one(4, 9);
  cap_i420_to_rgb32(src, one.data(), 4, 1);  // height 1: no row pair
  EXPECT_EQ(one, std::vector<uint32_t>(4, 9));
}

TEST(CaptureConvert, RgbDepths) {
  struct c16 {
    uint16_t v;
    uint32_t want;
  };
  const c16 cases[] = {{0x7FFF, bgr(248, 248, 248, 0x55)}, {0x001F, bgr(248, 0, 0, 0x55)},
                       {0x03E0, bgr(0, 248, 0, 0x55)},     {0x7C00, bgr(0, 0, 248, 0x55)},
                       {0x8421, bgr(8, 8, 8, 0x55)},       {0x0000, bgr(0, 0, 0, 0x55)}};
  for (const c16& c : cases) {
    const uint8_t src[2] = {static_cast<uint8_t>(c.v & 255), static_cast<uint8_t>(c.v >> 8)};
    uint32_t out = 0x55000000u;
    cap_rgb16_to_rgb32(src, &out, 1);
    EXPECT_EQ(out, c.want) << std::hex << c.v;
  }
  const uint8_t s24[6] = {1, 2, 3, 4, 5, 6};
  uint32_t o24[2] = {0, 0};
  cap_rgb24_to_rgb32(s24, o24, 2);
  EXPECT_EQ(o24[0], bgr(1, 2, 3, 0));
  EXPECT_EQ(o24[1], bgr(4, 5, 6, 0));
  const uint8_t s32[4] = {9, 8, 7, 200};
  uint32_t o32 = 0;
  cap_rgb32_copy(s32, &o32, 1);
  EXPECT_EQ(o32, bgr(9, 8, 7, 200));
}

TEST(CaptureConvert, FrameLengthsByFormat) {
  struct c {
    int32_t kind, bits, w, h;
    int64_t want;
  };
  const c cases[] = {{CAP_FMT_YUY2, 16, 320, 240, 153600}, {CAP_FMT_UYVY, 16, 3, 2, 8},
                     {CAP_FMT_I420, 12, 4, 2, 12},         {CAP_FMT_I420, 12, 5, 3, 19},
                     {CAP_FMT_RGB, 16, 10, 2, 40},         {CAP_FMT_RGB, 24, 10, 2, 60},
                     {CAP_FMT_RGB, 32, 10, 2, 80},         {CAP_FMT_RGB, 8, 10, 2, 0},
                     {CAP_FMT_UNKNOWN, 16, 10, 2, 0},      {CAP_FMT_YUY2, 16, 0, 2, 0}};
  for (const c& k : cases)
    EXPECT_EQ(cap_frame_bytes(k.kind, k.bits, k.w, k.h), k.want) << k.kind << " " << k.w;
}

// The source over the synthetic device, on a small output.
class CaptureSource : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  int32_t old_w = screen_width, old_h = screen_height, old_res = app_resolution_index;
  int32_t old_time = eng_time_ms;
  uint32_t* old_work[6];
  std::vector<std::vector<uint32_t>> work;
  std::vector<uint32_t> frame;
  capture_params params{};
  input_record in{};

  void SetUp() override {
    if (!coltab) gfx_init();
    cfg_reset();
    std::memcpy(old_work, frame_pool.frame_work, sizeof old_work);
  }
  void TearDown() override {
    send(SRC_MSG_SHUTDOWN);
    capture_ring_release();
    plat_capture_set_test_device(nullptr);
    imgcache_clear();
    std::memcpy(frame_pool.frame_work, old_work, sizeof old_work);
    screen_width = old_w;
    screen_height = old_h;
    app_resolution_index = old_res;
    eng_time_ms = old_time;
    cfg_reset();
  }
  void output(int32_t w, int32_t h, int32_t res_index = 6) {
    screen_width = w;
    screen_height = h;
    app_resolution_index = res_index;
    const size_t n = static_cast<size_t>(w) * (h + 1);
    work.assign(6, std::vector<uint32_t>(n, 0));
    for (int r = 0; r < 6; ++r) frame_pool.frame_work[r] = work[r].data();
    frame.assign(n, 0);
  }
  void device(int32_t w, int32_t h, int32_t kind = plat_cap_yuy2, int32_t bits = 16) {
    plat_capture_test_device d;
    d.width = w;
    d.height = h;
    d.kind = kind;
    d.bits = bits;
    plat_capture_set_test_device(&d);
  }
  int send(int32_t msg, uint8_t row = 0, const char* line = nullptr) {
    source_ctx ctx{};
    ctx.row = row;
    ctx.name = "capture";
    ctx.params = &params;
    ctx.line = line;
    ctx.input = &in;
    ctx.write_line = [](const char* l) { lines().emplace_back(l); };
    uint32_t* f = frame.data();
    ctx.frame = &f;
    capture_proc(msg, &ctx);
    EXPECT_EQ(ctx.live_block, &capture_live);
    EXPECT_EQ(ctx.block_size, 24);
    if (msg == SRC_MSG_RENDER && f != frame.data()) {
      // Follow an exchange with the row's work frame as the host does.
      for (int k = 0; k < 6; ++k)
        if (frame_pool.frame_work[k] == frame.data()) {
          std::swap(work[k], frame);
          frame_pool.frame_work[k] = work[k].data();
        }
    }
    return ctx.init_error;
  }
  static std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
  }
  int init() { return send(SRC_MSG_INIT); }
  void reset() {
    send(SRC_MSG_RESET);
    params = capture_live;
  }
  const uint32_t* slot(int32_t i) const { return capture_ring.frames[i]; }
  // The scaled path at the capture's own size shows slot row h - 1 - y as output row y.
  bool shows_slot(int32_t i) const {
    const int32_t w = screen_width, h = screen_height;
    for (int32_t y = 0; y < h; ++y)
      if (std::memcmp(frame.data() + static_cast<size_t>(y) * w, slot(i) + (h - 1 - y) * w,
                      static_cast<size_t>(w) * 4))
        return false;
    return true;
  }
};

TEST_F(CaptureSource, BufferSizeKeyClampsAndDefaults) {
  struct c {
    const char* line;
    int32_t want;
  };
  const c cases[] = {{nullptr, 16}, {"capture_buffer_size=500", 128},
                     {"capture_buffer_size", 1}, {"capture_buffer_size=0", 1},
                     {"capture_buffer_size=7", 7}};
  output(64, 48);
  device(64, 48);
  for (const c& k : cases) {
    cfg_reset();
    if (k.line) cfg_add_line(k.line);
    ASSERT_EQ(init(), 0) << (k.line ? k.line : "absent");
    EXPECT_EQ(capture_ring.size, k.want);
    for (int32_t i = 0; i < capture_ring_max; ++i)
      EXPECT_EQ(capture_ring.frames[i] != nullptr, i < k.want) << i;
    send(SRC_MSG_SHUTDOWN);
  }
}

TEST_F(CaptureSource, FrameDelayOneShowsThePreviousSlot) {
  output(64, 48);
  device(64, 48);
  cfg_add_line("capture_buffer_size=4");
  ASSERT_EQ(init(), 0);
  reset();
  // Before any frame the chosen slot is black.
  send(SRC_MSG_RENDER);
  EXPECT_TRUE(shows_slot(0));
  EXPECT_EQ(frame[0] & 0xFFFFFFu, 0u);
  ASSERT_EQ(plat_capture_test_emit(6), 1);  // wraps the ring: newest is slot 6 mod 4 = 2
  ASSERT_EQ(capture_ring.newest.load(), 2);
  send(SRC_MSG_RENDER);
  EXPECT_TRUE(shows_slot(2));
  EXPECT_NE(std::memcmp(slot(2), slot(1), 64 * 48 * 4), 0);  // the device's frames move
  struct c {
    int32_t delay, want;
  };
  for (const c& k : {c{1, 1}, c{2, 0}, c{3, 3}, c{4, 2}, c{32, 2}, c{-1, 3},
                     c{-2147483647 - 1, 2}, c{2147483647, 3}}) {
    params.frame_delay = k.delay;
    send(SRC_MSG_RENDER);
    EXPECT_TRUE(shows_slot(k.want)) << "delay " << k.delay;
  }
}

TEST_F(CaptureSource, SteppingWalksTheFrozenHistory) {
  output(32, 16);
  device(32, 16);
  cfg_add_line("capture_buffer_size=3");
  ASSERT_EQ(init(), 0);
  reset();
  plat_capture_test_emit(1);  // newest 1
  in = {};
  in.kind = 2;
  in.key = 'C';
  send(SRC_MSG_INPUT);
  EXPECT_EQ(capture_ring.frozen.load(), 1);
  EXPECT_EQ(params.position, 1);
  plat_capture_test_emit(2);  // dropped while frozen
  EXPECT_EQ(capture_ring.newest.load(), 1);
  in.key = 'F';
  send(SRC_MSG_INPUT);
  for (int32_t want : {2, 0, 1, 2}) {
    send(SRC_MSG_RENDER);
    EXPECT_TRUE(shows_slot(want)) << want;
  }
  in.key = 'B';
  send(SRC_MSG_INPUT);
  EXPECT_EQ(params.step_forward, 0);
  for (int32_t want : {1, 0, 2}) {
    send(SRC_MSG_RENDER);
    EXPECT_TRUE(shows_slot(want)) << want;
  }
  in.key = 'C';
  send(SRC_MSG_INPUT);  // unfrozen: writing resumes after the old newest
  plat_capture_test_emit(1);
  EXPECT_EQ(capture_ring.newest.load(), 2);
}

TEST_F(CaptureSource, RowsCountedThroughCopyAndClose) {
  output(32, 16);
  device(32, 16);
  ASSERT_EQ(init(), 0);
  plat_capture_test_emit(1);
  EXPECT_EQ(capture_ring.newest.load(), 0);  // no row runs it: dropped
  reset();                            // row 0
  EXPECT_EQ(capture_ring.users.load(), 1);
  send(SRC_MSG_ROW_COPIED, 1);        // copied into row 1
  EXPECT_EQ(capture_ring.users.load(), 2);
  send(SRC_MSG_CLOSE, 0);             // row 0 leaves; row 1 still shows live video
  EXPECT_EQ(capture_ring.users.load(), 1);
  plat_capture_test_emit(1);
  EXPECT_EQ(capture_ring.newest.load(), 1);
  send(SRC_MSG_CLOSE, 1);
  send(SRC_MSG_CLOSE, 1);             // a stray close never goes below 0
  EXPECT_EQ(capture_ring.users.load(), 0);
  plat_capture_test_emit(1);
  EXPECT_EQ(capture_ring.newest.load(), 1);
}

TEST_F(CaptureSource, ShortFramesAreDroppedNotRead) {
  output(32, 16);
  plat_capture_test_device d;
  d.width = 32;
  d.height = 16;
  d.kind = plat_cap_i420;
  d.bits = 12;
  d.short_frames = 1;
  plat_capture_set_test_device(&d);
  ASSERT_EQ(init(), 0);
  reset();
  plat_capture_test_emit(3);
  EXPECT_EQ(capture_ring.newest.load(), 0);
  EXPECT_EQ(capture_ring.dropped_short.load(), 3);
  // A frame of the right length is taken; a longer buffer is fine too.
  std::vector<uint8_t> ok(32 * 16 * 3 / 2 + 10, 128);
  capture_on_frame(ok.data(), static_cast<int64_t>(ok.size()));
  EXPECT_EQ(capture_ring.newest.load(), 1);
  capture_on_frame(nullptr, 1000);
  capture_on_frame(ok.data(), 32 * 16 * 3 / 2 - 1);
  EXPECT_EQ(capture_ring.newest.load(), 1);
}

TEST_F(CaptureSource, FormatsStoreTheBottomRowFirst) {
  // Each kind's synthetic frame through the ring equals the converter's output of the same
  // bytes with rows turned over (I420 turns itself).
  struct c {
    int32_t kind, bits;
  };
  output(16, 8);
  for (const c& k : {c{plat_cap_yuy2, 16}, c{plat_cap_uyvy, 16}, c{plat_cap_i420, 12},
                     c{plat_cap_rgb, 16}, c{plat_cap_rgb, 24}, c{plat_cap_rgb, 32}}) {
    device(16, 8, k.kind, k.bits);
    ASSERT_EQ(init(), 0) << k.kind << "/" << k.bits;
    reset();
    plat_capture_test_emit(1);
    plat_capture_format fmt;
    fmt.width = 16;
    fmt.height = 8;
    fmt.kind = k.kind;
    fmt.bits = k.bits;
    fmt.frame_bytes = static_cast<int32_t>(cap_frame_bytes(k.kind, k.bits, 16, 8));
    std::vector<uint8_t> bytes(static_cast<size_t>(fmt.frame_bytes));
    plat_capture_test_pattern(fmt, 0, bytes.data());
    std::vector<uint32_t> want(16 * 8, 0);
    const int64_t row = fmt.frame_bytes / 8;
    for (int32_t y = 0; y < 8; ++y) {
      uint32_t* d = want.data() + (7 - y) * 16;
      const uint8_t* s = bytes.data() + y * row;
      if (k.kind == plat_cap_yuy2) cap_yuv422_to_rgb32(s, d, 16, 1, 0);
      if (k.kind == plat_cap_uyvy) cap_yuv422_to_rgb32(s, d, 16, 1, 1);
      if (k.kind == plat_cap_rgb && k.bits == 16) cap_rgb16_to_rgb32(s, d, 16);
      if (k.kind == plat_cap_rgb && k.bits == 24) cap_rgb24_to_rgb32(s, d, 16);
      if (k.kind == plat_cap_rgb && k.bits == 32) cap_rgb32_copy(s, d, 16);
    }
    if (k.kind == plat_cap_i420) cap_i420_to_rgb32(bytes.data(), want.data(), 16, 8);
    EXPECT_EQ(std::memcmp(slot(1), want.data(), want.size() * 4), 0) << k.kind << "/" << k.bits;
    send(SRC_MSG_SHUTDOWN);
  }
}

TEST_F(CaptureSource, UnknownFormatIsRefusedWithItsLine) {
  output(32, 16);
  device(32, 16, plat_cap_rgb, 8);
  const int mark = log_count();
  EXPECT_EQ(init(), 1);
  EXPECT_TRUE(testsup::log_has_since(mark, "capture format RGB (8 bits)"));
  EXPECT_TRUE(testsup::log_has_since(
      mark, "capture error: please use uncompressed 16,24,32 bit RGB, UYVY, YUY2 or I420 modes."));
  EXPECT_EQ(capture_ring.initialised.load(), 0);
  send(SRC_MSG_RESET);
  frame.assign(frame.size(), 0xFFFFFFFFu);
  send(SRC_MSG_RENDER);  // an uninitialised ring renders black
  EXPECT_EQ(frame[0], 0u);
}

TEST_F(CaptureSource, NoCameraFailsInitWithTheConnectLine) {
  output(32, 16);
  cfg_add_line("capture_device=12");
  const int mark = log_count();
  EXPECT_EQ(init(), 1);
  EXPECT_TRUE(testsup::log_has_since(mark, "error driver connect"));
}

TEST_F(CaptureSource, FlipAndLetterboxFollowTheFrameSize) {
  // Sizes under and over 640 x 480: the old fixed rows would write past a smaller frame.
  struct c {
    int32_t w, h, band;
  };
  for (const c& k : {c{320, 240, 30}, c{800, 600, 75}, c{96, 54, 0}}) {
    output(k.w, k.h);
    device(k.w, k.h, plat_cap_rgb, 32);
    cfg_reset();
    cfg_add_line("capture_flip_vert");
    ASSERT_EQ(init(), 0);
    reset();
    plat_capture_test_emit(1);
    send(SRC_MSG_RENDER);
    // Flipped after the upright scaling: output row y is slot row y.
    for (int32_t y : {0, k.h / 2, k.h - 1})
      EXPECT_EQ(std::memcmp(frame.data() + y * k.w, slot(1) + y * k.w, k.w * 4), 0) << y;
    in = {};
    in.kind = 2;
    in.key = 'W';
    send(SRC_MSG_INPUT);
    send(SRC_MSG_RENDER);
    for (int32_t y = 0; y < k.h; ++y) {
      bool black = true;
      for (int32_t x = 0; x < k.w; ++x) black &= (frame[y * k.w + x] & 0xFFFFFF) == 0;
      const bool in_band = y < k.band || y >= k.h - k.band;
      if (in_band) EXPECT_TRUE(black) << k.w << " row " << y;
      else EXPECT_FALSE(black) << k.w << " row " << y;
    }
    in.key = 'Q';
    send(SRC_MSG_INPUT);  // wide full on top: the letterbox middle fills the frame again
    send(SRC_MSG_RENDER);
    for (int32_t y : {0, k.h - 1}) {
      bool black = true;
      for (int32_t x = 0; x < k.w; ++x) black &= (frame[y * k.w + x] & 0xFFFFFF) == 0;
      EXPECT_FALSE(black) << k.w << " row " << y;
    }
    in.key = 'W';
    send(SRC_MSG_INPUT);
    in.key = 'Q';
    send(SRC_MSG_INPUT);
    send(SRC_MSG_SHUTDOWN);
  }
}

TEST_F(CaptureSource, DoubledPathMeshesOnTheDefaultOutput) {
  output(640, 480, 0);
  device(320, 240, plat_cap_rgb, 32);
  ASSERT_EQ(init(), 0);
  EXPECT_EQ(capture_state.path, capture_path_doubled);
  reset();
  plat_capture_test_emit(1);
  const uint32_t* s = slot(1);
  // Capture row 239 (the top) becomes output rows 0 and 1.
  const uint32_t p0 = s[239 * 320], p1 = s[239 * 320 + 1];
  struct c {
    int32_t mode;
    uint32_t row0[4], row1[4];
  };
  const uint32_t b0 = s[238 * 320], b1 = s[238 * 320 + 1];
  const c cases[] = {{0, {p0, p0, p1, p1}, {p0, p0, p1, p1}},
                     {2, {p0, p1, p1, p0}, {p1, p0, p0, p1}},
                     {3, {p0, b0, p1, b1}, {p1, b1, p0, b0}}};
  for (const c& k : cases) {
    params.display_320240 = k.mode;
    send(SRC_MSG_RENDER);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(frame[i], k.row0[i]) << k.mode << " " << i;
      EXPECT_EQ(frame[640 + i], k.row1[i]) << k.mode << " " << i;
    }
  }
  // Direct and scaled paths by size.
  send(SRC_MSG_SHUTDOWN);
  device(640, 480, plat_cap_rgb, 32);
  ASSERT_EQ(init(), 0);
  EXPECT_EQ(capture_state.path, capture_path_direct);
  send(SRC_MSG_SHUTDOWN);
  app_resolution_index = 2;
  ASSERT_EQ(init(), 0);
  EXPECT_EQ(capture_state.path, capture_path_scaled);
}

TEST_F(CaptureSource, LinesKeysAndWheel) {
  output(32, 16);
  device(64, 32);
  cfg_add_line("capture_buffer_size=8");
  ASSERT_EQ(init(), 0);
  reset();
  EXPECT_EQ(params.display_320240, 1);
  send(SRC_MSG_LOAD_LINE, 0, "320240_display_mesh4x4");
  send(SRC_MSG_LOAD_LINE, 0, "frame_delay,5");
  send(SRC_MSG_LOAD_LINE, 0, "frame_delayx,9");
  send(SRC_MSG_LOAD_LINE, 0, "unknown,1");
  EXPECT_EQ(params.display_320240, 3);
  EXPECT_EQ(params.frame_delay, 5);
  lines().clear();
  send(SRC_MSG_SAVE);
  EXPECT_EQ(lines(), (std::vector<std::string>{"320240_display_mesh4x4", "frame_delay,5"}));
  in = {};
  in.kind = 2;
  in.left_ctrl = in.ctrl = 1;
  const int32_t delays[10] = {0, 1, 2, 3, 4, 6, 8, 12, 16, 32};
  for (int d = 0; d < 10; ++d) {
    in.key = static_cast<uint8_t>('0' + d);
    send(SRC_MSG_INPUT);
    EXPECT_EQ(params.frame_delay, delays[d]);
  }
  in = {};
  in.kind = 3;
  in.wheel = 2;
  send(SRC_MSG_INPUT);
  EXPECT_EQ(params.frame_delay, 7);  // 32 - 2, clamped to the ring
  in.wheel = 100;
  send(SRC_MSG_INPUT);
  EXPECT_EQ(params.frame_delay, 0);
  in.wheel = -3;
  send(SRC_MSG_INPUT);
  EXPECT_EQ(params.frame_delay, 3);
  in = {};
  in.kind = 2;
  for (char k : {'R', 'B', 'F'}) {
    in.key = static_cast<uint8_t>(k);
    send(SRC_MSG_INPUT);
  }
  EXPECT_EQ(params.random_frame + params.step_back + params.step_forward, 1);
  EXPECT_EQ(params.step_forward, 1);
  in.key = '1';
  send(SRC_MSG_INPUT);
  EXPECT_EQ(params.display_320240, 0);
  // Z: the 64 x 32 capture covers the 32 x 16 output, so the window view turns on and the
  // mouse moves it over the picture.
  in.key = 'Z';
  send(SRC_MSG_INPUT);
  EXPECT_EQ(params.window_view, 1);
  params.step_forward = 0;
  params.frame_delay = 0;
  plat_capture_test_emit(1);
  in = {};
  in.mouse_x = 31;
  in.mouse_y = 0;
  send(SRC_MSG_RENDER);
  // Top right of the view shows the top right of the picture: slot row 31, column 32.
  EXPECT_EQ(frame[0], slot(1)[31 * 64 + 32]);
  EXPECT_EQ(frame[15 * 32 + 31], slot(1)[16 * 64 + 63]);
}

}  // namespace

namespace {
TEST(CaptureConvert, FastConvertersMatchTheReferences) {
  cap_yuv_tables_build();
  uint32_t s = 12345;
  auto next = [&] {
    s = s * 214013u + 2531011u;
    return static_cast<uint8_t>(s >> 16);
  };
  // Widths that are not a multiple of any vector width, odd heights, and a 1366 x 768 frame.
  const int32_t sizes[][2] = {{2, 2}, {7, 3}, {33, 5}, {66, 9}, {1366, 768}};
  for (const auto& sz : sizes) {
    const int32_t w = sz[0], h = sz[1];
    for (int32_t kind : {CAP_FMT_YUY2, CAP_FMT_UYVY, CAP_FMT_I420}) {
      std::vector<uint8_t> src(static_cast<size_t>(cap_frame_bytes(kind, 16, w, h)));
      for (auto& b : src) b = next();
      std::vector<uint32_t> a(static_cast<size_t>(w) * h), b(a.size());
      for (size_t i = 0; i < a.size(); ++i) a[i] = b[i] = static_cast<uint32_t>(next()) << 24 | i;
      if (kind == CAP_FMT_I420) {
        cap_i420_to_rgb32(src.data(), a.data(), w, h);
        cap_i420_to_rgb32_ref(src.data(), b.data(), w, h);
      } else {
        cap_yuv422_to_rgb32(src.data(), a.data(), w, h, kind == CAP_FMT_UYVY);
        cap_yuv422_to_rgb32_ref(src.data(), b.data(), w, h, kind == CAP_FMT_UYVY);
      }
      ASSERT_EQ(a, b) << kind << " " << w << "x" << h;
    }
  }
}
}  // namespace

namespace {
// The first row that renders the source in a step gives the picture its next frame; the tick
// of the next step, before any row renders (and reads it), puts that frame in place.
TEST_F(CaptureSource, LivePictureRefreshesOncePerEngineStep) {
  output(32, 16);
  device(32, 16);
  ASSERT_EQ(init(), 0);
  reset();
  image* live = imgcache_find("<live-capture>");
  ASSERT_NE(live, nullptr);
  ASSERT_EQ(live->width, 32);
  const auto* px = reinterpret_cast<const uint32_t*>(live->pixels);
  const auto shows = [&](const std::vector<uint32_t>& f) {
    for (int i = 0; i < 32 * 16; ++i)
      if (px[i] != (f[i] | 0xFF000000u)) return false;
    return true;
  };
  eng_time_ms = 500;
  plat_capture_test_emit(1);
  send(SRC_MSG_RENDER);
  const std::vector<uint32_t> first = frame;
  EXPECT_FALSE(shows(first));  // not while rows may still read it
  send(SRC_MSG_TICK);
  EXPECT_TRUE(shows(first));
  // A second row in the same step leaves it alone; the next step refreshes it.
  plat_capture_test_emit(1);
  send(SRC_MSG_RENDER, 1);
  send(SRC_MSG_TICK);
  EXPECT_TRUE(shows(first));
  eng_time_ms = 540;
  send(SRC_MSG_RENDER, 1);
  EXPECT_TRUE(shows(first));
  send(SRC_MSG_TICK, 1);
  EXPECT_TRUE(shows(frame));
  EXPECT_FALSE(shows(first));
}
}  // namespace

namespace {
TEST_F(CaptureSource, OutputResizedAfterInitRendersBlack) {
  output(32, 16);
  device(32, 16);
  ASSERT_EQ(init(), 0);
  reset();
  plat_capture_test_emit(1);
  output(64, 32);  // the tables were made for 32 x 16
  frame.assign(frame.size(), 0xFFFFFFFFu);
  send(SRC_MSG_RENDER);
  for (size_t i = 0; i < 64 * 32; ++i) ASSERT_EQ(frame[i], 0u) << i;
}
}  // namespace

namespace {
// Two rows render on their own threads while the device thread fills the ring.
class CaptureThreads : public CaptureSource {};

TEST_F(CaptureThreads, DeviceStreamsWhileTwoRowsRender) {
  output(64, 48);
  device(64, 48, plat_cap_i420, 12);
  ASSERT_EQ(init(), 0);
  reset();
  send(SRC_MSG_RESET, 1);
  ASSERT_EQ(capture_ring.users.load(), 2);
  auto render_row = [](uint8_t row, capture_params p, std::vector<uint32_t>* out) {
    input_record local{};
    for (int i = 0; i < 150; ++i) {
      source_ctx ctx{};
      ctx.row = row;
      ctx.params = &p;
      ctx.input = &local;
      uint32_t* f = out->data();
      ctx.frame = &f;
      capture_proc(SRC_MSG_RENDER, &ctx);
      p.frame_delay = i & 3;
    }
  };
  std::vector<uint32_t> f1(64 * 49), f2(64 * 49);
  std::thread a(render_row, 1, params, &f1);
  std::thread b(render_row, 2, params, &f2);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(plat_capture_test_emit(1), 1);
  a.join();
  b.join();
  EXPECT_EQ(capture_ring.newest.load(), 100 % 16);
  EXPECT_EQ(plat_capture_test_sent(), 100);
}
}  // namespace
