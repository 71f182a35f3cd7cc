// The log. The log is process-wide (a shard runs several tests in one process), so each test
// measures from a mark taken at its start.
#include "core/log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/cfg.h"
#include "core/globals.h"
#include "tests/test_support.h"

namespace {
// Each caption is copied into a string, so the checks do not depend on how long the text passed to
// the sink stays valid.
std::vector<std::string> g_captions;
void collect_caption(const char* text) { g_captions.emplace_back(text); }

// The lines a reader sees, newest first, from copies taken under the log's lock.
std::vector<std::string> read_backwards(int limit) {
  std::vector<std::string> out;
  // Lines are fetched in groups of up to 16, which keeps the buffer small whatever the limit is.
  char lines[16][log_line_max];
  for (int got = 0; got < limit;) {
    // The position counts back from the newest line. If a writer adds lines between two groups,
    // the positions shift and a line may be returned twice.
    const int n = log_copy_newest(got, std::min(16, limit - got), lines);
    // 0 means that there are no older lines, which ends the loop when the log holds fewer than the
    // limit.
    if (n == 0) break;
    for (int i = 0; i < n; ++i) out.emplace_back(lines[i]);
    got += n;
  }
  return out;
}

// Calls still kept (a fold counts each of its calls).
int kept_lines() {
  int n = 0;
  // A lambda without captures can be passed as a plain function, so the counter travels through
  // the void pointer.
  log_for_each([](const char*, void* p) { ++*static_cast<int*>(p); }, &n);
  return n;
}

class Log : public ::testing::Test {
 protected:
  // The sink and eng_ready are shared by the process. Without this, lines logged by a later test
  // would still reach collect_caption, or would set no caption because the engine counts as ready.
  void TearDown() override {
    log_set_caption_sink(nullptr);
    eng_ready.store(0);
    g_captions.clear();
  }
};
}  // namespace

TEST_F(Log, BeforeAnyLineNothingThenTheFirstLine) {
  // An empty log can be seen only before the first line of the process, so the test is skipped if
  // another one has already logged.
  if (log_count() != 0) GTEST_SKIP() << "needs a process that has logged nothing";
  EXPECT_EQ(log_newest(), nullptr);
  EXPECT_EQ(kept_lines(), 0);
  EXPECT_TRUE(read_backwards(10).empty());
  log_msg("first %d", 1);
  EXPECT_STREQ(log_newest(), "first 1");
  EXPECT_EQ(log_count(), 1);
  auto seen = read_backwards(10);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "first 1");
}

// log_lines_since gives the oldest line first and read_backwards the newest first, so "alpha" is
// at 0 in one and at 2 in the other.
TEST_F(Log, LinesInOrderAndNewest) {
  int mark = log_count();
  log_msg("alpha");
  log_msg("beta %s", "b");
  log_msg("gamma %d", 3);
  auto lines = testsup::log_lines_since(mark);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "alpha");
  EXPECT_EQ(lines[1], "beta b");
  EXPECT_EQ(lines[2], "gamma 3");
  EXPECT_STREQ(log_newest(), "gamma 3");
  auto back = read_backwards(3);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0], "gamma 3");
  EXPECT_EQ(back[2], "alpha");
  EXPECT_EQ(log_count(), mark + 3);
}

// Each call of log_msg or log_fmt moves the index one step round 0 to 4: from 3 it goes to 4, 0
// and 1. The 12 further lines take it round more than twice, to show that it stays below 5.
TEST_F(Log, SpinnerAdvancesPerLine) {
  uint8_t before = log_spin_index.load();
  log_msg("one");
  EXPECT_EQ(log_spin_index.load(), (before + 1) % 5);
  log_fmt("two %d", 2);
  EXPECT_EQ(log_spin_index.load(), (before + 2) % 5);
  log_fmt("three %s", "3");
  EXPECT_EQ(log_spin_index.load(), (before + 3) % 5);
  for (int i = 0; i < 12; ++i) {
    log_msg("more");
    EXPECT_LT(log_spin_index.load(), 5);
  }
}

