// The two-picture overlay source driven through its procedure with cleared contexts: list
// loading, rendering in row 0 at 1280x720, keys, parameter lines round-tripping through save
// and load, the empty list, and keyed blends outside the rows that own a luma-key slot.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/input.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "gfx/coltab.h"
#include "gfx/imgcache.h"
#include "sources/media/alfapic.h"
#include "tests/jpeg_encode.h"
#include "tests/test_support.h"

namespace {
// A file-level list, because collect_line gets nothing but the line and so has no other place to
// put it. It grows until someone clears it.
std::vector<std::string> saved_lines;
void collect_line(const char* line) { saved_lines.emplace_back(line); }

// Builds a JPEG from a red ramp across, a green ramp down and a 16-pixel checkerboard in blue. The
// seed makes pictures tell apart: green starts at 70 for seed 1 and at 140 for seed 2, and the
// darker blue squares are 90 and 140.
std::string picture(int w, int h, int seed) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = static_cast<uint8_t>(x * 255 / w);
      p[1] = static_cast<uint8_t>((y * 255 / h + seed * 70) & 255);
      p[2] = static_cast<uint8_t>(((x / 16 + y / 16) & 1) ? 230 : 40 + seed * 50);
    }
  return testsup::jpeg_encode(w, h, 3, px.data(), 90);
}

// Swaps the engine's global screen size, work frames and picture cache for known ones around each
// test. The vectors own the pixels and frame_pool only borrows pointers to them, so the two must
// be kept in step whenever buffers change hands.
class Alfapic : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  // Read when the fixture is constructed, which is before SetUp overwrites the screen size.
  int32_t old_w = screen_width, old_h = screen_height, old_time = eng_time_ms;
  uint32_t* old_work[6];
  std::vector<std::vector<uint32_t>> work;
  std::vector<uint32_t> frame;
  alfapic_params params{};

  void SetUp() override {
    pack_close();
    imgcache_clear();
    alfapic_pictures_release();
    screen_width = 1280;
    screen_height = 720;
    if (!coltab) gfx_init();
    std::memcpy(old_work, frame_pool.frame_work, sizeof old_work);
    work.assign(6, std::vector<uint32_t>(1280 * 721, 0));
    for (int r = 0; r < 6; ++r) frame_pool.frame_work[r] = work[r].data();
    frame.assign(1280 * 721, 0);
  }
  void TearDown() override {
    // The old pointers go back before the work vectors are destroyed with the fixture; otherwise
    // the pool would keep pointing at freed memory.
    std::memcpy(frame_pool.frame_work, old_work, sizeof old_work);
    imgcache_clear();
    alfapic_pictures_release();
    screen_width = old_w;
    screen_height = old_h;
    eng_time_ms = old_time;
  }
  void write_list() {
    testsup::write_file("dat/alfapic/one.jpg", picture(640, 360, 1));
    testsup::write_file("dat/alfapic/two.jpg", picture(1600, 900, 2));
    testsup::write_file("dat/alfapic/list.txt", "one.jpg\r\ntwo.jpg\r\nmissing.jpg\r\n");
  }
  // Sends one message with a freshly cleared context, so nothing carries over between calls except
  // params, the frame and the source's own globals. The frame goes in through a local pointer that
  // the source may replace. Every message, whatever its kind, must also report the live block and
  // its size.
  int send(int32_t msg, uint8_t row = 0, const char* line = nullptr, input_record* in = nullptr) {
    source_ctx ctx{};
    ctx.row = row;
    ctx.name = "alfapic";
    ctx.params = &params;
    ctx.line = line;
    ctx.input = in;
    ctx.write_line = collect_line;
    uint32_t* f = frame.data();
    ctx.frame = &f;
    int r = alfapic_proc(msg, &ctx);
    EXPECT_EQ(ctx.live_block, &alfapic_live);
    EXPECT_EQ(ctx.block_size, static_cast<int32_t>(sizeof(alfapic_params)));
    if (msg == SRC_MSG_RENDER && f != frame.data()) {
      // The source exchanged the frame with the row's work frame: follow it like the host.
      std::vector<uint32_t> shown(f, f + 1280 * 721);
      // After an exchange the pool holds the buffer that frame owns, and f points into a work
      // vector. Swapping the vectors makes ownership follow the pointers. The shown pixels were
      // copied beforehand, so they end up in frame whichever vector owned them.
      for (int k = 0; k < 6; ++k)
        if (frame_pool.frame_work[k] == frame.data()) std::swap(work[k], frame);
      frame.assign(shown.begin(), shown.end());
      for (int k = 0; k < 6; ++k) frame_pool.frame_work[k] = work[k].data();
    }
    return r;
  }
  // The reset message writes the defaults to alfapic_live, not to the row's params, so they have
  // to be copied over.
  void reset_params() {
    send(SRC_MSG_RESET);
    params = alfapic_live;
  }
  std::vector<std::string> save() {
    saved_lines.clear();
    send(SRC_MSG_SAVE);
    return saved_lines;
  }
  // The top byte is masked off, so only the colour channels count.
  bool frame_black() const {
    for (size_t i = 0; i < 1280 * 720; ++i)
      if (frame[i] & 0x00FFFFFFu) return false;
    return true;
  }
};

