// A take that cannot be saved where it should: the cut file is removed, the log names the file
// really tried, and the take is saved in the working folder instead. Takes are new files,
// never reached through a link planted at their name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "control/control.h"
#include "core/log.h"
#include "platform/plat_file.h"
#include "tests/test_support.h"

namespace {
namespace fs = std::filesystem;

class TakeSave : public ::testing::Test {
 protected:
  void SetUp() override {
    rec_clear();
    for (int i = 0; i < 40; ++i) rec_insert(100 * i, "mixer", "cross_fade,128", 1);
  }
  void TearDown() override { rec_clear(); }
  // The text a whole save of the list writes.
  static std::string whole_take() {
    std::string t;
    for (int i = 0; i < 40; ++i) {
      char stamp[16];
      rec_format_time(stamp, 100 * i);
      t += std::string(stamp) + ",mixer,cross_fade,128\r\n";
    }
    return t + "EOF";
  }
  testsup::ScratchDir dir;
};

// Each save names the file it made: under the loose-file folder, numbered once the name is taken.
TEST_F(TakeSave, SavedTakeIsNamed) {
  plat_mkdir_p("dat/sets");
  const struct {
    const char* record;
    const char* line;
  } saves[] = {{"take.ctl", "> records < the take is saved as dat/take.ctl"},
               {"take.ctl", "> records < the take is saved as dat/take001.ctl"},
               {"sets/Night.ctl", "> records < the take is saved as dat/sets/Night.ctl"}};
  for (const auto& s : saves) {
    const int mark = log_count();
    rec_save_file(s.record);
    EXPECT_EQ(testsup::log_lines_since(mark), std::vector<std::string>{s.line});
  }
  EXPECT_EQ(testsup::read_file("dat/take001.ctl"), whole_take());
}

TEST_F(TakeSave, UnwritableFolderSavesInTheWorkingFolder) {
  plat_mkdir_p("dat");
  testsup::write_file("dat/takes", "a file where the folder should be");
  testsup::write_file("take.ctl", "an older take");
  const int mark = log_count();
  rec_save_file("takes/take.ctl");
  EXPECT_TRUE(testsup::log_has_since(mark, "error saving records to dat/takes/take.ctl"));
  EXPECT_TRUE(testsup::log_has_since(mark, "> records < the take is saved as take001.ctl instead"));
  EXPECT_EQ(testsup::read_file("take001.ctl"), whole_take());
  EXPECT_EQ(testsup::read_file("take.ctl"), "an older take");
}

// The disk fills during the write: no cut take is left to be replayed later, and the log
// names the numbered file the save really made.
TEST_F(TakeSave, FailedWriteRemovesTheCutFile) {
  plat_mkdir_p("dat");
  testsup::write_file("dat/take.ctl", "an older take");
  const int mark = log_count();
  {
    testsup::FileSizeLimit limit(300);
    rec_save_file("take.ctl");
  }
  EXPECT_TRUE(testsup::log_has_since(mark, "error saving records to dat/take001.ctl"));
  // The working folder's name is numbered too: "take.ctl" is a data file there already.
  EXPECT_TRUE(testsup::log_has_since(mark, "error saving records to take001.ctl"));
  EXPECT_TRUE(testsup::log_has_since(mark, "!! the take could not be saved !!"));
  EXPECT_FALSE(fs::exists("dat/take001.ctl"));
  EXPECT_FALSE(fs::exists("take001.ctl"));
  EXPECT_FALSE(fs::exists("take.ctl"));
  EXPECT_EQ(testsup::read_file("dat/take.ctl"), "an older take");
}

// A link at the take's name (pointing nowhere yet, or at another file) is passed over like
// any taken name: the take goes to the next number and nothing is written through the link.
TEST_F(TakeSave, LinksAtTheNameAreNotFollowed) {
  plat_mkdir_p("dat");
  fs::create_symlink(fs::absolute("outside.txt"), "dat/take.ctl");
  testsup::write_file("victim.txt", "mine");
  fs::create_symlink(fs::absolute("victim.txt"), "dat/take001.ctl");
  rec_save_file("take.ctl");
  EXPECT_FALSE(fs::exists("outside.txt"));
  EXPECT_EQ(testsup::read_file("victim.txt"), "mine");
  EXPECT_EQ(testsup::read_file("dat/take002.ctl"), whole_take());
}

}  // namespace
