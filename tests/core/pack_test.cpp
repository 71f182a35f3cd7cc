/*
 * Builds packs in memory, damages some of them by hand, and checks what opening, looking up and
 * loading then give. A test on the reader writes the bytes into the fixture's fresh folder and
 * calls pack_open, which fills the shared state (pack_path, pack_count, pack_dir, pack_file_size)
 * that lookups and loads work from, so the open has to come first. Damage is placed by offsets
 * counted back from the trailer, since the format is anchored at the file's end. Other tests drive
 * the writer and the pack tool directly and check their limits, order and stored forms.
 */
#include "core/pack.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>

#include <sys/stat.h>

#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack_format.h"
#include "core/pack_writer.h"
#include "tests/core/pack_fixture.h"
#include "tests/test_support.h"

namespace {
using packfix::build;
using packfix::bytes_of;
using packfix::sample_sources;
using packfix::source;
using packfix::write_bytes;
namespace fs = std::filesystem;

struct PackTest : packfix::ScratchPack {};

// Where the directory and trailer fields of a pack built in memory sit.
size_t trailer_at(const std::vector<uint8_t>& p) { return p.size() - pack_trailer_size; }
// The records lie directly before the trailer in entry order, 261 bytes each: with n = 7, record 0
// starts 1827 bytes before the trailer and record 6 starts 261 before it. n must be the pack's
// real count, or the offset lands in entry data.
size_t record_at(const std::vector<uint8_t>& p, uint32_t n, uint32_t i) {
  return trailer_at(p) - size_t{pack_record_size} * n + size_t{pack_record_size} * i;
}

// Recomputes the trailer checksum so only the other checks can refuse the pack.
void reseal(std::vector<uint8_t>& p, uint32_t n) {
  // The sum runs over the unmasked sizes and flags in entry order, so both masks are taken off
  // before each step. Names don't enter into it.
  uint32_t sum = 0;
  // The size mask depends on the index, so a record's size can only be read with the mask of its
  // own place in the directory.
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* rec = p.data() + record_at(p, n, i);
    sum = pack_checksum_step(sum, i, pack_get_u32(rec + 256) ^ pack_size_mask_at(i),
                             rec[260] ^ pack_flag_mask);
  }
  // The sum is the trailer's first field and is stored without a mask, unlike the count and the
  // distance after it.
  pack_put_u32(p.data() + trailer_at(p), sum);
}

// Needs a pack already open that was built from these sources. An ASSERT in here ends only this
// helper, so the calling test carries on after a failure.
void expect_entries_served(const std::vector<pack_source>& sources) {
  for (const pack_source& s : sources) {
    SCOPED_TRACE(s.name);
    // A plain entry is read straight through a handle, which must already stand at the entry's
    // first byte inside the pack. Its stored size is its content size, which is why the
    // directory's size can be compared with the source.
    if (s.store == pack_store_plain) {
      int fd = file_open_read(s.name.c_str());
      ASSERT_GE(fd, 0);
      EXPECT_EQ(packfix::read_fd(fd, s.bytes.size()), s.bytes);
      plat_close(fd);
      EXPECT_EQ(pack_entry_size(s.name.c_str()), static_cast<int32_t>(s.bytes.size()));
      continue;
    }
    // Taken before the load so that the accounting can be checked in both directions: up by size +
    // 1 after the load, and back to this value after file_free.
    int64_t before = mem_total.load();
    uint8_t* buf = nullptr;
    int32_t size = file_load_max(s.name.c_str(), &buf, 0, file_max_text);
    ASSERT_EQ(size, static_cast<int32_t>(s.bytes.size()));
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + size), s.bytes);
    // The extra byte after the content is zero, so a loaded text can be used as a C string. It is
    // not part of the returned size.
    EXPECT_EQ(buf[size], 0);
    // Counted once: the buffer's own bytes and its terminator.
    EXPECT_EQ(mem_total.load() - before, size + 1);
    file_free(buf, size);
    EXPECT_EQ(mem_total.load(), before);

    // The same entry again, below the file layer: position and stored size come from the lookups,
    // and the decoded length comes back through content.
    int32_t content = -1;
    uint8_t* direct = pack_load_entry(pack_path, pack_entry_offset(s.name.c_str()),
                                      pack_entry_size(s.name.c_str()), &content, pack_max_content);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(direct, direct + content), s.bytes);
    // The block carries a terminator as well, so content + 1 is what has to be taken off the
    // total.
    mem_free(direct, content + 1);
  }
}

