/*
 * Exercises the file layer end to end: finding a name in the pack, in dat/ or on disk, loading it
 * within a bound, opening files for writing, searching folders, reading lines and taking names
 * apart. The FileTest cases run in a scratch folder that is also the current directory, so
 * relative names and dir.path() lead to the same files. Many cases put different content under the
 * same name in several places, so the text that comes back tells which place was read. Failures
 * are checked through the return value, the log lines added since a mark and the balance of
 * mem_total. The FileNames cases work on strings alone and need no folder.
 */
#include "core/file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "platform/plat_file.h"
#include "tests/core/pack_fixture.h"
#include "tests/test_support.h"

namespace {
using packfix::build;
using packfix::bytes_of;
using packfix::source;
using packfix::write_bytes;
namespace fs = std::filesystem;

// The fixture adds nothing of its own; the name just groups these tests, which reach the scratch
// folder through the inherited dir.
struct FileTest : packfix::ScratchPack {};

// Turns a load into a string that can be compared in one line, with "<fail>" standing for any
// negative result. The buffer goes back through file_free with the same n that the load returned,
// since the memory count is kept by size. size_out receives the raw result, also on failure.
std::string load(const char* name, int from_disk, int32_t* size_out = nullptr) {
  uint8_t* buf = nullptr;
  int32_t n = file_load_max(name, &buf, from_disk, file_max_text);
  if (size_out) *size_out = n;
  if (n < 0) return "<fail>";
  std::string s(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
  file_free(buf, n);
  return s;
}

TEST_F(FileTest, SameNamesLoadFromPackAndWithoutItFromDat) {
  auto sources = packfix::sample_sources();
  write_bytes("sormandelix.dat", build(sources));
  for (const pack_source& s : sources) write_bytes("dat/" + s.name, s.bytes);
  // The pack round comes first because the second one closes the pack; the same names must then be
  // served by the loose copies in dat/.
  for (int with_pack : {1, 0}) {
    SCOPED_TRACE(with_pack);
    if (with_pack) ASSERT_EQ(pack_open(nullptr), 0);
    else pack_close();
    for (const pack_source& s : sources) {
      SCOPED_TRACE(s.name);
      const std::string want(s.bytes.begin(), s.bytes.end());
      EXPECT_EQ(file_exists(s.name.c_str()), 1);
      int fd = file_open_read(s.name.c_str());
      ASSERT_GE(fd, 0);
      // A handle yields the file's own bytes only for a loose file or an entry stored plain. For
      // the other stores the bytes behind the handle are not the content, so those are compared
      // through load() below.
      if (!with_pack || s.store == pack_store_plain) {
        auto got = packfix::read_fd(fd, s.bytes.size());
        EXPECT_EQ(std::string(got.begin(), got.end()), want);
      }
      plat_close(fd);
      if (s.store != pack_store_plain) {
        EXPECT_EQ(load(s.name.c_str(), 0), want);
      }
      // For an entry that is not stored plain, file_size must agree with pack_entry_size rather
      // than with the length of the source.
      EXPECT_EQ(file_size(s.name.c_str()), with_pack && s.store != pack_store_plain
                                               ? pack_entry_size(s.name.c_str())
                                               : static_cast<int64_t>(s.bytes.size()));
    }
  }
}

TEST_F(FileTest, PackComesBeforeDatAndNamesAreFolded) {
  // x.txt is in both places and must come from the pack; y.txt is only in dat/ and shows that a
  // miss in the pack falls through. Upper case and backslashes in the requested names must make no
  // difference to either lookup.
  write_bytes("sormandelix.dat", build({source("sub/x.txt", bytes_of("from pack"))}));
  testsup::write_file("dat/sub/x.txt", "loose");
  testsup::write_file("dat/sub/y.txt", "only loose");
  ASSERT_EQ(pack_open(nullptr), 0);
  EXPECT_EQ(load("SUB\\X.Txt", 0), "from pack");
  EXPECT_EQ(load("Sub\\Y.TXT", 0), "only loose");
  EXPECT_EQ(file_exists("sub\\Y.txt"), 1);
  EXPECT_EQ(file_exists("sub/z.txt"), 0);
  EXPECT_EQ(file_open_read("sub/z.txt"), -1);
}

TEST_F(FileTest, MissingNameIsLoggedAsGiven) {
  int64_t before = mem_total.load();
  int mark = log_count();
  int32_t n = 0;
  EXPECT_EQ(load("Sub\\Missing.TXT", 0, &n), "<fail>");
  EXPECT_EQ(n, -1);
  auto lines = testsup::log_lines_since(mark);
  ASSERT_EQ(lines.size(), 1u);
  // The lookup folds the name, but the message keeps the caller's case and backslash, so the log
  // shows what was really asked for.
  EXPECT_EQ(lines[0], "Datapack file not found: Sub\\Missing.TXT");
  EXPECT_EQ(mem_total.load(), before);
}

// The operator's own scripts may be named absolutely: a data lookup of an absolute name reads
// that file from disk, never the pack's or dat/'s file of the same name.
TEST_F(FileTest, AbsoluteDataNamesAreReadFromDisk) {
  // Three files answer to this name: the pack entry, dat/show.ctl and Show.ctl in the scratch
  // folder. Only the last holds "own script", so a lookup that drops the folder part is caught by
  // its content.
  write_bytes("sormandelix.dat", build({source("show.ctl", bytes_of("from pack"))}));
  ASSERT_EQ(pack_open(nullptr), 0);
  testsup::write_file("dat/show.ctl", "loose");
  testsup::write_file("Show.ctl", "own script");
  const std::string abs = dir.path() + "/Show.ctl";
  struct Case {
    std::string name;
    std::string want;
  };
  const Case cases[] = {{abs, "own script"},
                        {dir.path() + "/SHOW.CTL", "own script"},  // folded names still find it
                        {dir.path() + "/./Show.ctl", "own script"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t before = mem_total.load();
    EXPECT_EQ(load(c.name.c_str(), 0), c.want);
    EXPECT_EQ(mem_total.load(), before);
  }
  const std::string missing = dir.path() + "/Missing/Show.CTL";
  const int mark = log_count();
  EXPECT_EQ(load(missing.c_str(), 0), "<fail>");
  const auto lines = testsup::log_lines_since(mark);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Datapack file not found: " + missing);
  fs::create_directory("folder");
  EXPECT_EQ(load((dir.path() + "/folder").c_str(), 0), "<fail>");
  // A name that leads to a missing file or to a folder is an ordinary failure and must not raise
  // the application's error flag.
  EXPECT_EQ(app_error_flag, 0);
}

TEST_F(FileTest, LoadFromDiskCountsOnceAndTerminates) {
  testsup::write_file("empty.txt", "");
  testsup::write_file("Mixed Case.TXT", "abc");
  const std::string abs = dir.path() + "/Mixed Case.TXT";
  struct Case {
    std::string name;
    std::string want;
  };
  // The second row finds empty.txt through different case, as disk loads also match without regard
  // to case. An empty file is a success: n is 0, yet the buffer is not null because it still holds
  // the terminator.
  const Case cases[] = {{"empty.txt", ""}, {"EMPTY.TXT", ""}, {abs, "abc"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int64_t before = mem_total.load();
    uint8_t* buf = nullptr;
    int32_t n = file_load_max(c.name.c_str(), &buf, 1, file_max_text);
    ASSERT_EQ(n, static_cast<int32_t>(c.want.size()));
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n)), c.want);
    EXPECT_EQ(buf[n], 0);
    // The load charges one byte more than it returns, for the zero after the data: "abc" gives n =
    // 3 and a charge of 4. file_free gets n, not n + 1, and must still bring the count back to
    // where it was.
    EXPECT_EQ(mem_total.load() - before, n + 1);
    file_free(buf, n);
    EXPECT_EQ(mem_total.load(), before);
  }
  int mark = log_count();
  EXPECT_EQ(load("No\\Such.File", 1), "<fail>");
  // A disk load that finds nothing logs a different text from a data lookup, which says "Datapack
  // file not found".
  EXPECT_TRUE(testsup::log_has_since(mark, "FILEREAD ERROR: No\\Such.File"));
  EXPECT_EQ(app_error_flag, 0);
  // A folder is not a file.
  fs::create_directory("folder");
  EXPECT_EQ(load("folder", 1), "<fail>");
}

TEST_F(FileTest, AbsolutePathsOpenExactly) {
  // The two files differ in content as well as in place, so reading "top" proves that the absolute
  // path was followed and dat/ was not consulted.
  testsup::write_file("Top.txt", "top");
  testsup::write_file("dat/top.txt", "dat");
  const std::string abs = dir.path() + "/Top.txt";
  int fd = file_open_read(abs.c_str());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(packfix::read_fd(fd, 10), bytes_of("top"));
  plat_close(fd);
  // No exact match: each missing component matches without regard to case.
  fd = file_open_read((dir.path() + "/TOP.TXT").c_str());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(packfix::read_fd(fd, 10), bytes_of("top"));
  plat_close(fd);
  // Matching without regard to case still compares whole names: "top.tx" is a mere beginning of
  // Top.txt and finds nothing.
  EXPECT_EQ(file_open_read((dir.path() + "/top.tx").c_str()), -1);
  EXPECT_EQ(file_exists(dir.path().c_str()), 0);                      // a folder
  EXPECT_EQ(file_exists("top.txt"), 1);                               // dat/
}

// Only regular files are read: a FIFO (which would hold the reader in open() until a writer
// comes), a device or a folder is refused with a line, by every road that opens for reading.
// The test holds the FIFO's other end open, so a reader that does open it gets an empty file
// rather than waiting.
TEST_F(FileTest, OnlyRegularFilesAreRead) {
  fs::create_directories("dat/folder.ctl");
  ASSERT_EQ(::mkfifo("dat/pipe.ctl", 0600), 0);
  // Opening a FIFO for both reading and writing does not wait for a partner on Linux, and it
  // leaves a writer present for as long as the handle stays open.
  const int held = ::open("dat/pipe.ctl", O_RDWR | O_NONBLOCK);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::mkfifo("Pipe Disk.ctl", 0600), 0);
  const int held2 = ::open("Pipe Disk.ctl", O_RDWR | O_NONBLOCK);
  ASSERT_GE(held2, 0);
  const std::string fifo_abs = dir.path() + "/Pipe Disk.ctl";
  const struct {
    std::string name;
    int from_disk;
    std::string line;  // the refusal
  } rows[] = {
      {"pipe.ctl", 0, "! dat/pipe.ctl is a FIFO, not a file - not read"},
      {"PIPE.CTL", 0, "! dat/pipe.ctl is a FIFO, not a file - not read"},
      {"folder.ctl", 0, "! dat/folder.ctl is a folder, not a file - not read"},
      {"/dev/null", 1, "! /dev/null is a device, not a file - not read"},
      {"/dev/zero", 1, "! /dev/zero is a device, not a file - not read"},
      {fifo_abs, 1, "! " + fifo_abs + " is a FIFO, not a file - not read"},
      {"pipe disk.ctl", 1, "! Pipe Disk.ctl is a FIFO, not a file - not read"},  // case-blind
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    int mark = log_count();
    EXPECT_EQ(load(r.name.c_str(), r.from_disk), "<fail>");
    // Only the first line is compared, because a failed load may add its own message after the
    // refusal.
    EXPECT_EQ(testsup::log_lines_since(mark).front(), r.line);
    // A relative row with from_disk set names a file in the current directory. file_open_read
    // would look for it in dat/ instead, so the remaining checks would not reach the FIFO.
    if (r.from_disk && r.name[0] != '/') continue;  // the next ones read dat/ or a path
    mark = log_count();
    EXPECT_EQ(file_open_read(r.name.c_str()), -1);
    EXPECT_EQ(file_exists(r.name.c_str()), 0);
    // Two equal lines are expected: one from file_open_read and one from file_exists, since each
    // call tests the file and reports it for itself.
    EXPECT_EQ(testsup::log_lines_since(mark), (std::vector<std::string>{r.line, r.line}));
    if (r.from_disk) continue;
    mark = log_count();
    EXPECT_EQ(file_size(r.name.c_str()), -1);
    EXPECT_EQ(testsup::log_lines_since(mark), std::vector<std::string>{r.line});
  }
  ::close(held);
  ::close(held2);
  // Nor is the pack when a FIFO has taken its place since it was opened.
  write_bytes("sormandelix.dat", build(packfix::sample_sources()));
  ASSERT_EQ(pack_open(nullptr), 0);
  // Removing the pack's name and putting a FIFO there leaves the entry list already read in place.
  // The entry is therefore still found, and the refusal has to come when the pack is opened again
  // by its path.
  ASSERT_EQ(::unlink("sormandelix.dat"), 0);
  ASSERT_EQ(::mkfifo("sormandelix.dat", 0600), 0);
  const int held3 = ::open("sormandelix.dat", O_RDWR | O_NONBLOCK);
  ASSERT_GE(held3, 0);
  const int mark = log_count();
  EXPECT_EQ(file_open_read("pic/photo.jpg"), -1);
  EXPECT_EQ(testsup::log_lines_since(mark),
            std::vector<std::string>{"! " + std::string(pack_path) + " is a FIFO, not a file - not read"});
  ::close(held3);
}