TEST_F(Alfapic, ListLoadsPicturesAndPoolReadyAddsTheGroupAgain) {
  write_list();
  const int mark = log_count();
  send(SRC_MSG_INIT);
  EXPECT_EQ(alfapic_picture_count, 2);
  EXPECT_TRUE(testsup::log_has_since(mark, "error loading alfapic picture alfapic/missing.jpg"));
  send(SRC_MSG_POOL_READY);
  // An assert, since the next lines index entries 2 and 3.
  ASSERT_EQ(alfapic_picture_count, 4);
  EXPECT_EQ(alfapic_pictures[2], alfapic_pictures[0]);
  EXPECT_EQ(alfapic_pictures[3], alfapic_pictures[1]);
  EXPECT_STREQ(imgcache_name_of(alfapic_pictures[1]), "alfapic/two.jpg");
  // Keys on the row's copy: W steps through all four, Ctrl+W does nothing, Q wraps down.
  reset_params();
  input_record in{};
  in.kind = 2;
  in.key = 'W';
  for (int i = 1; i <= 4; ++i) {
    send(SRC_MSG_INPUT, 0, nullptr, &in);
    EXPECT_EQ(params.pic1, i % 4);
  }
  in.ctrl = 1;
  send(SRC_MSG_INPUT, 0, nullptr, &in);
  EXPECT_EQ(params.pic1, 0);
  in.ctrl = 0;
  in.key = 'Q';
  send(SRC_MSG_INPUT, 0, nullptr, &in);
  EXPECT_EQ(params.pic1, 3);
  in.key = 'Z';
  send(SRC_MSG_INPUT, 0, nullptr, &in);
  EXPECT_EQ(params.blend, 9);
  in.key = 'X';
  send(SRC_MSG_INPUT, 0, nullptr, &in);
  EXPECT_EQ(params.blend, 0);
}

TEST_F(Alfapic, RowZeroRendersMovingPicturesOver60Frames) {
  write_list();
  send(SRC_MSG_INIT);
  reset_params();
  // The clock is set before the lines are loaded, because loading them must leave time1_start at
  // 1000.
  eng_time_ms = 1000;
  for (const char* l : {"pic1,alfapic/one.jpg", "pic2,alfapic/two.jpg", "x1add,100",
                        "x1addt,2000", "time1_dur,3000", "xx1s,-500", "clear_bg,1",
                        "x2,512", "blend_mode,1", "level,90", "blend,0"})
    send(SRC_MSG_LOAD_LINE, 0, l);
  EXPECT_EQ(params.pic2, 1);
  EXPECT_EQ(params.time1_start, 1000);
  uint64_t last = 0;
  int changes = 0;
  for (int i = 0; i < 60; ++i) {
    // The last frame is at 1000 + 59 * 40 = 3360, still short of time1_start plus time1_dur, which
    // is 4000.
    eng_time_ms = 1000 + i * 40;
    send(SRC_MSG_RENDER);
    ASSERT_FALSE(frame_black()) << "frame " << i;
    uint64_t h = 1469598103934665603ull;
    // Hashes every seventh pixel. As 1280 is not a multiple of 7, the sampled columns shift from
    // row to row. Frame 0 has nothing to compare with, so at most 59 changes can be counted.
    for (size_t k = 0; k < 1280 * 720; k += 7) h = (h ^ frame[k]) * 1099511628211ull;
    if (i && h != last) ++changes;
    last = h;
  }
  // The path and the wobble can cancel for a frame or two; most frames move.
  EXPECT_GE(changes, 45);
}

