/*
 * Runs the JPEG loader on small streams, mostly encoded on the spot, both from a file and from
 * memory. The streams are loaded whole, from inside a larger file, cut short, damaged or with a
 * false size. A load gives 1 with pixels set, or 0 with pixels null. Log output is checked from a
 * log_count mark taken before the call, so lines from earlier loads do not count.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "core/log.h"
#include "core/mem.h"
#include "gfx/image.h"
#include "gfx/jpeg.h"
#include "tests/jpeg_encode.h"
#include "tests/test_support.h"

namespace {
// The default quality of 100 keeps the loss small enough for the narrow tolerance in the colour
// test.
std::string encode(int w, int h, int comps, const std::vector<uint8_t>& px, int quality = 100) {
  return testsup::jpeg_encode(w, h, comps, px.data(), quality);
}

std::string colour_jpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> px;
  for (int i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b});
  return encode(w, h, 3, px);
}

// Releases the pixels at the end of the scope, also when an ASSERT leaves the test early. It must
// not be copied, since both copies would release the same block.
struct Loaded {
  image img{};
  ~Loaded() { mem_free(img.pixels, 0); }
};
}  // namespace

TEST(Jpeg, GreyscaleGivesKind1) {
  testsup::ScratchDir dir;
  testsup::write_file("g.jpg", testsup::jpeg_encode_flat_grey(8, 16, 200));
  Loaded l;
  // A stale value, to show that the loader resets alpha_mode instead of leaving what it finds.
  l.img.alpha_mode = 7;
  ASSERT_EQ(img_load_jpeg("g.jpg", 0, &l.img), 1);
  EXPECT_EQ(l.img.kind, 1);
  EXPECT_EQ(l.img.width, 8);
  EXPECT_EQ(l.img.height, 16);
  EXPECT_EQ(l.img.alpha_mode, 0);
  for (int i = 0; i < 8 * 16; ++i) ASSERT_EQ(l.img.pixels[i], 200) << i;
}

TEST(Jpeg, ColourGivesBgrWithOpaqueAlpha) {
  testsup::ScratchDir dir;
  // 17 x 9 is no multiple of the 8 x 8 JPEG block, so the padding in the last blocks must not
  // reach the picture.
  testsup::write_file("c.jpg", colour_jpeg(17, 9, 200, 100, 50));
  Loaded l;
  ASSERT_EQ(img_load_jpeg("c.jpg", 0, &l.img), 1);
  EXPECT_EQ(l.img.kind, 2);
  EXPECT_EQ(l.img.width, 17);
  EXPECT_EQ(l.img.height, 9);
  for (int i = 0; i < 17 * 9; ++i) {
    const uint8_t* p = l.img.pixels + i * 4;
    // Blue comes first, the reverse of the order given to colour_jpeg. JPEG is lossy, hence the
    // tolerance of 3, but the fourth byte is not part of the stream and must be exactly 255.
    ASSERT_NEAR(p[0], 50, 3);
    ASSERT_NEAR(p[1], 100, 3);
    ASSERT_NEAR(p[2], 200, 3);
    ASSERT_EQ(p[3], 255);
  }
}

TEST(Jpeg, DistanceFromTheEndAndMemory) {
  testsup::ScratchDir dir;
  const std::string j = testsup::jpeg_encode_flat_grey(16, 8, 77);
  // Bytes before and after the picture are never interpreted.
  testsup::write_file("pack.bin", std::string(123, 'x') + j + std::string(50, '\xFF'));
  Loaded a, b;
  // The second argument counts back from the end of the file: the picture's size plus the 50
  // trailing bytes leads to byte 123, where the picture starts. With 0, as in the other tests,
  // loading begins at the file's start.
  ASSERT_EQ(img_load_jpeg("pack.bin", static_cast<int32_t>(j.size() + 50), &a.img), 1);
  EXPECT_EQ(a.img.width, 16);
  EXPECT_EQ(a.img.pixels[0], 77);
  ASSERT_EQ(img_load_jpeg_mem(reinterpret_cast<const uint8_t*>(j.data()), j.size(), &b.img), 1);
  EXPECT_EQ(std::memcmp(a.img.pixels, b.img.pixels, 16 * 8), 0);
  image untouched{};
  EXPECT_EQ(img_load_jpeg("pack.bin", 100000, &untouched), 0);  // before the file's start
  EXPECT_EQ(img_load_jpeg("missing.jpg", 0, &untouched), 0);
  EXPECT_EQ(untouched.pixels, nullptr);
}

TEST(Jpeg, NotAJpegLogsOneErrorAndLeavesRecord) {
  testsup::ScratchDir dir;
  testsup::write_file("bad.jpg", "GIF89a this is not a jpeg at all");
  image img{};
  img.width = 5;
  const int mark = log_count();
  EXPECT_EQ(img_load_jpeg("bad.jpg", 0, &img), 0);
  auto lines = testsup::log_lines_since(mark);
  ASSERT_EQ(lines.size(), 1u);
  // A JPEG stream begins with 0xFF 0xD8; the message names the two bytes found instead, here G and
  // I.
  EXPECT_EQ(lines[0], "JPEG Error: Not a JPEG file: starts with 0x47 0x49");
  EXPECT_EQ(img.pixels, nullptr);
  EXPECT_EQ(img.width, 5);
}

// A stream cut before its end marker is refused with the library's line, before anything is
// decoded; one whose data is damaged but whole warns once and loads.
TEST(Jpeg, TruncatedPictureIsRefusedDamagedOneLoads) {
  std::vector<uint8_t> px(64 * 64);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 13);
  const std::string j = encode(64, 64, 1, px, 90);
  const std::string cut = j.substr(0, j.size() / 2);
  Loaded l;
  int mark = log_count();
  ASSERT_EQ(img_load_jpeg_mem(reinterpret_cast<const uint8_t*>(cut.data()), cut.size(), &l.img), 0);
  auto lines = testsup::log_lines_since(mark);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "JPEG Error: Premature end of JPEG file");
  EXPECT_EQ(l.img.pixels, nullptr);
  // The second half of the data replaced by the same number of other bytes, the end kept.
  std::string damaged = j;
  // A marker needs a 0xFF byte, so 0x5A cannot form one, and stopping two bytes short keeps the
  // end marker 0xFF 0xD9.
  for (size_t i = j.size() / 2; i + 2 < j.size(); ++i) damaged[i] = static_cast<char>(0x5A);
  mark = log_count();
  ASSERT_EQ(img_load_jpeg_mem(reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size(), &l.img), 1);
  lines = testsup::log_lines_since(mark);
  ASSERT_EQ(lines.size(), 1u);
  // Searching backwards from position 0 makes this a test of how the line starts; the rest of the
  // message is left open.
  EXPECT_EQ(lines[0].rfind("JPEG Error: Corrupt JPEG data", 0), 0u) << lines[0];
  EXPECT_EQ(l.img.width, 64);
}

TEST(Jpeg, DamagedInputsFailWithoutCrash) {
  const std::string j = colour_jpeg(32, 32, 1, 2, 3);
  std::vector<std::string> bad = {"", "\xFF\xD8", j.substr(0, 20), j.substr(0, 200)};
  // Flipped bytes all over the header area.
  for (size_t i = 2; i < 200 && i < j.size(); i += 7) {
    std::string s = j;
    // The flips start at byte 2, so the opening 0xFF 0xD8 survives and the damage gets past the
    // first check.
    s[i] = static_cast<char>(s[i] ^ 0x5A);
    bad.push_back(s);
  }
  // A frame header claiming 60000 x 60000 pixels.
  std::string huge = j;
  // 0xFF 0xC0 opens the baseline frame header. Two length bytes and one precision byte follow,
  // then height at +5 and width at +7, high byte first: 0xEA60 = 60000.
  size_t sof = huge.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  huge[sof + 5] = static_cast<char>(0xEA);
  huge[sof + 6] = 0x60;
  huge[sof + 7] = static_cast<char>(0xEA);
  huge[sof + 8] = 0x60;
  bad.push_back(huge);
  for (const auto& s : bad) {
    Loaded l;
    int r = img_load_jpeg_mem(reinterpret_cast<const uint8_t*>(s.data()), s.size(), &l.img);
    // A flipped byte may hit something that does not stop decoding, so either result passes as
    // long as the record agrees with it.
    if (r == 1) {
      ASSERT_NE(l.img.pixels, nullptr);
      ASSERT_GT(l.img.width, 0);
    } else {
      ASSERT_EQ(l.img.pixels, nullptr);
    }
  }
  // Loaded once more by itself, because the loop accepts either result and does not look at the
  // log.
  Loaded h;
  const int mark = log_count();
  EXPECT_EQ(img_load_jpeg_mem(reinterpret_cast<const uint8_t*>(huge.data()), huge.size(), &h.img), 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "JPEG Error: picture too large"));
}

TEST(Jpeg, CmykFailsWithoutMessage) {
  std::vector<uint8_t> px(8 * 8 * 4, 100);
  const std::string j = encode(8, 8, 4, px);
  Loaded l;
  const int mark = log_count();
  EXPECT_EQ(img_load_jpeg_mem(reinterpret_cast<const uint8_t*>(j.data()), j.size(), &l.img), 0);
  // Four components are refused silently, so the return value is the only sign a caller gets.
  EXPECT_TRUE(testsup::log_lines_since(mark).empty());
  EXPECT_EQ(l.img.pixels, nullptr);
}