// A load with a bound reads no file (or pack entry) larger than it: a disk file is measured
// before it is read, a pack entry by its four-byte size head. The bound is exact.
TEST_F(FileTest, BoundedLoadsRefuseLargerFiles) {
  auto sources = packfix::sample_sources();  // sub/noise.bin holds 5,000 bytes
  write_bytes("sormandelix.dat", build(sources));
  ASSERT_EQ(pack_open(nullptr), 0);
  testsup::write_file("dat/ten.txt", "0123456789");
  testsup::write_file("huge.ctl", "");
  // 1 GiB against a bound of 16 MiB: were the size checked only after reading, the byte count
  // below would show it.
  fs::resize_file("huge.ctl", int64_t{1} << 30);  // sparse: no disk is used
  const struct {
    const char* name;
    int from_disk;
    int64_t max;
    int32_t want;
    const char* line;
  } rows[] = {
      {"ten.txt", 0, 10, 10, nullptr},
      {"ten.txt", 0, 9, -1, "! dat/ten.txt holds 10 bytes, more than the 9 it may - not read"},
      {"dat/ten.txt", 1, 9, -1, "! dat/ten.txt holds 10 bytes, more than the 9 it may - not read"},
      {"sub/noise.bin", 0, 5000, 5000, nullptr},
      {"sub/noise.bin", 0, 4999, -1,
       "! sub/noise.bin holds 5000 bytes, more than the 4999 it may - not read"},
      {"huge.ctl", 1, int64_t{16} << 20, -1,
       "! huge.ctl holds 1073741824 bytes, more than the 16777216 it may - not read"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.max));
    const int64_t before = mem_total.load();
    const int mark = log_count();
    const int64_t read = plat_bytes_read();
    uint8_t* buf = nullptr;
    const int32_t n = file_load_max(r.name, &buf, r.from_disk, r.max);
    EXPECT_EQ(n, r.want);
    // A refused disk file costs no read at all, and a refused pack entry at most the four bytes of
    // its size head. More than 4 would mean that content was read before the bound was applied.
    if (n < 0) { EXPECT_LE(plat_bytes_read() - read, 4); }
    if (n >= 0) file_free(buf, n);
    else EXPECT_EQ(buf, nullptr);
    // Success and refusal must both leave the count unchanged: the first after file_free, the
    // second because no buffer may be left behind.
    EXPECT_EQ(mem_total.load(), before);
    const auto lines = testsup::log_lines_since(mark);
    if (r.line) {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.front(), r.line);
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
  // The bound is the call's own: the next load reads the whole file.
  EXPECT_EQ(load("ten.txt", 0), "0123456789");
}

