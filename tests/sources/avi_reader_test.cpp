// The AVI clip reader against ffmpeg's own decode of the build's test clips: every frame
// within one level, random access equal to sequential reading, the failure steps of opening,
// cut-off and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "platform/plat_avi.h"
#include "sources/media/avi_reader.h"
#include "tests/test_support.h"

namespace {

std::string clip(const char* name) { return testsup::build_dir() + "/dat/aviplay/" + name; }

// ffmpeg's decode: every frame as B, G, R, A bytes, top row first. One decoder thread: the
// MPEG-4 decoder's frame threads give other B-frames of interlaced clips.
std::vector<uint8_t> ffmpeg_frames(const std::string& path) {
  char tmpl[] = "/tmp/sorm-ffmpeg-XXXXXX";
  int fd = ::mkstemp(tmpl);
  EXPECT_GE(fd, 0);
  ::close(fd);
  int status = 0;
  testsup::run_command("ffmpeg -nostdin -loglevel error -y -threads 1 -i '" + path +
                           "' -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt bgra '" +
                           tmpl + "'",
                       &status);
  EXPECT_EQ(status, 0) << path;
  std::ifstream in(tmpl, std::ios::binary | std::ios::ate);
  std::vector<uint8_t> out(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  std::remove(tmpl);
  return out;
}

void run_ok(const std::string& cmd) {
  int status = 0;
  testsup::run_command(cmd + " 2>&1", &status);
  ASSERT_EQ(status, 0) << cmd;
}

// Largest channel difference between our bottom-up bitmap and a top-down reference frame.
int max_diff(const uint8_t* bitmap, const uint8_t* ref, int w, int h) {
  const uint8_t* px = reinterpret_cast<const uint8_t*>(avi_bitmap_pixels(bitmap));
  int worst = 0;
  for (int y = 0; y < h; ++y) {
    const uint8_t* a = px + static_cast<size_t>(h - 1 - y) * w * 4;
    const uint8_t* b = ref + static_cast<size_t>(y) * w * 4;
    if (std::memcmp(a, b, static_cast<size_t>(w) * 4) == 0) continue;  // ffmpeg gives 255 too
    for (int x = 0; x < w * 4; ++x) {
      if ((x & 3) == 3) {
        if (a[x] != 255) return 256;  // the fourth byte is opaque
        continue;
      }
      worst = std::max(worst, std::abs(a[x] - b[x]));
    }
  }
  return worst;
}

uint32_t fourcc(const char* s) {
  return static_cast<uint32_t>(s[0]) | static_cast<uint32_t>(s[1]) << 8 |
         static_cast<uint32_t>(s[2]) << 16 | static_cast<uint32_t>(s[3]) << 24;
}

uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

struct clip_case {
  const char* name;
  int32_t width, height, length;
  uint32_t codec;
};

class ClipFrames : public ::testing::TestWithParam<clip_case> {};

// Every frame in order matches ffmpeg's frame of the same number; then the frames asked in a
// scattered order give the same bytes as the sequential pass.
TEST_P(ClipFrames, MatchFfmpegAndRandomEqualsSequential) {
  const clip_case& c = GetParam();
  avi_library_init();
  avi_reader r;
  ASSERT_EQ(avi_open(clip(c.name).c_str(), &r), 0);
  EXPECT_EQ(r.open, 1);
  EXPECT_EQ(r.width, c.width);
  EXPECT_EQ(r.height, c.height);
  EXPECT_EQ(r.length, c.length);
  EXPECT_EQ(r.start, 0);
  EXPECT_DOUBLE_EQ(r.fps, 25.0);
  EXPECT_EQ(r.codec, c.codec);

  std::vector<uint8_t> ref = ffmpeg_frames(clip(c.name));
  const size_t frame_bytes = static_cast<size_t>(c.width) * c.height * 4;
  ASSERT_EQ(ref.size(), frame_bytes * c.length);

  std::vector<std::vector<uint8_t>> seq(c.length);
  for (int n = 0; n < c.length; ++n) {
    const uint8_t* bm = avi_get_frame(&r, n);
    ASSERT_NE(bm, nullptr) << n;
    EXPECT_LE(max_diff(bm, &ref[frame_bytes * n], c.width, c.height), 1) << "frame " << n;
    const uint8_t* px = reinterpret_cast<const uint8_t*>(avi_bitmap_pixels(bm));
    seq[n].assign(px, px + frame_bytes);
  }
  // Neighbouring frames differ, so a wrong frame number cannot pass.
  if (c.length >= 2) {
    EXPECT_NE(seq[0], seq[1]);
    EXPECT_NE(seq[c.length - 2], seq[c.length - 1]);
  }

  std::vector<int> order;
  for (int n = c.length - 1; n >= 0; n -= 7) order.push_back(n);
  for (int n : {3, 4, 5, 13, 12, 0, c.length - 1, 25, 26, 11, 11}) order.push_back(n % c.length);
  for (int n : order) {
    const uint8_t* bm = avi_get_frame(&r, n);
    ASSERT_NE(bm, nullptr) << n;
    const uint8_t* px = reinterpret_cast<const uint8_t*>(avi_bitmap_pixels(bm));
    EXPECT_EQ(std::memcmp(px, seq[n].data(), frame_bytes), 0) << "frame " << n;
  }
  avi_close(&r);
  EXPECT_EQ(r.open, 0);
  avi_library_exit();
}

INSTANTIATE_TEST_SUITE_P(
    TestClips, ClipFrames,
    ::testing::Values(clip_case{"clip_mjpeg_320.avi", 320, 240, 100, fourcc("MJPG")},
                      clip_case{"clip_raw_160.avi", 160, 120, 50, 0},
                      clip_case{"clip_field_720.avi", 720, 576, 50, fourcc("FMP4")},
                      clip_case{"clip_hd_1280.avi", 1280, 720, 50, fourcc("MJPG")},
                      clip_case{"clip_one_frame.avi", 64, 48, 1, fourcc("MJPG")}),
    [](const auto& info) {
      std::string n = info.param.name;
      return n.substr(0, n.find('.'));
    });

TEST(AviReader, BitmapHeaderAndFrameRange) {
  avi_reader r;
  ASSERT_EQ(avi_open(clip("clip_raw_160.avi").c_str(), &r), 0);
  const uint8_t* bm = avi_get_frame(&r, r.length - 1);
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(get32(bm), 40u);                   // biSize
  EXPECT_EQ(get32(bm + 4), 160u);              // biWidth
  EXPECT_EQ(get32(bm + 8), 120u);              // positive height: bottom row first
  EXPECT_EQ(bm[12] | bm[13] << 8, 1);          // planes
  EXPECT_EQ(bm[14] | bm[15] << 8, 32);         // bits per pixel
  EXPECT_EQ(get32(bm + 16), 0u);               // BI_RGB
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(avi_bitmap_pixels(bm)), bm + 40);
  for (int n : {r.length, r.length + 1, -1, -1000})
    EXPECT_EQ(avi_get_frame(&r, n), nullptr) << n;
  avi_close(&r);
  EXPECT_EQ(avi_get_frame(&r, 0), nullptr);
  avi_close(&r);  // a closed record is left alone
  EXPECT_EQ(r.open, 0);
}

// The picture is stored bottom row first: testsrc2's top rows are its colour bars, its bottom
// rows a grey ramp, so the first bitmap row must be the ramp's.
TEST(AviReader, RowsBottomUp) {
  avi_reader r;
  ASSERT_EQ(avi_open(clip("clip_raw_160.avi").c_str(), &r), 0);
  const uint8_t* bm = avi_get_frame(&r, 0);
  ASSERT_NE(bm, nullptr);
  std::vector<uint8_t> ref = ffmpeg_frames(clip("clip_raw_160.avi"));
  const uint8_t* px = reinterpret_cast<const uint8_t*>(avi_bitmap_pixels(bm));
  const size_t row = 160 * 4;
  EXPECT_EQ(std::memcmp(px, &ref[row * 119], 160 * 4), 0);   // memory row 0 = picture row 119
  EXPECT_EQ(std::memcmp(px + row * 119, &ref[0], 160 * 4), 0);
  EXPECT_NE(std::memcmp(px, &ref[0], 160 * 4), 0);
  avi_close(&r);
}

// Opening decodes frame 0. Reading on decodes each frame once; a frame asked again decodes
// nothing.
TEST(AviReader, SequentialDecodingIsCached) {
  for (const char* name : {"clip_field_720.avi", "clip_mjpeg_320.avi"}) {
    avi_reader r;
    ASSERT_EQ(avi_open(clip(name).c_str(), &r), 0);
    plat_avi_stats s = plat_avi_get_stats(r.file);
    EXPECT_EQ(s.decoded, 1) << name;
    EXPECT_EQ(s.seeks, 0) << name;
    for (int n = 0; n < r.length; ++n) ASSERT_NE(avi_get_frame(&r, n), nullptr);
    s = plat_avi_get_stats(r.file);
    EXPECT_EQ(s.seeks, 0) << name;
    EXPECT_EQ(s.decoded, r.length) << name;
    ASSERT_NE(avi_get_frame(&r, r.length - 1), nullptr);
    EXPECT_EQ(plat_avi_get_stats(r.file).decoded, r.length) << name;
    avi_close(&r);
  }
}

struct jump {
  int32_t frame;
  int64_t seeks, decoded;  // since the open
};

void run_jumps(const char* name, const std::vector<jump>& jumps, bool check_decoded) {
  avi_reader r;
  ASSERT_EQ(avi_open(clip(name).c_str(), &r), 0);
  plat_avi_stats s0 = plat_avi_get_stats(r.file);
  for (const jump& j : jumps) {
    ASSERT_NE(avi_get_frame(&r, j.frame), nullptr) << j.frame;
    plat_avi_stats s = plat_avi_get_stats(r.file);
    EXPECT_EQ(s.seeks - s0.seeks, j.seeks) << name << " frame " << j.frame;
    if (check_decoded) {
      EXPECT_EQ(s.decoded - s0.decoded, j.decoded) << name << " frame " << j.frame;
    }
  }
  avi_close(&r);
}

// Every MJPEG frame is a key frame: a jump seeks straight to its frame, the next one decodes
// on.
TEST(AviReader, JumpsInAnIntraClipSeekOnce) {
  run_jumps("clip_mjpeg_320.avi",
            {{30, 1, 1}, {31, 1, 2}, {31, 1, 2}, {5, 2, 3}, {6, 2, 4}, {8, 3, 5}, {99, 4, 6}},
            true);
}

// The interlaced clip shows key frames at 0, 12, 24, 36, 48 from packets 0, 10, 22, 34, 46,
// with two B-frames per P-frame. After a seek the decoder skips B-frames up to the next key
// frame, so a B-frame right after a seek is reached from one key frame earlier.
TEST(AviReader, JumpsInAClipWithBFrames) {
  run_jumps("clip_field_720.avi",
            {{30, 1, 0},    // a P-frame: from packet 22
             {33, 1, 0},    // decodes on
             {37, 1, 0},    // the key packet 34 is next: decoding on costs the same
             {5, 2, 0},     // back: from the start
             {47, 4, 0},    // a B-frame: packet 46 shows 48, so from packet 34
             {49, 4, 0}},   // on
            false);
}

class AviScratch : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
};

