// Clip frames converted to B, G, R, A with the clip's own colour range and matrix, on every
// frame and whichever way it was reached, byte for byte as ffmpeg converts them.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/plat_avi.h"
#include "tests/test_support.h"

namespace {

// One clip to encode and check. The size that source produces must equal width and height, since
// the buffers and the expected reference size are worked out from them.
struct clip_case {
  const char* name;
  const char* make;  // ffmpeg arguments after the test picture: codec and colour details
  const char* source;
  int32_t width, height;
};

// googletest picks this up to print the parameter by name instead of dumping the struct's bytes.
void PrintTo(const clip_case& c, std::ostream* os) { *os << c.name; }

// Keep these ascending and below 50, the encoded length: ffmpeg writes the picked frames in clip
// order, and ref_of takes position here as position in that output.
constexpr int kFrames[] = {0, 1, 17, 49};

bool have_ffmpeg() {
  int status = 0;
  testsup::run_command("ffmpeg -hide_banner -version >/dev/null 2>&1", &status);
  return status == 0;
}

class ClipColour : public ::testing::TestWithParam<clip_case> {
 protected:
  testsup::ScratchDir dir;
};

// The reference: ffmpeg's decode of the picked frames, top row first.
std::vector<uint8_t> ffmpeg_picked(const std::string& path) {
  // Builds eq(n\,0)+eq(n\,1)+..., which is non-zero just for the picked frames. The backslash
  // keeps the comma from ending the filter.
  std::string pick;
  for (int n : kFrames) pick += std::string(pick.empty() ? "" : "+") + "eq(n\\," +
                                std::to_string(n) + ")";
  int status = 0;
  // Without passthrough ffmpeg could repeat frames to fill the time gaps between the picked ones,
  // and the output would no longer be one picture per entry.
  std::string out = testsup::run_command(
      "ffmpeg -nostdin -loglevel error -threads 1 -i '" + path + "' -vf \"select=" + pick +
          "\" -fps_mode passthrough -pix_fmt bgra -f rawvideo -",
      &status);
  EXPECT_EQ(status, 0);
  return {out.begin(), out.end()};
}

// Rows of one of our frames (bottom row first) equal the reference frame (top row first).
void expect_frame(const std::vector<uint8_t>& got, const uint8_t* ref, int w, int h,
                  const char* how, int n) {
  const size_t row = static_cast<size_t>(w) * 4;
  int bad_rows = 0, first_bad = -1;
  // Reference row y sits in row h - 1 - y of ours: at height 240, row 0 is compared with row 239.
  for (int y = 0; y < h; ++y)
    if (std::memcmp(&got[(h - 1 - y) * row], ref + y * row, row) != 0) {
      if (first_bad < 0) first_bad = y;
      ++bad_rows;
    }
  EXPECT_EQ(bad_rows, 0) << how << " frame " << n << ": first differing row " << first_bad;
}

TEST_P(ClipColour, FramesEqualFfmpegInOrderAndBySeeking) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg missing";
  const clip_case& c = GetParam();
  int status = 0;
  // The relative clip.avi and the dir.path() name used below are the same file only while the
  // scratch directory is the current one.
  const std::string log = testsup::run_command(
      std::string("ffmpeg -nostdin -loglevel error -y -f lavfi -i \"") + c.source +
          "\" -frames:v 50 -threads 1 " + c.make + " clip.avi 2>&1",
      &status);
  // Only the libx264 cases may skip on a failed encode; for the others it is a test failure.
  if (status != 0 && std::string(c.make).find("libx264") != std::string::npos)
    GTEST_SKIP() << "no H.264 encoder: " << log;
  ASSERT_EQ(status, 0) << log;

  const std::vector<uint8_t> ref = ffmpeg_picked(dir.path() + "/clip.avi");
  const size_t bytes = static_cast<size_t>(c.width) * c.height * 4;
  ASSERT_EQ(ref.size(), bytes * std::size(kFrames));

  // Frame 17 is entry 2, so at 320x240 it starts at byte 2 * 307200 = 614400. A number outside
  // kFrames gives null, which expect_frame would read, so the orders below use picked frames only.
  auto ref_of = [&](int n) {
    for (size_t i = 0; i < std::size(kFrames); ++i)
      if (kFrames[i] == n) return &ref[i * bytes];
    return static_cast<const uint8_t*>(nullptr);
  };
  std::vector<uint8_t> got(bytes);
  // Each pass opens the clip anew, so seeking starts with a jump to 49 and then goes back to 17,
  // with nothing decoded before.
  for (const char* how : {"in order", "seeking"}) {
    plat_avi* a = nullptr;
    plat_avi_info info{};
    plat_avi_step step{};
    ASSERT_EQ(plat_avi_open("clip.avi", &a, &info, &step), 0);
    ASSERT_EQ(info.width, c.width);
    ASSERT_EQ(info.height, c.height);
    const std::vector<int> order =
        std::strcmp(how, "in order") == 0 ? std::vector<int>(std::begin(kFrames), std::end(kFrames))
                                          : std::vector<int>{49, 17};
    for (int n : order) {
      ASSERT_EQ(plat_avi_read_frame(a, n, got.data()), 0) << how << " " << n;
      expect_frame(got, ref_of(n), c.width, c.height, how, n);
    }
    plat_avi_close(a);
  }
}

// The names become test name suffixes, so they must be unique and hold only letters, digits and
// underscores. The odd sources turn to yuv444p before the crop, because subsampled chroma can't be
// cut at 321 columns.
INSTANTIATE_TEST_SUITE_P(
    Clips, ClipColour,
    ::testing::Values(
        clip_case{"mjpeg_444_full", "-c:v mjpeg -pix_fmt yuvj444p -q:v 3",
                  "testsrc2=size=320x240:rate=25", 320, 240},
        clip_case{"mjpeg_444_full_odd", "-c:v mjpeg -pix_fmt yuvj444p -q:v 3",
                  "testsrc2=size=322x240:rate=25,format=yuv444p,crop=321:240:0:0", 321, 240},
        clip_case{"h264_bt709_bframes_odd",
                  "-c:v libx264 -bf 2 -g 12 -pix_fmt yuv444p -colorspace bt709 "
                  "-color_primaries bt709 -color_trc bt709 "
                  "-x264-params colorprim=bt709:transfer=bt709:colormatrix=bt709",
                  "testsrc2=size=322x240:rate=25,format=yuv444p,crop=321:240:0:0", 321, 240},
        clip_case{"h264_bt709_bframes_420",
                  "-c:v libx264 -bf 2 -g 12 -pix_fmt yuv420p -colorspace bt709 "
                  "-color_primaries bt709 -color_trc bt709 "
                  "-x264-params colorprim=bt709:transfer=bt709:colormatrix=bt709",
                  "testsrc2=size=320x240:rate=25", 320, 240}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