TEST_F(FileTest, OverlongNamesAreRefused) {
  // 300 characters are more than the file calls accept, and each must refuse the name rather than
  // cut it, since a cut name could lead to another file.
  const std::string name(300, 'a');
  // This creates dat/, so the -1 from file_open further down cannot be put down to a missing
  // folder.
  testsup::write_file("dat/x", "x");
  uint8_t* buf = nullptr;
  int mark = log_count();
  EXPECT_EQ(file_load_max(name.c_str(), &buf, 0, file_max_text), -1);
  EXPECT_EQ(file_load_max(name.c_str(), &buf, 1, file_max_text), -1);
  EXPECT_TRUE(testsup::log_has_since(mark, "FILEREAD ERROR"));
  EXPECT_EQ(file_open_read(name.c_str()), -1);
  EXPECT_EQ(file_exists(name.c_str()), 0);
  EXPECT_EQ(file_open(name.c_str(), 1, 1), -1);
  EXPECT_EQ(file_size(name.c_str()), -1);
  EXPECT_EQ(file_count((name + "*").c_str(), 0), 0);
  char out[8] = "keep";
  // "long-name.tga" needs 14 bytes with its terminator and out has 8, so out is emptied instead of
  // holding a cut name.
  file_copy_with_ext(out, sizeof out, "long-name.txt", ".tga");
  EXPECT_STREQ(out, "");
  char small[10] = "pic.jpg";
  // "pic.tga-long" needs 13 bytes and small has 10. Here the old name stays whole, unlike the copy
  // above, because the buffer is input and output at once.
  file_set_ext(small, sizeof small, ".tga-long");
  EXPECT_STREQ(small, "pic.jpg");
}

