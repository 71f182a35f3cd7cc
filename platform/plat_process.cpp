#include "platform/plat_process.h"

#include <climits>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sstream>
#include <vector>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/plat_streams.h"

namespace {
int lock_fd = -1;
std::atomic<std::atomic<int32_t>*> quit_flag{nullptr};
std::atomic<int32_t> quit_value{2};

void on_quit_signal(int) {
  // Only lock-free atomic stores here: they are safe in a signal handler.
  if (std::atomic<int32_t>* f = quit_flag.load(std::memory_order_relaxed))
    f->store(quit_value.load(std::memory_order_relaxed), std::memory_order_relaxed);
}
}  // namespace

int plat_instance_lock_path(const char* path) {
  if (!path || !path[0]) return -1;
  int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return 0;
  }
  if (lock_fd >= 0) ::close(lock_fd);
  lock_fd = fd;
  return 1;
}

std::string plat_instance_lock_file(const char* name) {
  const std::string base = std::string(name ? name : "instance") + "-" +
                           std::to_string(static_cast<unsigned long>(::getuid()));
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (dir && dir[0] && ::access(dir, W_OK) == 0) return std::string(dir) + "/" + base + ".lock";
  // No runtime folder: a folder of this user's own in the temporary folder, so no other user
  // can create or hold the lock file.
  const char* tmp = std::getenv("TMPDIR");
  if (!tmp || !tmp[0]) tmp = "/tmp";
  return std::string(tmp) + "/" + base + "/" + base + ".lock";
}

int plat_instance_lock(const char* name) {
  const std::string file = plat_instance_lock_file(name);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const bool in_runtime = runtime && runtime[0] && file.rfind(std::string(runtime) + "/", 0) == 0;
  if (!in_runtime) {
    // The private folder must be a real folder of ours with mode 0700.
    const std::string folder = file.substr(0, file.rfind('/'));
    ::mkdir(folder.c_str(), 0700);
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
      return -1;
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return -1;
  }
  return plat_instance_lock_path(file.c_str());
}

void plat_instance_unlock() {
  if (lock_fd >= 0) ::close(lock_fd);
  lock_fd = -1;
}

void plat_quit_signals(std::atomic<int32_t>* flag, int32_t value) {
  quit_value.store(value, std::memory_order_relaxed);
  quit_flag.store(flag, std::memory_order_relaxed);
  struct sigaction sa {};
  sa.sa_handler = flag ? on_quit_signal : SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
}

std::string plat_exe_path() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  buf[n] = 0;
  return std::string(buf);
}

int plat_exec(const char* path, const char* args, const char* dir, std::string* error) {
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    return -1;
  };
  if (!path || !path[0]) {
    errno = ENOENT;
    return fail("no executable");
  }
  std::vector<std::string> tokens{path};
  std::istringstream in(args ? args : "");
  for (std::string t; in >> t;) tokens.push_back(t);
  std::vector<char*> argv;
  for (std::string& t : tokens) argv.push_back(t.data());
  argv.push_back(nullptr);
  if (dir && dir[0] && ::chdir(dir) != 0) return fail("chdir");
  // The new program gets the real streams (our pipes' readers do not survive the exec).
  const int had_streams = plat_streams_hand_back();
  ::execv(path, argv.data());
  const int exec_errno = errno;
  if (had_streams) plat_streams_take();
  errno = exec_errno;
  return fail("exec");
}

int plat_cpu_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}
