#include "core/avi_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <string>
#include <vector>

#include "core/file_stream.h"
#include "core/log.h"
#include "core/mem.h"
#include "platform/plat_file.h"
#include "tests/test_support.h"

using testsup::log_has_since;
using testsup::log_lines_since;
using testsup::read_file;
using testsup::run_command;
using testsup::ScratchDir;

namespace {
uint32_t rd32(const std::string& d, size_t off) {
  return static_cast<uint32_t>(static_cast<uint8_t>(d[off])) |
         static_cast<uint32_t>(static_cast<uint8_t>(d[off + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(d[off + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(d[off + 3])) << 24;
}
uint16_t rd16(const std::string& d, size_t off) {
  return static_cast<uint16_t>(static_cast<uint8_t>(d[off]) | static_cast<uint8_t>(d[off + 1]) << 8);
}

bool have_tool(const char* name) {
  int st = -1;
  run_command(std::string("command -v ") + name + " >/dev/null 2>&1", &st);
  return st == 0;
}

// A frame of 32-bit pixels whose rows are `pitch_px` apart; the gap holds junk that must
// never reach the file.
struct test_frame {
  int w, h, pitch_px;
  std::vector<uint32_t> px;
  test_frame(int w_, int h_, int pitch_px_, uint32_t seed) : w(w_), h(h_), pitch_px(pitch_px_) {
    px.resize(static_cast<size_t>(pitch_px) * h);
    uint32_t s = seed;
    for (auto& p : px) {
      s = s * 1664525u + 1013904223u;
      p = s;
    }
  }
  int32_t pitch_bytes() const { return pitch_px * 4; }
  // What the frame should decode to: B, G, R triples, top row first.
  std::string bgr() const {
    std::string out;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t p = px[static_cast<size_t>(y) * pitch_px + x];
        out.push_back(static_cast<char>(p & 0xFF));
        out.push_back(static_cast<char>((p >> 8) & 0xFF));
        out.push_back(static_cast<char>((p >> 16) & 0xFF));
      }
    return out;
  }
};

std::string probe(const std::string& file) {
  int st = -1;
  std::string out = run_command(
      "ffprobe -v error -select_streams v:0 -show_entries "
      "stream=codec_name,width,height,r_frame_rate,nb_frames -of "
      "default=noprint_wrappers=1 '" + file + "'",
      &st);
  return st == 0 ? out : "ffprobe failed";
}

// Frame n of the file decoded by ffmpeg as B, G, R triples, top row first.
std::string decode_frame(const std::string& file, int n) {
  int st = -1;
  std::string out = run_command("ffmpeg -v error -i '" + file + "' -vf 'select=eq(n\\," +
                                    std::to_string(n) + ")' -frames:v 1 -f rawvideo -pix_fmt bgr24 -",
                                &st);
  return st == 0 ? out : "ffmpeg failed";
}
}  // namespace

// The three-frame 320 x 200 file: every header field, the patched counts and the index.
TEST(AviWriter, ThreeFramesHeaderAndIndex) {
  ScratchDir dir;
  const int64_t mem_before = mem_total.load();
  ASSERT_EQ(avi_save_open("three.avi", 320, 200, 25), 1);
  const test_frame frames[3] = {{320, 200, 320, 1}, {320, 200, 320, 2}, {320, 200, 320, 3}};
  for (const auto& f : frames) ASSERT_EQ(avi_save_frame(f.px.data(), f.pitch_bytes()), avi_frame_written);
  ASSERT_EQ(avi_save_close(), 1);
  EXPECT_EQ(mem_total.load(), mem_before);  // the conversion buffer is given back

  const uint32_t fs = 320 * 3 * 200;
  const std::string d = read_file("three.avi");
  ASSERT_EQ(d.size(), 2048 + 3 * (fs + 8) + 8 + 3 * 16);
  EXPECT_EQ(d.substr(0, 4), "RIFF");
  EXPECT_EQ(rd32(d, 0x04), 3 * (fs + 24) + 2048);
  EXPECT_EQ(rd32(d, 0x04) + 8, d.size());
  EXPECT_EQ(d.substr(0x08, 4), "AVI ");
  EXPECT_EQ(d.substr(0x0C, 4), "LIST");
  EXPECT_EQ(rd32(d, 0x10), 192u);
  EXPECT_EQ(d.substr(0x14, 8), "hdrlavih");
  EXPECT_EQ(rd32(d, 0x1C), 56u);
  EXPECT_EQ(rd32(d, 0x20), 40000u);
  EXPECT_EQ(rd32(d, 0x24), 0u);
  EXPECT_EQ(rd32(d, 0x2C), 0x810u);
  EXPECT_EQ(rd32(d, 0x30), 3u);
  EXPECT_EQ(rd32(d, 0x38), 1u);
  EXPECT_EQ(rd32(d, 0x3C), fs);
  EXPECT_EQ(rd32(d, 0x40), 320u);
  EXPECT_EQ(rd32(d, 0x44), 200u);
  EXPECT_EQ(d.substr(0x58, 4), "LIST");
  EXPECT_EQ(rd32(d, 0x5C), 116u);
  EXPECT_EQ(d.substr(0x60, 16), std::string("strlstrh\x38\0\0\0vids", 16));
  EXPECT_EQ(d.substr(0x70, 4), "DIB ");
  EXPECT_EQ(rd32(d, 0x80), 40000u);
  EXPECT_EQ(rd32(d, 0x84), 1000000u);
  EXPECT_EQ(rd32(d, 0x8C), 3u);
  EXPECT_EQ(rd32(d, 0x90), fs);
  EXPECT_EQ(rd32(d, 0x94), 8500u);
  EXPECT_EQ(rd16(d, 0x9C), 0);
  EXPECT_EQ(rd16(d, 0x9E), 0);
  EXPECT_EQ(rd16(d, 0xA0), 320);
  EXPECT_EQ(rd16(d, 0xA2), 200);
  EXPECT_EQ(d.substr(0xA4, 4), "strf");
  EXPECT_EQ(rd32(d, 0xA8), 40u);
  EXPECT_EQ(rd32(d, 0xAC), 40u);
  EXPECT_EQ(rd32(d, 0xB0), 320u);
  EXPECT_EQ(rd32(d, 0xB4), 200u);
  EXPECT_EQ(rd16(d, 0xB8), 1);
  EXPECT_EQ(rd16(d, 0xBA), 24);
  EXPECT_EQ(rd32(d, 0xBC), 0u);
  EXPECT_EQ(rd32(d, 0xC0), fs);
  EXPECT_EQ(d.substr(0xD4, 4), "JUNK");
  EXPECT_EQ(rd32(d, 0xD8), 1816u);
  EXPECT_EQ(d.substr(0xDC, 1816), std::string(1816, '\0'));
  EXPECT_EQ(d.substr(0x7F4, 4), "LIST");
  EXPECT_EQ(rd32(d, 0x7F8), 3 * (fs + 8) + 4);
  EXPECT_EQ(d.substr(0x7FC, 4), "movi");

  for (int i = 0; i < 3; ++i) {
    const size_t chunk = 0x800 + static_cast<size_t>(i) * (fs + 8);
    EXPECT_EQ(d.substr(chunk, 4), "00db");
    EXPECT_EQ(rd32(d, chunk + 4), fs);
  }
  const size_t idx = 0x800 + 3 * static_cast<size_t>(fs + 8);
  EXPECT_EQ(d.substr(idx, 4), "idx1");
  EXPECT_EQ(rd32(d, idx + 4), 48u);
  const uint32_t offsets[3] = {4, 4 + fs + 8, 4 + 2 * (fs + 8)};
  for (int i = 0; i < 3; ++i) {
    const size_t e = idx + 8 + 16 * static_cast<size_t>(i);
    EXPECT_EQ(d.substr(e, 4), "00db");
    EXPECT_EQ(rd32(d, e + 4), 0x10u);
    EXPECT_EQ(rd32(d, e + 8), offsets[i]);
    EXPECT_EQ(rd32(d, e + 12), fs);
    // The offset counts from the "movi" tag and lands on the chunk's tag.
    EXPECT_EQ(d.substr(0x7FC + offsets[i], 4), "00db");
  }
  // Bottom-up B, G, R: the first stored row is the frame's last row.
  const uint32_t p = frames[0].px[199 * 320];
  EXPECT_EQ(static_cast<uint8_t>(d[0x808]), p & 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(d[0x809]), (p >> 8) & 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(d[0x80A]), (p >> 16) & 0xFF);
}

// Sizes read back by an independent reader, every frame decoded and compared exactly: even
// and odd widths, an odd frame size (pad byte) and a source pitch wider than the frame; written
// in place and (one case) by the background writer.
TEST(AviWriter, FramesReadBackByFfmpeg) {
  if (!have_tool("ffprobe") || !have_tool("ffmpeg")) GTEST_SKIP() << "ffprobe/ffmpeg not installed";
  struct size_case {
    int w, h, pitch_px, fps;
    const char* rate;
  };
  const size_case cases[] = {
      {64, 48, 64, 25, "25/1"},  {7, 5, 9, 25, "25/1"},   {7, 4, 7, 50, "50/1"},
      {1, 1, 1, 25, "25/1"},     {33, 17, 40, 10, "10/1"},
  };
  for (int background = 0; background < 2; ++background)
  for (const auto& c : cases) {
    // The background writer's bytes equal these (BackgroundWriterWritesTheSameFile): one case
    // decoded is enough for it, the odd one with a pad byte and a wide pitch.
    if (background && (c.w != 7 || c.h != 5)) continue;
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (background ? " background" : ""));
    ScratchDir dir;
    avi_writer w;
    w.background = static_cast<uint8_t>(background);
    ASSERT_EQ(avi_save_open(w, "clip.avi", c.w, c.h, c.fps), 1);
    std::vector<test_frame> frames;
    for (uint32_t i = 0; i < 3; ++i) frames.emplace_back(c.w, c.h, c.pitch_px, 100 + i);
    for (const auto& f : frames) ASSERT_EQ(avi_save_frame(w, f.px.data(), f.pitch_bytes()), avi_frame_written);
    ASSERT_EQ(avi_save_close(w), 1);

    const int64_t fs = int64_t{c.w} * c.h * 3;
    const int64_t pad = fs & 1;
    const std::string d = read_file("clip.avi");
    ASSERT_EQ(static_cast<int64_t>(d.size()), 2048 + 3 * (fs + pad + 8) + 8 + 48);
    EXPECT_EQ(rd32(d, 4) + 8u, d.size());
    EXPECT_EQ(rd32(d, 0x7F8), 3 * (fs + pad + 8) + 4);
    const size_t idx = 0x800 + 3 * static_cast<size_t>(fs + pad + 8);
    ASSERT_EQ(d.substr(idx, 4), "idx1");
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(rd32(d, idx + 8 + 16 * i + 8), 4 + i * (fs + pad + 8));
      EXPECT_EQ(rd32(d, idx + 8 + 16 * i + 12), fs);  // the size without the pad byte
    }
    if (pad) {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(d[0x800 + 8 + fs + i * (fs + pad + 8)], '\0');
    }

    EXPECT_EQ(probe("clip.avi"), "codec_name=rawvideo\nwidth=" + std::to_string(c.w) +
                                     "\nheight=" + std::to_string(c.h) + "\nr_frame_rate=" +
                                     c.rate + "\nnb_frames=3\n");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(decode_frame("clip.avi", i), frames[i].bgr()) << "frame " << i;
  }
}

// The background writer's file holds the bytes the writer in place gives, also for many small
// frames that fill a block several times over and for frames larger than a block.
TEST(AviWriter, BackgroundWriterWritesTheSameFile) {
  struct size_case {
    int w, h, frames;
  };
  const size_case cases[] = {{8, 8, 40}, {7, 5, 3}, {320, 200, 4}, {1, 1, 1}};
  const int64_t mem_before = mem_total.load();
  for (const auto& c : cases)
    for (int blocks = 0; blocks < 2; ++blocks) {
      SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (blocks ? " whole blocks" : ""));
      ScratchDir dir;
      std::vector<test_frame> frames;
      for (int i = 0; i < c.frames; ++i) frames.emplace_back(c.w, c.h, c.w + 1, 7 + static_cast<uint32_t>(i));
      for (int background = 0; background < 2; ++background) {
        file_stream_blocks_always = blocks;
        avi_writer w;
        w.background = static_cast<uint8_t>(background);
        ASSERT_EQ(avi_save_open(w, background ? "b.avi" : "a.avi", c.w, c.h, 25), 1);
        for (const auto& f : frames) ASSERT_EQ(avi_save_frame(w, f.px.data(), f.pitch_bytes()), avi_frame_written);
        EXPECT_EQ(w.frames, c.frames);
        ASSERT_EQ(avi_save_close(w), 1);
        EXPECT_EQ(w.stream, nullptr);
        file_stream_blocks_always = 0;
      }
      const std::string a = read_file("a.avi"), b = read_file("b.avi");
      ASSERT_EQ(a.size(), b.size());
      EXPECT_TRUE(a == b);
    }
  EXPECT_EQ(mem_total.load(), mem_before);
}

