/*
 * Gives tests a controlled process around the engine and puts it back afterwards. Scoped objects
 * change process-wide or per-thread state (working directory, file-size limit, CPU mask, video
 * driver, allocation counting) in their constructors and undo it in their destructors, so their
 * lifetime is the span of the change. A listener registered before main re-installs the engine's
 * hooks ahead of each test. The free functions build input bytes, read back files, log lines and
 * command output, and drive sockets and MIDI state.
 */
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <csignal>
#include <atomic>
#include <chrono>
#include <thread>
#include <arpa/inet.h>
#include <fcntl.h>
#include <sched.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include "control/midi_mapper.h"
#include "core/input.h"
#include "core/log.h"
#include "platform/plat_osc.h"
#include "platform/plat_video.h"
#include "console/console_hooks.h"
#include "control/control.h"
#include "sources/table/source_table.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SORM_TEST_ALLOC_HOOKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SORM_TEST_ALLOC_HOOKS 1
#endif
#ifdef SORM_TEST_ALLOC_HOOKS
#include <sanitizer/allocator_interface.h>
#endif

namespace testsup {
namespace fs = std::filesystem;

namespace {
// Plain thread-locals of the program itself: reading them in the hook allocates nothing.
thread_local int64_t thread_allocations = 0;
// Per thread, so a ThreadAllocations sees only what its own thread allocates; work handed to other
// threads is not counted.
thread_local bool counting_allocations = false;
#ifdef SORM_TEST_ALLOC_HOOKS
void on_malloc(const volatile void*, size_t) {
  if (counting_allocations) ++thread_allocations;
}
void on_free(const volatile void*) {}
// Installed while the program starts, before any test starts a thread.
const bool alloc_hooks = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
#else
// Without a sanitizer there is no hook, so available() is false and count() stays 0; a zero count
// proves nothing unless available() is checked.
const bool alloc_hooks = false;
#endif
}  // namespace

bool ThreadAllocations::available() { return alloc_hooks; }

// Scopes may nest: only the one that found counting off turns it off again. The counter is never
// reset; each scope subtracts its own start, so an inner scope opened after 3 allocations that
// sees 2 more reports 2, and the outer reports 5.
ThreadAllocations::ThreadAllocations() : start_(thread_allocations), outer_(!counting_allocations) {
  counting_allocations = true;
}

ThreadAllocations::~ThreadAllocations() {
  if (outer_) counting_allocations = false;
}

int64_t ThreadAllocations::count() const { return thread_allocations - start_; }

// Every test starts with what the engine's start-up installs: the table of sources and the
// hooks by which the floors below reach control and the console.
class StartUpHooks : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    src_table_install();
    control_hooks_install();
    console_hooks_install();
  }
};
// Runs during static initialisation, so the source table is there before main and not just from
// the first test on. Append hands the listener to GoogleTest, which deletes it.
const bool hooks_listener = [] {
  src_table_install();
  ::testing::UnitTest::GetInstance()->listeners().Append(new StartUpHooks);
  return true;
}();

ScratchDir::ScratchDir() {
  old_ = fs::current_path().string();
  std::string tmpl = (fs::temp_directory_path() / "sormtest-XXXXXX").string();
  // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated copy.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  char* p = ::mkdtemp(buf.data());
  path_ = p ? p : "";
  // The working directory belongs to the whole process, so relative paths on every thread now
  // resolve here. Had mkdtemp failed, the empty path makes this call throw.
  fs::current_path(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Leave the directory before deleting it; the error_code forms keep a failure from throwing out
  // of the destructor.
  fs::current_path(old_, ec);
  fs::remove_all(path_, ec);
}

void write_file(const std::string& path, const std::string& bytes) {
  fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Expects w * h * comps bytes in px, 8 bits a sample, rows packed without padding, and comps from
// 1 to 4.
std::string png_bytes(int w, int h, int comps, const std::vector<uint8_t>& px) {
  // Each row behind filter byte 0, deflated into one IDAT chunk.
  std::string raw;
  for (int y = 0; y < h; ++y) {
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(px.data()) + size_t(y) * w * comps, size_t(w) * comps);
  }
  // compressBound gives the worst case; compress2 then overwrites packed_size with the real
  // length, to which the string is cut.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 6);
  packed.resize(packed_size);
  const auto be32 = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16 & 255), char(v >> 8 & 255), char(v & 255)};
  };
  const auto chunk = [&](const char* type, const std::string& data) {
    const std::string body = std::string(type, 4) + data;
    // A PNG chunk's CRC covers the type and the data but not the length in front.
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    return be32(static_cast<uint32_t>(data.size())) + body + be32(crc);
  };
  static const char colour_of[5] = {0, 0, 4, 2, 6};  // by bytes a pixel
  const std::string ihdr = be32(uint32_t(w)) + be32(uint32_t(h)) + std::string{8, colour_of[comps], 0, 0, 0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", packed) + chunk("IEND", "");
}