TEST_F(Log, CaptionFollowsSpinnerWhileNotReady) {
  // Starts from a known index, as earlier tests leave it anywhere from 0 to 4.
  log_spin_index.store(0);
  eng_ready.store(0);
  log_set_caption_sink(collect_caption);
  for (int i = 0; i < 6; ++i) log_msg("startup %d", i);
  ASSERT_EQ(g_captions.size(), 6u);
  // The caption uses the index from before the step: the first line shows text 0, and the sixth is
  // back at 0 after the wrap.
  const int want[6] = {0, 1, 2, 3, 4, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(g_captions[i], log_spinner[want[i]]) << i;

  eng_ready.store(1);
  uint8_t idx = log_spin_index.load();
  log_msg("running");
  EXPECT_EQ(g_captions.size(), 6u);  // caption left alone
  EXPECT_EQ(log_spin_index.load(), (idx + 1) % 5);  // the index still advances

  eng_ready.store(0);
  log_set_caption_sink(nullptr);
  log_msg("no sink");  // no window: nothing to call, nothing breaks
  EXPECT_EQ(g_captions.size(), 6u);
}

TEST_F(Log, SpinnerTexts) {
  EXPECT_STREQ(log_spinner[0], "<-------");
  EXPECT_STREQ(log_spinner[1], " --              --");
  EXPECT_STREQ(log_spinner[2], " || << -------- >>");
  EXPECT_STREQ(log_spinner[3], "           > -- >");
  EXPECT_STREQ(log_spinner[4], " < --- < --- <");
}

TEST_F(Log, FmtValueWithPercentIsLiteral) {
  // The value must be inserted as it is. If it were taken as a format again, its %s and %n would
  // ask for arguments that nobody passed.
  log_fmt("Datapack file not found: %s", "odd%name%s%n%d.tga");
  EXPECT_STREQ(log_newest(), "Datapack file not found: odd%name%s%n%d.tga");
  log_fmt("value %d", -17);
  EXPECT_STREQ(log_newest(), "value -17");
  log_msg("%s", "100% sure");
  EXPECT_STREQ(log_newest(), "100% sure");
}

// Each call makes its own entry: pieces are not joined into one line, and a newline inside the
// text is kept as part of it.
TEST_F(Log, MultiCallPiecesStaySeparate) {
  int mark = log_count();
  log_msg("%s", "object name: \"");
  log_msg("%s", "teapot");
  log_msg("%s", "\"\n");
  auto lines = testsup::log_lines_since(mark);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "object name: \"");
  EXPECT_EQ(lines[1], "teapot");
  EXPECT_EQ(lines[2], "\"\n");
}

// The two functions have different limits: of 400 characters, log_msg keeps 259 and log_fmt keeps
// 127.
TEST_F(Log, LongLinesAreCut) {
  std::string big(400, 'x');
  log_msg("%s", big.c_str());
  EXPECT_EQ(std::strlen(log_newest()), 259u);
  log_fmt("%s", big.c_str());
  EXPECT_EQ(std::strlen(log_newest()), 127u);
}

// While log_failed is set, a call has no effect at all: no line, no step of the index and no
// caption, even with a sink in place.
TEST_F(Log, FailedLogIsSilent) {
  int mark = log_count();
  uint8_t idx = log_spin_index.load();
  log_set_caption_sink(collect_caption);
  log_failed.store(1);
  log_msg("lost");
  log_fmt("lost %d", 1);
  log_fmt("lost %s", "x");
  // The flag applies to the whole process, so it is cleared before the checks; otherwise the lines
  // of later tests would be lost too.
  log_failed.store(0);
  EXPECT_EQ(log_count(), mark);
  EXPECT_EQ(log_spin_index.load(), idx);
  EXPECT_TRUE(g_captions.empty());
}