TEST_F(PackTest, EveryEntryReadsBackByteIdentical) {
  auto sources = sample_sources();
  write_bytes("sormandelix.dat", build(sources));
  // The argument names the executable to look in first. As no such file exists, the open goes on
  // to sormandelix.dat.
  ASSERT_EQ(pack_open("no-such-executable"), 0);
  EXPECT_STREQ(pack_path, "sormandelix.dat");
  ASSERT_EQ(pack_count, static_cast<int32_t>(sources.size()));
  EXPECT_EQ(pack_file_size, static_cast<int64_t>(fs::file_size("sormandelix.dat")));
  // The builder keeps the order it is given; sorting by name belongs to collecting a folder.
  for (int32_t i = 0; i < pack_count; ++i) EXPECT_EQ(pack_dir[i].name, sources[i].name);
  expect_entries_served(sources);
}

TEST_F(PackTest, PositionsTileTheEntryAreaBackToFront) {
  auto sources = sample_sources();
  auto bytes = build(sources);
  write_bytes("sormandelix.dat", bytes);
  ASSERT_EQ(pack_open(nullptr), 0);
  const int32_t n = pack_count;
  // A position is the distance from the file's end back to the entry's first byte. Behind the last
  // entry lie 4 skipped bytes, n records of 261 and the 77-byte trailer, so with n = 7 that is 81
  // + 1827 = 1908 plus the entry's own stored size.
  EXPECT_EQ(pack_dir[n - 1].position, 81 + 261 * n + pack_dir[n - 1].size);
  // Each entry ends exactly where the next one starts, with no gap and no overlap.
  for (int32_t i = 0; i + 1 < n; ++i)
    EXPECT_EQ(pack_dir[i].position, pack_dir[i + 1].position + pack_dir[i].size);
  // The first entry starts right after the head banner.
  EXPECT_EQ(pack_dir[0].position, static_cast<int32_t>(bytes.size()) - 64);
  // Entry 0 is list.txt and entry 4 is pic/photo.jpg, the first of the two plain samples; these
  // indexes follow the order in sample_sources.
  EXPECT_EQ(pack_dir[0].flag, pack_flag_compressed);
  EXPECT_EQ(pack_dir[4].flag, pack_flag_plain);
}

TEST_F(PackTest, LookupsCompareExactlyAndMissWithoutPack) {
  write_bytes("sormandelix.dat", build(sample_sources()));
  ASSERT_EQ(pack_open(nullptr), 0);
  // An offset of 0 can stand for a miss because a real position is at least 81 + 261 = 342. The
  // size lookup answers -1 instead, as 0 could be the true size of an empty plain entry.
  EXPECT_NE(pack_entry_offset("list.txt"), 0);
  EXPECT_EQ(pack_entry_offset("LIST.TXT"), 0);  // callers lower-case first
  EXPECT_EQ(pack_entry_size("List.txt"), -1);
  EXPECT_EQ(pack_entry_offset("list.tx"), 0);

  pack_close();
  fs::remove("sormandelix.dat");
  // Finding no pack at all is not an error: the open returns 0 and leaves an empty directory and
  // path, and lookups miss as usual.
  ASSERT_EQ(pack_open("nothing-here"), 0);
  EXPECT_EQ(pack_count, 0);
  EXPECT_STREQ(pack_path, "");
  EXPECT_EQ(pack_entry_offset("list.txt"), 0);
  EXPECT_EQ(pack_entry_size("list.txt"), -1);
}

TEST_F(PackTest, StoredNamesAreFoldedOnRead) {
  // An older builder may have stored Windows names in mixed case.
  write_bytes("sormandelix.dat", build({source("Sormandelix\\Splash.TXT", bytes_of("s"))}));
  ASSERT_EQ(pack_open(nullptr), 0);
  EXPECT_STREQ(pack_dir[0].name, "sormandelix/splash.txt");
  uint8_t* buf = nullptr;
  // The file layer folds case and backslashes before it looks the name up, so this spelling meets
  // the folded directory name. pack_entry_offset alone would miss it.
  int32_t n = file_load_max("SORMANDELIX\\splash.txt", &buf, 0, file_max_text);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(buf[0], 's');
  file_free(buf, n);
}

