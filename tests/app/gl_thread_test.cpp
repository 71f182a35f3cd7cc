// The GL context's thread: work runs there in the order it was handed over, a wait returns
// once its work and everything before it has run, and without the thread (or on it) work runs
// at once on the caller's thread.
#include "glout/gl_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
TEST(GlThread, WithoutTheThreadWorkRunsAtOnceOnTheCaller) {
  ASSERT_EQ(gl_thread_running(), 0);
  std::thread::id ran;
  EXPECT_EQ(gl_post([&] { ran = std::this_thread::get_id(); }), 0u);
  EXPECT_EQ(ran, std::this_thread::get_id());
  int calls = 0;
  gl_call([&] { ++calls; });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(gl_thread_elsewhere(), 0);
  gl_wait(0);
  gl_wait_all();
}

TEST(GlThread, WorkRunsInOrderOnOneThreadAndWaitsSeeItDone) {
  for (int run = 0; run < 3; ++run) {
    gl_thread_start();
    ASSERT_EQ(gl_thread_running(), 1);
    EXPECT_EQ(gl_thread_elsewhere(), 1);
    std::vector<int> order;  // read here only once everything has run
    std::atomic<int> count{0};
    std::thread::id first, other;
    std::vector<uint64_t> tickets;
    for (int k = 0; k < 200; ++k)
      tickets.push_back(gl_post([&, k] {
        order.push_back(k);
        count.fetch_add(1);
        if (k == 0) first = std::this_thread::get_id();
        else if (std::this_thread::get_id() != first) other = std::this_thread::get_id();
      }));
    for (size_t k = 1; k < tickets.size(); ++k) EXPECT_GT(tickets[k], tickets[k - 1]);
    gl_wait(tickets[99]);
    // Work after the one waited for may have run too, never work before it missing.
    EXPECT_GE(count.load(), 100);
    gl_wait_all();
    ASSERT_EQ(order.size(), 200u);
    for (int k = 0; k < 200; ++k) EXPECT_EQ(order[k], k);
    EXPECT_NE(first, std::this_thread::get_id());
    EXPECT_EQ(other, std::thread::id());
    // A call waits for its own work; work handed over on the GL thread runs there at once.
    int nested = 0;
    std::thread::id call_on;
    gl_call([&] {
      call_on = std::this_thread::get_id();
      EXPECT_EQ(gl_thread_elsewhere(), 0);
      EXPECT_EQ(gl_post([&] { ++nested; }), 0u);
      gl_call([&] { ++nested; });
      EXPECT_EQ(nested, 2);
    });
    EXPECT_EQ(call_on, first);
    EXPECT_EQ(nested, 2);
    // What is still queued at the stop runs before the thread ends.
    int late = 0;
    for (int k = 0; k < 50; ++k) gl_post([&] { ++late; });
    gl_thread_stop();
    EXPECT_EQ(late, 50);
    EXPECT_EQ(gl_thread_running(), 0);
  }
}
}  // namespace