TEST_F(FileTest, OpenNumbersInsteadOfReplacing) {
  testsup::write_file("dat/shot.tga", "old");
  // The second argument is the overwrite switch and the third places the name under dat/. With
  // overwrite off, an existing target is left alone and a three-digit number goes in before the
  // extension.
  int fd = file_open("shot.tga", 0, 1);
  ASSERT_GE(fd, 0);
  plat_close(fd);
  EXPECT_TRUE(fs::exists("dat/shot001.tga"));
  EXPECT_EQ(testsup::read_file("dat/shot.tga"), "old");

  // With 001 made by the first open and 002 and 003 added here, the next free number is 004. The
  // search must pass over all three, and it may create only one file.
  testsup::write_file("dat/shot002.tga", "");
  testsup::write_file("dat/shot003.tga", "");
  fd = file_open("shot.tga", 0, 1);
  ASSERT_GE(fd, 0);
  plat_close(fd);
  EXPECT_TRUE(fs::exists("dat/shot004.tga"));
  EXPECT_FALSE(fs::exists("dat/shot005.tga"));

  // Outside "dat/" the target itself counts, and a name without a dot is numbered too.
  testsup::write_file("clip.avi", "x");
  testsup::write_file("notes", "x");
  for (const char* n : {"clip.avi", "notes"}) {
    fd = file_open(n, 0, 0);
    ASSERT_GE(fd, 0);
    plat_close(fd);
  }
  EXPECT_TRUE(fs::exists("clip001.avi"));
  EXPECT_TRUE(fs::exists("notes001"));

  // Overwrite replaces the content, even of a read-only file.
  testsup::write_file("dat/keep.txt", "long old content");
  fs::permissions("dat/keep.txt", fs::perms::owner_read);
  fd = file_open("keep.txt", 1, 1);
  ASSERT_GE(fd, 0);
  // Three bytes replace sixteen, so reading back exactly "new" also shows that the old content was
  // cut off and not just written over at the front.
  ASSERT_EQ(plat_write(fd, "new", 3), 3);
  plat_close(fd);
  EXPECT_EQ(testsup::read_file("dat/keep.txt"), "new");
}

