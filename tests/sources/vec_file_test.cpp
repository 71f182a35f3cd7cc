// Vector-video files: coordinate bytes, the stroke recorder's bytes and file names, recorded
// strokes read back by both readers as the same frames, render threads recording at once,
// and cut-off or hand-made files through the readers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <thread>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "core/eng_settings.h"
#include "core/log.h"
#include "core/mem.h"
#include "sources/media/vec_file.h"
#include "tests/test_support.h"

namespace {

using bytes = std::vector<uint8_t>;

bytes file_bytes(const std::string& path) {
  std::string s = testsup::read_file(path);
  return bytes(s.begin(), s.end());
}

struct coord_case {
  int32_t v, size;
  uint8_t byte;
  int32_t back;  // the byte read back at the same size
};

TEST(VecCoords, BytesAndBack) {
  const coord_case cases[] = {
      {640, 1280, 127, 637}, {360, 720, 127, 358}, {0, 1280, 0, 0},
      {1279, 1280, 254, 1274}, {719, 720, 254, 717}, {1, 1280, 0, 0},
      {6, 1280, 1, 5},       {100, 320, 79, 99},
  };
  for (const coord_case& c : cases) {
    EXPECT_EQ(vec_coord_byte(c.v, c.size), c.byte) << c.v << "/" << c.size;
    EXPECT_EQ(vec_coord_pixel(c.byte, c.size), c.back) << c.v << "/" << c.size;
  }
  EXPECT_EQ(vec_coord_byte(1280, 1280), 255);  // only a coordinate off the frame reaches 255
  EXPECT_EQ(vec_coord_byte(5, 0), 0);
}

class VecWriter : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  int32_t old_w = screen_width, old_h = screen_height;
  const uint8_t red[3] = {200, 100, 50};
  const uint8_t grey[3] = {90, 91, 92};
  void SetUp() override {
    screen_width = 1280;
    screen_height = 720;
    ::mkdir("dat", 0700);
    aviplay_vec_close();
  }
  void TearDown() override {
    aviplay_vec_close();
    screen_width = old_w;
    screen_height = old_h;
  }
  static void line(int x1, int y1, int x2, int y2, const uint8_t* c) {
    aviplay_vec_record(4, x1, y1, x2, y2, 0, 0, c, 255);
  }
  static std::vector<uint32_t> grid(uint32_t seed) {
    std::vector<uint32_t> g(vec_thumb_w * vec_thumb_h);
    for (size_t i = 0; i < g.size(); ++i) g[i] = seed * 0x010203u + static_cast<uint32_t>(i) * 0x00030507u;
    return g;
  }
};

// Two connected lines give a strip start and a strip point; a line elsewhere starts a strip;
// the frame end is seven 0xFF, 30, 17 and the cells B, G, R from the top.
TEST_F(VecWriter, LineBytesAndFrameEnd) {
  int mark = log_count();
  line(640, 360, 1279, 719, red);
  EXPECT_GE(avi_vec_file.load(), 0);
  line(1279, 719, 0, 0, red);
  line(10, 10, 20, 20, grey);
  std::vector<uint32_t> g = grid(7);
  EXPECT_EQ(aviplay_vec_frame_end(g.data()), 1);
  EXPECT_EQ(avi_vec_frame_count.load(), 1);
  EXPECT_TRUE(testsup::log_has_since(mark, "frame 1"));
  char name[64];
  aviplay_vec_file_name(name, sizeof name);
  EXPECT_STREQ(name, "inwaters.vec");
  aviplay_vec_close();
  EXPECT_EQ(avi_vec_file.load(), -1);

  bytes want = {0xFF, 0xFF, 127, 127, 254, 254, 200, 100, 50, 255,  // strip start
                0, 0,                                               // strip point
                0xFF, 0xFF, 1, 3, 3, 7, 90, 91, 92, 255};           // a new strip
  bytes end(7, 0xFF);
  end.push_back(30);
  end.push_back(17);
  for (uint32_t p : g) {
    end.push_back(static_cast<uint8_t>(p));
    end.push_back(static_cast<uint8_t>(p >> 8));
    end.push_back(static_cast<uint8_t>(p >> 16));
  }
  want.insert(want.end(), end.begin(), end.end());
  EXPECT_EQ(file_bytes("dat/inwaters.vec"), want);
  EXPECT_EQ(end.size(), static_cast<size_t>(vec_frame_end_size));
}

