// Process entry: display tokens, output size, the single-instance lock, and the built program's
// roads (second instance, damaged pack, no display token, quit by signal).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "app/entry.h"
#include "core/cfg.h"
#include "core/mem.h"
#include "platform/plat_process.h"
#include "tests/test_support.h"

namespace {
struct TokenCase {
  const char* args;
  uint8_t setup, windowed, secondary, fast_gpu;
};

TEST(Entry, DisplayTokens) {
  const TokenCase cases[] = {
      {"", 1, 0, 1, 1},
      {"fgpu", 1, 0, 1, 1},
      {"hello", 1, 0, 1, 1},
      {"1", 0, 0, 0, 1},
      {"fs", 0, 0, 0, 1},
      {"FS", 0, 0, 0, 1},          // matched after lower-casing
      {"2", 0, 0, 1, 1},
      {"win", 0, 1, 1, 1},
      {"0 sgpu", 0, 1, 1, 0},
      {"2 1", 0, 0, 0, 1},         // the last token of a kind wins
      {"sgpu fgpu", 1, 0, 1, 1},
      {"fhd hdr 2", 0, 0, 1, 1},
      {"\"win\" fs", 0, 1, 0, 1},  // quoted tokens
      {"fgpu  win", 1, 0, 1, 1},   // the empty token between two blanks ends the scan
  };
  for (const TokenCase& c : cases) {
    app_windowed = 0;
    app_output_secondary = 1;
    app_fast_gpu = 1;
    app_parse_tokens(c.args);
    EXPECT_EQ(app_setup_mode, c.setup) << c.args;
    EXPECT_EQ(app_windowed, c.windowed) << c.args;
    EXPECT_EQ(app_output_secondary, c.secondary) << c.args;
    EXPECT_EQ(app_fast_gpu, c.fast_gpu) << c.args;
  }
  app_windowed = 0;
  app_output_secondary = 1;
  app_fast_gpu = 1;
  app_setup_mode = 0;
}

TEST(Entry, OutputSize) {
  struct Case { std::vector<const char*> lines; int32_t w, h, index; };
  const Case cases[] = {
      {{"resolution=1280x720"}, 1280, 720, 2},
      {{"resolution=1280X720"}, 1280, 720, 2},  // the store lower-cases values
      {{"res_x=1280", "res_y=720"}, 1280, 720, 2},
      {{"res_x=1280"}, 1280, 480, 6},
      {{"resolution=1280x800"}, 640, 480, 0},
      {{"resolution=800x600", "res_x=1920"}, 800, 600, 1},
      {{"resolution_x=4096", "res_x=10", "resolution_y=2160"}, 4096, 2160, 5},
      {{"res_x=1366", "res_y=768"}, 1366, 768, 6},
      {{}, 640, 480, 0},
  };
  int32_t w0 = screen_width, h0 = screen_height;
  for (const Case& c : cases) {
    cfg_reset();
    for (const char* l : c.lines) cfg_add_line(l);
    app_set_output_size();
    EXPECT_EQ(screen_width, c.w);
    EXPECT_EQ(screen_height, c.h);
    EXPECT_EQ(app_resolution_index, c.index);
  }
  cfg_reset();
  screen_width = w0;
  screen_height = h0;
}

TEST(Entry, InstanceLockIsExclusive) {
  testsup::ScratchDir dir;
  std::string path = dir.path() + "/lock";
  ASSERT_EQ(plat_instance_lock_path(path.c_str()), 1);
  // A second open of the same file is another holder, as a second process would be.
  EXPECT_EQ(plat_instance_lock_path(path.c_str()), 0);
  plat_instance_unlock();
  EXPECT_EQ(plat_instance_lock_path(path.c_str()), 1);
  plat_instance_unlock();
  EXPECT_EQ(plat_instance_lock_path((dir.path() + "/no/such/folder/lock").c_str()), -1);
}

// Without a runtime folder the lock lives in a folder of the user's own (mode 0700), never in
// a file of the shared temporary folder another user could create or hold.
TEST(Entry, InstanceLockWithoutRuntimeFolder) {
  testsup::ScratchDir dir;
  const char* old_xdg = std::getenv("XDG_RUNTIME_DIR");
  const std::string keep_xdg = old_xdg ? old_xdg : "";
  const char* old_tmp = std::getenv("TMPDIR");
  const std::string keep_tmp = old_tmp ? old_tmp : "";
  ::unsetenv("XDG_RUNTIME_DIR");
  ::setenv("TMPDIR", dir.path().c_str(), 1);
  const std::string base = "sormtest-" + std::to_string(getuid());
  const std::string folder = dir.path() + "/" + base;
  EXPECT_EQ(plat_instance_lock_file("sormtest"), folder + "/" + base + ".lock");
  EXPECT_EQ(plat_instance_lock("sormtest"), 1);
  struct stat st {};
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(plat_instance_lock_path((folder + "/" + base + ".lock").c_str()), 0);  // held
  plat_instance_unlock();
  // A folder left open to everyone is closed again before use.
  ::chmod(folder.c_str(), 0777);
  EXPECT_EQ(plat_instance_lock("sormtest"), 1);
  plat_instance_unlock();
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A link in the folder's place is not followed.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(dir.path() + "/elsewhere");
  std::filesystem::create_directory_symlink(dir.path() + "/elsewhere", folder);
  EXPECT_EQ(plat_instance_lock("sormtest"), -1);
  plat_instance_unlock();
  if (old_xdg) ::setenv("XDG_RUNTIME_DIR", keep_xdg.c_str(), 1);
  if (old_tmp) ::setenv("TMPDIR", keep_tmp.c_str(), 1);
  else ::unsetenv("TMPDIR");
}

// The built program, run in a scratch folder with its own runtime folder for the lock.
std::string program() { return testsup::build_dir() + "/sormandelix"; }
std::string env(const testsup::ScratchDir& d) {
  return "cd " + d.path() + " && env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR=" + d.path() +
         " SORM_NO_MESSAGE_BOX=1 ";
}

// No display token and no display: the setup screen could take no input, so the start ends at
// once with one line saying how to run headless (the setup on a display: the test below). A
// DISPLAY that names no server is no display either.
TEST(EntryProgram, WithoutDisplayTokenOrDisplayEndsWithOneLine) {
  testsup::ScratchDir dir;
  int status = -1;
  ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X987")) << "display :987 has a server";
  // That display has no desktop bus either (the bus library would keep the buffers of an
  // attempt to start one through it).
  const char* const no_server =
      "DISPLAY=:987 DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/bus "
      "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus ";
  // Without a runtime folder as well, where the desktop libraries would speak up on their own
  // (the instance lock then lives in the temporary folder).
  std::string no_server_no_runtime = no_server;
  no_server_no_runtime += "XDG_RUNTIME_DIR=no-runtime TMPDIR=";
  no_server_no_runtime += dir.path();
  no_server_no_runtime += " ";
  for (const std::string& display : {std::string(), std::string(no_server), no_server_no_runtime}) {
    for (const char* ini : {"", "log\n"}) {
      testsup::write_file(dir.path() + "/sormandelix.ini", ini);
      // Bounded: a start that waits for input is stopped. A hang detector, not a speed test: the
      // start ends in about 2 s here, and over 20 s was seen on two cores shared with a build
      // and eight other test programs.
      const std::string out = testsup::run_command(
          env(dir) + display + "timeout -s INT 120 " + program() + " fgpu 2>&1 >/dev/null; echo rc=$?",
          &status);
      EXPECT_EQ(out,
                "sormandelix: the setup screen needs a display; to run headless, start with a "
                "display token: sormandelix fs\nrc=1\n")
          << display << ini;
    }
  }
}

TEST(EntryProgram, DamagedPackEndsWithItsText) {
  testsup::ScratchDir dir;
  testsup::write_file(dir.path() + "/sormandelix.dat", std::string(4096, 'x'));
  int status = -1;
  std::string out = testsup::run_command(env(dir) + program() + " fs 2>&1", &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("FATAL: DONT MESS WITH TOLVEK DATAPACK - LEET THE RITES"), std::string::npos)
      << out;
}

TEST(EntryProgram, SecondInstanceExitsAtOnce) {
  testsup::ScratchDir dir;
  testsup::write_file(dir.path() + "/sormandelix.ini",
                      "log\nnosound\ntimeline_play\nres_x=320\nres_y=240\nrender_mth=0\n");
  // The first instance runs in the background until it is sent SIGINT.
  int status = -1;
  testsup::run_command(env(dir) + "sh -c '" + program() +
                           " fs >first.out 2>&1 & echo $! >first.pid' ",
                       &status);
  // Wait (bounded) until the first instance holds the lock and its loop runs.
  std::string lock = dir.path() + "/sormandelix-" + std::to_string(getuid()) + ".lock";
  testsup::run_command("for i in $(seq 1 200); do [ -e " + lock + " ] && break; sleep 0.05; done",
                       &status);
  std::string out = testsup::run_command(env(dir) + program() + " fs 2>&1; echo rc=$?", &status);
  EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
  EXPECT_EQ(out.find("engine"), std::string::npos) << out;  // it started nothing
  EXPECT_EQ(out, "sormandelix: already running\nrc=0\n");
  std::string alive = testsup::run_command("kill -0 $(cat " + dir.path() + "/first.pid) && echo alive", &status);
  EXPECT_NE(alive.find("alive"), std::string::npos) << testsup::read_file(dir.path() + "/first.out");
  testsup::run_command("kill -INT $(cat " + dir.path() + "/first.pid); for i in $(seq 1 200); do "
                       "kill -0 $(cat " + dir.path() + "/first.pid) 2>/dev/null || break; sleep 0.05; done",
                       &status);
}

TEST(EntryProgram, InterruptFinalisesTheExport) {
  testsup::ScratchDir dir;
  testsup::write_file(dir.path() + "/sormandelix.ini",
                      "log\nnosound\ntimeline_play\nsaveavi\nres_x=320\nres_y=240\nrender_mth=2\n");
  int status = -1;
  // SIGINT once the export file holds frames (over 1 MB; a bounded wait), then the exit status.
  std::string rc = testsup::run_command(
      env(dir) + "sh -c '" + program() + " fs >run.out 2>&1 & pid=$!; "
      "for i in $(seq 1 1200); do [ $(cat avi/*.avi 2>/dev/null | wc -c) -gt 1048576 ] && break; sleep 0.05; done; "
      "kill -INT $pid; wait $pid; echo rc=$?'",
      &status);
  std::string out = testsup::read_file(dir.path() + "/run.out") + rc;
  EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
  EXPECT_NE(out.find("> core < average fps"), std::string::npos) << out;
  std::string probe = testsup::run_command(
      "cd " + dir.path() + " && for f in avi/*.avi; do ffprobe -v error -count_frames "
      "-select_streams v:0 -show_entries stream=width,height,nb_read_frames -of csv=p=0 $f; done",
      &status);
  ASSERT_EQ(probe.rfind("320,240,", 0), 0u) << probe << out;
  EXPECT_GE(std::atoi(probe.c_str() + 8), 3) << probe << out;  // the frames written before the interrupt
}
}  // namespace

