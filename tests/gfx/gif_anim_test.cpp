/*
 * Tests the writer that collects frames in the global gif_anim and saves them as an animated GIF.
 * The order of calls is begin, any number of added frames and saves, then close. Saved files are
 * read back as raw bytes and checked by walk, which parses the layout without help from the
 * library, and one test also decodes the pixels through gif_load. Tests that save work in a
 * scratch folder, so their relative file names stay out of the way.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/log.h"
#include "gfx/gif.h"
#include "gfx/gif_anim.h"
#include "tests/test_support.h"

namespace {
// The low byte is blue, then green, then red: x = 2, y = 1, k = 1 gives 0x3C1021. Keep x and y
// below 16, or one channel spills into the next.
std::vector<uint32_t> picture(int w, int h, int k) {
  std::vector<uint32_t> p(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p[size_t(y) * w + x] = uint32_t(x * 16 + k) | uint32_t(y * 16) << 8 | uint32_t(k * 60) << 16;
  return p;
}

std::vector<uint8_t> file_bytes(const char* path) {
  const std::string s = testsup::read_file(path);
  return {s.begin(), s.end()};
}

// Walks the animation's bytes, checking the fixed layout; returns the number of frames and
// the delay and loop bytes seen.
struct layout {
  int frames = 0;
  std::vector<int> delays;
  int loop = -1;
  bool ok = false;
};

// Low byte first: 0x2C, 0x01 reads as 300.
int u16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }

// Any mismatch returns early with ok still false, keeping what was read so far.
layout walk(const std::vector<uint8_t>& b, int w, int h) {
  layout L;
  const std::string head(b.begin(), b.begin() + 6);
  // The smallest file is 33 bytes: 13 of header and screen, 19 of loop extension and the trailer.
  // In 0x77 the top bit is clear, so there is no global colour table.
  if (b.size() < 33 || head != "GIF87a" || u16(b, 6) != w || u16(b, 8) != h || b[10] != 0x77 ||
      b[11] != 0 || b[12] != 0)
    return L;
  const uint8_t app[19] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A',
                           'P',  'E',  '2',  '.', '0', 0x03, 0x01};
  // Only the 16 fixed bytes are compared; the loop count at 29 and the terminator at 31 are
  // checked below.
  for (int i = 0; i < 16; ++i)
    if (b[13 + i] != app[i]) return L;
  L.loop = u16(b, 29);
  if (b[31] != 0) return L;
  size_t at = 32;
  while (at < b.size() && b[at] == 0x21) {
    if (b[at + 1] != 0xF9 || b[at + 2] != 4 || b[at + 3] != 0 || b[at + 6] != 0 || b[at + 7] != 0)
      return L;
    L.delays.push_back(u16(b, at + 4));
    at += 8;
    // Each image must cover the whole screen from 0, 0. Flags 0x87 mean a local table of 2^(7+1) =
    // 256 colours, hence the 768 bytes skipped next.
    if (b[at] != 0x2C || u16(b, at + 1) != 0 || u16(b, at + 3) != 0 || u16(b, at + 5) != w ||
        u16(b, at + 7) != h || b[at + 9] != 0x87)
      return L;
    at += 10 + 768;
    if (b[at] != 8) return L;
    ++at;
    while (at < b.size() && b[at] != 0) at += b[at] + 1;
    // The loop above hops over each length byte and its data, stopping on the zero terminator,
    // which is stepped over here.
    ++at;
    ++L.frames;
  }
  // The trailer must be the very last byte, so leftover data fails too.
  L.ok = at + 1 == b.size() && b[at] == 0x3B;
  return L;
}
}  // namespace

TEST(GifAnim, ThreeFramesHaveTheDocumentedLayout) {
  testsup::ScratchDir dir;
  ASSERT_EQ(gif_anim_begin(16, 16, 0), 1);
  // The temporary picture dies at the end of the statement, so its pointer is good only during the
  // call.
  for (int k = 0; k < 3; ++k) ASSERT_EQ(gif_anim_add_frame(picture(16, 16, k).data(), 4), 1);
  ASSERT_EQ(gif_anim_save("a.gif"), 1);
  gif_anim_close();
  const layout L = walk(file_bytes("a.gif"), 16, 16);
  EXPECT_TRUE(L.ok);
  EXPECT_EQ(L.frames, 3);
  EXPECT_EQ(L.loop, 0);
  EXPECT_EQ(L.delays, (std::vector<int>{4, 4, 4}));
  int st = -1;
  testsup::run_command("ffprobe -v error -count_frames -show_entries stream=nb_read_frames "
                       "-of csv=p=0 a.gif", &st);
  // An outside decoder must accept the file too; only its exit status is checked, not its frame
  // count.
  EXPECT_EQ(st, 0);
}

TEST(GifAnim, LoopAndDelayKeepTheirLow16Bits) {
  testsup::ScratchDir dir;
  struct row {
    int loop, delay, want_loop, want_delay;
  };
  for (const row& r : {row{65535, 300, 65535, 300}, row{65536 + 7, 65536 + 5, 7, 5}}) {
    // The second row begins while the first animation is still open. Expecting a single delay
    // proves that begin drops the earlier frame.
    ASSERT_EQ(gif_anim_begin(3, 2, r.loop), 1);
    ASSERT_EQ(gif_anim_add_frame(picture(3, 2, 1).data(), r.delay), 1);
    ASSERT_EQ(gif_anim_save("b.gif"), 1);
    const std::vector<uint8_t> b = file_bytes("b.gif");
    const layout L = walk(b, 3, 2);
    EXPECT_TRUE(L.ok);
    EXPECT_EQ(L.loop, r.want_loop);
    EXPECT_EQ(L.delays, std::vector<int>{r.want_delay});
  }
  gif_anim_close();
}

TEST(GifAnim, SavingTwiceWritesAllFramesAndTheFramesDecode) {
  testsup::ScratchDir dir;
  ASSERT_EQ(gif_anim_begin(16, 8, 2), 1);
  ASSERT_EQ(gif_anim_add_frame(picture(16, 8, 0).data(), 1), 1);
  ASSERT_EQ(gif_anim_save("one.gif"), 1);
  // A save leaves the animation open, so this frame joins the first and two.gif holds both.
  ASSERT_EQ(gif_anim_add_frame(picture(16, 8, 3).data(), 2), 1);
  ASSERT_EQ(gif_anim_save("two.gif"), 1);
  gif_anim_close();
  EXPECT_EQ(walk(file_bytes("one.gif"), 16, 8).frames, 1);
  const layout L = walk(file_bytes("two.gif"), 16, 8);
  EXPECT_TRUE(L.ok);
  EXPECT_EQ(L.frames, 2);
  // Few colours (every pixel of a frame falls in its own cell): read back exactly.
  gif_file* f = gif_load("two.gif");
  ASSERT_NE(f, nullptr);
  int images = 0;
  for (int i = 0; i < f->block_count; ++i) {
    const gif_image* img = f->blocks[i]->image;
    // Extension blocks carry no image and are passed over.
    if (!img) continue;
    // The frames were drawn with k = 0 and k = 3, hence images * 3. Each has 16 * 8 = 128 colours,
    // which fit in a palette of 256.
    const std::vector<uint32_t> want = picture(16, 8, images * 3);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) {
        const gif_colour& c = img->palette->entries[img->rows[y][x]];
        ASSERT_EQ(uint32_t(c.blue) | uint32_t(c.green) << 8 | uint32_t(c.red) << 16,
                  want[size_t(y) * 16 + x] & 0xFFFFFFu)
            << images << " " << x << "," << y;
      }
    ++images;
  }
  EXPECT_EQ(images, 2);
  gif_file_free(f);
}

TEST(GifAnim, ClosedOrRefusedAnimationAddsNothingAndSavesEmpty) {
  testsup::ScratchDir dir;
  gif_anim_close();
  const std::vector<uint32_t> p = picture(4, 4, 0);
  EXPECT_EQ(gif_anim_add_frame(p.data(), 1), 0);
  // With nothing open, saving still reports success and leaves a file of no bytes.
  EXPECT_EQ(gif_anim_save("empty.gif"), 1);
  EXPECT_EQ(testsup::read_file("empty.gif"), "");
  for (auto wh : {std::pair{0, 4}, std::pair{4, -1}, std::pair{16385, 4}}) {
    EXPECT_EQ(gif_anim_begin(wh.first, wh.second, 0), 0);
    EXPECT_EQ(gif_anim.open, 0);
    EXPECT_EQ(gif_anim_add_frame(p.data(), 1), 0);
  }
  // Saved before the first frame: a sound file with the screen already set.
  ASSERT_EQ(gif_anim_begin(4, 4, 0), 1);
  ASSERT_EQ(gif_anim_save("none.gif"), 1);
  const layout L = walk(file_bytes("none.gif"), 4, 4);
  EXPECT_TRUE(L.ok);
  EXPECT_EQ(L.frames, 0);
  gif_anim_close();
}

TEST(GifAnim, FailedWriteIsReported) {
  testsup::ScratchDir dir;
  ASSERT_EQ(gif_anim_begin(4, 4, 0), 1);
  ASSERT_EQ(gif_anim_add_frame(picture(4, 4, 0).data(), 1), 1);
  const int mark = log_count();
  // Returns 0 for failure and 1 for success, the reverse of gif_save.
  EXPECT_EQ(gif_anim_save("no_such_folder/x.gif"), 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "error saving no_such_folder/x.gif"));
  gif_anim_close();
}

TEST(GifAnim, Palette332) {
  ASSERT_EQ(gif_palette_332(), 0);
  const gif_colour* e = gif_anim.palette.entries;
  ASSERT_EQ(gif_anim.palette.count, 256);
  struct row {
    int i, r, g, b;
  };
  // The low three index bits are red and the next three green, in steps of 32; the top two are
  // blue, in steps of 64. Index 73 = 64 + 8 + 1 gives 32, 32, 64.
  for (const row& c : {row{255, 224, 224, 192}, row{7, 224, 0, 0}, row{56, 0, 224, 0},
                       row{192, 0, 0, 192}, row{0, 0, 0, 0}, row{73, 32, 32, 64}}) {
    EXPECT_EQ(e[c.i].red, c.r) << c.i;
    EXPECT_EQ(e[c.i].green, c.g) << c.i;
    EXPECT_EQ(e[c.i].blue, c.b) << c.i;
  }
}
