/*
 * Saves small pictures with tga_save and checks the result from four sides: the raw bytes, what
 * ImageMagick and img_load read back, what is left after a failed write, and which arguments are
 * refused. A ScratchDir comes first in each test because the relative names used afterwards land
 * in that folder. A result of 0 means saved and 1 means failed. Failures are also judged by
 * listing the folder, since a half-written or temporary file must not stay behind.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/log.h"
#include "gfx/picture.h"
#include "gfx/tga_writer.h"
#include "tests/test_support.h"

namespace {
std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<std::string> folder_names(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    out.push_back(e.path().filename().string());
  return out;
}

// A picture whose B, G, R differ per pixel and whose fourth bytes are noise.
std::vector<uint32_t> test_picture(int w, int h, uint32_t alpha_seed) {
  // The seed touches only the top byte, so two pictures of one size with different seeds have
  // equal colours and must save to equal files. Seed 0 clears that byte everywhere.
  std::vector<uint32_t> p(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p[size_t(y) * w + x] = uint32_t((x * 7 + y) & 255) | uint32_t((y * 5) & 255) << 8 |
                             uint32_t((x ^ y) & 255) << 16 | ((alpha_seed * (x + 3 * y)) & 255) << 24;
  return p;
}
}  // namespace

TEST(TgaWriter, HeaderLayoutAndBottomUpRows) {
  testsup::ScratchDir dir;
  auto pic = test_picture(36, 27, 0);
  ASSERT_EQ(tga_save("a.tga", reinterpret_cast<uint8_t*>(pic.data()), 36, 27, 2, false), 0);
  const auto f = bytes_of(testsup::read_file("a.tga"));
  // 18 header bytes plus 36 * 27 pixels of 3 bytes: 18 + 2916 = 2934, with no row padding and no
  // footer.
  ASSERT_EQ(f.size(), 2934u);
  // Type 2 is uncompressed true colour; width 0x24 = 36 and height 0x1B = 27 are little-endian
  // 16-bit fields, followed by 24 bits per pixel. A zero descriptor puts the origin at the bottom
  // left, which is why rows are stored bottom up.
  const uint8_t head[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x24, 0, 0x1B, 0, 0x18, 0};
  EXPECT_EQ(std::memcmp(f.data(), head, 18), 0);
  // First stored row is the bottom row of the picture.
  const uint32_t p = pic[size_t(26) * 36 + 1];
  EXPECT_EQ(f[18 + 3], p & 255);
  EXPECT_EQ(f[18 + 4], (p >> 8) & 255);
  EXPECT_EQ(f[18 + 5], (p >> 16) & 255);
  // Fourth bytes never reach the file.
  auto noisy = test_picture(36, 27, 77);
  ASSERT_EQ(tga_save("b.tga", reinterpret_cast<uint8_t*>(noisy.data()), 36, 27, 2, false), 0);
  EXPECT_EQ(testsup::read_file("a.tga"), testsup::read_file("b.tga"));

  const uint8_t grey[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(tga_save("g.tga", grey, 3, 2, 1, false), 0);
  const auto g = bytes_of(testsup::read_file("g.tga"));
  ASSERT_EQ(g.size(), 24u);
  EXPECT_EQ(g[2], 3);
  EXPECT_EQ(g[16], 8);
  // The two rows of three swap places while the bytes inside a row keep their order.
  EXPECT_EQ(std::vector<uint8_t>(g.begin() + 18, g.end()), (std::vector<uint8_t>{4, 5, 6, 1, 2, 3}));
  // Over a larger file, twice in a row, and empty pictures.
  ASSERT_EQ(tga_save("a.tga", grey, 3, 2, 1, false), 0);
  ASSERT_EQ(tga_save("a.tga", grey, 3, 2, 1, false), 0);
  EXPECT_EQ(testsup::read_file("a.tga").size(), 24u);
  // A picture without pixels may pass null and still gets its bare header; null with a real size
  // is refused in the last test.
  ASSERT_EQ(tga_save("z.tga", nullptr, 0, 5, 2, false), 0);
  EXPECT_EQ(testsup::read_file("z.tga").size(), 18u);
  // in_dat writes under "dat/".
  std::filesystem::create_directory("dat");
  ASSERT_EQ(tga_save("in.tga", grey, 3, 2, 1, true), 0);
  EXPECT_EQ(testsup::read_file("dat/in.tga").size(), 24u);
  for (const auto& n : folder_names(dir.path())) EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
}

TEST(TgaWriter, ReadsBackThroughImageMagickAndTheLoader) {
  testsup::ScratchDir dir;
  auto pic = test_picture(37, 21, 9);
  ASSERT_EQ(tga_save("pic.tga", reinterpret_cast<uint8_t*>(pic.data()), 37, 21, 2, false), 0);
  int status = -1;
  const std::string info = testsup::run_command("identify -format '%w %h' pic.tga", &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(info, "37 21");
  // Top-left pixel, upright after -auto-orient.
  const std::string px = testsup::run_command(
      "convert pic.tga -auto-orient -crop 1x1+0+0 -depth 8 rgb:- | od -An -tu1", &status);
  ASSERT_EQ(status, 0);
  const uint32_t p0 = pic[0];
  int r = -1, g = -1, b = -1;
  ASSERT_EQ(std::sscanf(px.c_str(), "%d %d %d", &r, &g, &b), 3) << px;
  EXPECT_EQ(r, int((p0 >> 16) & 255));
  EXPECT_EQ(g, int((p0 >> 8) & 255));
  EXPECT_EQ(b, int(p0 & 255));

  image img{};
  ASSERT_EQ(img_load((dir.path() + "/pic.tga").c_str(), &img, -1, -1), 0);
  ASSERT_EQ(img.width, 37);
  ASSERT_EQ(img.height, 21);
  ASSERT_EQ(img.kind, 2);
  // The same index on both sides shows that the loader turns the rows top down again. The mask
  // drops the fourth byte, which was noise in the source and was never stored.
  for (int i = 0; i < 37 * 21; ++i) {
    uint32_t v;
    std::memcpy(&v, img.pixels + size_t(i) * 4, 4);
    ASSERT_EQ(v & 0xFFFFFFu, pic[i] & 0xFFFFFFu) << i;
  }
  img_free(&img);
}

TEST(TgaWriter, FailuresLogAndLeaveNothing) {
  testsup::ScratchDir dir;
  const uint8_t grey[6] = {1, 2, 3, 4, 5, 6};
  int mark = log_count();
  EXPECT_EQ(tga_save("missing/x.tga", grey, 3, 2, 1, false), 1);
  EXPECT_TRUE(testsup::log_has_since(mark, "error saving missing/x.tga"));
  mark = log_count();
  EXPECT_EQ(tga_save("y.tga", grey, 3, 2, 1, true), 1);  // no "dat" folder here
  const auto lines = testsup::log_lines_since(mark);
  ASSERT_FALSE(lines.empty());
  // The message names the file as the caller gave it, without the "dat/" folder.
  EXPECT_EQ(lines.back(), "error saving y.tga");
  EXPECT_TRUE(folder_names(dir.path()).empty());

  // A write cut short by the file-size limit: failure, and neither the target nor a
  // temporary file remains.
  auto pic = test_picture(200, 200, 1);
  // The size limit is set in a child process so that the test runner itself keeps writing freely.
  // The full file would take 120018 bytes, far over the 4096 allowed.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ ends the process at the limit; ignored, it lets the write return an error
    // that tga_save can handle.
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &lim);
    const int r = tga_save("big.tga", reinterpret_cast<uint8_t*>(pic.data()), 200, 200, 2, false);
    // _exit skips destructors and exit handlers, so the child cannot remove the scratch folder
    // that the parent still inspects. A wrongly reported success would show up as status 10.
    _exit(r == 1 ? 0 : 10 + r);
  }
  int st = 0;
  ASSERT_EQ(waitpid(child, &st, 0), child);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0);
  EXPECT_TRUE(folder_names(dir.path()).empty());
}

TEST(TgaWriter, RefusesSizesTheHeaderCannotHold) {
  testsup::ScratchDir dir;
  const uint8_t px[4] = {};
  // 70000 does not fit a 16-bit field, whose largest value is 65535. The buffer holds just 4
  // bytes, so the refusal has to come before the pixels are read.
  EXPECT_EQ(tga_save("w.tga", px, 70000, 1, 2, false), 1);
  EXPECT_EQ(tga_save("w.tga", px, -1, 1, 2, false), 1);
  EXPECT_EQ(tga_save("w.tga", px, 1, 1, 3, false), 1);
  EXPECT_EQ(tga_save("w.tga", nullptr, 1, 1, 2, false), 1);
  EXPECT_TRUE(folder_names(dir.path()).empty());
}