TEST_F(Log, BannerLinesAre48Characters) {
  int mark = log_count();
  log_banner();
  auto lines = testsup::log_lines_since(mark);
  ASSERT_EQ(lines.size(), 7u);
  for (const auto& l : lines) EXPECT_EQ(l.size(), 48u) << "[" << l << "]";
  EXPECT_EQ(lines[0], std::string(48, '*'));
  EXPECT_EQ(lines[6], std::string(48, '*'));
  // A search with rfind from position 0 can match only at the start, so this checks the beginning
  // of the line.
  EXPECT_EQ(lines[3].rfind("*     build: ", 0), 0u);
  EXPECT_EQ(lines[4].rfind("*    config: ", 0), 0u);
  EXPECT_NE(lines[4].find(cfg_file_name), std::string::npos);
  EXPECT_EQ(lines[5].rfind("* execution: ", 0), 0u);

  // The config line stays 48 characters for names up to 33 characters.
  char saved[256];
  std::memcpy(saved, cfg_file_name, sizeof saved);
  // The text before the name takes 13 characters. A name of 33 brings that to 46, which leaves 2
  // to close the line at 48.
  for (size_t len : {0u, 1u, 20u, 33u}) {
    std::string name(len, 'n');
    std::strcpy(cfg_file_name, name.c_str());
    mark = log_count();
    log_banner();
    lines = testsup::log_lines_since(mark);
    // The first line of a banner equals the last line of the one before, so the two fold. There
    // are still 7 lines, because only the calls after the mark are given.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[4].size(), 48u) << len;
  }
  std::memcpy(cfg_file_name, saved, sizeof saved);
}

