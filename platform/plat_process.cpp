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

namespace {
std::atomic<plat_text_reader> cpu_files{nullptr};

bool read_real_file(const char* path, std::string* text) {
  // mountinfo and the limit files are small; a bound keeps a strange file from filling memory.
  constexpr size_t most = size_t{1} << 20;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  text->clear();
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text->append(buf, static_cast<size_t>(n));
    if (text->size() > most) break;
  }
  ::close(fd);
  return true;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    const size_t end = s.find(sep, at);
    out.push_back(s.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return out;
    at = end + 1;
  }
}

// mountinfo writes a blank, tab, line break or backslash in a path as a three-digit octal escape.
std::string unescape_octal(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
        s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A whole number at the start of `s` (leading blanks skipped); false when there is none.
bool leading_number(const std::string& s, long long* v) {
  const char* p = s.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  char* end = nullptr;
  errno = 0;
  const long long n = std::strtoll(p, &end, 10);
  if (end == p || errno == ERANGE) return false;
  *v = n;
  return true;
}

// quota microseconds of processor time per period: quota / period processors, rounded up.
int quota_cpus(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return 0;
  const long long n = quota / period + (quota % period != 0);
  return n > 4096 ? 4096 : static_cast<int>(n);
}

// The limit the files of one cgroup folder set; 0 none.
int folder_limit(plat_text_reader read, const std::string& dir, bool v2) {
  std::string text;
  long long quota = 0, period = 0;
  if (v2) {
    // "max 100000" (no limit) or "<quota> <period>".
    if (!read((dir + "/cpu.max").c_str(), &text)) return 0;
    const size_t blank = text.find(' ');
    if (blank == std::string::npos || !leading_number(text, &quota) ||
        !leading_number(text.substr(blank + 1), &period))
      return 0;
  } else {
    if (!read((dir + "/cpu.cfs_quota_us").c_str(), &text) || !leading_number(text, &quota)) return 0;
    if (!read((dir + "/cpu.cfs_period_us").c_str(), &text) || !leading_number(text, &period)) return 0;
  }
  return quota_cpus(quota, period);
}

// The folder of the process's cgroup in the hierarchy mounted at `point` with root `root`,
// then each parent up to the mount point: the smallest limit among them.
int hierarchy_limit(plat_text_reader read, const std::string& root, const std::string& point,
                    const std::string& path, bool v2) {
  std::string rel = path;
  if (root != "/") {
    // Inside a cgroup namespace the path may lie outside the mount's root: only the mount
    // point itself can be read then.
    if (rel.compare(0, root.size(), root) == 0 && (rel.size() == root.size() || rel[root.size()] == '/'))
      rel = rel.substr(root.size());
    else
      rel.clear();
  }
  while (!rel.empty() && rel.back() == '/') rel.pop_back();
  int best = 0;
  for (;;) {
    const int n = folder_limit(read, point + rel, v2);
    if (n > 0 && (best == 0 || n < best)) best = n;
    if (rel.empty()) return best;
    const size_t slash = rel.rfind('/');
    rel.erase(slash == std::string::npos ? 0 : slash);
  }
}
}  // namespace

int plat_cgroup_cpu_limit(plat_text_reader read) {
  if (!read) read = read_real_file;
  std::string cgroups, mounts;
  if (!read("/proc/self/cgroup", &cgroups) || !read("/proc/self/mountinfo", &mounts)) return 0;
  // "<id>:<controllers>:<path>": "0::<path>" for v2, a list holding "cpu" for v1's controller.
  std::string v2_path, v1_path;
  bool has_v2 = false, has_v1 = false;
  for (const std::string& line : split(cgroups, '\n')) {
    const size_t a = line.find(':');
    const size_t b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    const std::string ids = line.substr(0, a), ctl = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
    if (ids == "0" && ctl.empty()) {
      has_v2 = true;
      v2_path = path;
    }
    for (const std::string& c : split(ctl, ','))
      if (c == "cpu") {
        has_v1 = true;
        v1_path = path;
      }
  }
  int best = 0;
  auto take = [&best](int n) {
    if (n > 0 && (best == 0 || n < best)) best = n;
  };
  // "<id> <parent> <dev> <root> <point> <options> [fields] - <type> <source> <super options>"
  for (const std::string& line : split(mounts, '\n')) {
    const size_t dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    const std::vector<std::string> head = split(line.substr(0, dash), ' ');
    const std::vector<std::string> tail = split(line.substr(dash + 3), ' ');
    if (head.size() < 5 || tail.size() < 3) continue;
    const std::string root = unescape_octal(head[3]), point = unescape_octal(head[4]);
    if (tail[0] == "cgroup2" && has_v2) take(hierarchy_limit(read, root, point, v2_path, true));
    if (tail[0] == "cgroup" && has_v1) {
      for (const std::string& o : split(tail[2], ','))
        if (o == "cpu") take(hierarchy_limit(read, root, point, v1_path, false));
    }
  }
  return best;
}

void plat_cpu_files_reader(plat_text_reader read) { cpu_files.store(read, std::memory_order_relaxed); }

int plat_cpu_count() {
  int n = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
  if (n <= 0) {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    n = online > 0 ? static_cast<int>(online) : 1;
  }
  const int limit = plat_cgroup_cpu_limit(cpu_files.load(std::memory_order_relaxed));
  return limit > 0 && limit < n ? limit : n;
}
