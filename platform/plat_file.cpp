/*
 * Wraps the POSIX calls for files, folders and clocks, and the CPUID instruction, in plain
 * functions that tell of failure through what they return: -1, null, false or something empty. An
 * open hands out a bare descriptor, which the read, write, seek and status functions take and the
 * caller gives back to plat_close. Reads and writes repeat the system call until the whole length
 * is done, since one call may move less or be interrupted by a signal. The one thing kept here
 * between calls is an atomic count of the bytes read.
 */
#include "platform/plat_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

#include "platform/plat_streams.h"

namespace {
std::atomic<int64_t> bytes_read{0};

// Takes a mode from stat or fstat, which follow symbolic links; the mode lstat gives for a link
// itself would come out as plat_kind_other.
plat_file_kind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return plat_kind_regular;
  if (S_ISDIR(mode)) return plat_kind_folder;
  if (S_ISFIFO(mode)) return plat_kind_fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return plat_kind_device;
  return plat_kind_other;
}
}  // namespace

int plat_open_read_regular(const char* path, plat_file_kind* kind) {
  plat_file_kind found = plat_kind_missing;
  int fd = -1;
  struct stat st;
  // The kind first, so a device is never opened; then the open handle's own kind, in case the
  // name was changed in between.
  if (path && ::stat(path, &st) == 0) {
    found = kind_of(st.st_mode);
    if (found == plat_kind_regular) {
      fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0 && ::fstat(fd, &st) == 0) {
        found = kind_of(st.st_mode);
        if (found != plat_kind_regular) {
          ::close(fd);
          fd = -1;
        } else {
          ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        }
      } else if (fd >= 0) {
        ::close(fd);
        fd = -1;
      }
    }
  }
  // plat_kind_regular together with -1 means that the file is there but could not be opened, for
  // want of permission for example.
  if (kind) *kind = found;
  return fd;
}

int plat_open_read(const char* path) { return plat_open_read_regular(path, nullptr); }

std::FILE* plat_fopen_regular(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  int flags = 0;
  // The plus may stand anywhere after the first letter, so "r+b" and "rb+" both open for reading
  // and writing.
  const bool plus = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'r': flags = plus ? O_RDWR : O_RDONLY; break;
    // The truncation has to be asked for here: fdopen, unlike fopen, does not empty the file for a
    // "w" mode.
    case 'w': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: return nullptr;
  }
  // Something other than a regular file at the name is never opened (a device could act on
  // the open itself); the handle's own kind is checked again after the open.
  struct stat st;
  // A failed stat is not the end: with 'w' or 'a' the open below creates the missing file, and
  // with 'r' it fails by itself.
  if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) return nullptr;
  const int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, mode);
  if (!f) ::close(fd);
  return f;
}
// Files the engine creates take the mode other programs give theirs: 0666 less the umask.
// None is reached through a symbolic link planted at its name.
int plat_create_new(const char* path) {
  return ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}