TEST_F(FileTest, DeleteChmodAndDiskSearch) {
  testsup::write_file("dat/a.tga", "a");
  testsup::write_file("b.tga", "b");
  // The last argument chooses the place: 1 looks in dat/, 0 takes the name from the current
  // directory. Patterns are accepted too, and one hit is enough.
  EXPECT_EQ(file_exists_disk("a.tga", 1), 1);
  EXPECT_EQ(file_exists_disk("*.tga", 1), 1);
  EXPECT_EQ(file_exists_disk("*.jpg", 1), 0);
  EXPECT_EQ(file_exists_disk("b.tga", 0), 1);
  EXPECT_EQ(file_exists_disk("b.tga", 1), 0);
  // The file is made read-only first to show that file_delete still removes it. Afterwards both
  // calls must report -1 for the name that is gone.
  EXPECT_EQ(file_chmod("a.tga", 0400), 0);
  EXPECT_EQ(file_delete("a.tga", 1), 0);
  EXPECT_FALSE(fs::exists("dat/a.tga"));
  EXPECT_EQ(file_delete("a.tga", 1), -1);
  EXPECT_EQ(file_chmod("a.tga", 0600), -1);
}

TEST_F(FileTest, FindingIsSortedAndPerThread) {
  testsup::write_file("dat/pics/b.tga", "");
  testsup::write_file("dat/pics/a.tga", "");
  testsup::write_file("dat/pics/C.TGA", "");
  testsup::write_file("dat/pics/notes.txt", "");
  fs::create_directories("dat/pics/sub.tga");
  // Four matches: the pattern ignores case, so C.TGA counts, and the folder sub.tga counts as
  // well. The backslash works as a separator.
  EXPECT_EQ(file_count("pics\\*.tga", 0), 4);
  // The order is by byte value, which puts the capital C (0x43) before the small a (0x61). Callers
  // can thus step through by index and get the same sequence each time.
  const char* want[] = {"C.TGA", "a.tga", "b.tga", "sub.tga"};
  for (int i = 0; i < 4; ++i) {
    // Starting from 9, a value that is never a valid answer, shows that the call writes the flag
    // for plain files too and not just for folders.
    uint8_t is_dir = 9;
    const char* got = file_find_nth("pics/*.tga", i, 0, &is_dir);
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, want[i]);
    EXPECT_EQ(is_dir, i == 3 ? 1 : 0);
  }
  EXPECT_EQ(file_find_nth("pics/*.tga", 4, 0, nullptr), nullptr);
  EXPECT_EQ(file_find_nth("pics/*.tga", -1, 0, nullptr), nullptr);
  EXPECT_EQ(file_count("nothing/*.*", 0), 0);
  const std::string abs = dir.path() + "/dat/pics/*.*";
  // With the last argument 1 the pattern is taken as given and not under dat/. The five are the
  // four .tga names and notes.txt; the entries "." and ".." are left out.
  EXPECT_EQ(file_count(abs.c_str(), 1), 5);

  // The returned name is kept by the finder, not by the caller. A search on another thread,
  // finished before the comparison, must not change the text this pointer leads to.
  const char* mine = file_find_nth("pics/*.tga", 0, 0, nullptr);
  std::thread other([] { file_find_nth("pics/*.txt", 0, 0, nullptr); });
  other.join();
  EXPECT_STREQ(mine, "C.TGA");
}

