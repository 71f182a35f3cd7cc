// The plasma rendered by two rows on two threads at once while one of them rebuilds a table:
// the other row keeps the current table this frame, both show the rebuilt one after the tick.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "sources/generative/plasma.h"
#include "tests/generative/gen_test_frame.h"

namespace {
std::vector<uint32_t> render(plasma_params* p) {
  std::vector<uint32_t> frame(static_cast<size_t>(screen_width) * (screen_height + 1), 0);
  source_ctx c{};
  c.params = p;
  uint32_t* f = frame.data();
  c.frame = &f;
  plasma_proc(SRC_MSG_RENDER, &c);
  return frame;
}

TEST(PlasmaThreads, RowsRenderWhileOneRebuilds) {
  gentest::SmallScreen sc(48, 24);
  sc.send(plasma_proc, SRC_MSG_INIT, nullptr);
  const source_ctx c = sc.send(plasma_proc, SRC_MSG_RESET, nullptr);
  plasma_params a, b;
  std::memcpy(&a, c.live_block, sizeof a);
  b = a;
  const int32_t keep_t = eng_time_ms;
  eng_time_ms = 0;
  const std::vector<uint32_t> before = render(&b);
  a.gen1_request = 1;
  std::vector<uint32_t> fa, fb;
  std::thread ta([&] { fa = render(&a); });
  std::thread tb([&] { fb = render(&b); });
  ta.join();
  tb.join();
  EXPECT_EQ(fb, before);
  EXPECT_NE(fa, before);
  sc.send(plasma_proc, SRC_MSG_TICK, &a, 20);
  std::vector<uint32_t> ga, gb;
  std::thread ua([&] { ga = render(&a); });
  std::thread ub([&] { gb = render(&b); });
  ua.join();
  ub.join();
  EXPECT_EQ(ga, fa);
  EXPECT_EQ(gb, fa);
  eng_time_ms = keep_t;
  sc.send(plasma_proc, SRC_MSG_INIT, nullptr);
}
}  // namespace
