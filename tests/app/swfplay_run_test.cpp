// The Flash replay source in a headless engine run at 320x180 over the build's demo movies:
// with a stand-in player a key in row 0 hands it a built movie and the row shows its picture.
// The movies are checked byte by byte against the format and walked tag by tag by ffprobe.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "control/control.h"
#include "control/state_write.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "sources/host/source_host.h"
#include "sources/media/flash_host.h"
#include "sources/media/swf_check.h"
#include "sources/media/swfplay.h"
#include "tests/test_support.h"

namespace {
namespace fs = std::filesystem;

std::vector<std::string> loaded;
const flash_backend kStandIn = {
    [] { return 0x60000; },
    [](int32_t, int32_t, int32_t) { return 1; },
    [](int32_t) {},
    [](int32_t, const char* url) { loaded.emplace_back(url); },
    [](int32_t) {},
    [](int32_t) {},
    [](int32_t) { return 1; },
    [](int32_t, int32_t) {},
    [](int32_t) { return 50; },
    [](int32_t, int32_t) {},
    [](int32_t, int32_t, int32_t) {},
    [](int32_t, int32_t) {},
    [](int32_t, int32_t, int32_t, int32_t) {},
    [](int32_t, uint32_t* bits, int32_t w, int32_t h) {
      for (int64_t i = 0; i < int64_t{w} * h; ++i) bits[i] = 0x2060D0u;
    },
    nullptr,  // the version above is the Flash version
    nullptr,  // the wall clock
};

class SwfplayRun : public ::testing::Test {
 protected:
  void TearDown() override {
    eng_shutdown();
    pack_close();
    flash_set_backend(flash_platform_backend());
    swfplay_set_start_dir(nullptr);
    loaded.clear();
  }
};

// The run folder as the demo's: the pack and dat/ of the build.
TEST_F(SwfplayRun, KeyAInRowZeroPlaysTheBuiltShapesMovie) {
  testsup::ScratchDir dir;
  fs::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  fs::create_symlink(testsup::build_dir() + "/dat", "dat");
  ASSERT_EQ(pack_open(""), 0);
  testsup::write_file("sormandelix.ini", "source_swfplay\nnosound\nrender_mth=0\nres_x=320\nres_y=180\n");
  flash_set_backend(&kStandIn);
  swfplay_set_start_dir(dir.path().c_str());
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  // The list in the pack: bank 1, keys A to D.
  ASSERT_EQ(swfplay_movie_count, 4);
  const char* names[] = {"shapes.swf", "button.swf", "orbit.swf", "bars.swf"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(swfplay_movies[i].bank, 1);
    EXPECT_EQ(swfplay_movies[i].key, 'A' + i);
    EXPECT_EQ(std::string(swfplay_movies[i].file), "file://" + dir.path() + "/dat/swfplay/" + names[i]);
  }
  const int32_t entry = src_registry_find("swfplay");
  ASSERT_GE(entry, 0);
  ASSERT_EQ(src_row_load(0, entry), 1);
  input_record key{};
  key.kind = 2;
  key.key = 'A';
  source_ctx c{};
  c.row = 0;
  c.params = source_rows[0].params;
  c.input = &key;
  const int mark = log_count();
  swfplay_proc(SRC_MSG_INPUT, &c);
  EXPECT_FALSE(testsup::log_has_since(mark, "swfplay: can't play"));
  ASSERT_EQ(loaded, (std::vector<std::string>{"file://" + dir.path() + "/dat/swfplay/shapes.swf"}));
  ASSERT_EQ(eng_run_frames(3), 3);
  const uint32_t* out = frame_pool.frame_output;
  EXPECT_EQ(out[0] & 0xFFFFFFu, 0x2060D0u);
  EXPECT_EQ(out[320 * 180 - 1] & 0xFFFFFFu, 0x2060D0u);
}

// A state saved while row 0 plays a movie holds it: inserting the state into a row that has
// since lost its movie plays that movie there again, its picture in the output.
TEST_F(SwfplayRun, AStateSavedWithAMovieBringsItBackOnInsert) {
  testsup::ScratchDir dir;
  fs::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  fs::create_symlink(testsup::build_dir() + "/dat", "dat");
  fs::create_directories("state");
  ASSERT_EQ(pack_open(""), 0);
  testsup::write_file("sormandelix.ini", "source_swfplay\nnosound\nrender_mth=0\nres_x=320\nres_y=180\n");
  flash_set_backend(&kStandIn);
  swfplay_set_start_dir(dir.path().c_str());
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  const int32_t entry = src_registry_find("swfplay");
  ASSERT_GE(entry, 0);
  ASSERT_EQ(src_row_load(0, entry), 1);
  input_record key{};
  key.kind = 2;
  key.key = 'C';  // bank 1, key C: orbit.swf
  source_ctx c{};
  c.row = 0;
  c.params = source_rows[0].params;
  c.input = &key;
  swfplay_proc(SRC_MSG_INPUT, &c);
  const std::string orbit = "file://" + dir.path() + "/dat/swfplay/orbit.swf";
  ASSERT_EQ(loaded, std::vector<std::string>{orbit});
  ASSERT_EQ(eng_run_frames(2), 2);
  char saved[300] = {};
  ASSERT_EQ(state_write(frame_pool.frame_output, nullptr, saved, sizeof saved), 0);
  EXPECT_NE(testsup::read_file(saved).find("state,down,file,orbit.swf\r\n"), std::string::npos);
  // The row starts again without a movie: black.
  ASSERT_EQ(src_row_load(0, entry), 1);
  ASSERT_EQ(eng_run_frames(2), 2);
  ASSERT_EQ(frame_pool.frame_output[0] & 0xFFFFFFu, 0u);
  loaded.clear();
  rec_insert(eng_time_ms, "insert", saved, 0);
  ASSERT_EQ(eng_run_frames(3), 3);
  ASSERT_FALSE(loaded.empty());
  EXPECT_EQ(loaded.back(), orbit);
  EXPECT_EQ(frame_pool.frame_output[0] & 0xFFFFFFu, 0x2060D0u);
  EXPECT_EQ(frame_pool.frame_output[320 * 180 - 1] & 0xFFFFFFu, 0x2060D0u);
}

uint32_t le(const std::string& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}

// Every built movie: a plain movie of version 10 whose declared length is its size, a 640 x
// 360 stage (a 15-bit rectangle: 0..12800 by 0..7200 twips), 25 frames/s, its frame count.
TEST(SwfplayMovies, BuiltMoviesHoldTheirHeaders) {
  struct Movie {
    const char* name;
    uint32_t frames;
  } const movies[] = {{"shapes.swf", 50}, {"button.swf", 1}, {"orbit.swf", 100}, {"bars.swf", 68}};
  // 01111, then 0, 12800, 0, 7200 in 15 bits each, padded to 9 bytes.
  const std::string stage("\x78\x00\x06\x40\x00\x00\x0e\x10\x00", 9);
  for (const Movie& m : movies) {
    SCOPED_TRACE(m.name);
    const std::string path = testsup::build_dir() + "/dat/swfplay/" + m.name;
    const std::string b = testsup::read_file(path);
    ASSERT_GT(b.size(), 21u);
    EXPECT_EQ(b.substr(0, 4), "FWS\x0a");
    EXPECT_EQ(le(b, 4, 4), b.size());
    EXPECT_EQ(b.substr(8, 9), stage);
    EXPECT_EQ(le(b, 17, 2), 25u << 8);
    EXPECT_EQ(le(b, 19, 2), m.frames);
    swf_header h;
    EXPECT_EQ(swf_file_check(path.c_str(), &h), swf_ok);
  }
}

// ffprobe's own reader walks every tag of a movie (it plays none of these, so it names each
// as it passes; its log folds repeats into "Last message repeated n times"). The tags up to
// the first End, where the header ended and where the walk stopped.
struct tag_walk {
  std::vector<int> tags;
  int header_end = 0, walk_end = 0;
};

tag_walk ffprobe_tags(const std::string& path) {
  int st = -1;
  const std::string out = testsup::run_command("ffprobe -v trace '" + path + "' 2>&1", &st);
  tag_walk w;
  bool ended = false;
  std::istringstream lines(out);
  for (std::string l; std::getline(lines, l);) {
    const auto number_after = [&](const char* what, int* v) {
      const size_t at = l.find(what);
      if (at == std::string::npos) return false;
      *v = std::stoi(l.substr(at + std::char_traits<char>::length(what)));
      return true;
    };
    int v = 0;
    if (number_after("Unknown tag: ", &v)) {
      if (!ended) w.tags.push_back(v);
      ended = ended || v == 0;
    } else if (number_after("Last message repeated ", &v)) {
      for (int i = 0; i < v && !ended && !w.tags.empty(); ++i) w.tags.push_back(w.tags.back());
    } else {
      number_after("Before avformat_find_stream_info() pos: ", &w.header_end);
      number_after("After avformat_find_stream_info() pos: ", &w.walk_end);
    }
  }
  return w;
}

TEST(SwfplayMovies, FfprobeWalksTheTagsInOrder) {
  int st = -1;
  testsup::run_command("command -v ffprobe >/dev/null 2>&1", &st);
  if (st != 0) GTEST_SKIP() << "ffprobe not installed";
  // File attributes 69, background 9, shapes 2, buttons 34, placements 26, removals 28, frame
  // ends 1, the end 0.
  std::vector<int> button = {69, 9, 2, 2, 2, 2, 34, 26, 26, 1, 0};
  // shapes.swf: the stage and four shapes; the stage and three shapes placed in frame 0, the
  // three moved in every frame, the diamond placed in frame 9, moved in 10..38, removed in 39.
  std::vector<int> shapes = {69, 9, 2, 2, 2, 2, 2};
  for (int f = 0; f < 50; ++f) {
    if (f == 39) shapes.push_back(28);
    if (f == 0) shapes.push_back(26);
    for (int i = 0; i < 3; ++i) shapes.push_back(26);
    if (f >= 9 && f <= 38) shapes.push_back(26);
    shapes.push_back(1);
  }
  shapes.push_back(0);
  for (const auto& [name, want] : {std::pair<const char*, const std::vector<int>&>{"button.swf", button},
                                   {"shapes.swf", shapes}}) {
    SCOPED_TRACE(name);
    const std::string path = testsup::build_dir() + "/dat/swfplay/" + name;
    const tag_walk w = ffprobe_tags(path);
    EXPECT_EQ(w.tags, want);
    EXPECT_EQ(w.header_end, 21);
    EXPECT_EQ(w.walk_end, static_cast<int>(fs::file_size(path)));
  }
}
}  // namespace