TEST_F(FileTest, WalkCountsFilesAndLowersNames) {
  testsup::write_file("dat/show/One.TGA", "");
  testsup::write_file("dat/show/inner/two.txt", "");
  testsup::write_file("dat/show/inner/deeper/Three.x", "");
  std::vector<std::string> names;
  int mark = log_count();
  // The walk goes down into folders where they fall in the sorted order, so inner/deeper is
  // finished before inner/two.txt. The callback gets the bare name in lower case without its
  // folder, and folders are logged but neither passed on nor counted.
  int n = file_walk("show", &names, [](void* ctx, const char* name) {
    static_cast<std::vector<std::string>*>(ctx)->push_back(name);
  }, 0);
  EXPECT_EQ(n, 3);
  // Byte order: "One.TGA" sorts before "inner".
  EXPECT_EQ(names, (std::vector<std::string>{"one.tga", "three.x", "two.txt"}));
  EXPECT_TRUE(testsup::log_has_since(mark, "dir: inner"));
  EXPECT_TRUE(testsup::log_has_since(mark, "dir: deeper"));
  // Without a callback the walk just counts, and with the last argument 1 it takes the folder as
  // given.
  EXPECT_EQ(file_walk((dir.path() + "/dat/show").c_str(), nullptr, nullptr, 1), 3);
}

// One table for the two readers that share the byte-15 rule. Each step: result, line.
struct LineCase {
  const char* what;
  std::string text;
  // Includes the terminator: a size of 5 leaves room for four characters.
  int buf_size;
  int trim;
  // The calls to make in order, each with its expected result and text. A 0 always comes with an
  // empty string, but after a leading byte 15 it does not mean that the text is used up.
  std::vector<std::pair<int, std::string>> steps;
};

// In "over-long lines" a buffer of 5 cuts "#comment tail" to "#com"; if the rest came back as a
// line, "ment tail" would pass for content without its comment mark. A last line without a line
// feed is still returned. The literal "ab\x0f" "cd" is split because c and d are hex digits and
// would otherwise join the escape.
std::vector<LineCase> line_cases() {
  return {
      {"CR LF and an empty line", "a\r\n\r\nb", 64, 0, {{1, "a"}, {1, ""}, {1, "b"}, {0, ""}}},
      // The rest of an over-long line is skipped, never read as a line of its own.
      {"cut by the buffer", "0123456789", 5, 0, {{1, "0123"}, {0, ""}}},
      {"over-long lines", "0123456789\r\n#comment tail\nok\n", 5, 0,
       {{1, "0123"}, {1, "#com"}, {1, "ok"}, {0, ""}}},
      {"a line that just fits", "abcd\nef", 5, 0, {{1, "abcd"}, {1, "ef"}, {0, ""}}},
      {"a line that just fits, CR LF", "abcd\r\nef", 5, 0, {{1, "abcd"}, {1, "ef"}, {0, ""}}},
      {"trim lowers and strips", "  Hello World  \n", 64, 1, {{1, "hello world"}, {0, ""}}},
      {"byte 15 ends a line", std::string("ab\x0f" "cd", 5), 64, 0,
       {{1, "ab"}, {1, "cd"}, {0, ""}}},
      {"byte 15 first gives the end, reading goes on", std::string("\x0fxy\n", 4), 64, 0,
       {{0, ""}, {1, "xy"}, {0, ""}}},
      {"empty text", "", 64, 0, {{0, ""}, {0, ""}}},
      {"lone CR", "\r", 64, 0, {{0, ""}}},
      {"buffer of one byte", "abc", 1, 0, {{0, ""}}},
  };
}