// A triangle with every corner on the bottom-right pixel and shade 255 is not a frame end.
// Strokes off the frame are kept on its edge so no stroke byte can be a marker.
TEST_F(VecWriter, TriangleBytesAndOffFrameStrokes) {
  const uint8_t white[3] = {255, 255, 255};
  aviplay_vec_record(1, 1279, 719, 1279, 719, 1279, 719, white, 255);
  aviplay_vec_record(1, -5, 800, 2000, -1, 640, 360, red, 255);
  aviplay_vec_record(2, 1, 1, 2, 2, 3, 3, red, 255);  // other kinds: nothing
  aviplay_vec_record(1, 0, 0, 0, 0, 0, 0, nullptr, 255);
  aviplay_vec_close();
  EXPECT_EQ(file_bytes("dat/aviplay.vec"),
            (bytes{254, 254, 254, 254, 254, 254, 255, 0, 254, 254, 0, 127, 127, 200}));
}

// Names already taken (and the file a previous close left) give the next free number.
TEST_F(VecWriter, NextFreeName) {
  testsup::write_file("dat/aviplay.vec", "x");
  testsup::write_file("dat/aviplay001.vec", "x");
  const char* want[] = {"aviplay002.vec", "aviplay003.vec"};
  for (const char* w : want) {
    aviplay_vec_record(1, 1, 1, 2, 2, 3, 3, red, 255);
    char name[64];
    aviplay_vec_file_name(name, sizeof name);
    EXPECT_STREQ(name, w);
    aviplay_vec_close();
    EXPECT_EQ(file_bytes(std::string("dat/") + w).size(), 7u);
  }
  EXPECT_EQ(testsup::read_file("dat/aviplay.vec"), "x");
}

// A file that cannot be made leaves the handle at -1; the next stroke tries again.
TEST_F(VecWriter, CreateFailureRetries) {
  ::rmdir("dat");
  testsup::write_file("dat", "not a folder");
  line(1, 1, 2, 2, red);
  EXPECT_EQ(avi_vec_file.load(), -1);
  EXPECT_EQ(aviplay_vec_frame_end(nullptr), -1);
  std::remove("dat");
  ::mkdir("dat", 0700);
  line(1, 1, 2, 2, red);
  EXPECT_GE(avi_vec_file.load(), 0);
}

struct drawn_line {
  uint8_t x1, y1, x2, y2, r;
  bool operator==(const drawn_line&) const = default;
};

std::vector<drawn_line> lines_of(const bytes& data, const vec_frame& f) {
  std::vector<drawn_line> out;
  vec_walk_lines(data.data(), f, &out, [](void* ctx, const vec_line& l) {
    static_cast<std::vector<drawn_line>*>(ctx)->push_back({l.x1, l.y1, l.x2, l.y2, l.r});
  });
  return out;
}

// Three painted frames recorded and read back: the same lines per frame, each frame drawable
// on its own (its first line starts a strip even where the last frame's strip ended), and
// the thumbnails where the recorder put them.
TEST_F(VecWriter, RecordedLinesReadBackAsTheSameFrames) {
  const uint8_t c1[3] = {10, 0, 0}, c2[3] = {20, 0, 0};
  std::vector<std::vector<drawn_line>> want(3);
  auto draw = [&](int frame, int x1, int y1, int x2, int y2, const uint8_t* c) {
    line(x1, y1, x2, y2, c);
    want[frame].push_back({vec_coord_byte(x1, 1280), vec_coord_byte(y1, 720),
                           vec_coord_byte(x2, 1280), vec_coord_byte(y2, 720), c[0]});
  };
  draw(0, 100, 100, 200, 150, c1);
  draw(0, 200, 150, 300, 100, c1);
  draw(0, 300, 100, 400, 600, c1);
  draw(0, 900, 50, 1000, 60, c2);
  aviplay_vec_frame_end(grid(1).data());
  draw(1, 1000, 60, 1100, 70, c2);  // continues where frame 0 stopped
  draw(1, 1100, 70, 1200, 700, c2);
  aviplay_vec_frame_end(grid(2).data());
  draw(2, 5, 5, 6, 6, c1);
  aviplay_vec_frame_end(grid(3).data());
  line(7, 7, 8, 8, c1);  // after the last frame end: belongs to no frame
  aviplay_vec_close();

  bytes data = file_bytes("dat/inwaters.vec");
  vec_frame f[vec_max_frames];
  ASSERT_EQ(vec_split_lines(data.data(), static_cast<int64_t>(data.size()), f, vec_max_frames), 3);
  const int32_t items[] = {4, 2, 1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lines_of(data, f[i]), want[i]) << "frame " << i;
    EXPECT_EQ(f[i].items, items[i]);
    EXPECT_EQ(f[i].thumb_w, 30);
    EXPECT_EQ(f[i].thumb_h, 17);
    std::vector<uint32_t> g = grid(static_cast<uint32_t>(i + 1));
    EXPECT_EQ(data[f[i].thumb + 3 * 31 + 0], static_cast<uint8_t>(g[31]));
    EXPECT_EQ(data[f[i].thumb + 3 * 31 + 2], static_cast<uint8_t>(g[31] >> 16));
  }
  EXPECT_EQ(f[0].start, 0);
  EXPECT_EQ(f[0].length, 10 + 2 + 2 + 10);
  EXPECT_EQ(f[1].start, f[0].length + vec_frame_end_size);
}

