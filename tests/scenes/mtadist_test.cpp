// mtadist over a 1600 x 1440 picture of its group on a 1280 x 720 screen: the column scroll,
// its lines and keys, its own row's frame, its list file, and spectra silent and loud.
#include <algorithm>

#include "core/clock.h"
#include "sources/scenes/mtadist/mtadist.h"
#include "sources/scenes/mtadist/mtadist_kernels.h"
#include "tests/line_cases.h"
#include "tests/pictures/pic_fixture.h"

namespace {
using pictest::Pictures;
using pictest::Row;

constexpr int W = 1280, H = 720, PW = 1600, PH = 1440;

class Mtadist : public Pictures {
 protected:
  image pic{};
  float saved[sound_spectrum_size];
  void SetUp() override {
    Pictures::SetUp();
    mtadist_pool_release();
    std::copy(sound_spectrum, sound_spectrum + sound_spectrum_size, saved);
    std::fill(sound_spectrum, sound_spectrum + sound_spectrum_size, 0.0f);
    screen(W, H);
    img_alloc32(&pic, PW, PH);
    auto* px = reinterpret_cast<uint32_t*>(pic.pixels);
    for (int i = 0; i < PW * PH; ++i) px[i] = pictest::pixel_of(i);
  }
  void TearDown() override {
    mtadist_pool_release();
    std::copy(saved, saved + sound_spectrum_size, sound_spectrum);
    Pictures::TearDown();
    img_free(&pic);
  }
  Row ready() {
    imgcache_add(&pic, "mtadist/big.tga", "mtadist");
    Row m(mtadist_proc, "mtadist", &frame);
    m.send(SRC_MSG_POOL_READY);
    m.reset();
    return m;
  }
};

TEST_F(Mtadist, ColumnsScrollOnePlaceEvery25Ms) {
  Row m = ready();
  ASSERT_EQ(mtadist_picture_count(), 1);
  m.load("time1_amp,0");
  m.load("time2_amp,0");
  eng_time_ms = 0;
  m.render();
  const std::vector<uint32_t> at0(frame.begin(), frame.begin() + W * H);
  eng_time_ms = 25;
  m.render();
  for (int y = 0; y < H; ++y)
    for (int x = 0; x + 1 < W; ++x)
      ASSERT_EQ(frame[size_t(y) * W + x], at0[size_t(y) * W + x + 1]) << x << "," << y;
  // The window is the middle 720 rows of each column: row y of column x is picture row 360 + y.
  EXPECT_EQ(at0[0], pictest::pixel_of(int64_t{360} * PW));
  EXPECT_EQ(at0[size_t(719) * W + 5], pictest::pixel_of(int64_t{1079} * PW + 5));
}

// The defaults with two loud bins (3: 0.5, 70: 2.5) at t = 12345: the sum 3 makes the divisors
// trunc(10 + 256 / 256 x 3) = 13 and 3, the scroll is 12345 / 25 = 493 columns, and each
// column's window height swings with both waves. The picture row and column of each pixel were
// worked out from the written rules apart from the code (scenes_reference.py): column 10 reads
// bin 3 and shifts by trunc(0.5 x 5) = 2 more, column 211 bin 70 and 12 more, column 915 takes
// bin 70 into its second wave's phase, column 1279 is mirrored.
TEST_F(Mtadist, WavesAndSpectrumPlaceEachColumnsWindow) {
  Row m = ready();
  sound_spectrum[3] = 0.5f;
  sound_spectrum[70] = 2.5f;
  eng_time_ms = 12345;
  m.render();
  const struct {
    int x, y, row, col;
  } cases[] = {{0, 0, 204, 493},     {0, 719, 1234, 493}, {10, 100, 341, 505},   {211, 359, 717, 716},
               {915, 0, 472, 1408}, {915, 719, 966, 1408}, {1279, 719, 1192, 1427}};
  for (const auto& c : cases)
    EXPECT_EQ(frame[size_t(c.y) * W + c.x], pictest::pixel_of(int64_t{c.row} * PW + c.col)) << c.x << "," << c.y;
}

TEST_F(Mtadist, LinesKeysAndOwnRow) {
  Row m = ready();
  auto lines = m.save();
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "pic,mtadist/big.tga");
  EXPECT_EQ(lines[1], "div1_add,10");
  EXPECT_EQ(lines[12], "hor_fft_mul,5");
  const testsup::line_value cases[] = {{"div1_add,99", 0, 64}, {"time1,0", 4, 1}, {"time2_fft_mul,-7", 9, 1},
               {"hor_shift_speed,500", 10, 128}, {"pic,-4", 12, -4}, {"pic,-5", 12, -4},
               {"pic,1", 12, -4}, {"pic,0", 12, 0}, {"pic,-2", 12, -2}, {"pic,mtadist/big.tga", 12, 0},
               {"a_key_longer_than_thirty_one_characters,5", 0, 64}};
  testsup::expect_line_values(
      cases, [&](const char* l) { m.load(l); }, [&](int32_t i) { return (&m.as<mtadist_params>().div1_add)[i]; });
  // Q and W cycle -4 .. count - 1.
  const int32_t cycle[] = {-4, -3, -2, -1, 0, -4};
  for (int32_t want : cycle) {
    m.key('W');
    EXPECT_EQ(m.as<mtadist_params>().pic, want);
  }
  m.key('Q');
  EXPECT_EQ(m.as<mtadist_params>().pic, 0);
  m.key('Q');
  EXPECT_EQ(m.as<mtadist_params>().pic, -1);
  // Row 0 asking for input 1, its own frame: black.
  std::fill(frame.begin(), frame.end(), 7u);
  m.render();
  for (int i = 0; i < W * H; ++i) ASSERT_EQ(frame[size_t(i)], 0u) << i;
}