// Eight threads write 2000 lines each. All 16000 must still be in the ring at the end, so
// log_capacity may not be smaller than that.
TEST_F(Log, ConcurrentWritersLoseNoLine) {
  constexpr int kThreads = 8;
  constexpr int kLines = 2000;
  int mark = log_count();
  std::atomic<bool> done{false};
  std::atomic<long> walked{0};
  // A reader copies the newest lines while the writers append.
  std::thread reader([&] {
    while (!done.load()) {
      long n = 0;
      for (const std::string& l : read_backwards(64))
        if (!l.empty()) ++n;
      walked.store(n);
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([t] {
      // Odd lines go through log_msg and even ones through log_fmt, so both compete for the log
      // while producing the same form of text.
      for (int i = 0; i < kLines; ++i) {
        if (i % 2) {
          log_msg("w%d %d", t, i);
        } else {
          char v[32];
          std::snprintf(v, sizeof v, "%d %d", t, i);
          log_fmt("w%s", v);
        }
      }
    });
  for (auto& w : writers) w.join();
  done.store(true);
  reader.join();
  EXPECT_GT(walked.load(), 0);

  auto lines = testsup::log_lines_since(mark);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  std::vector<int> last(kThreads, -1);
  int counted = 0;
  for (const auto& l : lines) {
    int t, i;
    if (std::sscanf(l.c_str(), "w%d %d", &t, &i) == 2) {
      ASSERT_GE(t, 0);
      ASSERT_LT(t, kThreads);
      // Order is required only within a thread; lines of different threads may mix freely.
      EXPECT_GT(i, last[t]) << "thread " << t << " lines out of order";
      last[t] = i;
      ++counted;
    }
  }
  EXPECT_EQ(counted, kThreads * kLines);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(last[t], kLines - 1);
  EXPECT_EQ(log_count(), mark + static_cast<int>(lines.size()));
}

// A flood of different lines keeps the newest ones, in order, and no more than the ring holds.
TEST_F(Log, FloodKeepsTheNewestLinesOnly) {
  const int mark = log_count();
  // Two full turns and 5 more lines, so the oldest kept line is not at the start of a turn. With a
  // capacity of N, the numbers run from 0 to 2N + 4 and those from N + 5 on remain.
  constexpr int total = 2 * log_capacity + 5;
  for (int i = 0; i < total; ++i) log_msg("flood %d", i);
  EXPECT_EQ(log_count(), mark + total);
  // log_count goes on counting lines that have been pushed out, while the enumeration gives only
  // those still in the ring.
  EXPECT_EQ(kept_lines(), log_capacity);
  const auto lines = testsup::log_lines_since(mark);
  ASSERT_EQ(lines.size(), static_cast<size_t>(log_capacity));
  for (int i = 0; i < log_capacity; i += 997) EXPECT_EQ(lines[i], "flood " + std::to_string(total - log_capacity + i));
  EXPECT_EQ(lines.back(), "flood " + std::to_string(total - 1));
  const auto back = read_backwards(3);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[2], "flood " + std::to_string(total - 3));
}

// A line equal to the newest is kept once with its count: the screens show it once, the
// enumeration still gives every call; every call turns the caption.
TEST_F(Log, EqualLinesFoldIntoOne) {
  // A different line in front makes the fold start with the first "mode: 3" below, whatever was
  // logged before.
  log_msg("before the fold");
  const int mark = log_count();
  const uint8_t spin = log_spin_index.load();
  for (int i = 0; i < 1000; ++i) log_msg("mode: %x", 3);
  log_msg("mem update");
  // Lines are compared after formatting, so these two fold although their formats differ. They do
  // not join the 1000 earlier ones, because "mem update" lies between.
  log_fmt("mode: %d", 3);
  log_fmt("mode: %s", "3");
  EXPECT_EQ(log_count(), mark + 1003);
  EXPECT_EQ(log_spin_index.load(), (spin + 1003) % 5);
  EXPECT_EQ(read_backwards(4), (std::vector<std::string>{"mode: 3 (repeated 2 times)", "mem update",
                                                         "mode: 3 (repeated 1000 times)", "before the fold"}));
  std::vector<std::string> calls(1000, "mode: 3");
  calls.insert(calls.end(), {"mem update", "mode: 3", "mode: 3"});
  EXPECT_EQ(testsup::log_lines_since(mark), calls);
  // The newest line comes back as it was logged; the repeat count appears only in the copies made
  // by log_copy_newest.
  EXPECT_STREQ(log_newest(), "mode: 3");
  // A fold that began before a mark gives only its calls after the mark.
  const int later = log_count();
  log_msg("mode: 3");
  EXPECT_EQ(testsup::log_lines_since(later), std::vector<std::string>{"mode: 3"});
  EXPECT_EQ(read_backwards(1), std::vector<std::string>{"mode: 3 (repeated 3 times)"});
}

// The copy on standard error shows a fold once, when a different line ends it.
TEST_F(Log, StderrShowsAFoldOnce) {
  // Ends any earlier run of "mem update", so the count below starts at 1, and is logged before the
  // output is captured.
  log_msg("stderr start");
  log_set_stderr(true);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 50; ++i) log_msg("mem update");
  log_msg("after");
  log_msg("single");
  const std::string err = testing::internal::GetCapturedStderr();
  log_set_stderr(false);
  // The text appears at the first call and the count only when "after" arrives. Lines logged once
  // get no count.
  EXPECT_EQ(err, "mem update\n(repeated 50 times)\nafter\nsingle\n");
}

// Readers copy while writers turn the ring over many times: every copy is a whole line.
TEST_F(Log, ReadersWhileTheRingTurns) {
  std::atomic<bool> done{false};
  std::atomic<long> bad{0}, seen{0};
  std::thread reader([&] {
    char lines[32][log_line_max];
    // The flag is read before the copy, so one more pass runs after the writers have finished.
    // That pass finds their complete lines in the ring.
    for (bool last = false; !last;) {
      last = done.load();
      const int n = log_copy_newest(0, 32, lines);
      for (int i = 0; i < n; ++i) {
        int t = 0, k = 0;
        char tail = 0;
        // Exactly 2 values means a whole line. A mixed line would give fewer, or 3 if something
        // follows the second number. Lines of other tests do not begin with "turn" and are left
        // out of both counts.
        if (std::sscanf(lines[i], "turn %d %d%c", &t, &k, &tail) == 2) ++seen;
        else if (std::strncmp(lines[i], "turn", 4) == 0) ++bad;
      }
      const char* newest = log_newest();
      if (newest && !newest[0]) ++bad;
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([t] {
      // Each of the four threads writes as many lines as the ring holds, so it turns over four
      // times. Every line is different, so none of them fold.
      for (int i = 0; i < log_capacity; ++i) log_msg("turn %d %d", t, i);
    });
  for (auto& w : writers) w.join();
  done.store(true);
  reader.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_GT(seen.load(), 0);
  EXPECT_EQ(kept_lines(), log_capacity);
}