struct open_case {
  const char* what;
  const char* make;  // shell command writing "in.avi" ("" for none)
  int32_t result;    // 0, -1 or any other non-zero (1 here)
  const char* log;
};

TEST_F(AviScratch, OpenFailuresLogTheirStep) {
  const std::string lavfi = "ffmpeg -nostdin -loglevel error -y -f lavfi -i ";
  const open_case cases[] = {
      {"missing file", "", 1, "error AVIFileOpen"},
      {"text file", "echo 'not a clip at all' > in.avi", 1, "error AVIFileOpen"},
      {"mp4 container",
       "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=25 -frames:v 3 "
       "-c:v mjpeg -f mp4 in.avi",
       1, "error AVIFileOpen"},
      {"no video stream", "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=duration=0.2 "
                          "-c:a pcm_s16le in.avi",
       1, "error AVIFileGetStream"},
      // An MJPEG clip whose codec codes are overwritten with one no decoder knows.
      {"unknown codec", "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=25 "
                        "-frames:v 3 -c:v mjpeg in.avi && sed -i 's/MJPG/ZQZQ/g' in.avi",
       -1, "error AVIStreamGetFrameOpen"},
  };
  for (const open_case& c : cases) {
    std::remove("in.avi");
    if (*c.make) run_ok(c.make);
    avi_reader r;
    std::memset(&r, 0x5A, sizeof r);  // the open clears whatever the record held
    int mark = log_count();
    int32_t result = avi_open("in.avi", &r);
    if (c.result == 1)
      EXPECT_TRUE(result != 0 && result != -1) << c.what << " " << result;
    else
      EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(r.open, 0) << c.what;
    EXPECT_EQ(r.file, nullptr) << c.what;
    EXPECT_EQ(r.frames, nullptr) << c.what;
    EXPECT_EQ(r.length, 0) << c.what;
    EXPECT_TRUE(testsup::log_has_since(mark, c.log)) << c.what;
    avi_close(&r);
  }
}