TEST_F(FileTest, LineReadersFromMemoryAndHandle) {
  for (const LineCase& c : line_cases()) {
    SCOPED_TRACE(c.what);
    testsup::write_file("lines.txt", c.text);
    int fd = plat_open_read("lines.txt");
    ASSERT_GE(fd, 0);
    // The memory reader keeps its place in pos and the handle reader in the file's own position,
    // so both must carry over from step to step within a case.
    int32_t pos = 0;
    for (const auto& [result, line] : c.steps) {
      // Both buffers have exactly buf_size bytes and no zero in them, so the terminator has to
      // come from the reader, even when the result is 0.
      std::vector<char> a(static_cast<size_t>(c.buf_size), 'q'), b(a);
      EXPECT_EQ(file_read_line_mem(c.text.data(), static_cast<int32_t>(c.text.size()), &pos,
                                   a.data(), c.buf_size, c.trim),
                result);
      EXPECT_EQ(std::string(a.data()), line);
      EXPECT_EQ(file_read_line(fd, b.data(), c.buf_size, c.trim), result);
      EXPECT_EQ(std::string(b.data()), line);
    }
    plat_close(fd);
  }
}

TEST_F(FileTest, BufferedLineReaderHasNoByte15RuleAndChunksAlike) {
  const std::string text = "one\r\ntw\x0fo\n\nlonger line here\nend";
  // The buffer of 8 cuts the fourth line to the seven characters "longer " and the rest is
  // dropped. The closing pair of zeros checks that the end stays the end when asked again.
  const std::vector<std::pair<int, std::string>> steps = {
      {1, "one"}, {1, "tw\x0fo"}, {1, ""}, {1, "longer "}, {1, "end"}, {0, ""}, {0, ""}};
  line_reader mem{};
  line_reader_init_mem(&mem, text.data(), static_cast<int32_t>(text.size()));
  testsup::write_file("lines.txt", text);
  // Chunk 1 puts the CR and the LF of the first line into separate refills, 3 and 8 break lines in
  // the middle, and 64 takes all 31 bytes at once. None of this may show in the lines.
  for (int32_t chunk : {1, 3, 8, 64}) {
    SCOPED_TRACE(chunk);
    int fd = plat_open_read("lines.txt");
    std::vector<uint8_t> chunk_buf(static_cast<size_t>(chunk));
    line_reader file{};
    line_reader_init_fd(&file, fd, chunk_buf.data(), chunk, static_cast<int32_t>(text.size()));
    for (const auto& [result, line] : steps) {
      char buf[8];
      EXPECT_EQ(file_buf_read_line(&file, buf, sizeof buf), result);
      EXPECT_EQ(std::string(buf), line);
    }
    plat_close(fd);
  }
  for (const auto& [result, line] : steps) {
    char buf[8];
    EXPECT_EQ(file_buf_read_line(&mem, buf, sizeof buf), result);
    EXPECT_EQ(std::string(buf), line);
  }
}

TEST(FileNames, HasExt) {
  struct Case {
    const char* name;
    const char* ext;
    int want;
  };
  // The extension is given without its dot, but the name must have one right before it, so "tga"
  // and "pictga" fail. ".tga" passes, although the functions that replace an extension leave a
  // name such as ".hidden" alone.
  const Case cases[] = {{"PIC.TGA", "tga", 1}, {"pic.tga", "TGA", 1}, {"tga", "tga", 0},
                        {".tga", "tga", 1},    {"pictga", "tga", 0},  {"pic.tgax", "tga", 0},
                        {"a.b.jpeg", "jpeg", 1}, {"", "", 0},         {"x.", "", 1}};
  for (const Case& c : cases) EXPECT_EQ(file_has_ext(c.name, c.ext), c.want) << c.name << " " << c.ext;
}