// Triangles recorded over three frames: the triangle reader steps over the thumbnail the
// recorder writes after every frame end, so frame k holds frame k's triangles.
TEST_F(VecWriter, RecordedTrianglesReadBackAsTheSameFrames) {
  const int per_frame[] = {3, 1, 5};
  std::vector<bytes> want(3);
  for (int fr = 0; fr < 3; ++fr) {
    for (int t = 0; t < per_frame[fr]; ++t) {
      const uint8_t c[3] = {static_cast<uint8_t>(fr * 50 + t), 0, 0};
      int x = 100 * t + 10 * fr, y = 50 * t + 5;
      aviplay_vec_record(1, x, y, x + 40, y, x, y + 30, c, 255);
      bytes rec = {vec_coord_byte(x, 1280),      vec_coord_byte(y, 720),
                   vec_coord_byte(x + 40, 1280), vec_coord_byte(y, 720),
                   vec_coord_byte(x, 1280),      vec_coord_byte(y + 30, 720), c[0]};
      want[fr].insert(want[fr].end(), rec.begin(), rec.end());
    }
    // A thumbnail of pure white would read as triangles of 0xFF bytes if it were not skipped.
    std::vector<uint32_t> white(vec_thumb_w * vec_thumb_h, 0xFFFFFFFFu);
    aviplay_vec_frame_end(white.data());
  }
  aviplay_vec_close();
  bytes data = file_bytes("dat/aviplay.vec");
  vec_frame f[vec_max_frames];
  ASSERT_EQ(vec_split_triangles(data.data(), static_cast<int64_t>(data.size()), f, vec_max_frames), 3);
  for (int fr = 0; fr < 3; ++fr) {
    EXPECT_EQ(f[fr].items, per_frame[fr]);
    EXPECT_EQ(bytes(data.begin() + f[fr].start, data.begin() + f[fr].start + f[fr].length), want[fr]);
  }
}

