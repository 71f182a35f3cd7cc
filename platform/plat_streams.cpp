#include "platform/plat_streams.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SORM_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SORM_SANITIZED 1
#endif
#ifdef SORM_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace {
// One taken-over stream: our pipe (its write end at fd 1 or 2), the real stream set aside, and
// the thread that passes the bytes from one to the other.
struct relay {
  int from = -1;  // our pipe's read end; -1 while the stream is not taken over
  int real = -1;  // the real stream; -1 when it was closed
  std::atomic<int> busy{0};        // 1 while a chunk is on its way to the real stream
  std::atomic<int64_t> moved{0};   // bytes taken out of the pipe
  std::atomic<int> running{0};     // its thread has not ended
  char chunk[65536];
};
relay relays[2];
// Per fd 1 and 2: 0 left as it is (a regular file), else the relay it writes into (1 or 2).
int use[2] = {0, 0};
std::atomic<int64_t> dropped[2];
std::atomic<int> taken{0};

void pass_on(relay* r, int fd) {
  bool open = r->real >= 0;
  for (;;) {
    pollfd p{r->from, POLLIN, 0};
    if (::poll(&p, 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Busy before the read: whoever sees the pipe empty and this clear knows all was passed on.
    r->busy.store(1);
    const ssize_t got = ::read(r->from, r->chunk, sizeof r->chunk);
    if (got <= 0) {
      r->busy.store(0);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      break;  // every write end closed: the real stream is back in place
    }
    ssize_t done = 0;
    while (open && done < got) {
      const ssize_t w = ::write(r->real, r->chunk + done, static_cast<size_t>(got - done));
      if (w < 0 && errno == EINTR) continue;
      // A stream left non-blocking by another program is waited on here, off the engine.
      if (w < 0 && errno == EAGAIN) {
        pollfd out{r->real, POLLOUT, 0};
        ::poll(&out, 1, -1);
        continue;
      }
      // A closed or failed stream takes nothing more; what comes is dropped.
      if (w <= 0) open = false;
      else done += w;
    }
    if (done < got) dropped[fd - 1].fetch_add(got - done);
    r->moved.fetch_add(got);
    r->busy.store(0);
  }
  r->running.store(0);
}

// Waits until what the pipes hold has been passed on, or until `idle_ms` pass without any
// progress (a real stream nobody reads). True when everything went out.
bool settle(int idle_ms) {
  int64_t last = -1;
  int idle = 0;
  for (;;) {
    bool empty = true;
    int64_t moved = 0;
    for (int k = 0; k < 2; ++k) {
      const relay& r = relays[k];
      if (use[0] != k + 1 && use[1] != k + 1) continue;
      int queued = 0;
      // The queue first, then the flag (see pass_on).
      if (::ioctl(r.from, FIONREAD, &queued) != 0) queued = 0;
      if (queued > 0 || r.busy.load()) empty = false;
      moved += r.moved.load();
    }
    if (empty) return true;
    if (moved != last) {
      last = moved;
      idle = 0;
    } else if (idle >= idle_ms) {
      return false;
    }
    timespec ts{0, 2000000};
    ::nanosleep(&ts, nullptr);
    idle += 2;
  }
}

// The real streams back at fd 1 and 2; our pipes' write ends close with it, so the threads see
// the end of their pipes (a stream that was closed gets the null device).
bool restore() {
  if (!taken.exchange(0)) return false;
  for (int i = 0; i < 2; ++i) {
    if (!use[i]) continue;
    const int real = relays[use[i] - 1].real;
    if (real >= 0) {
      ::dup2(real, i + 1);
    } else if (const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC); null >= 0) {
      ::dup2(null, i + 1);
      ::close(null);
    }
  }
  use[0] = use[1] = 0;
  return true;
}

void at_exit() {
  std::fflush(stdout);
  std::fflush(stderr);
  // A real stream nobody reads keeps our pipes: what still comes is dropped, never waited on.
  if (settle(500)) restore();
}

#ifdef SORM_SANITIZED
// A sanitizer's report goes out before the process dies.
void at_death() {
  if (settle(2000)) restore();
}
#endif

// Our pipe for fd `fd`, its reader thread started; false when it can't be made.
bool make_relay(relay& r, int fd) {
  // Taken over again after a hand-back: the last thread must have let go of the relay first.
  for (int i = 0; i < 500 && r.running.load(); ++i) {
    timespec ts{0, 2000000};
    ::nanosleep(&ts, nullptr);
  }
  if (r.running.load()) return false;
  if (r.from >= 0) ::close(r.from);
  if (r.real >= 0) ::close(r.real);
  r.from = r.real = -1;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  // Room for a burst of start-up lines while a slow reader catches up.
  ::fcntl(ends[0], F_SETPIPE_SZ, 1 << 20);
  ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  r.real = ::fcntl(fd, F_GETFD) >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 3) : -1;
  r.from = ends[0];
  r.running.store(1);
  // The thread takes no signal: they belong to the engine's threads.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  std::thread(pass_on, &r, fd).detach();
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  // Not placed: the thread sees its pipe end at once and stops.
  const bool placed = ::dup2(ends[1], fd) == fd;
  ::close(ends[1]);
  return placed;
}

// A regular file never holds a writer: it stays as it is.
bool needs_relay(int fd, struct stat* st) {
  if (::fstat(fd, st) != 0) return true;  // closed: relayed into nothing
  return !S_ISREG(st->st_mode);
}
}  // namespace

int plat_streams_take() {
  std::signal(SIGPIPE, SIG_IGN);
  // A file that may grow no further (a size limit standing for a full disk) fails the write
  // past it, like a full disk does, instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  if (taken.load()) return 1;
  struct stat st1 {}, st2 {};
  const bool relay1 = needs_relay(1, &st1), relay2 = needs_relay(2, &st2);
  // A terminal keeps its line-at-a-time output.
  if (::isatty(1)) std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  std::fflush(stdout);
  std::fflush(stderr);
  if (relay1) {
    if (!make_relay(relays[0], 1)) return 0;
    use[0] = 1;
  }
  if (relay2) {
    // Both on one stream (2>&1, a terminal): one pipe keeps their order.
    if (relay1 && st1.st_ino == st2.st_ino && st1.st_dev == st2.st_dev && st1.st_ino != 0) {
      ::dup2(1, 2);
      use[1] = 1;
    } else if (make_relay(relays[1], 2)) {
      use[1] = 2;
    }
  }
  taken.store(1);
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    std::atexit(at_exit);
#ifdef SORM_SANITIZED
    __sanitizer_set_death_callback(at_death);
#endif
  }
  return 1;
}

int plat_streams_hand_back() {
  if (!taken.load()) return 0;
  std::fflush(stdout);
  std::fflush(stderr);
  settle(200);
  return restore() ? 1 : 0;
}

int64_t plat_streams_dropped(int fd) { return fd == 1 || fd == 2 ? dropped[fd - 1].load() : 0; }

void plat_streams_count_dropped(int fd, int64_t bytes) {
  if ((fd == 1 || fd == 2) && bytes > 0) dropped[fd - 1].fetch_add(bytes);
}