// The rate over scale, both as stored: 30000 / 1001 stays that fraction.
TEST_F(AviScratch, FrameRateIsRateOverScale) {
  run_ok("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=30000/1001 "
         "-frames:v 4 -c:v mjpeg in.avi");
  avi_reader r;
  ASSERT_EQ(avi_open("in.avi", &r), 0);
  EXPECT_DOUBLE_EQ(r.fps, 30000.0 / 1001.0);
  EXPECT_EQ(r.length, 4);
  avi_close(&r);
}

// Names are disk paths: '\' becomes '/', and a name that looks like a URL is only a file name.
TEST_F(AviScratch, PathsAreFilesOnly) {
  run_ok("mkdir -p sub && cp '" + clip("clip_one_frame.avi") + "' sub/a.avi");
  avi_reader r;
  ASSERT_EQ(avi_open("sub\\a.avi", &r), 0);
  EXPECT_EQ(r.length, 1);
  avi_close(&r);
  int mark = log_count();
  EXPECT_NE(avi_open("http://127.0.0.1:9/a.avi", &r), 0);
  EXPECT_EQ(r.open, 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "error AVIFileOpen"));
}

// A clip written to a pipe has no index and no frame count in its header: one pass over the
// file finds its frames, and every frame, in any order, equals the indexed file's.
TEST_F(AviScratch, ClipWithoutIndex) {
  const std::string make =
      "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=96x64:rate=25 -frames:v 20 "
      "-c:v mpeg4 -g 6 -bf 1 -q:v 5 -f avi ";
  run_ok(make + "- > piped.avi");
  run_ok(make + "indexed.avi");
  avi_reader a, b;
  ASSERT_EQ(avi_open("piped.avi", &a), 0);
  ASSERT_EQ(avi_open("indexed.avi", &b), 0);
  EXPECT_EQ(a.length, 20);
  EXPECT_EQ(b.length, 20);
  const size_t bytes = 96 * 64 * 4;
  for (int n : {0, 1, 2, 3, 19, 7, 6, 5, 12, 18, 13, 0, 11}) {
    const uint8_t* fa = avi_get_frame(&a, n);
    ASSERT_NE(fa, nullptr) << n;
    std::vector<uint8_t> copy(bytes);
    std::memcpy(copy.data(), avi_bitmap_pixels(fa), bytes);
    const uint8_t* fb = avi_get_frame(&b, n);
    ASSERT_NE(fb, nullptr) << n;
    EXPECT_EQ(std::memcmp(copy.data(), avi_bitmap_pixels(fb), bytes), 0) << n;
  }
  avi_close(&a);
  avi_close(&b);
}