// Every capital letter is folded at each of the three places a name is: the packer's stored
// name, the reader's folding of what an older builder stored in mixed case, and a lookup.
TEST_F(PackTest, EveryCapitalLetterIsFoldedWhereverANameIs) {
  // These names go to the builder as they are, capitals included, and so play the older builder's
  // pack. The files written beside them are for the folder route.
  std::vector<pack_source> old_builder;
  for (char c = 'A'; c <= 'Z'; ++c) {
    const std::string up(1, c);
    testsup::write_file("tree/" + up + "dir/" + up + ".TXT", up);
    old_builder.push_back(source(up + "x.txt", bytes_of(up)));
  }
  std::vector<pack_source> collected;
  std::string error;
  ASSERT_EQ(pack_collect_dir("tree", &collected, &error), 0) << error;
  ASSERT_EQ(collected.size(), 26u);
  for (char c = 'A'; c <= 'Z'; ++c) {
    const std::string low(1, static_cast<char>(c - 'A' + 'a'));
    // Collected names are relative to the folder, so "tree/" is gone, and both the folder part and
    // the file part are lower case: for C, "cdir/c.txt".
    EXPECT_EQ(collected[static_cast<size_t>(c - 'A')].name, low + "dir/" + low + ".txt") << c;
  }
  // Round 0 opens the pack made from the folder, round 1 the mixed-case one. The pack is closed
  // before its file is replaced.
  for (int built = 0; built < 2; ++built) {
    SCOPED_TRACE(built ? "stored in mixed case" : "packed from the folder");
    pack_close();
    if (built) write_bytes("sormandelix.dat", build(old_builder));
    else ASSERT_EQ(pack_write_file("sormandelix.dat", collected, &error), 0) << error;
    ASSERT_EQ(pack_open(nullptr), 0);
    ASSERT_EQ(pack_count, 26);
    for (char c = 'A'; c <= 'Z'; ++c) {
      const std::string up(1, c), low(1, static_cast<char>(c - 'A' + 'a'));
      EXPECT_EQ(std::string(pack_dir[c - 'A'].name), built ? low + "x.txt" : low + "dir/" + low + ".txt");
      // Asks in capitals, with a backslash in the folder round: for C, "CDIR\C.txt" and then
      // "CX.TXT". The content is the capital letter itself, so a lookup that hit the wrong entry
      // would show.
      const std::string asked = built ? up + "X.TXT" : up + "DIR\\" + up + ".txt";
      uint8_t* buf = nullptr;
      const int32_t n = file_load_max(asked.c_str(), &buf, 0, file_max_text);
      ASSERT_EQ(n, 1) << asked;
      EXPECT_EQ(static_cast<char>(buf[0]), c) << asked;
      file_free(buf, n);
    }
  }
}

TEST_F(PackTest, PackAppendedToExecutableIsUsedFirst) {
  auto sources = sample_sources();
  auto exe = packfix::noise(3000, 11);
  auto pack = build(sources);
  // Because positions count from the end, 3000 bytes in front of the pack shift nothing and the
  // directory needs no adjusting.
  exe.insert(exe.end(), pack.begin(), pack.end());
  write_bytes("engine", exe);
  // A valid pack with one other entry, so picking the wrong file would show in the path, the count
  // and the contents.
  write_bytes("sormandelix.dat", build({source("other.txt", bytes_of("o"))}));
  ASSERT_EQ(pack_open("engine"), 0);
  EXPECT_STREQ(pack_path, "engine");
  EXPECT_EQ(pack_count, static_cast<int32_t>(sources.size()));
  expect_entries_served(sources);
}

TEST_F(PackTest, ExecutableWithoutPackFallsBackToDatFile) {
  struct Case {
    const char* what;
    std::vector<uint8_t> exe;
  };
  auto plain = packfix::noise(4000, 5);
  auto short_exe = packfix::noise(20, 6);
  // A foreign trailer holding our banner but an old version number.
  auto old = build({source("a", bytes_of("a"))});
  // The version byte follows the checksum, count and distance, four bytes each, and comes before
  // the trailer's banner.
  old[trailer_at(old) + 12] = 2;
  // A good trailer whose head banner isn't where the distance points.
  auto moved = build({source("a", bytes_of("a"))});
  // The distance in the trailer still gives the old length, so in the longer file it points at
  // byte 7, where no banner starts.
  moved.insert(moved.begin() + 10, 7, 'x');
  const Case cases[] = {{"plain executable", plain}, {"shorter than a trailer", short_exe},
                        {"old version", old}, {"head banner elsewhere", moved}};
  auto sources = sample_sources();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes("engine", c.exe);
    write_bytes("sormandelix.dat", build(sources));
    int mark = log_count();
    // In an executable these trailers mean "no pack here", so the open falls back instead of
    // failing. The same damage in sormandelix.dat is refused with -1.
    ASSERT_EQ(pack_open("engine"), 0);
    EXPECT_STREQ(pack_path, "sormandelix.dat");
    EXPECT_EQ(pack_count, static_cast<int32_t>(sources.size()));
    EXPECT_TRUE(testsup::log_lines_since(mark).empty());  // quiet: it just carries no pack
  }
}