// Two rows recording at once, each on its own render thread, over two passes: the file holds
// each pass's frames whole, row 0's first, and each row's strip goes on only from its own
// lines, whichever thread gets there first. The same passes in three orders (row 0 wholly
// first, row 1 wholly first, stroke by stroke in turn) give the same bytes.
TEST_F(VecWriter, TwoRowsRecordingAtOnceWriteTheSameFileInRowOrder) {
  struct stroke {
    int x1, y1, x2, y2;
  };
  // Row r's pass p: three connected lines, then its frame end with grid 10 p + r.
  auto strokes = [](int r, int p) {
    const int x = 100 + 500 * r + 20 * p, y = 100 + 200 * r;
    return std::vector<stroke>{{x, y, x + 40, y}, {x + 40, y, x + 40, y + 40}, {x + 40, y + 40, x, y + 40}};
  };
  const uint8_t colours[2][3] = {{10, 20, 30}, {40, 50, 60}};
  auto bx = [](int v) { return vec_coord_byte(v, 1280); };
  auto by = [](int v) { return vec_coord_byte(v, 720); };
  bytes want;
  std::vector<drawn_line> want_lines[2][2];
  for (int p = 0; p < 2; ++p)
    for (int r = 0; r < 2; ++r) {
      const std::vector<stroke> st = strokes(r, p);
      const uint8_t* c = colours[r];
      want.insert(want.end(), {0xFF, 0xFF, bx(st[0].x1), by(st[0].y1), bx(st[0].x2), by(st[0].y2), c[0], c[1], c[2], 255});
      for (int k = 1; k < 3; ++k) want.insert(want.end(), {bx(st[k].x2), by(st[k].y2)});
      for (const stroke& l : st) want_lines[p][r].push_back({bx(l.x1), by(l.y1), bx(l.x2), by(l.y2), c[0]});
      bytes end(7, 0xFF);
      end.push_back(30);
      end.push_back(17);
      for (uint32_t px : grid(static_cast<uint32_t>(10 * p + r))) {
        end.push_back(static_cast<uint8_t>(px));
        end.push_back(static_cast<uint8_t>(px >> 8));
        end.push_back(static_cast<uint8_t>(px >> 16));
      }
      want.insert(want.end(), end.begin(), end.end());
    }

  using step = std::pair<int, int>;  // row, action (0..2 a stroke, 3 the frame end)
  const struct {
    const char* name;
    std::vector<step> steps;
  } orders[] = {
      {"row 0 first", {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3}}},
      {"row 1 first", {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {0, 0}, {0, 1}, {0, 2}, {0, 3}}},
      {"in turn", {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}}},
  };
  for (const auto& order : orders) {
    SCOPED_TRACE(order.name);
    const int mark = log_count();
    for (int p = 0; p < 2; ++p) {
      std::mutex m;
      std::condition_variable cv;
      size_t at = 0;
      std::vector<std::thread> rows;
      for (int r = 0; r < 2; ++r)
        rows.emplace_back([&, r, p] {
          eng_render_row = r;  // as the host marks a row's render
          const std::vector<stroke> st = strokes(r, p);
          const std::vector<uint32_t> g = grid(static_cast<uint32_t>(10 * p + r));
          for (int k = 0; k < 4; ++k) {
            std::unique_lock<std::mutex> lk(m);
            cv.wait(lk, [&] { return order.steps[at] == step{r, k}; });
            if (k < 3) aviplay_vec_record(4, st[k].x1, st[k].y1, st[k].x2, st[k].y2, 0, 0, colours[r], 255);
            else aviplay_vec_frame_end(g.data());
            ++at;
            cv.notify_all();
          }
          eng_render_row = -1;
        });
      for (std::thread& t : rows) t.join();
      aviplay_vec_pass_end();
    }
    EXPECT_EQ(avi_vec_frame_count.load(), 4);
    for (int n = 1; n <= 4; ++n) EXPECT_TRUE(testsup::log_has_since(mark, "frame " + std::to_string(n))) << n;
    aviplay_vec_close();
    const bytes data = file_bytes("dat/inwaters.vec");
    std::remove("dat/inwaters.vec");
    EXPECT_EQ(data, want);
    vec_frame f[vec_max_frames];
    ASSERT_EQ(vec_split_lines(data.data(), static_cast<int64_t>(data.size()), f, vec_max_frames), 4);
    for (int p = 0; p < 2; ++p)
      for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(lines_of(data, f[2 * p + r]), want_lines[p][r]) << "pass " << p << " row " << r;
        EXPECT_EQ(f[2 * p + r].items, 3) << "pass " << p << " row " << r;
      }
  }
}

// A row's frame waits for the pass's end; a frame the row has not ended stays with it, and a
// close writes what the rows hold.
TEST_F(VecWriter, ARowsFrameWaitsForThePassEnd) {
  eng_render_row = 1;
  line(10, 10, 20, 20, red);
  EXPECT_EQ(aviplay_vec_frame_end(grid(1).data()), 0);
  line(30, 30, 40, 40, red);  // the next frame, not ended
  eng_render_row = -1;
  EXPECT_EQ(file_bytes("dat/inwaters.vec").size(), 0u);
  aviplay_vec_pass_end();
  EXPECT_EQ(file_bytes("dat/inwaters.vec").size(), static_cast<size_t>(10 + vec_frame_end_size));
  EXPECT_EQ(avi_vec_frame_count.load(), 1);
  aviplay_vec_close();
  EXPECT_EQ(file_bytes("dat/inwaters.vec").size(), static_cast<size_t>(10 + vec_frame_end_size + 10));
}

