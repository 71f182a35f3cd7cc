// Engine runs at the edges of what the engine writes: an export stops with its file whole
// when the folder runs short of room, an export that wrote no frame leaves no file, created
// files take the user's umask, and the run end's take holds the whole record list.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/eng_loop.h"
#include "app/eng_run.h"
#include "app/engine.h"
#include "control/control.h"
#include "control/timeline.h"
#include "core/clock.h"
#include "core/eng_settings.h"
#include "core/log.h"
#include "platform/plat_file.h"
#include "tests/test_support.h"

namespace {
const char* const kBase = "nosound\ntimeline_play\nres_x=160\nres_y=120\nrender_mth=0\n";

std::vector<std::string> files_in(const std::string& folder) {
  std::vector<std::string> out;
  if (!std::filesystem::is_directory(folder)) return out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

int mode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// The free space the export sees: plenty for the first frames, then below the limit.
int32_t frames_with_room = 0;
int64_t fake_free(const char*) {
  return eng_video_frames < frames_with_room ? int64_t{5} << 30 : (int64_t{1} << 30) - 1;
}

class EdgesRun : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories("dat"); }
  void TearDown() override {
    eng_shutdown();
    eng_export_free_bytes = plat_free_bytes;
  }
  static bool start(const std::string& keys, const std::string& replay) {
    testsup::write_file("dat/run.ctl", replay);
    // append: gcc 12 takes `string + text` here for a write past the string
    testsup::write_file("sormandelix.ini", std::string(kBase).append("replay=run.ctl\n").append(keys));
    return eng_run_start(eng_run_options{.light = 1}) == 1;
  }
  testsup::ScratchDir dir;
};

// Every route of an export (the run start's "saveavi", a "record" line as OSC sends it) stops
// before the disk is full, and the file it wrote is finalised: a reader counts its frames.
TEST_F(EdgesRun, ExportStopsWhileRoomIsLeft) {
  const struct {
    const char* what;
    const char* keys;
    const char* script;
    int32_t room;  // frames written before the folder runs short
  } rows[] = {
      {"record line", "fps25\nfps_video=25\navi_dir=vids\n", "00:00:00.000,record\n", 20},
      {"saveavi", "saveavi\nfps_video=25\navi_dir=vids\n", "00:00:00.000,log,go\n", 13},
      {"short from the start", "fps25\nfps_video=25\navi_dir=vids\n", "00:00:00.000,record\n", 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    std::filesystem::remove_all("vids");
    frames_with_room = r.room;
    eng_export_free_bytes = fake_free;
    const int mark = log_count();
    ASSERT_TRUE(start(r.keys, r.script));
    ASSERT_EQ(eng_run_frames(60), 60);
    EXPECT_EQ(eng_video_export, 0);
    const int32_t frames = eng_video_frames;
    eng_shutdown();
    EXPECT_TRUE(testsup::log_has_since(mark, "!! saveavi: less than 1 GB free in vids/ - export stopped !!"));
    // The probe is asked every 8 frames once a file is open.
    EXPECT_GE(frames, r.room);
    EXPECT_LT(frames, r.room + 8);
    const std::vector<std::string> avis = files_in("vids");
    if (r.room == 0) {
      EXPECT_TRUE(avis.empty());
      continue;
    }
    ASSERT_EQ(avis.size(), 1u);
    int status = -1;
    const std::string probe = testsup::run_command(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
        "-of csv=p=0 " + avis[0], &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(probe, std::to_string(frames) + "\n");
  }
}

// The first frame cannot be written (the file system refuses to let the file grow): the
// export stops and the AVI, holding no frame, is removed.
TEST_F(EdgesRun, ExportThatWroteNoFrameLeavesNoFile) {
  ASSERT_TRUE(start("fps25\nfps_video=25\n", "00:00:00.000,record\n"));
  const int mark = log_count();
  {
    testsup::FileSizeLimit limit(4096);
    ASSERT_EQ(eng_run_frames(1), 1);
  }
  EXPECT_EQ(eng_video_export, 0);
  ASSERT_EQ(eng_run_frames(3), 3);
  eng_shutdown();
  EXPECT_TRUE(testsup::log_has_since(mark, "held no frame - removed"));
  EXPECT_TRUE(files_in("avi").empty());
}

// Takes, states and saved lists get 0666 less the umask, as other programs' files do.
TEST_F(EdgesRun, CreatedFilesTakeTheUmask) {
  for (const int mask : {022, 002, 077}) {
    SCOPED_TRACE(mask);
    std::filesystem::remove_all("st");
    std::filesystem::remove("dat/take.ctl");
    std::filesystem::remove("dat/cues.ctd");
    const mode_t old = ::umask(static_cast<mode_t>(mask));
    ASSERT_TRUE(start("fps25\nstate_dir=st\nrecord=take.ctl\ntimeline=cues.ctd\n", "00:00:00.100,state_snap\n"));
    ASSERT_EQ(eng_run_frames(8), 8);
    eng_shutdown();
    EXPECT_EQ(gui_timeline_save(), 0);
    ::umask(old);
    const int want = 0666 & ~mask;
    EXPECT_EQ(mode_of("dat/take.ctl"), want);
    EXPECT_EQ(mode_of("dat/cues.ctd"), want);
    const std::vector<std::string> states = files_in("st");
    ASSERT_EQ(states.size(), 2u);
    for (const std::string& f : states) EXPECT_EQ(mode_of(f), want) << f;
  }
}

// The take holds what the run played, replayed and recorded lines alike, and ends where the run
// ended: a line the run never reached is not in it (replayed, the take plays the run once).
TEST_F(EdgesRun, RunEndTakeHoldsWhatTheRunPlayed) {
  ASSERT_TRUE(start("fps25\nrecord=take.ctl\n",
                    "00:00:00.000,log,early\n00:00:00.200,mixer,cross_fade,90\n"
                    "00:10:00.000,log,never reached\n"));
  ASSERT_EQ(eng_run_frames(10), 10);
  EXPECT_LT(eng_time_ms, 600000);
  eng_shutdown();
  const std::string take = testsup::read_file("dat/take.ctl");
  for (const char* line : {"00:00:00.000,log,early\r\n", "00:00:00.200,mixer,cross_fade,90\r\n"})
    EXPECT_NE(take.find(line), std::string::npos) << line << "\n" << take;
  EXPECT_EQ(take.find("never reached"), std::string::npos) << take;
}
}  // namespace
