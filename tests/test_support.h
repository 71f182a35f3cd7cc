// Helpers shared by the tests: scratch folders, log capture, small file helpers.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsup {
// Makes a fresh empty folder under the system temp folder and changes into it; the
// destructor changes back and removes it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }
 private:
  std::string path_;
  std::string old_;
};

// While it lives, no file of this process may grow past `bytes`: a write beyond fails as on a
// full disk (SIGXFSZ is ignored meanwhile). Restores the old limit.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(long bytes);
  ~FileSizeLimit();
 private:
  long old_cur_ = 0, old_max_ = 0;
  void (*old_handler_)(int) = nullptr;
};

// While it lives, a test may start video (a run with displays, the launcher): the destructor
// stops video again if it was down before, and puts SDL_VIDEODRIVER back, so a later test in
// the same process finds no display it did not ask for.
class VideoKept {
 public:
  VideoKept();
  ~VideoKept();
 private:
  bool was_up_ = false;
  bool had_driver_ = false;
  std::string driver_;
};

// While it lives, the calling thread runs only on the first `cpus` processors of its mask (the
// threads it starts inherit that); ok() is false when the mask holds fewer. Restores the mask.
class CpuMask {
 public:
  explicit CpuMask(int cpus);
  ~CpuMask();
  bool ok() const { return ok_; }
  CpuMask(const CpuMask&) = delete;
  CpuMask& operator=(const CpuMask&) = delete;
 private:
  bool ok_ = false;
  std::vector<int> old_;
};
// Processors in the calling thread's mask.
int cpus_in_mask();

// While it lives, counts the heap allocations the calling thread makes (the sanitizers'
// allocator reports each one). available() is false in a build without such an allocator.
class ThreadAllocations {
 public:
  ThreadAllocations();
  ~ThreadAllocations();
  static bool available();
  int64_t count() const;
  ThreadAllocations(const ThreadAllocations&) = delete;
  ThreadAllocations& operator=(const ThreadAllocations&) = delete;
 private:
  int64_t start_ = 0;
  bool outer_ = false;
};

void write_file(const std::string& path, const std::string& bytes);
// A PNG file of w x h pixels of `comps` bytes each (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA).
std::string png_bytes(int w, int h, int comps, const std::vector<uint8_t>& px);
// Runs `load` on a thread; true when it returned within `ms`. A load still waiting then (in the
// open or a read of one of the FIFOs) is let go by opening and closing their other ends, so a
// reader that waits on a FIFO fails its test instead of hanging it. Exceptions are swallowed.
bool returns_without_waiting(const std::vector<std::string>& fifos, const std::function<void()>& load,
                             int ms = 3000);
std::string read_file(const std::string& path);
// The lines of a take or records text as the engine writes it (CR LF), its "EOF" left out.
std::vector<std::string> take_lines(const std::string& text);
// Log lines appended (or repeated into a fold) since `mark`, a value of log_count() taken
// earlier; lines the ring dropped meanwhile are gone.
std::vector<std::string> log_lines_since(int mark);
bool log_has_since(int mark, const std::string& needle);
// Runs a shell command; returns its standard output, sets *status to the exit status.
std::string run_command(const std::string& cmd, int* status);
// A TCP socket listening on the loopback address at a port the system chose, `backlog`
// connections waiting: its descriptor and *port, or -1 (nothing left open).
int listen_loopback(int* port, int backlog = 8);
// Sends one event line to the engine's OSC port on the loopback address as a raw datagram: the
// padded address "/sormandelix", then the line. 1 when it went out.
int osc_send_line(int port, const std::string& line);
// A replay script of `lines` lines, one a second from 0: line s logs "l<s>:0" and its macro
// makes a line 200 ms later that logs "l<s>:1" (the loader writes lines in lower case).
std::string seconds_script(int lines);
// The build folder (holds sormandelix.dat and dat/).
std::string build_dir();
std::string source_dir();
// Empty when the Flash player can run here; else the file that is missing (Debian's browser or
// the player's files that scripts/install-deps.sh fetches and the build copies beside the tests).
std::string flash_player_missing(const std::string& player_dir = build_dir() + "/ruffle");
// True when a missing Flash player must fail the tests rather than skip them: scripts/test.sh
// (what CI runs) sets SORM_REQUIRE_FLASH_PLAYER=1.
bool flash_player_required();
// The touch-pad bound from the configuration by the mapper, switched on and steering `row`.
void midi_touchpad_steers(int row);
// Controller `cc` changed with value `v`, as while its message is dispatched; no other changed.
void midi_cc_held(int cc, int v);
// Nothing changed, the pad off, the controls unbound.
void midi_touchpad_release();
}  // namespace testsup

// In a test or its SetUp: without the Flash player the test is skipped, naming the missing
// file, or fails so when a missing player must fail the run.
#define SORM_NEED_FLASH_PLAYER() SORM_NEED_FLASH_PLAYER_IN(testsup::build_dir() + "/ruffle")
#define SORM_NEED_FLASH_PLAYER_IN(dir)                                                           \
  do {                                                                                           \
    const std::string sorm_missing_ = testsup::flash_player_missing(dir);                        \
    if (!sorm_missing_.empty()) {                                                                \
      if (testsup::flash_player_required())                                                      \
        FAIL() << "missing " << sorm_missing_ << " (scripts/install-deps.sh installs it)";       \
      GTEST_SKIP() << "missing " << sorm_missing_ << " (scripts/install-deps.sh installs it)";   \
    }                                                                                            \
  } while (0)