// Four render threads recording at once: every record lands whole.
TEST_F(VecWriter, ThreadsWriteWholeRecords) {
  constexpr int per_thread = 1500;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      const uint8_t c[3] = {static_cast<uint8_t>(t + 1), static_cast<uint8_t>(t + 1),
                            static_cast<uint8_t>(t + 1)};
      // Points never repeat, so each line is a strip start of 10 bytes.
      for (int i = 0; i < per_thread; ++i)
        aviplay_vec_record(4, 2 * i + t * 3000 % 1200, t * 100 + 1, 2 * i + 1, t * 100 + 2, 0, 0,
                           c, static_cast<uint8_t>(100 + t));
    });
  }
  for (auto& th : threads) th.join();
  aviplay_vec_close();
  bytes data = file_bytes("dat/inwaters.vec");
  ASSERT_EQ(data.size(), static_cast<size_t>(4 * per_thread * 10));
  int seen[4] = {0, 0, 0, 0};
  for (size_t p = 0; p < data.size(); p += 10) {
    ASSERT_EQ(data[p], 0xFF);
    ASSERT_EQ(data[p + 1], 0xFF);
    int t = data[p + 6] - 1;
    ASSERT_TRUE(t >= 0 && t < 4);
    EXPECT_EQ(data[p + 7], t + 1);
    EXPECT_EQ(data[p + 8], t + 1);
    EXPECT_EQ(data[p + 9], 100 + t);
    ++seen[t];
  }
  for (int t = 0; t < 4; ++t) EXPECT_EQ(seen[t], per_thread);
}

bytes frame_end(uint8_t w, uint8_t h) {
  bytes b(7, 0xFF);
  b.push_back(w);
  b.push_back(h);
  b.resize(b.size() + 3u * w * h, 0x11);
  return b;
}

// Hand-made line data: the marker rules, the 512-frame limit and data without a frame end.
TEST(VecReaders, LineMarkers) {
  bytes d = {0xFF, 0xFF, 1, 2, 3, 4, 9, 9, 9, 255,  // strip start
             5, 6,                                  // point
             0xFF, 0xFF, 7, 8,                      // a point off the frame reads as a start
             1, 1, 1, 1, 1, 1};
  bytes e = frame_end(2, 1);
  d.insert(d.end(), e.begin(), e.end());
  vec_frame f[vec_max_frames];
  ASSERT_EQ(vec_split_lines(d.data(), static_cast<int64_t>(d.size()), f, vec_max_frames), 1);
  EXPECT_EQ(f[0].items, 3);
  EXPECT_EQ(f[0].length, 22);
  EXPECT_EQ(f[0].thumb, 22 + 9);

  bytes none = {0xFF, 0xFF, 1, 2, 3, 4, 9, 9, 9, 255, 5, 6};
  EXPECT_EQ(vec_split_lines(none.data(), static_cast<int64_t>(none.size()), f, vec_max_frames), 0);
  EXPECT_EQ(vec_split_triangles(none.data(), static_cast<int64_t>(none.size()), f, vec_max_frames), 0);

  bytes many;
  for (int i = 0; i < 700; ++i) {
    many.insert(many.end(), {0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8});
    bytes fe = frame_end(0, 0);
    many.insert(many.end(), fe.begin(), fe.end());
  }
  EXPECT_EQ(vec_split_lines(many.data(), static_cast<int64_t>(many.size()), f, vec_max_frames), 512);
  EXPECT_EQ(vec_split_lines(many.data(), static_cast<int64_t>(many.size()), f, 3), 3);
  bytes tris;
  for (int i = 0; i < 700; ++i) {
    tris.insert(tris.end(), {1, 2, 3, 4, 5, 6, 7});
    bytes fe = frame_end(vec_thumb_w, vec_thumb_h);
    tris.insert(tris.end(), fe.begin(), fe.end());
  }
  EXPECT_EQ(vec_split_triangles(tris.data(), static_cast<int64_t>(tris.size()), f, vec_max_frames), 512);
  EXPECT_EQ(f[511].start, 511 * (7 + vec_frame_end_size));
  EXPECT_EQ(f[511].items, 1);

  // A strip point before any strip start in its frame has no line to continue.
  bytes lone = {5, 6, 0xFF, 0xFF, 1, 2, 3, 4, 9, 9, 9, 255};
  bytes fe = frame_end(0, 0);
  lone.insert(lone.end(), fe.begin(), fe.end());
  ASSERT_EQ(vec_split_lines(lone.data(), static_cast<int64_t>(lone.size()), f, vec_max_frames), 1);
  EXPECT_EQ(vec_walk_lines(lone.data(), f[0], nullptr, nullptr), 1);
}