// Something other than a file at "sormandelix.dat" is passed over (the data then comes from
// dat/ alone) with one line naming it, on standard error too, where the operator sees it.
TEST_F(PackTest, NonFilePackIsNamedOnce) {
  const struct {
    const char* kind;
    const char* word;
  } cases[] = {{"fifo", "FIFO"}, {"folder", "folder"}, {"device", "device"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // The previous round's object has to go first, and remove_all also handles the folder. For the
    // symlink it removes the link and not its target.
    fs::remove_all("sormandelix.dat");
    const std::string kind = c.kind;
    if (kind == "fifo") { ASSERT_EQ(::mkfifo("sormandelix.dat", 0600), 0); }
    if (kind == "folder") fs::create_directory("sormandelix.dat");
    // A link to a device counts as a device: the kind is judged by what the link leads to.
    if (kind == "device") fs::create_symlink("/dev/null", "sormandelix.dat");
    const int mark = log_count();
    testing::internal::CaptureStderr();
    // An ordinary blocking open for reading would hang here on the FIFO, which has no writer, so
    // returning at all is part of the test.
    ASSERT_EQ(pack_open("no-such-executable"), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(pack_count, 0);
    const std::string line = std::string("! sormandelix.dat is a ") + c.word + ", not a data pack - passed over";
    EXPECT_EQ(testsup::log_lines_since(mark), std::vector<std::string>{line});
    EXPECT_EQ(err, line + "\n");
  }
}

TEST_F(PackTest, CommandLineQuotes) {
  write_bytes("my engine", build(sample_sources()));
  // The argument may be a whole command line. With a leading quote the path runs to the closing
  // quote, or to the end if there is none; without one the entire text is the path, so the space
  // in "my engine" doesn't cut it.
  const char* lines[] = {"\"my engine\"", "\"my engine\" -window", "\"my engine", "my engine"};
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    ASSERT_EQ(pack_open(line), 0);
    EXPECT_STREQ(pack_path, "my engine");
    EXPECT_EQ(pack_count, 7);
  }
  // A path longer than the path field is never opened (and nothing overflows).
  std::string long_line(400, 'e');
  // The folder holds no sormandelix.dat, so after the over-long path is passed over the result is
  // the ordinary "no pack" one: 0 and an empty directory.
  ASSERT_EQ(pack_open(long_line.c_str()), 0);
  EXPECT_EQ(pack_count, 0);
}

// Each case damages a valid pack of the sample sources and names the line pack_open must log.
struct Damage {
  // Shown in the trace, so a failure tells which damage it was.
  const char* what;
  // Edits a copy of the valid pack in place, keeping its length.
  std::function<void(std::vector<uint8_t>&)> apply;
  // The log line that tells which check refused the pack.
  const char* line;
};

TEST_F(PackTest, DamagedPackIsRefusedWithItsLine) {
  // Has to equal the number of entries in sample_sources, because record_at and reseal count back
  // with it. The lambdas can use it without a capture as it is a constant integer.
  const uint32_t n = 7;
  const Damage cases[] = {
      {"flag of first entry", [](auto& p) { p[record_at(p, n, 0) + 260] ^= 0x01; }, "datapack crc"},
      {"flag of last entry", [](auto& p) { p[record_at(p, n, n - 1) + 260] ^= 0x80; },
       "datapack crc"},
      {"size low byte", [](auto& p) { p[record_at(p, n, 1) + 256] ^= 0x04; }, "datapack crc"},
      {"size high byte", [](auto& p) { p[record_at(p, n, 2) + 259] ^= 0x10; }, "datapack crc"},
      {"checksum", [](auto& p) { p[trailer_at(p)] ^= 1; }, "datapack crc"},
      {"count over 1024",
       [](auto& p) { pack_put_u32(p.data() + trailer_at(p) + 4, 5000 ^ pack_count_mask); },
       "datapack crc"},
      {"count larger than the distance allows",
       [](auto& p) { pack_put_u32(p.data() + trailer_at(p) + 4, 900 ^ pack_count_mask); },
       "datapack crc"},
      {"one size grown, checksum redone",
       [](auto& p) {
         // Unmasks the size, adds one and masks it again. With the checksum redone the sum is
         // right, so only the check that the entries exactly fill the space between banner and
         // directory can catch the extra byte.
         uint8_t* a = p.data() + record_at(p, n, 0) + 256;
         pack_put_u32(a, ((pack_get_u32(a) ^ pack_size_mask_at(0)) + 1) ^ pack_size_mask_at(0));
         reseal(p, n);
       },
       "datapack crc"},
      {"entry size beyond the file, checksum redone",
       [](auto& p) {
         // Still positive as a signed 32-bit value, but adding the 1908 bytes of directory and
         // tail goes past 2147483647, so adding up positions must not wrap into something that
         // looks valid.
         uint8_t* a = p.data() + record_at(p, n, 3) + 256;
         pack_put_u32(a, 0x7FFFFF00u ^ pack_size_mask_at(3));
         reseal(p, n);
       },
       "datapack crc"},
      {"version 2", [](auto& p) { p[trailer_at(p) + 12] = 2; }, "datapack version"},
      {"trailer banner", [](auto& p) { p[p.size() - 5] = 'Z'; }, "datapack version"},
      {"head banner", [](auto& p) { p[3] ^= 0x20; }, "datapack header"},
      {"distance past the start",
       [](auto& p) {
         // One more than the file's length, which would put the head banner a byte before the
         // start of the file.
         pack_put_u32(p.data() + trailer_at(p) + 8,
                      static_cast<uint32_t>(p.size() + 1) ^ pack_distance_mask);
       },
       "datapack header"},
      {"distance far too large",
       [](auto& p) { pack_put_u32(p.data() + trailer_at(p) + 8, 0xFFFFFFF0u ^ pack_distance_mask); },
       "datapack header"},
  };
  const auto good = build(sample_sources());
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy each round, so the damage from one case doesn't carry over into the next.
    auto p = good;
    c.apply(p);
    write_bytes("sormandelix.dat", p);
    int mark = log_count();
    EXPECT_EQ(pack_open("no-executable"), -1);
    EXPECT_TRUE(testsup::log_has_since(mark, c.line));
    EXPECT_EQ(pack_count, 0);
    EXPECT_EQ(pack_entry_offset("list.txt"), 0);
  }
}

