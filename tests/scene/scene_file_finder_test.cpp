// File lookup over a folder list: the folder rule, finding, opening and file status.
#include "scene/toolkit/scene_file_finder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/test_support.h"

namespace {
// Linux lists a process's open descriptors here. The listing's own descriptor is counted as well,
// so only the difference between two counts means anything.
size_t open_descriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// A null stream gives an empty string, so a failed open shows as a mismatch and not as a crash.
// The newline is kept in the result.
std::string first_line(FILE* f) {
  char buf[64] = {};
  if (!f || !std::fgets(buf, sizeof buf, f)) return {};
  return buf;
}

// Takes the place of the status call to fail on a file that did open.
int failing_status(int, plat_file_status*) { return -1; }

int status_reads = 0;
// Counts the calls and passes each on to the real one, so results are unchanged.
int counting_status(int fd, plat_file_status* out) {
  ++status_reads;
  return plat_file_status_fd(fd, out);
}
}  // namespace

TEST(SceneFileFinder, FolderRule) {
  // A backslash, when there is one, decides, even if a slash follows it: "a\b/c.txt" gives "a".
  // Otherwise the last slash is the cut, so "/c.txt" gives an empty folder. With neither, the
  // folder is ".".
  struct Case {
    const char* path;
    const char* folder;
  } cases[] = {
      {"a\\b/c.txt", "a"}, {"/c.txt", ""}, {"data/c.txt", "data"}, {"c.txt", "."},
      {"", "."},           {"x/y\\z", "x/y"}, {"a/b/c", "a/b"},
  };
  for (const Case& c : cases) EXPECT_EQ(scene_finder_folder_of(c.path), c.folder) << c.path;
}

TEST(SceneFileFinder, FindsThroughTheFolders) {
  testsup::ScratchDir dir;
  std::filesystem::create_directories("data");
  std::filesystem::create_directories("other");
  // A folder with a file's name, to check that existing is not enough to be found.
  std::filesystem::create_directories("folder.txt");
  testsup::write_file("data/c.txt", "in data\n");
  testsup::write_file("own.txt", "here\n");

  // The folders are tried in order, then the name alone, which reports its folder as ".". A miss
  // gives empty strings for both path and folder.
  struct Case {
    std::vector<std::string> folders;
    const char* name;
    const char* path;
    const char* folder;
  } cases[] = {
      {{"other", "data"}, "c.txt", "data/c.txt", "data"},
      {{"other"}, "own.txt", "own.txt", "."},
      {{}, "own.txt", "own.txt", "."},
      {{"data"}, "missing.txt", "", ""},
      {{"."}, "folder.txt", "", ""},  // a folder is no file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene_file_finder f(c.folders);
    EXPECT_EQ(scene_finder_path(&f, c.name), c.path);
    EXPECT_EQ(scene_finder_dir(&f, c.name), c.folder);
    if (*c.path) { EXPECT_EQ(f.found_folder, c.folder); }
    // found_path is therefore no sign of success; after a miss it holds the plain name.
    if (!*c.path) { EXPECT_EQ(f.found_path, c.name); }  // the last path tried
  }
}

TEST(SceneFileFinder, OpenTakesTheFirstThatOpens) {
  testsup::ScratchDir dir;
  std::filesystem::create_directories("data");
  testsup::write_file("data/c.txt", "data copy\n");
  testsup::write_file("c.txt", "own copy\n");
  {
    // The empty entry stands for the current folder. Both copies exist, so the text read shows
    // that the order of the list decides.
    scene_file_finder f({"", "data"});
    FILE* s = scene_finder_open(&f, "c.txt", "r");
    EXPECT_EQ(first_line(s), "own copy\n");
    if (s) std::fclose(s);
  }
  {
    scene_file_finder f({"data", ""});
    FILE* s = scene_finder_open(&f, "c.txt", "r");
    EXPECT_EQ(first_line(s), "data copy\n");
    if (s) std::fclose(s);
  }
  {
    // The name alone is tried only through an empty folder entry.
    scene_file_finder f({});
    // Unlike scene_finder_path, opening does not fall back to the plain name, though c.txt does
    // exist here.
    EXPECT_EQ(scene_finder_open(&f, "c.txt", "r"), nullptr);
    scene_file_finder g({"other"});
    EXPECT_EQ(scene_finder_open(&g, "c.txt", "r"), nullptr);
  }
}

