// The background file stream: the bytes on disk are the parts appended, in order, whatever
// their sizes against the 4 KiB blocks; a failed write stops the later parts and says how far
// the file is good.
#include "core/file_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/mem.h"
#include "platform/plat_file.h"
#include "tests/test_support.h"

using testsup::read_file;
using testsup::ScratchDir;

namespace {
std::string bytes(int64_t n, uint32_t seed) {
  std::string s(static_cast<size_t>(n), '\0');
  for (auto& c : s) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return s;
}

// Appends the parts through a stream on a new file; returns what the file holds.
std::string stream_parts(const std::vector<int64_t>& parts, int blocks_always, int* direct) {
  file_stream_blocks_always = blocks_always;
  const int fd = plat_open_write_trunc("out.bin");
  EXPECT_GE(fd, 0);
  int64_t most = 1;
  for (int64_t n : parts) most = n > most ? n : most;
  file_stream* s = file_stream_open(fd, most);
  EXPECT_NE(s, nullptr);
  *direct = file_stream_direct(s);
  int64_t total = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    uint8_t* p = file_stream_reserve(s);
    const std::string b = bytes(parts[i], static_cast<uint32_t>(i) + 1);
    std::memcpy(p, b.data(), b.size());
    file_stream_commit(s, parts[i]);
    total += parts[i];
  }
  EXPECT_EQ(file_stream_finish(s), 1);
  EXPECT_EQ(file_stream_good_bytes(s), total);
  EXPECT_EQ(file_stream_finish(s), 1);  // a second finish changes nothing
  file_stream_close(s);
  plat_close(fd);
  file_stream_blocks_always = 0;
  return read_file("out.bin");
}
}  // namespace

// Part sizes below, at and across the block size, single bytes after whole blocks, and parts
// that leave nothing held back: with whole-block writes (forced, or direct where the file
// system allows it) and through the cache.
TEST(FileStream, PartsLandInOrder) {
  const std::vector<std::vector<int64_t>> cases = {
      {1},
      {2048, 192, 192, 192},
      {4095, 1, 4096, 4097, 3},
      {8192, 8192},
      {2048, 2764808, 2764808, 2764808},
      {5000, 1, 1, 1, 12000, 7},
  };
  const int64_t mem_before = mem_total.load();
  for (int blocks = 0; blocks < 2; ++blocks)
    for (const auto& parts : cases) {
      SCOPED_TRACE(testing::Message() << "blocks " << blocks << ", " << parts.size() << " parts from "
                                      << parts[0]);
      ScratchDir dir;
      std::string want;
      for (size_t i = 0; i < parts.size(); ++i) want += bytes(parts[i], static_cast<uint32_t>(i) + 1);
      int direct = 0;
      const std::string got = stream_parts(parts, blocks, &direct);
      ASSERT_EQ(got.size(), want.size());
      EXPECT_TRUE(got == want);
    }
  EXPECT_EQ(mem_total.load(), mem_before);
}

// A device that takes no byte: the first write fails, the later parts are dropped and the
// good part of the file is empty.
TEST(FileStream, FailedWriteStopsTheStream) {
  const int fd = plat_open_write_trunc("/dev/full");
  ASSERT_GE(fd, 0);
  file_stream* s = file_stream_open(fd, 10000);
  ASSERT_NE(s, nullptr);
  for (int i = 0; i < 6; ++i) {
    uint8_t* p = file_stream_reserve(s);
    std::memset(p, i, 10000);
    file_stream_commit(s, 10000);
  }
  EXPECT_EQ(file_stream_finish(s), 0);
  EXPECT_EQ(file_stream_failed(s), 1);
  EXPECT_EQ(file_stream_good_bytes(s), 0);
  file_stream_close(s);
  plat_close(fd);
}

TEST(FileStream, RefusesWhatItCannotWrite) {
  EXPECT_EQ(file_stream_open(-1, 100), nullptr);
  EXPECT_EQ(file_stream_open(0, 0), nullptr);
  file_stream_close(nullptr);
}

// A wait returns once the parts handed over are on disk: whole blocks where only those go
// (the rest waits for the finish), every byte through the cache; 0 after a failed write.
TEST(FileStream, WaitReturnsWithThePartsWritten) {
  for (int blocks = 0; blocks < 2; ++blocks) {
    SCOPED_TRACE(blocks);
    ScratchDir dir;
    file_stream_blocks_always = blocks;
    const int fd = plat_open_write_trunc("out.bin");
    ASSERT_GE(fd, 0);
    file_stream* s = file_stream_open(fd, 10000);
    ASSERT_NE(s, nullptr);
    const bool whole = blocks || file_stream_direct(s);
    const std::string b = bytes(10000, 5);
    std::memcpy(file_stream_reserve(s), b.data(), b.size());
    file_stream_commit(s, 10000);
    EXPECT_EQ(file_stream_wait(s), 1);
    EXPECT_EQ(file_stream_good_bytes(s), whole ? 8192 : 10000);
    EXPECT_EQ(read_file("out.bin"), b.substr(0, whole ? 8192 : 10000));
    EXPECT_EQ(file_stream_finish(s), 1);
    EXPECT_EQ(read_file("out.bin"), b);
    file_stream_close(s);
    plat_close(fd);
    file_stream_blocks_always = 0;
  }
  const int fd = plat_open_write_trunc("/dev/full");
  ASSERT_GE(fd, 0);
  file_stream* s = file_stream_open(fd, 10000);
  ASSERT_NE(s, nullptr);
  std::memset(file_stream_reserve(s), 1, 10000);
  file_stream_commit(s, 10000);
  EXPECT_EQ(file_stream_wait(s), 0);
  EXPECT_EQ(file_stream_failed(s), 1);
  file_stream_close(s);
  plat_close(fd);
}