TEST_F(PackTest, ChecksumDamageInExecutableIsFatalEvenWithDatFile) {
  auto p = build(sample_sources());
  p[record_at(p, 7, 0) + 260] ^= 1;
  write_bytes("engine", p);
  write_bytes("sormandelix.dat", build(sample_sources()));
  int mark = log_count();
  EXPECT_EQ(pack_open("engine"), -1);
  EXPECT_TRUE(testsup::log_has_since(mark, "datapack crc"));
}

TEST_F(PackTest, TruncatedAndGarbageFilesAreRefused) {
  const auto good = build(sample_sources());
  std::vector<std::vector<uint8_t>> inputs;
  // The lengths 76 and 77 lie on either side of the trailer's size, so both "too short to hold
  // one" and "just long enough, but not a trailer" are tried.
  for (size_t keep : {size_t{0}, size_t{10}, size_t{76}, size_t{77}, size_t{200}, good.size() / 2,
                      good.size() - 1})
    inputs.emplace_back(good.begin(), good.begin() + static_cast<long>(keep));
  // Cut from the front: the trailer still points before the file's start.
  inputs.emplace_back(good.begin() + 100, good.end());
  for (uint32_t seed = 1; seed <= 5; ++seed) inputs.push_back(packfix::noise(seed * 97, seed));
  // Only a trailer, claiming a pack larger than the file.
  inputs.emplace_back(good.end() - pack_trailer_size, good.end());
  for (size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(i);
    write_bytes("sormandelix.dat", inputs[i]);
    int mark = log_count();
    EXPECT_EQ(pack_open(nullptr), -1);
    // Which check refuses depends on where the cut falls, so any of the three lines will do, but
    // there must be exactly one.
    auto lines = testsup::log_lines_since(mark);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0] == "datapack version" || lines[0] == "datapack header" ||
                lines[0] == "datapack crc")
        << lines[0];
    EXPECT_EQ(pack_count, 0);
  }
}