// An old file (or a link) at the name is removed rather than truncated: a planted link goes,
// never followed, and a hard link elsewhere keeps the old bytes. Anything else standing there
// (a device such as /dev/full, a folder, a FIFO) is never removed: it is opened, or refused.
int plat_open_write_trunc(const char* path) {
  if (!path) return -1;
  struct stat st;
  if (::lstat(path, &st) == 0) {
    // A FIFO would hold the writer until some reader came.
    if (S_ISFIFO(st.st_mode)) return -1;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
      return ::open(path, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    ::unlink(path);
  }
  // O_EXCL makes this fail if the unlink did not work or if something new took the name since, so
  // an existing file is never written over here.
  return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

int plat_open_append(const char* path) {
  return ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
}

int64_t plat_bytes_read() { return bytes_read.load(std::memory_order_relaxed); }

int64_t plat_free_bytes(const char* folder) {
  struct statvfs st;
  if (::statvfs(folder && *folder ? folder : ".", &st) != 0) return -1;
  // f_bavail leaves out the blocks kept for the superuser and counts in units of f_frsize: 1000
  // blocks of 4096 bytes give 4096000.
  return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

int64_t plat_read(int fd, void* buf, int64_t n) {
  int64_t done = 0;
  auto* p = static_cast<char*>(buf);
  while (done < n) {
    ssize_t r = ::read(fd, p + done, static_cast<size_t>(n - done));
    if (r < 0) {
      if (errno == EINTR) continue;
      // An error after some bytes came in returns those bytes; -1 is only for a call that read
      // nothing. A count below n can therefore mean an error as well as the end of the file.
      if (!done) return -1;
      break;
    }
    if (r == 0) break;
    done += r;
  }
  bytes_read.fetch_add(done, std::memory_order_relaxed);
  return done;
}

int64_t plat_write(int fd, const void* buf, int64_t n) {
  int64_t done = 0;
  auto* p = static_cast<const char*>(buf);
  while (done < n) {
    ssize_t r = ::write(fd, p + done, static_cast<size_t>(n - done));
    if (r < 0) {
      if (errno == EINTR) continue;
      // The standard streams never wait (see plat_streams_take): a full or closed one, or a
      // file that can grow no more, drops the rest.
      plat_streams_count_dropped(fd, n - done);
      // Bytes written before the error stay written, and -1 does not say how many there were.
      return -1;
    }
    done += r;
  }
  return done;
}

// In a file of 100 bytes a dist of 22 moves to offset 78; a dist above 100 fails and leaves the
// position where it was.
int64_t plat_seek_from_end(int fd, int64_t dist) { return ::lseek(fd, -dist, SEEK_END); }
// The handle must not come from plat_open_append: Linux writes at the end of an O_APPEND file
// whatever pos says.
int64_t plat_pwrite(int fd, const void* buf, int64_t n, int64_t pos) {
  int64_t done = 0;
  auto* p = static_cast<const char*>(buf);
  while (done < n) {
    ssize_t r = ::pwrite(fd, p + done, static_cast<size_t>(n - done), static_cast<off_t>(pos + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // A call that takes no bytes would be repeated for ever, so it counts as an error.
    if (r == 0) return -1;
    done += r;
  }
  return done;
}

// A size beyond the present end lengthens the file, and the added part reads as zeros.
int plat_truncate_fd(int fd, int64_t size) {
  while (::ftruncate(fd, static_cast<off_t>(size)) != 0)
    if (errno != EINTR) return -1;
  return 0;
}

int plat_direct_io(int fd, int on) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return 0;
  const int want = on ? flags | O_DIRECT : flags & ~O_DIRECT;
  if (want != flags && ::fcntl(fd, F_SETFL, want) != 0) return 0;
  // The flags are read back, so the answer is what the system holds now, not what was asked for.
  return (::fcntl(fd, F_GETFL) & O_DIRECT) ? 1 : 0;
}

int64_t plat_seek_set(int fd, int64_t pos) { return ::lseek(fd, pos, SEEK_SET); }
int64_t plat_tell(int fd) { return ::lseek(fd, 0, SEEK_CUR); }
int64_t plat_file_size_fd(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  return st.st_size;
}
int plat_file_status_fd(int fd, plat_file_status* out) {
  struct stat st;
  if (!out || ::fstat(fd, &st) != 0) return -1;
  out->kind = kind_of(st.st_mode);
  out->size = st.st_size;
  out->modified_s = st.st_mtim.tv_sec;
  // The seconds are widened to 64 bits before the multiplication: 2 s and 5 ns give 2000000005.
  out->modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644 becomes
  // 0644.
  out->mode = st.st_mode & 07777;
  out->device = st.st_dev;
  out->inode = st.st_ino;
  return 0;
}
// An interrupted close is not repeated: Linux has freed the number by then, and a second call
// could close a file another thread has just opened.
int plat_close(int fd) { return fd < 0 ? -1 : ::close(fd); }

int plat_chmod(const char* path, int mode) { return ::chmod(path, static_cast<mode_t>(mode)); }
int plat_unlink(const char* path) { return ::unlink(path); }

int plat_mkdir_p(const char* path) {
  std::string p(path);
  // Makes each leading part in turn: "a/b" gives "a" at i = 1 and "a/b" at i = 3. Starting at 1
  // skips the empty part before a leading slash.
  for (size_t i = 1; i <= p.size(); ++i) {
    if (i == p.size() || p[i] == '/') {
      std::string part = p.substr(0, i);
      if (!part.empty() && !plat_is_dir(part.c_str()) && ::mkdir(part.c_str(), 0755) != 0 &&
          errno != EEXIST)
        return -1;
    }
  }
  // EEXIST above also covers a plain file in the way, so only this test tells whether the folder
  // is there.
  return plat_is_dir(path) ? 0 : -1;
}

bool plat_is_dir(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}
bool plat_is_regular_file(const char* path) {
  struct stat st;
  return path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}
bool plat_exists(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0;
}
bool plat_name_taken(const char* path) {
  struct stat st;
  return ::lstat(path, &st) == 0;
}

std::vector<plat_dir_entry> plat_list_dir(const char* folder, const char* pattern) {
  std::vector<plat_dir_entry> out;
  DIR* d = ::opendir(folder && *folder ? folder : ".");
  // A folder that cannot be opened looks the same to the caller as an empty one.
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    // "*.*" is taken as every name, as is a missing pattern; fnmatch would turn down a name
    // without a dot, such as "README".
    if (pattern && *pattern && std::strcmp(pattern, "*.*") != 0 &&
        ::fnmatch(pattern, e->d_name, FNM_CASEFOLD) != 0)
      continue;
    std::string full = std::string(folder && *folder ? folder : ".") + "/" + e->d_name;
    // The test follows links, so a link to a folder is listed as a folder.
    out.push_back({e->d_name, plat_is_dir(full.c_str())});
  }
  ::closedir(d);
  std::sort(out.begin(), out.end(),
            [](const plat_dir_entry& a, const plat_dir_entry& b) { return a.name < b.name; });
  return out;
}

std::string plat_current_dir() {
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return std::string();
  return buf;
}

plat_local_time plat_now_local() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

uint64_t plat_perf_counter() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}
uint64_t plat_perf_frequency() { return 1000000000ull; }

// The unit depends on the processor: its own ticks on x86, nanoseconds elsewhere.
// plat_perf_frequency does not describe the x86 ticks.
uint64_t plat_time_stamp_counter() {
#if defined(__x86_64__) || defined(__i386__)
  return __rdtsc();
#else
  return plat_perf_counter();
#endif
}

// Wraps to 0 after 2^32 ms, about 49.7 days; the unsigned difference of two readings stays right
// across one wrap.
uint32_t plat_ms_now() { return static_cast<uint32_t>(plat_perf_counter() / 1000000ull); }

void plat_cpuid(uint32_t leaf, uint32_t regs[4]) {
  regs[0] = regs[1] = regs[2] = regs[3] = 0;
#if defined(__x86_64__) || defined(__i386__)
  unsigned a, b, c, d;
  // Asks for subleaf 0. A leaf above the highest the processor supports returns 0 here and leaves
  // the registers zero.
  if (__get_cpuid_count(leaf, 0, &a, &b, &c, &d)) {
    regs[0] = a; regs[1] = b; regs[2] = c; regs[3] = d;
  }
#endif
}