// A background write that fails is reported by a later frame (once) and the close; the file
// keeps no frame.
TEST(AviWriter, BackgroundWriteErrorsAreReported) {
  avi_writer w;
  w.background = 1;
  const int mark = log_count();
  ASSERT_EQ(avi_save_open(w, "/dev/full", 8, 8, 25), 1);  // the header goes later
  const test_frame f(8, 8, 8, 3);
  int failed_at = -1;
  for (int i = 0; i < 2000 && failed_at < 0; ++i) {
    if (avi_save_frame(w, f.px.data(), f.pitch_bytes()) == avi_frame_failed) failed_at = i;
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_GE(failed_at, 0);
  EXPECT_EQ(w.frames, 0);
  EXPECT_EQ(log_lines_since(mark), std::vector<std::string>{"ERROR (avi_save) >> write failed /dev/full"});
  EXPECT_EQ(avi_save_close(w), 0);  // the index can't be written either
  EXPECT_EQ(w.fd, -1);
  EXPECT_EQ(w.stream, nullptr);
}

TEST(AviWriter, RefusesBadSizes) {
  struct bad {
    int w, h, fps;
  };
  const bad cases[] = {{0, 10, 25},  {10, 0, 25},      {-4, 10, 25},     {32768, 1, 25},
                       {10, 10, 0},  {10, 10, 1000001}, {32767, 32767, 25}};
  ScratchDir dir;
  for (const auto& c : cases) {
    avi_writer w;
    const int mark = log_count();
    EXPECT_EQ(avi_save_open(w, "bad.avi", c.w, c.h, c.fps), 0);
    EXPECT_TRUE(log_has_since(mark, "ERROR (avi_save) >> bad frame size")) << c.w << "x" << c.h;
    EXPECT_FALSE(plat_exists("bad.avi"));
    EXPECT_EQ(w.fd, -1);
    const uint32_t px = 0;
    EXPECT_EQ(avi_save_frame(w, &px, 4), avi_frame_failed);
    EXPECT_EQ(avi_save_close(w), 0);
  }
}

TEST(AviWriter, WriteErrorsAreReported) {
  ScratchDir dir;
  const int64_t mem_before = mem_total.load();
  {
    // The header can't be written: open fails and says so.
    avi_writer w;
    const int mark = log_count();
    EXPECT_EQ(avi_save_open(w, "/dev/full", 8, 8, 25), 0);
    EXPECT_TRUE(log_has_since(mark, "ERROR (avi_save) >> write failed /dev/full"));
    EXPECT_EQ(w.fd, -1);
  }
  {
    // A frame that can't be written, then a close that can't write the index.
    avi_writer w;
    ASSERT_EQ(avi_save_open(w, "ok.avi", 8, 8, 25), 1);
    const test_frame f(8, 8, 8, 7);
    ASSERT_EQ(avi_save_frame(w, f.px.data(), f.pitch_bytes()), avi_frame_written);
    const int full = plat_open_write_trunc("/dev/full");
    ASSERT_GE(full, 0);
    plat_close(w.fd);
    w.fd = full;
    int mark = log_count();
    EXPECT_EQ(avi_save_frame(w, f.px.data(), f.pitch_bytes()), avi_frame_failed);
    EXPECT_EQ(w.frames, 1);
    EXPECT_EQ(log_lines_since(mark), std::vector<std::string>{"ERROR (avi_save) >> write failed ok.avi"});
    mark = log_count();
    EXPECT_EQ(avi_save_close(w), 0);
    EXPECT_TRUE(log_has_since(mark, "ERROR (avi_save) >> write failed ok.avi"));
    EXPECT_EQ(w.fd, -1);
    EXPECT_EQ(w.buffer, nullptr);
  }
  {
    avi_writer w;
    const int mark = log_count();
    EXPECT_EQ(avi_save_open(w, "no/such/folder/x.avi", 8, 8, 25), 0);
    EXPECT_TRUE(log_has_since(mark, "ERROR (avi_save) >> can't create no/such/folder/x.avi"));
  }
  EXPECT_EQ(mem_total.load(), mem_before);
}

// A small limit stands in for the 2 GiB one: the frame that would pass it is refused (logged
// once), and the file closed afterwards is whole.
TEST(AviWriter, SizeLimitRefusesFrames) {
  ScratchDir dir;
  avi_writer w;
  ASSERT_EQ(avi_save_open(w, "cap.avi", 8, 8, 25), 1);
  EXPECT_EQ(avi_riff_size(w, 3), 2048 + 3 * (192 + 24));
  w.riff_limit = avi_riff_size(w, 3);
  const test_frame f(8, 8, 8, 9);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(avi_save_would_overflow(w), 0);
    EXPECT_EQ(avi_save_frame(w, f.px.data(), f.pitch_bytes()), avi_frame_written);
  }
  EXPECT_EQ(avi_save_would_overflow(w), 1);
  int mark = log_count();
  EXPECT_EQ(avi_save_frame(w, f.px.data(), f.pitch_bytes()), avi_frame_full);
  EXPECT_EQ(log_lines_since(mark), std::vector<std::string>{"> saveavi < cap.avi reached its size limit (3 frames)"});
  mark = log_count();
  EXPECT_EQ(avi_save_frame(w, f.px.data(), f.pitch_bytes()), avi_frame_full);
  EXPECT_EQ(log_count(), mark);
  EXPECT_EQ(w.frames, 3);
  ASSERT_EQ(avi_save_close(w), 1);
  const std::string d = read_file("cap.avi");
  EXPECT_EQ(d.size(), 2048u + 3 * (192 + 24) + 8);
  EXPECT_EQ(rd32(d, 4), static_cast<uint32_t>(w.riff_limit));
  if (have_tool("ffprobe")) {
    EXPECT_NE(probe("cap.avi").find("nb_frames=3\n"), std::string::npos);
  }
}