// Runs load on its own thread and reports whether it ended within about ms milliseconds; a throw
// counts as ending. The wait goes in 5 ms steps, so ms = 12 sleeps three times, 15 ms.
bool returns_without_waiting(const std::vector<std::string>& fifos, const std::function<void()>& load,
                             int ms) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    try {
      load();
    } catch (...) {
    }
    done = true;
  });
  for (int waited = 0; waited < ms && !done; waited += 5)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The verdict is taken before the release below, so a load that ends only because it was let go
  // still counts as waiting.
  const bool in_time = done;
  // A writer let go by our open would meet no reader after our close.
  void (*old_pipe)(int) = std::signal(SIGPIPE, SIG_IGN);
  while (!done) {
    for (const std::string& f : fifos) {
      // On Linux, opening a FIFO read-write succeeds without a peer and wakes an open blocked on
      // either end. It repeats until load ends, since load may block on one FIFO after another; a
      // load stuck on something else would keep this looping.
      const int fd = ::open(f.c_str(), O_RDWR | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  t.join();
  std::signal(SIGPIPE, old_pipe);
  return in_time;
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Splits at CRLF and drops one closing "EOF" line: "a\r\n\r\nEOF\r\n" gives "a" and "". A final
// CRLF adds no empty line, and a last line without one is kept.
std::vector<std::string> take_lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  if (!out.empty() && out.back() == "EOF") out.pop_back();
  return out;
}

std::vector<std::string> log_lines_since(int mark) {
  std::vector<std::string> out;
  log_for_each_since(
      mark, [](const char* line, void* p) { static_cast<std::vector<std::string>*>(p)->emplace_back(line); }, &out);
  return out;
}

bool log_has_since(int mark, const std::string& needle) {
  for (const auto& l : log_lines_since(mark))
    if (l.find(needle) != std::string::npos) return true;
  return false;
}

// Returns standard output only. The status is the exit code, or -1 when the command could not be
// started or did not exit normally, as when a signal killed it.
std::string run_command(const std::string& cmd, int* status) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int st = ::pclose(p);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

FileSizeLimit::FileSizeLimit(long bytes) {
  rlimit r{};
  ::getrlimit(RLIMIT_FSIZE, &r);
  old_cur_ = static_cast<long>(r.rlim_cur);
  old_max_ = static_cast<long>(r.rlim_max);
  // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the test
  // program. Only the soft limit is lowered, because an unprivileged process could not raise the
  // hard one again.
  old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  r.rlim_cur = static_cast<rlim_t>(bytes);
  ::setrlimit(RLIMIT_FSIZE, &r);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit r{};
  r.rlim_cur = static_cast<rlim_t>(old_cur_);
  r.rlim_max = static_cast<rlim_t>(old_max_);
  ::setrlimit(RLIMIT_FSIZE, &r);
  std::signal(SIGXFSZ, old_handler_);
}

VideoKept::VideoKept() : was_up_(plat_video_ready() != 0) {
  if (const char* d = std::getenv("SDL_VIDEODRIVER")) {
    had_driver_ = true;
    // Copied, because a later setenv may invalidate the pointer getenv returned.
    driver_ = d;
  }
}

VideoKept::~VideoKept() {
  if (!was_up_) plat_video_quit();
  if (had_driver_) ::setenv("SDL_VIDEODRIVER", driver_.c_str(), 1);
  else ::unsetenv("SDL_VIDEODRIVER");
}

// Narrows the calling thread to the first cpus CPUs it may use: from {0, 2, 3, 5}, asking for 2
// leaves {0, 2}. Threads it starts later inherit the mask. With too few CPUs, ok_ stays false and
// nothing changes, here or in the destructor.
CpuMask::CpuMask(int cpus) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (cpus < 1 || sched_getaffinity(0, sizeof set, &set) != 0) return;
  cpu_set_t want;
  CPU_ZERO(&want);
  int taken = 0;
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (!CPU_ISSET(c, &set)) continue;
    old_.push_back(c);
    if (taken < cpus) {
      CPU_SET(c, &want);
      ++taken;
    }
  }
  ok_ = taken == cpus && sched_setaffinity(0, sizeof want, &want) == 0;
}