TEST_F(PackTest, BrokenStoredEntriesGiveNull) {
  // Makes an entry's stored form by hand: the masked content size in four bytes, then the stream
  // with the key applied. The stream is taken by value because the key is applied in place.
  auto raw = [](uint32_t claimed, std::vector<uint8_t> stream) {
    std::vector<uint8_t> v(4);
    pack_put_u32(v.data(), claimed ^ pack_content_mask);
    pack_apply_key(stream.data(), stream.size());
    v.insert(v.end(), stream.begin(), stream.end());
    return v;
  };
  // A correct stream of "hello" to mislabel.
  std::vector<uint8_t> good_stream;
  {
    auto p = build({source("h", bytes_of("hello"))});
    // Cuts the stream out of a one-entry pack: it starts after the 64-byte banner and the 4-byte
    // content size, and ends before the 4 skipped bytes, one record and the trailer.
    good_stream.assign(p.begin() + 64 + 4, p.end() - (4 + 261 + 77));
    // Applying the key a second time takes it off, leaving the bare stream that raw() will key
    // again.
    pack_apply_key(good_stream.data(), good_stream.size());
  }
  struct Case {
    const char* what;
    std::vector<uint8_t> stored;
  };
  const Case cases[] = {
      {"stored size 4: empty stream", raw(0, {})},
      {"stored size 4 claiming content", raw(10, {})},
      {"stored size below 4", {1, 2}},
      {"content size claimed too large", raw(6, good_stream)},
      {"content size claimed too small", raw(4, good_stream)},
      {"content size absurd", raw(0xFFFFFFF0u, good_stream)},
      {"garbage stream", raw(5, packfix::noise(40, 2))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stored raw, the hand-made bytes go into the pack as they stand. The pack itself is valid, so
    // it opens and only loading this entry fails.
    pack_source s = source("broken.bin", c.stored, pack_store_raw);
    write_bytes("sormandelix.dat", build({source("ok.txt", bytes_of("fine")), s}));
    ASSERT_EQ(pack_open(nullptr), 0);
    int32_t content = 77;
    EXPECT_EQ(pack_load_entry(pack_path, pack_entry_offset("broken.bin"),
                              pack_entry_size("broken.bin"), &content, pack_max_content),
              nullptr);
    int mark = log_count();
    // Starts as a non-null junk pointer to prove that a failed load resets it to null.
    uint8_t* buf = reinterpret_cast<uint8_t*>(1);
    EXPECT_EQ(file_load_max("broken.bin", &buf, 0, file_max_text), -1);
    EXPECT_EQ(buf, nullptr);
    EXPECT_TRUE(testsup::log_has_since(mark, "FILEREAD ERROR: broken.bin"));
    // A failed mem_alloc would have set this to 1; a broken entry is reported by its log line and
    // return value only.
    EXPECT_EQ(app_error_flag, 0);
    // The neighbour is untouched.
    int32_t n = file_load_max("ok.txt", &buf, 0, file_max_text);
    ASSERT_EQ(n, 4);
    file_free(buf, n);
  }
  // The correct stream itself decodes, so the cases above fail for their own reason.
  write_bytes("sormandelix.dat", build({source("good.bin", raw(5, good_stream), pack_store_raw)}));
  ASSERT_EQ(pack_open(nullptr), 0);
  uint8_t* buf = nullptr;
  int32_t n = file_load_max("good.bin", &buf, 0, file_max_text);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(std::memcmp(buf, "hello", 5), 0);
  file_free(buf, n);
}

TEST_F(PackTest, LoadEntryRefusesPositionsOutsideTheFile) {
  write_bytes("sormandelix.dat", build(sample_sources()));
  ASSERT_EQ(pack_open(nullptr), 0);
  const int32_t size = static_cast<int32_t>(pack_file_size);
  struct Case {
    int32_t position, stored;
  };
  // In turn: a position of zero, a negative one, one a byte before the file's start, an entry
  // running past the end (200 bytes from only 100 before it), one a single byte too long for the
  // whole file, and a stored size too small for the four-byte content size.
  const Case cases[] = {{0, 10}, {-5, 10}, {size + 1, 10}, {100, 200}, {size, size + 1}, {50, 3}};
  for (const Case& c : cases) {
    int32_t content = 9;
    EXPECT_EQ(pack_load_entry(pack_path, c.position, c.stored, &content, pack_max_content), nullptr)
        << c.position << " " << c.stored;
    // The length is set to 0 on refusal, so a caller can't take an old value for a result.
    EXPECT_EQ(content, 0);
  }
  int32_t content = 0;
  EXPECT_EQ(pack_load_entry("no-such-file", 100, 10, &content, pack_max_content), nullptr);
}

TEST(PackKey, UnscrambleRepeatsTheKeyAndUndoesItself) {
  // Two whole keys and five bytes more, so the key's wrap-around is crossed twice. Zero bytes come
  // out as the key itself, which makes each position easy to compare.
  std::vector<uint8_t> buf(pack_key_size * 2 + 5, 0);
  pack_unscramble(buf.data(), static_cast<int32_t>(buf.size()));
  for (size_t k = 0; k < buf.size(); ++k)
    ASSERT_EQ(buf[k], static_cast<uint8_t>(pack_key[k % pack_key_size])) << k;
  pack_unscramble(buf.data(), static_cast<int32_t>(buf.size()));
  for (uint8_t b : buf) ASSERT_EQ(b, 0);
  EXPECT_EQ(std::strlen(pack_banner), 64u);
  EXPECT_EQ(pack_banner[0], '\n');
  EXPECT_EQ(pack_banner[63], '\n');
}

TEST(PackWriter, RefusesWhatTheReaderCannotHold) {
  std::vector<uint8_t> out;
  std::string error;
  std::vector<pack_source> many;
  for (int i = 0; i < 1025; ++i) many.push_back(source("f" + std::to_string(i), {}));
  EXPECT_EQ(pack_build_bytes(many, &out, &error), -1);
  EXPECT_NE(error.find("too many"), std::string::npos);
  // Leaves 1024 sources, the largest count that is accepted.
  many.pop_back();
  EXPECT_EQ(pack_build_bytes(many, &out, &error), 0);

  // A record gives the name 256 bytes, its size field starting at offset 256, so 255 characters
  // and a terminator are the most that fit.
  EXPECT_EQ(pack_build_bytes({source(std::string(256, 'n'), {})}, &out, &error), -1);
  EXPECT_NE(error.find("name"), std::string::npos);
  EXPECT_EQ(pack_build_bytes({source(std::string(255, 'n'), {})}, &out, &error), 0);
  EXPECT_EQ(pack_build_bytes({source("", {})}, &out, &error), -1);
  EXPECT_EQ(pack_build_bytes({source("a", {}), source("a", {})}, &out, &error), -1);
  EXPECT_NE(error.find("duplicate"), std::string::npos);
}

// Positions are signed 32-bit distances from the end, so a pack holds at most 2^31 - 1 bytes:
// one of exactly that many is written whole, one byte more is refused before its last entry
// is written. The entries are sparse files stored plain, streamed to a sink that only counts.
TEST_F(PackTest, APackOfTwoGibIsWrittenAndOneByteMoreRefused) {
  constexpr int64_t most = 0x7FFFFFFF;
  // What the pack holds besides content: 64 + 4 + 77 + 4 * 261 = 1189 bytes.
  const int64_t fixed = pack_banner_size + pack_skip_size + pack_trailer_size + 4 * pack_record_size;
  const int64_t last = most - fixed - 3 * int64_t{pack_max_content};
  for (const int64_t extra : {int64_t{0}, int64_t{1}}) {
    SCOPED_TRACE(extra ? "a byte over" : "at the bound");
    std::vector<pack_source> sources;
    for (int i = 0; i < 4; ++i) {
      const std::string path = "big" + std::to_string(i) + ".jpg";
      const int fd = plat_open_write_trunc(path.c_str());
      ASSERT_GE(fd, 0);
      // Growing the empty file by truncation gives it its length without writing any data.
      ASSERT_EQ(plat_truncate_fd(fd, i < 3 ? pack_max_content : last + extra), 0);
      plat_close(fd);
      pack_source s;
      s.name = path;
      // With a path set and bytes left empty, the writer reads the content from the file, so no
      // entry has to be held in memory by the test.
      s.path = path;
      s.store = pack_store_plain;
      sources.push_back(s);
    }
    int64_t written = 0;
    std::string error;
    const int r = pack_write(
        sources, [&written](const uint8_t*, size_t len) { return written += len, true; }, &error);
    if (extra) {
      EXPECT_EQ(r, -1);
      EXPECT_EQ(error, "pack larger than 2 GiB");
      // The banner and the first three entries have already reached the sink by then, so a refusal
      // can leave partial output behind.
      EXPECT_EQ(written, pack_banner_size + 3 * int64_t{pack_max_content});
    } else {
      EXPECT_EQ(r, 0) << error;
      EXPECT_EQ(written, most);
    }
  }
}

TEST_F(PackTest, FullDirectoryOf1024EntriesOpens) {
  std::vector<pack_source> many;
  for (int i = 0; i < 1024; ++i)
    many.push_back(source("e/" + std::to_string(i) + ".txt", bytes_of(std::to_string(i * 7))));
  write_bytes("sormandelix.dat", build(many));
  ASSERT_EQ(pack_open(nullptr), 0);
  ASSERT_EQ(pack_count, 1024);
  uint8_t* buf = nullptr;
  // The last of the 1024 entries, holding 1023 * 7 = 7161 as text, shows that the directory is
  // usable up to its final slot.
  int32_t n = file_load_max("e/1023.txt", &buf, 0, file_max_text);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "7161");
  file_free(buf, n);
}