// Where the real limits lie, checked by the counts alone (no gigabytes written).
TEST(AviWriter, OverflowLimits) {
  ScratchDir dir;
  avi_writer w;
  ASSERT_EQ(avi_save_open(w, "big.avi", 1280, 720, 25), 1);
  const int64_t per_frame = int64_t{1280} * 720 * 3 + 24;
  const int32_t fit = static_cast<int32_t>((avi_riff_limit_default - 2048) / per_frame);
  struct limit_case {
    int64_t limit;
    int32_t frames;
    int expect;
  };
  const limit_case cases[] = {
      {avi_riff_limit_default, fit - 1, 0},
      {avi_riff_limit_default, fit, 1},
      // A limit above 32 bits still stops at the RIFF field's range.
      {int64_t{1} << 40, static_cast<int32_t>((0xFFFFFFFFll - 2048) / per_frame) - 1, 0},
      {int64_t{1} << 40, static_cast<int32_t>((0xFFFFFFFFll - 2048) / per_frame), 1},
  };
  for (const auto& c : cases) {
    w.riff_limit = c.limit;
    w.frames = c.frames;
    EXPECT_EQ(avi_save_would_overflow(w), c.expect) << c.frames;
  }
  EXPECT_LE(avi_riff_size(w, fit) + 8, 0x7FFFFFFF);
  w.frames = 0;
  w.riff_limit = avi_riff_limit_default;
  EXPECT_EQ(avi_save_close(w), 1);
}

// Opening again finishes the file that is still open.
TEST(AviWriter, ReopenClosesTheOpenFile) {
  if (!have_tool("ffprobe")) GTEST_SKIP() << "ffprobe not installed";
  ScratchDir dir;
  const test_frame f(16, 8, 16, 5);
  ASSERT_EQ(avi_save_open("first.avi", 16, 8, 25), 1);
  ASSERT_EQ(avi_save_frame(f.px.data(), f.pitch_bytes()), avi_frame_written);
  ASSERT_EQ(avi_save_open("second.avi", 16, 8, 25), 1);
  ASSERT_EQ(avi_save_frame(f.px.data(), f.pitch_bytes()), avi_frame_written);
  ASSERT_EQ(avi_save_frame(f.px.data(), f.pitch_bytes()), avi_frame_written);
  ASSERT_EQ(avi_save_close(), 1);
  EXPECT_NE(probe("first.avi").find("nb_frames=1\n"), std::string::npos);
  EXPECT_NE(probe("second.avi").find("nb_frames=2\n"), std::string::npos);
  EXPECT_EQ(avi_save_close(), 0);  // nothing open any more
}