struct cut_case {
  const char* name;
  int percent;  // of the file kept
};

class CutClip : public ::testing::TestWithParam<cut_case> {
 protected:
  testsup::ScratchDir dir;
};

// A cut-off file opens with the frames that are whole; each of them equals the same frame of
// the whole file, and nothing past them is handed out. With B-frames the last pictures before
// the cut are left out: their numbers could not be told for certain.
TEST_P(CutClip, GivesCompleteFramesOnly) {
  const cut_case& c = GetParam();
  std::string whole = testsup::read_file(clip(c.name));
  ASSERT_GT(whole.size(), 1000u);
  testsup::write_file("cut.avi", whole.substr(0, whole.size() * c.percent / 100));

  avi_reader full;
  ASSERT_EQ(avi_open(clip(c.name).c_str(), &full), 0);
  avi_reader r;
  int mark = log_count();
  ASSERT_EQ(avi_open("cut.avi", &r), 0);
  EXPECT_GT(r.length, 0);
  EXPECT_LT(r.length, full.length);
  EXPECT_TRUE(testsup::log_has_since(mark, "damaged"));
  const size_t bytes = static_cast<size_t>(r.width) * r.height * 4;
  for (int n = r.length - 1; n >= 0; --n) {
    const uint8_t* a = avi_get_frame(&r, n);
    ASSERT_NE(a, nullptr) << n;
    std::vector<uint8_t> mine(reinterpret_cast<const uint8_t*>(avi_bitmap_pixels(a)),
                              reinterpret_cast<const uint8_t*>(avi_bitmap_pixels(a)) + bytes);
    const uint8_t* b = avi_get_frame(&full, n);
    ASSERT_NE(b, nullptr) << n;
    EXPECT_EQ(std::memcmp(mine.data(), avi_bitmap_pixels(b), bytes), 0) << n;
  }
  EXPECT_EQ(avi_get_frame(&r, r.length), nullptr);
  avi_close(&r);
  avi_close(&full);
}

