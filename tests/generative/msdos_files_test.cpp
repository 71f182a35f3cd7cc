// The emulated PC's three files: only regular files open (a FIFO or a folder at a name gets
// no handle and the reset never waits on it), and a disk image too big for the BIOS's 32-bit
// sector count shows the largest count instead of a wrapped one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "core/log.h"
#include "sources/generative/generative.h"
#include "tests/generative/msdos_rig.h"

namespace {
const char* const pc_files[3] = {"hd.img", "Dos6.22.img", "bios"};

uint32_t sector_regs() { return msdos_reg16(MSDOS_AX) | static_cast<uint32_t>(msdos_reg16(MSDOS_CX)) << 16; }

// Resets on a thread. A reset that waits in an open on a FIFO goes on only when a writer opens
// it: after a deadline the FIFOs are opened for writing until it returns. True when it waited.
bool reset_waited() {
  std::atomic<bool> done{false};
  std::thread t([&] {
    msdos_reset();
    done.store(true);
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done.load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const bool waited = !done.load();
  while (!done.load()) {
    for (const char* n : pc_files) {
      const int fd = ::open(n, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  t.join();
  return waited;
}

struct odd_name {
  const char* kind;
  int (*make)(const char* path);
};

TEST(MsdosFiles, OnlyRegularFilesOpen) {
  const odd_name rows[] = {
      {"fifo", [](const char* p) { return ::mkfifo(p, 0600); }},
      {"folder", [](const char* p) { return ::mkdir(p, 0700); }},
  };
  for (const odd_name& row : rows) {
    SCOPED_TRACE(row.kind);
    testsup::ScratchDir dir;
    for (const char* n : pc_files) ASSERT_EQ(row.make(n), 0) << n;
    std::memset(&msdos_machine, 0, sizeof msdos_machine);
    msdos_set_reg16(MSDOS_AX, 0x1234);
    msdos_set_reg16(MSDOS_CX, 0x5678);
    const int mark = log_count();
    EXPECT_FALSE(reset_waited());
    int32_t disk, floppy, bios;
    msdos_handles(&disk, &floppy, &bios);
    EXPECT_EQ(disk, -1);
    EXPECT_EQ(floppy, -1);
    EXPECT_EQ(bios, -1);
    EXPECT_TRUE(testsup::log_has_since(mark, "bios: -1 floppy: -1 disk: -1 (hd.img)"));
    EXPECT_EQ(sector_regs(), 0u);
    // Nothing read: the BIOS area keeps its zeros.
    const uint8_t* area = &msdos_machine.mem[msdos_bios_load];
    EXPECT_EQ(std::count(area, area + msdos_bios_max, 0), msdos_bios_max);
  }
}

// Sizes as sparse files; the count is the size in 512-byte sectors, at most 2^32 - 1.
TEST(MsdosFiles, HugeDiskShowsTheLargestSectorCount) {
  struct row {
    int64_t bytes;
    uint32_t sectors;
    const char* shown;
  };
  const row rows[] = {
      {int64_t{1} << 40, 0x80000000u, "Hard disk: 2147483648 sectors"},
      {(int64_t{1} << 41) - 512, 0xFFFFFFFFu, "Hard disk: 4294967295 sectors"},
      {(int64_t{1} << 41) + 512, 0xFFFFFFFFu, "Hard disk: 4294967295 sectors"},
      {int64_t{1} << 42, 0xFFFFFFFFu, "Hard disk: 4294967295 sectors"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.bytes);
    testsup::ScratchDir dir;
    msdostest::link_files();
    ASSERT_EQ(::unlink("hd.img"), 0);
    const int fd = ::open("hd.img", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, r.bytes), 0);
    ::close(fd);
    std::memset(&msdos_machine, 0, sizeof msdos_machine);
    msdos_reset();
    ASSERT_TRUE(msdos_machine.tables_ok);
    EXPECT_EQ(sector_regs(), r.sectors);
    for (int i = 0; i < 4; ++i) msdos_run();
    const std::string page = msdostest::page_text();
    EXPECT_NE(page.find(r.shown), std::string::npos) << page;
  }
}
}  // namespace