struct tri_case {
  const char* what;
  bytes data;
  std::vector<vec_frame> want;  // start, length, items, thumb (thumb size not compared)
};

bytes cat(std::initializer_list<bytes> parts) {
  bytes out;
  for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The recorder's frame end: seven 0xFF, 30, 17 and 510 cells of the byte given.
bytes recorder_end(uint8_t cell) {
  bytes e(7, 0xFF);
  e.push_back(vec_thumb_w);
  e.push_back(vec_thumb_h);
  e.insert(e.end(), 3 * vec_thumb_w * vec_thumb_h, cell);
  return e;
}

// Triangle files in the plain form (each frame end followed by the next record) and as the
// recorder writes them (each frame end followed by its 30 x 17 thumbnail), the ambiguous ones
// among them: a plain frame whose first record could begin a thumbnail, shades and corners of
// 255 next to frame ends, thumbnails of white cells. The frames are worked out by hand from the
// record layout; a file is read in one form from its start to its end.
TEST(VecReaders, TriangleFramesInBothForms) {
  const bytes end(7, 0xFF);
  const bytes a = {10, 20, 30, 40, 50, 60, 70}, b = {0, 3, 9, 9, 4, 4, 128};
  const bytes white_last = {1, 2, 3, 4, 5, 6, 255};
  const bytes white_corner = {254, 254, 254, 254, 254, 254, 255};  // bottom-right, shade 255
  const bytes at_2_2 = {2, 2, 9, 9, 4, 4, 100}, at_0_0 = {0, 0, 5, 5, 9, 9, 1};
  const bytes at_255 = {255, 255, 10, 10, 20, 20, 50}, at_30_17 = {30, 17, 1, 2, 3, 4, 5};
  bytes small_thumb = {4, 1};  // a 4 x 1 thumbnail: two records' bytes
  small_thumb.insert(small_thumb.end(), 12, 0x11);
  bytes long_frame = at_30_17;  // 220 records, more than a thumbnail's bytes
  for (int i = 1; i < 220; ++i) long_frame.insert(long_frame.end(), b.begin(), b.end());
  const bytes white = recorder_end(0xFF), dark = recorder_end(0);
  const int32_t t = vec_frame_end_size;  // a recorder's frame end with its thumbnail
  const tri_case cases[] = {
      {"three plain frames, the middle one empty",
       cat({a, a, end, end, b, end}),
       {{0, 14, 2, -1, 0, 0}, {21, 0, 0, -1, 0, 0}, {28, 7, 1, -1, 0, 0}}},
      {"a plain last frame end with nothing after it", cat({a, end}), {{0, 7, 1, -1, 0, 0}}},
      {"a plain last frame end with a cut record after it", cat({a, end, bytes{1, 2, 3, 4, 5}}),
       {{0, 7, 1, -1, 0, 0}}},
      {"plain, a record after a frame end reads as a small thumbnail header",
       cat({a, end, b, end, a, a, end}),
       {{0, 7, 1, -1, 0, 0}, {14, 7, 1, -1, 0, 0}, {28, 14, 2, -1, 0, 0}}},
      {"plain, a frame of two records whose first corner is (2,2)",
       cat({a, end, at_2_2, b, end}), {{0, 7, 1, -1, 0, 0}, {14, 14, 2, -1, 0, 0}}},
      {"plain, a frame starting at (0,0)", cat({a, end, at_0_0, b, end}),
       {{0, 7, 1, -1, 0, 0}, {14, 14, 2, -1, 0, 0}}},
      {"plain, a frame starting at (30,17), shorter than a thumbnail",
       cat({a, end, at_30_17, b, end}), {{0, 7, 1, -1, 0, 0}, {14, 14, 2, -1, 0, 0}}},
      {"plain, a frame starting at (30,17), longer than a thumbnail",
       cat({a, end, long_frame, end}), {{0, 7, 1, -1, 0, 0}, {14, 220 * 7, 220, -1, 0, 0}}},
      {"plain, a 4x1 thumbnail is no recorder's: its bytes are records",
       cat({a, end, small_thumb, a, end}), {{0, 7, 1, -1, 0, 0}, {14, 21, 3, -1, 0, 0}}},
      {"recorded, white thumbnails, a shade of 255 before the second frame end",
       cat({a, white, white_last, white}), {{0, 7, 1, 16, 0, 0}, {7 + t, 7, 1, 7 + t + 16, 0, 0}}},
      {"recorded, dark thumbnails, an empty frame between",
       cat({a, dark, dark, b, b, dark}),
       {{0, 7, 1, 16, 0, 0}, {7 + t, 0, 0, 7 + t + 9, 0, 0}, {7 + 2 * t, 14, 2, 7 + 2 * t + 14 + 9, 0, 0}}},
      {"recorded, the last frame never ended: its records form no frame",
       cat({a, dark, b, b}), {{0, 7, 1, 16, 0, 0}}},
      {"recorded but cut inside its thumbnail: read plain",
       cat({a, bytes(dark.begin(), dark.begin() + 100)}), {{0, 7, 1, -1, 0, 0}}},
  };
  for (const tri_case& c : cases) {
    vec_frame f[vec_max_frames];
    const int32_t n = vec_split_triangles(c.data.data(), static_cast<int64_t>(c.data.size()), f,
                                          vec_max_frames);
    ASSERT_EQ(n, static_cast<int32_t>(c.want.size())) << c.what;
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(f[i].start, c.want[i].start) << c.what << " frame " << i;
      EXPECT_EQ(f[i].length, c.want[i].length) << c.what << " frame " << i;
      EXPECT_EQ(f[i].items, c.want[i].items) << c.what << " frame " << i;
      EXPECT_EQ(f[i].thumb, c.want[i].thumb) << c.what << " frame " << i;
    }
  }
  // Plain, a white triangle at the bottom-right corner, then a frame starting at (255,255), in
  // a file long enough to hold a 255 x 255 thumbnail: every frame keeps its triangles.
  bytes big = cat({white_corner, end, at_255, b, end});
  while (big.size() < 200000) {
    big.insert(big.end(), a.begin(), a.end());
    big.insert(big.end(), end.begin(), end.end());
  }
  vec_frame f[vec_max_frames];
  ASSERT_EQ(vec_split_triangles(big.data(), static_cast<int64_t>(big.size()), f, vec_max_frames), vec_max_frames);
  const vec_frame want[3] = {{0, 7, 1, -1, 0, 0}, {14, 14, 2, -1, 0, 0}, {35, 7, 1, -1, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(f[i].start, want[i].start) << "long plain file, frame " << i;
    EXPECT_EQ(f[i].items, want[i].items) << "long plain file, frame " << i;
    EXPECT_EQ(f[i].thumb, -1) << "long plain file, frame " << i;
  }
  EXPECT_EQ(f[511].start, 35 + 14 * 509);
}

// Every cut of a recorded file gives exactly the frames whose end and thumbnail lie before
// the cut, from an exact-size copy (the sanitizer sees any read past it).
TEST_F(VecWriter, CutFilesGiveCompleteFramesOnly) {
  for (int fr = 0; fr < 3; ++fr) {
    line(10 * fr, 10, 20, 20 + fr, red);
    line(20, 20 + fr, 30, 40, red);
    aviplay_vec_frame_end(grid(static_cast<uint32_t>(fr)).data());
  }
  aviplay_vec_close();
  bytes whole = file_bytes("dat/inwaters.vec");
  vec_frame f[vec_max_frames];
  ASSERT_EQ(vec_split_lines(whole.data(), static_cast<int64_t>(whole.size()), f, vec_max_frames), 3);
  std::vector<int64_t> ends;
  for (int i = 0; i < 3; ++i) ends.push_back(f[i].thumb + 3 * 30 * 17);
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(cut));
    int complete = 0;
    for (int64_t e : ends) complete += e <= static_cast<int64_t>(cut);
    const uint8_t* p = part.empty() ? nullptr : part.data();
    EXPECT_EQ(vec_split_lines(p, static_cast<int64_t>(cut), f, vec_max_frames), complete) << cut;
    int32_t tri = vec_split_triangles(p, static_cast<int64_t>(cut), f, vec_max_frames);
    EXPECT_LE(tri, complete) << cut;
  }
}

}  // namespace