INSTANTIATE_TEST_SUITE_P(Cuts, CutClip,
                         ::testing::Values(cut_case{"clip_mjpeg_320.avi", 50},
                                           cut_case{"clip_mjpeg_320.avi", 97},
                                           cut_case{"clip_raw_160.avi", 33},
                                           cut_case{"clip_field_720.avi", 45},
                                           cut_case{"clip_field_720.avi", 60},
                                           cut_case{"clip_field_720.avi", 80}),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           return n.substr(5, n.find('.') - 5) + "_" +
                                  std::to_string(info.param.percent);
                         });

// A cut one byte short of a frame's end drops that frame; a cut right at its end keeps it.
TEST_F(AviScratch, CutAtAFramesEnd) {
  const std::string path = clip("clip_raw_160.avi");
  const std::string csv = "probe.csv";
  run_ok("ffprobe -v error -select_streams v -show_entries packet=pos,size -of csv=p=0 '" +
         path + "' > " + csv);
  std::string text = testsup::read_file(csv);
  std::vector<std::pair<long, long>> packets;  // (size, data position) as ffprobe prints them
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    long size = 0, pos = 0;
    if (std::sscanf(text.substr(at, end - at).c_str(), "%ld,%ld", &size, &pos) == 2)
      packets.emplace_back(size, pos);
    at = end + 1;
  }
  ASSERT_GT(packets.size(), 12u);
  std::string whole = testsup::read_file(path);
  const long end = packets[10].second + packets[10].first;
  testsup::write_file("cut.avi", whole.substr(0, static_cast<size_t>(end - 1)));
  avi_reader r;
  ASSERT_EQ(avi_open("cut.avi", &r), 0);
  EXPECT_EQ(r.length, 10);
  EXPECT_EQ(avi_get_frame(&r, 10), nullptr);
  avi_close(&r);
  testsup::write_file("cut.avi", whole.substr(0, static_cast<size_t>(end)));
  ASSERT_EQ(avi_open("cut.avi", &r), 0);
  EXPECT_EQ(r.length, 11);
  EXPECT_NE(avi_get_frame(&r, 10), nullptr);
  avi_close(&r);
}