// The real tool: names, order and stored forms from a folder tree.
TEST_F(PackTest, ToolPacksFolderTreeInByteOrder) {
  testsup::write_file("tree/B.TXT", "bee");
  testsup::write_file("tree/a.txt", "ay");
  testsup::write_file("tree/a/Photo.JPG", "jpeg bytes");
  testsup::write_file("tree/a/z.3ds", "model");
  testsup::write_file("tree/fonts/f.ttf", "font");
  testsup::write_file("tree/a/list.lst", "l1\nl2\n");
  const std::string tool = testsup::build_dir() + "/packtool/sorm_packtool";
  int status = -1;
  testsup::run_command("'" + tool + "' sormandelix.dat tree 2>&1", &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(pack_open(nullptr), 0);
  // Sorted by the folded names: unfolded, "B.TXT" would come before "a.txt", as capitals have
  // smaller byte values. "a.txt" precedes "a/list.lst" because '.' is 0x2E and '/' is 0x2F.
  const char* expected[] = {"a.txt", "a/list.lst", "a/photo.jpg", "a/z.3ds", "b.txt",
                            "fonts/f.ttf"};
  ASSERT_EQ(pack_count, 6);
  for (int i = 0; i < 6; ++i) EXPECT_STREQ(pack_dir[i].name, expected[i]);
  for (int i = 0; i < 6; ++i) {
    // The expected form comes from the same rule by name that the writer's side offers, so this
    // checks that the stored flag agrees with it.
    const bool plain = pack_name_is_plain(expected[i]);
    EXPECT_EQ(pack_dir[i].flag, plain ? pack_flag_plain : pack_flag_compressed) << expected[i];
  }
  // Plain entries hold the file's bytes unchanged.
  int fd = file_open_read("A/PHOTO.JPG");
  ASSERT_GE(fd, 0);
  EXPECT_EQ(packfix::read_fd(fd, 10), bytes_of("jpeg bytes"));
  plat_close(fd);
  EXPECT_EQ(pack_entry_size("a/photo.jpg"), 10);
}

TEST_F(PackTest, ToolRefusesTooManyFilesAndLongNames) {
  const std::string tool = "'" + testsup::build_dir() + "/packtool/sorm_packtool'";
  for (int i = 0; i < 1025; ++i) testsup::write_file("many/" + std::to_string(i), "x");
  int status = 0;
  std::string out = testsup::run_command(tool + " many.dat many 2>&1", &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("too many"), std::string::npos) << out;
  // A refused run must not leave an output file that could later be opened as a pack.
  EXPECT_FALSE(fs::exists("many.dat"));

  // Relative to the folder the name is 200 + 1 + 60 = 261 characters, over the limit of 255,
  // though each part alone is short enough for the file system.
  testsup::write_file("long/" + std::string(200, 'd') + "/" + std::string(60, 'f'), "x");
  out = testsup::run_command(tool + " long.dat long 2>&1", &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("name"), std::string::npos) << out;

  // The folder argument is left out, which must also end in a non-zero status.
  out = testsup::run_command(tool + " x.dat 2>&1", &status);
  EXPECT_NE(status, 0);
}

// The pack the build makes from data/ serves every file byte-identical to its source.
TEST_F(PackTest, BuiltPackServesEverySourceFile) {
  const fs::path root = fs::path(testsup::build_dir()) / "data_gen" / "pack";
  const std::string dat = testsup::build_dir() + "/sormandelix.dat";
  ASSERT_TRUE(fs::exists(dat));
  // The pack's own path is passed where an executable is expected. That works because a bare pack
  // ends in the same trailer as one appended to a program.
  ASSERT_EQ(pack_open(dat.c_str()), 0);
  EXPECT_EQ(std::string(pack_path), dat);
  std::vector<fs::path> files;
  if (fs::exists(root))
    for (auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file()) files.push_back(e.path());
  // Equal counts rule out extra entries in the pack; the loop below then shows that no source file
  // is missing. With no staging folder the pack has to be empty.
  ASSERT_EQ(pack_count, static_cast<int32_t>(files.size()));
  for (const fs::path& f : files) {
    std::string name = fs::relative(f, root).generic_string();
    // Pack names are lower case, so the source's relative path is folded to match. The cast to
    // unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    SCOPED_TRACE(name);
    const std::string src = testsup::read_file(f.string());
    if (pack_name_is_plain(name.c_str())) {
      int fd = file_open_read(name.c_str());
      ASSERT_GE(fd, 0);
      auto got = packfix::read_fd(fd, src.size());
      plat_close(fd);
      EXPECT_EQ(std::string(got.begin(), got.end()), src);
      // For a plain entry the size reported by the file layer must be the source's length, which
      // reading only that many bytes wouldn't prove.
      EXPECT_EQ(file_size(name.c_str()), static_cast<int64_t>(src.size()));
    } else {
      uint8_t* buf = nullptr;
      int32_t n = file_load_max(name.c_str(), &buf, 0, file_max_text);
      ASSERT_EQ(n, static_cast<int32_t>(src.size()));
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n)), src);
      file_free(buf, n);
    }
  }
}
}  // namespace
