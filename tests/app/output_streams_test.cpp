// The built program with a standard output or error nobody reads: each writer to the streams
// (the emulated PC's host service 0, the log's copy on standard error, the demo scene's lines
// on standard output) against a closed pipe, a full pipe that is never read, and a pipe that
// is read. The process must live, its frames must go on, SIGINT must end it in order, and what
// a reader takes must arrive whole.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/test_support.h"

extern char** environ;

namespace streams_test {
namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

enum class sink { closed, full, read };

struct StreamCase {
  const char* name;
  const char* writer;  // "host", "log" or "scene"
  sink kind;
};

std::string program() { return testsup::build_dir() + "/sormandelix"; }

// The video frames in the export so far: the "00db" chunks of the AVI's movie list that are
// wholly written.
int exported_frames() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("avi", ec)) {
    const std::string bytes = testsup::read_file(e.path().string());
    const size_t movi = bytes.find("movi");
    if (movi == std::string::npos) return 0;
    int frames = 0;
    for (size_t at = movi + 4; at + 8 <= bytes.size();) {
      uint32_t len = 0;
      std::memcpy(&len, bytes.data() + at + 4, 4);
      if (at + 8 + len > bytes.size()) break;
      if (bytes.compare(at, 4, "00db") == 0 || bytes.compare(at, 4, "00dc") == 0) ++frames;
      at += 8 + len + (len & 1);
    }
    return frames;
  }
  return 0;
}

// The files and configuration of each writer: a 64 x 48 export at 25 frames a second (its
// frames show the loop going on), no pack (a quick start; the demo scene prints its lines
// anyway).
void lay_out(const std::string& writer) {
  std::string ini = "nosound\ntimeline_play\nres_x=64\nres_y=48\nrender_mth=0\nsaveavi\n"
                    "fps_video=25\navi_dir=avi\nnoloader\n";
  if (writer == "host") {
    // Our BIOS with its start replaced by a loop on host service 0 (output AL) and a jump back.
    std::string bios = testsup::read_file(testsup::build_dir() + "/bios");
    ASSERT_GT(bios.size(), 3u);
    ASSERT_EQ(static_cast<uint8_t>(bios[0]), 0xE9);  // JMP near to the start
    const size_t start = 3 + (static_cast<uint8_t>(bios[1]) | static_cast<uint8_t>(bios[2]) << 8);
    ASSERT_LT(start + 4, bios.size());
    bios.replace(start, 4, "\x0F\x00\xEB\xFC", 4);
    testsup::write_file("bios", bios);
    testsup::write_file("dat/run.ctl", "00:00:00.000,source,down,ms-dos\n");
    ini += "source_ms-dos\nreplay=run.ctl\n";
  } else if (writer == "log") {
    // Far more lines than any pipe holds, all in the first frame.
    std::string script;
    const std::string pad(180, 'x');
    for (int i = 0; i < 8000; ++i) script += "00:00:00.000,log,line " + std::to_string(i) + " " + pad + "\n";
    testsup::write_file("dat/run.ctl", script);
    ini += "log\nreplay=run.ctl\n";
  }
  testsup::write_file("sormandelix.ini", ini);
}

// A pipe as the case wants it; the write end (for the program) in ends[1].
void make_sink(sink kind, int ends[2], size_t room) {
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
  if (kind == sink::closed) {
    ::close(ends[0]);
    ends[0] = -1;
  } else if (kind == sink::full) {
    std::vector<char> fill(65536, 'f');
    while (::write(ends[1], fill.data(), fill.size()) > 0) {
    }
    while (::write(ends[1], fill.data(), 1) > 0) {
    }
    // Room for a few lines of others before the writer under test meets the full pipe.
    for (size_t freed = 0; freed < room;) {
      const ssize_t n = ::read(ends[0], fill.data(), std::min(fill.size(), room - freed));
      if (n <= 0) break;
      freed += static_cast<size_t>(n);
    }
  }
  // The program meets a pipe as a shell gives it: writes wait.
  ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) & ~O_NONBLOCK);
}

