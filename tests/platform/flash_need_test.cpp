// The Flash tests' guard: without the player a test skips by hand and fails under the test
// script, naming the missing file either way. The guard is run in a child of this program, on a
// player folder that does not exist.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "tests/test_support.h"

namespace {
const char kNoPlayer[] = "/nonexistent/sorm-no-player";

// Run only by the test below, in a child process.
TEST(DISABLED_FlashNeedProbe, Guard) {
  SORM_NEED_FLASH_PLAYER_IN(kNoPlayer);
  FAIL() << "ran on past the guard";
}

TEST(FlashNeed, AMissingPlayerSkipsByHandAndFailsUnderTheScript) {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  // Built by append: gcc 12 warns on string + text here.
  std::string named = "the Flash player's file ";
  named.append(kNoPlayer).append("/ruffle.js");
  const struct {
    const char* required;
    bool fails;
  } cases[] = {{"", false}, {"0", false}, {"1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.required);
    const std::string cmd = std::string("SORM_REQUIRE_FLASH_PLAYER=") + c.required + " '" + self +
                            "' --gtest_also_run_disabled_tests --gtest_filter=DISABLED_FlashNeedProbe.Guard 2>&1";
    int status = 0;
    const std::string out = testsup::run_command(cmd, &status);
    EXPECT_EQ(status != 0, c.fails) << out;
    EXPECT_NE(out.find("missing " + named), std::string::npos) << out;
    EXPECT_EQ(out.find("ran on past the guard"), std::string::npos) << out;
    EXPECT_NE(out.find(c.fails ? "[  FAILED  ] DISABLED_FlashNeedProbe.Guard" : "[  SKIPPED ] DISABLED_FlashNeedProbe.Guard"),
              std::string::npos)
        << out;
  }
}
}  // namespace