TEST(FileNames, SetAndCopyExt) {
  struct Case {
    const char* name;
    const char* repl;
    const char* want;
  };
  // Only the part from the last dot on is replaced, and here the new extension brings its own dot.
  // A name without a dot, or with just a leading one, stays as it is. Changing in place and
  // copying must agree on each row.
  const Case cases[] = {{"a.b.c", ".tga", "a.b.tga"}, {"pic.jpg", ".tga", "pic.tga"},
                        {".hidden", ".tga", ".hidden"}, {"noext", ".tga", "noext"},
                        {"dir\\shot.jpeg", ".t", "dir\\shot.t"}, {"x.", ".png", "x.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char buf[64];
    std::strcpy(buf, c.name);
    file_set_ext(buf, sizeof buf, c.repl);
    EXPECT_STREQ(buf, c.want);
    char out[64] = "junk";
    file_copy_with_ext(out, sizeof out, c.name, c.repl);
    EXPECT_STREQ(out, c.want);
  }
}

TEST(FileNames, NameAndDirParts) {
  struct Case {
    const char* path;
    int name_result;
    const char* name;
    const char* dir;
  };
  // The split is at the last separator of either kind, so "mixed\dir/file" gives "file". Without a
  // separator file_name_part returns 0 and leaves the buffer untouched, while file_dir_part still
  // writes an empty string. "/top" also gives an empty folder, so that result alone does not tell
  // the root from no folder.
  const Case cases[] = {{"a\\b\\c.txt", 1, "c.txt", "a\\b"},
                        {"a/b/c.txt", 1, "c.txt", "a/b"},
                        {"mixed\\dir/file", 1, "file", "mixed\\dir"},
                        {"plain.txt", 0, "untouched", ""},
                        {"/top", 1, "top", ""},
                        {"ends/", 1, "", "ends"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    char name[64] = "untouched";
    EXPECT_EQ(file_name_part(c.path, name, sizeof name), c.name_result);
    EXPECT_STREQ(name, c.name);
    char d[64] = "junk";
    file_dir_part(d, sizeof d, c.path);
    EXPECT_STREQ(d, c.dir);
  }
}

TEST(FileNames, FoldingAbsoluteAndConfined) {
  // Room for 15 characters and the terminator, which is where "sormandelix/spl" stops.
  char out[16];
  file_fold_name(out, sizeof out, "Sormandelix\\SPLASH.tga");
  EXPECT_STREQ(out, "sormandelix/spl");  // cut to the buffer
  file_fold_name(out, sizeof out, "\xC4Z\\");
  EXPECT_STREQ(out, "\xC4z/");  // only ASCII letters change

  struct Case {
    const char* name;
    bool absolute;
    bool confined;
  };
  // A name is confined when it is not absolute and no part of it is exactly "..". The path is not
  // worked out: "a\..\b" stays inside its folder and is refused all the same, while dots within a
  // longer part, as in "a..b", do no harm.
  const Case cases[] = {{"pics/a.tga", false, true},   {"/etc/passwd", true, false},
                        {"\\root", true, false},       {"../up", false, false},
                        {"a/../../b", false, false},   {"a\\..\\b", false, false},
                        {"a/..", false, false},        {"a..b/c...d", false, true},
                        {"..hidden", false, true},     {"", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(file_is_absolute(c.name), c.absolute);
    EXPECT_EQ(file_name_is_confined(c.name), c.confined);
  }
  // A null name counts as not confined, whereas the empty name above counts as confined.
  EXPECT_FALSE(file_name_is_confined(nullptr));
}

TEST_F(FileTest, CurrentDirAndDrives) {
  char buf[4096];
  file_current_dir(buf, sizeof buf);
  EXPECT_EQ(fs::path(buf), fs::current_path());
  // Four bytes cannot hold the scratch path, and the answer is then an empty string rather than a
  // cut path that would name another folder.
  char tiny[4] = "xyz";
  file_current_dir(tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "");
  // Paths on this platform have no drive letters, so no drive is reported.
  EXPECT_EQ(file_drives(), 0u);
}
}  // namespace