// The program's environment: no desktop, a runtime folder of its own.
std::vector<std::string> program_env(const std::string& dir) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
        v.rfind("XDG_RUNTIME_DIR=", 0) == 0 || v.rfind("SDL_VIDEODRIVER=", 0) == 0)
      continue;
    env.push_back(v);
  }
  env.push_back("XDG_RUNTIME_DIR=" + dir);
  env.push_back("SDL_VIDEODRIVER=offscreen");
  env.push_back("SORM_NO_MESSAGE_BOX=1");
  return env;
}

pid_t spawn(int out, int err, const std::string& dir) {
  std::vector<std::string> env = program_env(dir);
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string exe = program(), token = "fs";
  char* argv[] = {exe.data(), token.data(), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out, 1);
  posix_spawn_file_actions_adddup2(&fa, err, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// The program's end within `seconds`: its wait status, or -1 when it is still running.
int ended_within(pid_t pid, double seconds) {
  const auto until = clock_type::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int st = 0;
    if (::waitpid(pid, &st, WNOHANG) == pid) return st;
    if (clock_type::now() > until) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string describe(int st) {
  if (st == -1) return "still running";
  if (WIFSIGNALED(st)) return "killed by signal " + std::to_string(WTERMSIG(st));
  return "exit status " + std::to_string(WEXITSTATUS(st));
}

class OutputStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(OutputStreams, NeitherHoldsNorEndsTheRun) {
  const StreamCase& c = GetParam();
  testsup::ScratchDir dir;
  lay_out(c.writer);
  if (HasFatalFailure()) return;
  // The writer's stream is the case's pipe; the other goes to a file.
  const int stream = std::string(c.writer) == "log" ? 2 : 1;
  int ends[2] = {-1, -1};
  make_sink(c.kind, ends, std::string(c.writer) == "host" ? 16384 : 0);
  if (HasFatalFailure()) return;
  const int other = ::open(stream == 1 ? "err.txt" : "out.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(other, 0);
  std::string taken;
  std::thread reader;
  if (c.kind == sink::read) {
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) & ~O_NONBLOCK);
    reader = std::thread([&] {
      char buf[65536];
      for (ssize_t n; (n = ::read(ends[0], buf, sizeof buf)) > 0;) taken.append(buf, static_cast<size_t>(n));
    });
  }
  const pid_t pid = stream == 1 ? spawn(ends[1], other, dir.path()) : spawn(other, ends[1], dir.path());
  ::close(ends[1]);
  ::close(other);
  ASSERT_GT(pid, 0);

  // The frame loop runs, and goes on: frames keep finishing while the stream is stalled or
  // gone. A held run writes no more frames at all, so each wait is for its frames, bounded
  // only against a hang (generous for a start-up under the sanitizers on busy cores): how
  // fast the frames come is no part of the test.
  int st = -1;
  const auto frames_reach = [&](int want) {
    const auto until = clock_type::now() + std::chrono::seconds(120);
    int got = 0;
    while ((got = exported_frames()) < want && clock_type::now() < until && (st = ended_within(pid, 0.05)) == -1) {
    }
    return got;
  };
  const int first = frames_reach(1);
  EXPECT_GE(first, 1) << c.name << ": no frame, " << describe(st);
  if (st == -1 && first >= 1) {
    const int later = frames_reach(first + 10);
    EXPECT_GE(later, first + 10) << c.name << ": frames stopped, " << describe(st);
  }
  // SIGINT ends the run in order.
  if (st == -1) {
    ::kill(pid, SIGINT);
    st = ended_within(pid, 30);
  }
  if (st == -1) {
    ::kill(pid, SIGKILL);
    st = ended_within(pid, 10);
  }
  EXPECT_TRUE(st != -1 && WIFEXITED(st) && WEXITSTATUS(st) == 0) << c.name << ": " << describe(st);
  if (ends[0] >= 0 && c.kind != sink::read) ::close(ends[0]);
  if (reader.joinable()) {
    reader.join();
    ::close(ends[0]);
    // What a reader takes arrives, up to the run's last lines.
    if (std::string(c.writer) == "log") {
      EXPECT_EQ(taken.rfind("> display < none - offscreen video\n", 0), 0u) << c.name;
      EXPECT_NE(taken.find("> core < average fps"), std::string::npos) << c.name;
    } else {
      EXPECT_NE(taken.find("Obj Load: dat/demos/marvolen/plek.obj\n"), std::string::npos) << c.name << taken;
    }
  }
}

// Standard output goes to a file that may grow no further than 64 KiB (as with "ulimit -f 64",
// standing for a full disk), standard error to a pipe that is read. The emulated PC's host
// service writes without end: the write past the limit fails, the rest is counted as dropped
// and said at the end, a screenshot larger than the limit says it was not saved, and the run
// goes on to the end its script asks for.
TEST(OutputStreamsFull, AFileThatCannotGrowDropsTheRestAndTheRunGoesOn) {
  testsup::ScratchDir dir;
  lay_out("host");
  if (HasFatalFailure()) return;
  // 320 x 180: a screenshot of about 170 KB, past the limit.
  testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nres_x=320\nres_y=180\nrender_mth=0\n"
                                         "noloader\nlog\nsource_ms-dos\nreplay=run.ctl\n");
  testsup::write_file("dat/run.ctl", "00:00:00.000,source,down,ms-dos\n00:00:01.000,screenshot\n"
                                     "00:00:03.000,end\n");
  constexpr long limit = 65536;
  const int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(out, 0);
  int ends[2] = {-1, -1};
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  std::vector<std::string> env = program_env(dir.path());
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string exe = program(), token = "fs";
  char* argv[] = {exe.data(), token.data(), nullptr};
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Only calls that are safe between fork and exec.
    rlimit r{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    ::setrlimit(RLIMIT_FSIZE, &r);
    ::dup2(out, 1);
    ::dup2(ends[1], 2);
    ::execve(exe.c_str(), argv, envp.data());
    ::_exit(127);
  }
  ::close(out);
  ::close(ends[1]);
  std::string err;
  std::thread reader([&] {
    char buf[65536];
    for (ssize_t n; (n = ::read(ends[0], buf, sizeof buf)) > 0;) err.append(buf, static_cast<size_t>(n));
  });
  int st = ended_within(pid, 180);
  if (st == -1) {
    ::kill(pid, SIGKILL);
    st = ended_within(pid, 10);
  }
  reader.join();
  ::close(ends[0]);
  EXPECT_TRUE(st != -1 && WIFEXITED(st) && WEXITSTATUS(st) == 0) << describe(st) << "\n" << err;
  EXPECT_EQ(fs::file_size("out.txt"), static_cast<uintmax_t>(limit));
  EXPECT_NE(err.find("\nerror saving snap/vexa-"), std::string::npos) << err;
  const std::string said = "> core < ";
  const size_t at = err.find(" bytes of standard output and 0 of standard error dropped (not read)\n");
  ASSERT_NE(at, std::string::npos) << err;
  const size_t from = err.rfind(said, at);
  ASSERT_NE(from, std::string::npos) << err;
  EXPECT_GT(std::stoll(err.substr(from + said.size(), at - from - said.size())), 0) << err;
}

const StreamCase kCases[] = {
    {"HostServiceClosed", "host", sink::closed}, {"HostServiceFull", "host", sink::full},
    {"LogCopyClosed", "log", sink::closed},      {"LogCopyFull", "log", sink::full},
    {"LogCopyRead", "log", sink::read},          {"SceneLinesClosed", "scene", sink::closed},
    {"SceneLinesFull", "scene", sink::full},     {"SceneLinesRead", "scene", sink::read},
};
INSTANTIATE_TEST_SUITE_P(Writers, OutputStreams, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StreamCase>& i) { return std::string(i.param.name); });
}  // namespace streams_test