// Cut inside the header, or bytes overwritten in the frame data: no crash, every answer is a
// whole frame or null.
TEST_F(AviScratch, DamagedFilesNeverCrash) {
  std::string whole = testsup::read_file(clip("clip_field_720.avi"));
  ASSERT_GT(whole.size(), 100000u);
  for (size_t keep : {size_t{0}, size_t{12}, size_t{200}, size_t{4000}}) {
    testsup::write_file("cut.avi", whole.substr(0, keep));
    avi_reader r;
    int32_t result = avi_open("cut.avi", &r);
    if (result == 0) {
      for (int n = 0; n < r.length; ++n) avi_get_frame(&r, n);
      avi_close(&r);
    } else {
      EXPECT_EQ(r.open, 0);
    }
  }
  std::string hurt = whole;
  for (size_t i = 20000; i < hurt.size(); i += 9973) hurt[i] = static_cast<char>(hurt[i] ^ 0x5A);
  testsup::write_file("hurt.avi", hurt);
  avi_reader r;
  ASSERT_EQ(avi_open("hurt.avi", &r), 0);
  int got = 0;
  for (int n = 0; n < r.length; ++n) got += avi_get_frame(&r, n) != nullptr;
  for (int n = r.length - 1; n >= 0; n -= 5) avi_get_frame(&r, n);
  EXPECT_GT(got, 0);
  avi_close(&r);
}

// Opening a record again after a close starts from a clean record.
TEST(AviReader, ReopenAfterCloseStartsClean) {
  avi_reader r;
  ASSERT_EQ(avi_open(clip("clip_mjpeg_320.avi").c_str(), &r), 0);
  ASSERT_NE(avi_get_frame(&r, 5), nullptr);
  r.current = 5;
  avi_close(&r);
  ASSERT_EQ(avi_open(clip("clip_raw_160.avi").c_str(), &r), 0);
  EXPECT_EQ(r.current, 0);
  EXPECT_EQ(r.cached, -1);
  EXPECT_EQ(r.width, 160);
  avi_close(&r);
}

// Rows decode on several threads at once, each through its own reader.
TEST(AviReader, ReadersOnSeveralThreads) {
  const std::string path = clip("clip_mjpeg_320.avi");
  std::vector<uint64_t> want(100);
  auto sum_of = [](const uint8_t* bm) {
    const uint8_t* px = reinterpret_cast<const uint8_t*>(avi_bitmap_pixels(bm));
    uint64_t s = 0;
    for (size_t i = 0; i < 320 * 240 * 4; i += 61) s = s * 1000003u + px[i];
    return s;
  };
  avi_reader r;
  ASSERT_EQ(avi_open(path.c_str(), &r), 0);
  ASSERT_EQ(r.length, 100);
  for (int n = 0; n < 100; ++n) {
    const uint8_t* bm = avi_get_frame(&r, n);
    ASSERT_NE(bm, nullptr);
    want[n] = sum_of(bm);
  }
  avi_close(&r);
  int bad[4] = {0, 0, 0, 0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      avi_reader own;
      if (avi_open(path.c_str(), &own) != 0) {
        bad[t] = 1000;
        return;
      }
      for (int i = 0; i < 60; ++i) {
        int n = (i * (7 + 2 * t) + t * 13) % 100;
        const uint8_t* bm = avi_get_frame(&own, n);
        bad[t] += !bm || sum_of(bm) != want[n];
      }
      avi_close(&own);
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(bad[t], 0) << "thread " << t;
}

}  // namespace