// The built program on a real X server of the test's own: no token opens the launcher's
// window, 960 x 296 client pixels centred on the 1920 x 1080 desktop.
TEST(EntryProgram, LauncherWindowIsCentredOnTheDesktop) {
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
  // Window placement on a real X server, not threading: the thread-checked binary is too slow
  // to map its window in time on two cores; the other builds run it.
  GTEST_SKIP() << "placement is checked in the other builds";
#endif
#endif
  if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xwininfo", X_OK) != 0)
    GTEST_SKIP() << "no Xvfb or xwininfo";
  testsup::ScratchDir dir;
  testsup::write_file(dir.path() + "/sormandelix.ini", "log\n");
  int n = 0;
  for (int d = 420 + getpid() % 50; d < 600 && !n; ++d)
    if (access(("/tmp/.X11-unix/X" + std::to_string(d)).c_str(), F_OK) != 0 &&
        access(("/tmp/.X" + std::to_string(d) + "-lock").c_str(), F_OK) != 0)
      n = d;
  ASSERT_NE(n, 0);
  const std::string disp = ":" + std::to_string(n);
  int status = -1;
  std::string rc = testsup::run_command(
      // Other tests of this program may have set the offscreen video driver: this run needs X.
      "cd " + dir.path() + " && unset SDL_VIDEODRIVER && sh -c 'Xvfb " + disp + " -screen 0 1920x1080x24 -nolisten tcp >xvfb.out 2>&1 & xp=$!; "
      "for i in $(seq 1 200); do [ -e /tmp/.X11-unix/X" + std::to_string(n) + " ] && break; sleep 0.05; done; "
      "DISPLAY=" + disp + " XDG_RUNTIME_DIR=" + dir.path() + " SORM_NO_MESSAGE_BOX=1 "
      // This server has no desktop bus; the bus library keeps buffers of a refused link.
      "DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/bus DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus " +
      program() +
      " >run.out 2>&1 & pid=$!; "
      "for i in $(seq 1 600); do grep -q \"gui windowed\" run.out && break; sleep 0.05; done; "
      // The window shows up a little after the log line (much later in the slower sanitizer
      // builds): look until it is there at its place, for up to ten seconds.
      "for i in $(seq 1 200); do DISPLAY=" + disp + " xwininfo -root -tree >tree.txt 2>&1; "
      "grep -q \"Marvolen.*960x296+480+392\" tree.txt && break; sleep 0.05; done; "
      "kill -INT $pid; wait $pid; echo rc=$?; kill $xp; wait $xp'",
      &status);
  const std::string out = testsup::read_file(dir.path() + "/run.out") + rc;
  const std::string tree = testsup::read_file(dir.path() + "/tree.txt");
  EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
  EXPECT_NE(out.find("> gui windowed <"), std::string::npos) << out;
  EXPECT_EQ(out.find("> engine < init"), std::string::npos) << out;
  const size_t at = tree.find("Marvolen");
  ASSERT_NE(at, std::string::npos) << tree;
  const std::string line = tree.substr(at, tree.find('\n', at) - at);
  EXPECT_NE(line.find("960x296+480+392"), std::string::npos) << line;
}