TEST(SceneFileFinder, Status) {
  testsup::ScratchDir dir;
  std::filesystem::create_directories("data");
  testsup::write_file("data/c.txt", "12345");
  testsup::write_file("c.txt", "1");

  plat_file_status st;
  // A marker value that no file can have, to show that a miss leaves the caller's status
  // untouched.
  st.size = -7;
  scene_file_finder none({});
  const size_t open_before = open_descriptors();
  status_reads = 0;
  // The status call is a global pointer. It is put back right after the one lookup, before
  // anything else can go through the counter.
  scene_finder_status_call = counting_status;
  EXPECT_EQ(scene_finder_stat(&none, "c.txt", &st), 0);
  scene_finder_status_call = plat_file_status_fd;
  EXPECT_EQ(status_reads, 0);
  EXPECT_EQ(open_descriptors(), open_before);
  EXPECT_EQ(st.size, -7);  // the name alone is never tried

  scene_file_finder f({"other", "data"});
  // Size 5 is the copy in "data"; the one in the current folder has 1 byte. The folder "other"
  // does not exist and is simply passed over.
  EXPECT_EQ(scene_finder_stat(&f, "c.txt", &st), 1);
  EXPECT_EQ(st.size, 5);
  EXPECT_EQ(st.kind, plat_kind_regular);
  EXPECT_EQ(scene_finder_stat(&f, "missing.txt", &st), 0);

  // A status read that fails reports it and closes the descriptor.
  const size_t before = open_descriptors();
  // The file is found and opened, and only then does the status read fail, so there is a
  // descriptor to close on the way out.
  scene_finder_status_call = failing_status;
  testing::internal::CaptureStderr();
  const int32_t got = scene_finder_stat(&f, "c.txt", &st);
  const std::string err = testing::internal::GetCapturedStderr();
  scene_finder_status_call = plat_file_status_fd;
  EXPECT_EQ(got, 0);
  EXPECT_EQ(err, "An fstat error occurred.\n");
  // A descriptor left open on the failing path would raise this count by one.
  EXPECT_EQ(open_descriptors(), before);
}

// One rule for finding, opening and status: only a regular file counts. A FIFO or a folder
// standing first in the list is passed over, at once, for the regular file after it.
TEST(SceneFileFinder, OnlyRegularFilesCountEverywhere) {
  testsup::ScratchDir dir;
  for (const char* d : {"pipe", "folder", "data"}) std::filesystem::create_directories(d);
  // Opening a FIFO for reading normally waits until something writes to it, so a lookup that
  // simply opened it would hang. That is why the calls below run under returns_without_waiting.
  ASSERT_EQ(::mkfifo("pipe/c.txt", 0600), 0);
  std::filesystem::create_directories("folder/c.txt");
  testsup::write_file("data/c.txt", "data copy\n");
  for (const char* first : {"pipe", "folder"}) {
    SCOPED_TRACE(first);
    scene_file_finder f({first, "data"});
    // Filled inside the lambda and compared after it, so that all three lookups run under the same
    // guard against waiting.
    std::string path, line;
    int32_t found = 0;
    plat_file_status st{};
    EXPECT_TRUE(testsup::returns_without_waiting({"pipe/c.txt"}, [&] {
      path = scene_finder_path(&f, "c.txt");
      FILE* s = scene_finder_open(&f, "c.txt", "r");
      line = first_line(s);
      if (s) std::fclose(s);
      found = scene_finder_stat(&f, "c.txt", &st);
    }));
    EXPECT_EQ(path, "data/c.txt");
    EXPECT_EQ(line, "data copy\n");
    EXPECT_EQ(found, 1);
    EXPECT_EQ(st.kind, plat_kind_regular);
    // "data copy" and its newline, 10 bytes: the status is that of the regular file, not of the
    // entry before it.
    EXPECT_EQ(st.size, 10);
  }
  // A mode that writes neither waits for a reader of the FIFO nor opens the folder.
  scene_file_finder w({"pipe", "folder"});
  FILE* s = nullptr;
  // Opening a FIFO for writing would normally wait for a reader. Here the call must return at
  // once, and with no regular file in either folder the result is null.
  EXPECT_TRUE(testsup::returns_without_waiting({"pipe/c.txt"}, [&] { s = scene_finder_open(&w, "c.txt", "w"); }));
  EXPECT_EQ(s, nullptr);
  if (s) std::fclose(s);
}