TEST_F(Alfapic, ParameterLinesRoundTripThroughSaveAndLoad) {
  write_list();
  send(SRC_MSG_INIT);
  reset_params();
  std::vector<std::string> first = save();
  ASSERT_EQ(first.size(), 55u);
  EXPECT_EQ(first[0], "overlay,0");
  EXPECT_EQ(first[9], "pic1,alfapic/one.jpg");
  EXPECT_EQ(first[49], "roto1_scale,102s");
  // Give every numeric line its own value, then save, load into defaults and save again.
  int n = 1;
  for (const std::string& l : first) {
    std::string key = l.substr(0, l.find(','));
    // Pictures are saved by name, so a number would not be a valid value for them.
    if (key == "pic1" || key == "pic2") continue;
    // The counter advances only for lines that use it: overlay gets 3, clear_bg gets 1 without
    // using up a number, and the other 51 lines get 4 to 54. A trailing s is kept.
    std::string v = key == "clear_bg" ? "1" : std::to_string(n++ + 2) + (l.back() == 's' ? "s" : "");
    send(SRC_MSG_LOAD_LINE, 0, (key + "," + v).c_str());
  }
  send(SRC_MSG_LOAD_LINE, 0, "pic2,alfapic/two.jpg");
  std::vector<std::string> second = save();
  EXPECT_EQ(second[26], "pic2,alfapic/two.jpg");
  EXPECT_EQ(second[1], "clear_bg,1");
  // Back to defaults first, so that a line the loader ignored would show up as a difference in the
  // next save.
  reset_params();
  for (const std::string& l : second) send(SRC_MSG_LOAD_LINE, 0, l.c_str());
  EXPECT_EQ(save(), second);
  // Clamps and the rotation letter.
  for (const char* l : {"clear_bg,5", "overlay,300", "level,-3", "roto1_scale,80s", "unknown,4"})
    send(SRC_MSG_LOAD_LINE, 0, l);
  EXPECT_EQ(params.clear_bg, 1);
  EXPECT_EQ(params.overlay, 255);
  // Unlike overlay and clear_bg, level keeps a value below zero.
  EXPECT_EQ(params.level, -3);
  EXPECT_EQ(params.roto1_scale, 80);
}

// The procedure reads a message number from the low 8 bits alone: bits above them, which a
// sender may set, change nothing.
TEST_F(Alfapic, MessagesAreTheirLowEightBits) {
  write_list();
  send(SRC_MSG_INIT);
  reset_params();
  const std::vector<std::string> plain = save();
  // The low 8 bits of each value are zero, so OR leaves the message number intact. send compares
  // the whole number with SRC_MSG_RENDER, so its frame exchange step expects a render message
  // without high bits.
  for (const int32_t high : {0x100, 0x4200, 0x7FFFFF00}) {
    send(SRC_MSG_LOAD_LINE | high, 0, "overlay,77");
    EXPECT_EQ(params.overlay, 77) << high;
    saved_lines.clear();
    send(SRC_MSG_SAVE | high);
    ASSERT_EQ(saved_lines.size(), plain.size()) << high;
    EXPECT_EQ(saved_lines[0], "overlay,77") << high;
    // A value other than the default, so that a reset that did nothing would be noticed.
    alfapic_live.overlay = 55;
    send(SRC_MSG_RESET | high);
    EXPECT_EQ(alfapic_live.overlay, 0) << high;  // the default, "overlay,0" above
    params = alfapic_live;
  }
}

TEST_F(Alfapic, EmptyListRendersBlackAndSavesUnknown) {
  reset_params();
  // Starts from a coloured frame, so black afterwards proves that the render cleared it.
  std::fill(frame.begin(), frame.end(), 0x00123456u);
  params.blend_mode = 1;
  params.level = 100;
  const int mark = log_count();
  send(SRC_MSG_RENDER);
  EXPECT_TRUE(frame_black());
  EXPECT_TRUE(testsup::log_lines_since(mark).empty());
  std::vector<std::string> lines = save();
  EXPECT_EQ(lines[9], "pic1,unknown");
  EXPECT_EQ(lines[26], "pic2,unknown");
  // A marker value: a name that is not found must leave the index as it was.
  params.pic1 = 7;
  send(SRC_MSG_LOAD_LINE, 0, lines[9].c_str());
  send(SRC_MSG_LOAD_LINE, 0, lines[26].c_str());
  EXPECT_TRUE(testsup::log_has_since(mark, "Alfapic: image1 unknown not found"));
  EXPECT_TRUE(testsup::log_has_since(mark, "Alfapic: image2 unknown not found"));
  EXPECT_EQ(params.pic1, 7);
}