CpuMask::~CpuMask() {
  if (!ok_) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int c : old_) CPU_SET(c, &set);
  sched_setaffinity(0, sizeof set, &set);
}

int cpus_in_mask() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

// Returns an empty string when both files are usable, else the name of the first one missing.
std::string flash_player_missing(const std::string& player_dir) {
  // append: gcc 12 takes `string + text` for a write past the string
  const std::string player = std::string(player_dir).append("/ruffle.js");
  if (::access(player.c_str(), R_OK) != 0) return std::string("the Flash player's file ").append(player);
  const char* const browser = "/usr/lib/chromium/chromium";
  if (::access(browser, X_OK) != 0) return std::string("Debian's chromium (").append(browser).append(")");
  return std::string();
}

// Unset, empty and "0" all mean no; any other value means yes.
bool flash_player_required() {
  const char* v = std::getenv("SORM_REQUIRE_FLASH_PLAYER");
  return v && v[0] && std::strcmp(v, "0") != 0;
}

std::string build_dir() { return SORM_BUILD_DIR; }
std::string source_dir() { return SORM_SOURCE_DIR; }
void midi_touchpad_steers(int row) {
  midi_mapper_init();
  midi_touchpad.active = 1;
  midi_touchpad.mouse_target = row;
}

// One line a second from 00:00:00.000, each ending in CRLF; s = 3725 is stamped 01:02:05.000.
std::string seconds_script(int lines) {
  std::string script;
  for (int s = 0; s < lines; ++s) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.000,", s / 3600, s / 60 % 60, s % 60);
    script += std::string(stamp) + "log,l" + std::to_string(s) + ":{for,0,1,1,200}\r\n";
  }
  return script;
}

int osc_send_line(int port, const std::string& line) {
  // OSC strings end in a null and are padded to a multiple of four: the 12 address characters need
  // a terminator, so four nulls bring them to 16. The line follows as raw bytes.
  std::vector<uint8_t> d = {'/', 's', 'o', 'r', 'm', 'a', 'n', 'd', 'e', 'l', 'i', 'x', 0, 0, 0, 0};
  d.insert(d.end(), line.begin(), line.end());
  return plat_udp_send("127.0.0.1", port, d.data(), static_cast<int>(d.size()));
}

int listen_loopback(int* port, int backlog) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // The port stays 0, so the system picks a free one, which getsockname reads back. The caller
  // owns the returned descriptor; on failure the result is -1 and *port is left alone.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

void midi_cc_held(int cc, int v) {
  // Clearing all the flags first leaves this controller as the only one marked changed. Its number
  // wraps at 256 and its value is cut to 8 bits.
  std::memset(app_input.midi_cc_changed, 0, sizeof app_input.midi_cc_changed);
  app_input.midi_cc_value[cc & 255] = static_cast<uint8_t>(v);
  app_input.midi_cc_changed[cc & 255] = 1;
}

// Undoes midi_touchpad_steers and midi_cc_held for the next test, though the controller values
// themselves stay as they were set.
void midi_touchpad_release() {
  std::memset(app_input.midi_cc_changed, 0, sizeof app_input.midi_cc_changed);
  midi_touchpad_reset();
  midi_controls_unbind();
}
}  // namespace testsup
