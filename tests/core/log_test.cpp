// The log. The log is process-wide and only grows, so each test measures from a
// mark taken at its start (ctest runs every test in a fresh process anyway).
#include "core/log.h"

#include <gtest/gtest.h>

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
std::vector<std::string> g_captions;
void collect_caption(const char* text) { g_captions.emplace_back(text); }

// The lines a reader sees, newest first, walking from the tail without a lock.
std::vector<std::string> read_backwards(int limit) {
  std::vector<std::string> out;
  log_node* n = log_tail.load(std::memory_order_acquire);
  while (n != &log_head && static_cast<int>(out.size()) < limit) {
    n = n->prev;
    out.emplace_back(n->text);
  }
  return out;
}

class Log : public ::testing::Test {
 protected:
  void TearDown() override {
    log_set_caption_sink(nullptr);
    eng_ready.store(0);
    g_captions.clear();
  }
};
}  // namespace

TEST_F(Log, FirstLineLivesInTheHeadNode) {
  if (log_tail.load() != &log_head) GTEST_SKIP() << "needs a process that has logged nothing";
  EXPECT_EQ(log_newest(), nullptr);
  EXPECT_EQ(log_count(), 0);
  EXPECT_TRUE(read_backwards(10).empty());
  log_msg("first %d", 1);
  EXPECT_STREQ(log_head.text, "first 1");
  EXPECT_EQ(log_tail.load()->prev, &log_head);
  EXPECT_EQ(log_tail.load()->text, nullptr);
  auto seen = read_backwards(10);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "first 1");
}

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
  log_spin_index.store(0);
  eng_ready.store(0);
  log_set_caption_sink(collect_caption);
  for (int i = 0; i < 6; ++i) log_msg("startup %d", i);
  ASSERT_EQ(g_captions.size(), 6u);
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
  log_fmt("Datapack file not found: %s", "odd%name%s%n%d.tga");
  EXPECT_STREQ(log_newest(), "Datapack file not found: odd%name%s%n%d.tga");
  log_fmt("value %d", -17);
  EXPECT_STREQ(log_newest(), "value -17");
  log_msg("%s", "100% sure");
  EXPECT_STREQ(log_newest(), "100% sure");
}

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

TEST_F(Log, LongLinesAreCut) {
  std::string big(400, 'x');
  log_msg("%s", big.c_str());
  EXPECT_EQ(std::strlen(log_newest()), 259u);
  log_fmt("%s", big.c_str());
  EXPECT_EQ(std::strlen(log_newest()), 127u);
}

TEST_F(Log, FailedLogIsSilent) {
  int mark = log_count();
  uint8_t idx = log_spin_index.load();
  log_set_caption_sink(collect_caption);
  log_failed.store(1);
  log_msg("lost");
  log_fmt("lost %d", 1);
  log_fmt("lost %s", "x");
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
  EXPECT_EQ(lines[3].rfind("*     build: ", 0), 0u);
  EXPECT_EQ(lines[4].rfind("*    config: ", 0), 0u);
  EXPECT_NE(lines[4].find(cfg_file_name), std::string::npos);
  EXPECT_EQ(lines[5].rfind("* execution: ", 0), 0u);

  // The config line stays 48 characters for names up to 33 characters.
  char saved[256];
  std::memcpy(saved, cfg_file_name, sizeof saved);
  for (size_t len : {0u, 1u, 20u, 33u}) {
    std::string name(len, 'n');
    std::strcpy(cfg_file_name, name.c_str());
    mark = log_count();
    log_banner();
    lines = testsup::log_lines_since(mark);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[4].size(), 48u) << len;
  }
  std::memcpy(cfg_file_name, saved, sizeof saved);
}

TEST_F(Log, ConcurrentWritersLoseNoLine) {
  constexpr int kThreads = 8;
  constexpr int kLines = 2000;
  int mark = log_count();
  std::atomic<bool> done{false};
  std::atomic<long> walked{0};
  // A reader walks the list without the lock while the writers append.
  std::thread reader([&] {
    while (!done.load()) {
      long n = 0;
      log_node* t = log_tail.load(std::memory_order_acquire);
      while (t != &log_head) {
        t = t->prev;
        if (t->text && t->text[0]) ++n;
      }
      walked.store(n);
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([t] {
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
      EXPECT_GT(i, last[t]) << "thread " << t << " lines out of order";
      last[t] = i;
      ++counted;
    }
  }
  EXPECT_EQ(counted, kThreads * kLines);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(last[t], kLines - 1);
  EXPECT_EQ(log_count(), mark + static_cast<int>(lines.size()));
}