// Rows 4 and 5 have no luma-key slot of their own: keyed blends leave layer 1 alone there,
// while row 2 keys through slot 2.
TEST_F(Alfapic, KeyedBlendsOnlyInRowsWithTheirOwnSlot) {
  write_list();
  send(SRC_MSG_INIT);
  // Starts from defaults on each call and returns a copy of the frame. The clock stays put between
  // calls, so two results for the same row and blend can differ only through level; level 0 serves
  // as the reference.
  auto render_row = [&](uint8_t row, int blend, int level) {
    reset_params();
    for (std::string l : {"pic1,alfapic/one.jpg", "pic2,alfapic/two.jpg", "blend_mode,1"})
      send(SRC_MSG_LOAD_LINE, row, l.c_str());
    params.blend = blend;
    params.level = level;
    send(SRC_MSG_RENDER, row);
    return frame;
  };
  const auto plain4 = render_row(4, 1, 0);
  EXPECT_EQ(render_row(4, 1, 100), plain4);
  EXPECT_EQ(render_row(5, 2, 100), render_row(5, 2, 0));
  // The counterpart to the two checks above: in a row that does key, the level visibly changes the
  // picture.
  EXPECT_NE(render_row(2, 1, 200), render_row(2, 1, 0));
}

// Rotated layers stay inside the frame whatever the zoom.
TEST_F(Alfapic, RotatedLayerDraws) {
  write_list();
  send(SRC_MSG_INIT);
  reset_params();
  for (const char* l : {"pic1,alfapic/one.jpg", "on2,0", "roto1,1", "roto1_angle,100s",
                        "roto1_angle_add,2000s", "x1,512", "y1,512", "clear_bg,1"})
    send(SRC_MSG_LOAD_LINE, 0, l);
  eng_time_ms = 500;
  send(SRC_MSG_RENDER);
  EXPECT_FALSE(frame_black());
  EXPECT_EQ(frame[0] & 0x00FFFFFFu, 0u);  // corners stay clear at zoom 1
  // A scale far above the default of 102; only the fact that something is still drawn is checked.
  for (const char* l : {"roto1_scale,100000s"}) send(SRC_MSG_LOAD_LINE, 0, l);
  send(SRC_MSG_RENDER);
  EXPECT_FALSE(frame_black());
}
}  // namespace

namespace {
// The demo data carries the source's list and three pictures of its own group.
TEST(AlfapicContent, DataPackListLoadsItsPictures) {
  testsup::ScratchDir dir;
  imgcache_clear();
  alfapic_pictures_release();
  const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
  ASSERT_EQ(pack_open(pack.c_str()), 0);
  source_ctx ctx{};
  ctx.name = "alfapic";
  alfapic_proc(SRC_MSG_INIT, &ctx);
  alfapic_proc(SRC_MSG_POOL_READY, &ctx);
  // Three pictures listed twice, once by each message, while the cache holds each of them once.
  EXPECT_EQ(alfapic_picture_count, 6);
  EXPECT_EQ(imgcache_count_group("alfapic"), 3);
  // The second bound matters because a failed EXPECT does not stop the test, and the list could
  // then be shorter than three.
  for (int i = 0; i < 3 && i < alfapic_picture_count; ++i) {
    EXPECT_EQ(alfapic_pictures[i]->kind, 2);
    EXPECT_GT(alfapic_pictures[i]->width, 0);
  }
  if (alfapic_picture_count > 0) {
    EXPECT_GT(alfapic_pictures[0]->width, 1280);  // the sky pans
  }
  // There is no fixture here to tidy up, so the test itself drops the pack and the pictures that
  // later tests would otherwise find.
  pack_close();
  imgcache_clear();
  alfapic_pictures_release();
}
}  // namespace