TEST_F(Mtadist, SilentAndLoudSpectra) {
  Row m = ready();
  m.load("div2_add,1");
  for (int k = 0; k < 3; ++k) {
    eng_time_ms += 40;
    m.render();
  }
  // Every bin loud: the divisors grow, every column reads a bin.
  std::fill(sound_spectrum, sound_spectrum + sound_spectrum_size, 1.0f);
  m.load("div1_add,0");
  m.load("div1_mul,0");
  m.load("div2_add,0");
  m.load("div2_mul,0");
  m.load("hor_fft_mul,60000");
  m.load("time2_fft_mul,30000");
  for (int k = 0; k < 3; ++k) {
    eng_time_ms += 40;
    m.render();
  }
}

TEST_F(Mtadist, ListFileFillsItsGroup) {
  testsup::write_file("dat/mtadist/list.txt", "big.tga\nmissing.tga\nsmall.tga\n");
  testsup::write_file("dat/mtadist/big.tga", pictest::tga32(W, H, pictest::numbered(W, H)));
  testsup::write_file("dat/mtadist/small.tga", pictest::tga32(64, 48, pictest::numbered(64, 48)));
  const int mark = log_count();
  Row m(mtadist_proc, "mtadist", &frame);
  m.send(SRC_MSG_INIT);
  m.send(SRC_MSG_POOL_READY);
  EXPECT_TRUE(testsup::log_has_since(mark, "mtadist error load mtadist/missing.tga"));
  // The screen-size picture is taken, the small one only cached.
  EXPECT_EQ(mtadist_picture_count(), 1);
  EXPECT_EQ(imgcache_count_group("mtadist"), 2);
  m.reset();
  m.render();
  bool lit = false;
  for (int i = 0; i < W * H; ++i) lit |= frame[size_t(i)] != 0u;
  EXPECT_TRUE(lit);
}
// The pixel loop at a width that is no multiple of eight and an odd number of rows, against the
// one-pixel-at-a-time reference.
TEST(MtadistKernels, VectorPathMatchesReference) {
  const int32_t sw = 1366, sh = 7, pw = 1500, ph = 900;
  std::vector<uint32_t> picture(size_t(pw) * ph);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = pictest::pixel_of(int64_t(i));
  std::vector<int32_t> col(sw);
  std::vector<uint32_t> acc(sw), step(sw);
  for (int32_t x = 0; x < sw; ++x) {
    col[size_t(x)] = (x * 37 + 11) % pw;
    const uint32_t h = 32 + uint32_t(x * 13) % (ph - 33);
    acc[size_t(x)] = ((ph - h) / 2) << 16;
    step[size_t(x)] = (h * 65536) / sh;
  }
  std::vector<uint32_t> acc_ref = acc, a(size_t(sw) * sh, 1), b(size_t(sw) * sh, 2);
  mtadist_columns(a.data(), sw, sh, picture.data(), pw, col.data(), acc.data(), step.data());
  mtadist_columns_ref(b.data(), sw, sh, picture.data(), pw, col.data(), acc_ref.data(), step.data());
  EXPECT_EQ(a, b);
  EXPECT_EQ(acc, acc_ref);
}
}  // namespace
