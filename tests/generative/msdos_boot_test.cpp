// The emulated PC boots our BIOS: banner, prompt, the shell's commands through keys.
#include <gtest/gtest.h>

#include "sources/generative/generative.h"
#include "tests/generative/msdos_rig.h"

namespace {
using msdostest::page_text;

// Each msdos_run call moves the emulated PC on by one batch, so the counts in the tests are
// emulated time given for boot or output.
void batches(int n) {
  for (int i = 0; i < n; ++i) msdos_run();
}

// A batch runs after each key, so the machine can take it before the next one is injected. The
// "\r" ending a command is its Enter.
void type(const char* s) {
  for (; *s; ++s) {
    msdos_key_inject(static_cast<uint8_t>(*s), 0, 0, 0);
    batches(1);
  }
}

TEST(MsdosBoot, ShowsBannerAndPrompt) {
  msdostest::Rig rig;
  ASSERT_TRUE(msdos_machine.tables_ok);
  batches(4);
  const std::string t = page_text();
  EXPECT_NE(t.find("Sormandelix PC BIOS 1.0"), std::string::npos) << t;
  EXPECT_NE(t.find("Hard disk: 20480 sectors"), std::string::npos) << t;
  EXPECT_NE(t.find("\nSORM>"), std::string::npos) << t;
}

TEST(MsdosBoot, ShellCommands) {
  msdostest::Rig rig;
  batches(4);
  type("ver\r");
  type("echo hello there\r");
  type("bogus\r");
  type("time\r");
  // Extra batches give the last command time to print before the page is read.
  batches(2);
  const std::string t = page_text();
  EXPECT_NE(t.find("Sormandelix PC BIOS version 1.0"), std::string::npos) << t;
  EXPECT_NE(t.find("hello there\n"), std::string::npos) << t;
  EXPECT_NE(t.find("Bad command or file name"), std::string::npos) << t;
  EXPECT_NE(t.find("Time: "), std::string::npos) << t;
  // Clearing comes last because it wipes the text that the checks above look for.
  type("cls\r");
  batches(2);
  EXPECT_EQ(msdostest::page_row(0).substr(0, 6), "SORM> ");
  EXPECT_EQ(msdostest::page_row(1), "");
}
}  // namespace
