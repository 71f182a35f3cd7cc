// The browser process: its start (arguments, environment, profile), its end and the sweep of
// what it started, and the keeper thread that reaps a browser that died and replaces broken pages.
#include "platform/plat_flash_impl.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace plat_flash_impl {
// Every global of the module is defined here, ahead of the one that ends the browser when the
// engine ends without a shutdown (g_at_exit, below): within one file globals go in the reverse
// order of their definitions, across files in no set order, and the browser's threads use
// them until that end has joined them.
std::mutex g_cfg_mutex;
plat_flash_log_fn g_log = nullptr;
std::atomic<plat_flash_quit_fn> g_quit{nullptr};
std::atomic<int32_t> g_slow_load_ms{slow_load_ms};
std::string g_player_dir, g_browser_path;
instance g_inst[plat_flash_instance_count];
std::mutex g_names;
std::mutex g_encoded_mutex;
std::map<std::string, encoded_file> g_encoded;
std::mutex g_browser_mutex;
std::mutex g_ptr_mutex;
browser_ptr g_browser;

browser_ptr current() {
  std::lock_guard<std::mutex> l(g_ptr_mutex);
  return g_browser;
}

void set_current(browser_ptr b) {
  std::lock_guard<std::mutex> l(g_ptr_mutex);
  g_browser = std::move(b);
}

// The keeper: reaps a browser that died, replaces broken pages, starts a new browser for a
// movie chosen after one died, and names a page that stopped answering.
std::mutex g_keeper_mutex;
std::condition_variable g_keeper_cv;
bool g_keeper_stop = false;
bool g_keeper_wake = false;
std::thread g_keeper;
std::atomic<bool> g_keeper_quit{false};
thread_local bool t_keeper = false;

bool keeper_quitting() { return t_keeper && g_keeper_quit.load(); }

void wake_keeper() {
  {
    std::lock_guard<std::mutex> l(g_keeper_mutex);
    g_keeper_wake = true;
  }
  g_keeper_cv.notify_all();
}

std::vector<std::string> browser_args(const browser& b) {
  std::vector<std::string> a = {
      browser_program(), "--headless=new", "--disable-gpu", "--no-first-run",
      "--no-default-browser-check", "--disable-background-networking", "--disable-component-update",
      "--disable-sync", "--disable-quic", "--disable-extensions", "--disable-default-apps",
      "--disable-breakpad", "--disable-domain-reliability",
      "--dns-prefetch-disable", "--no-pings", "--disable-client-side-phishing-detection",
      "--metrics-recording-only", "--no-service-autorun", "--password-store=basic",
      "--use-mock-keychain",
      // The browser resolves no name at all: the pages' own host is answered by this module,
      // a movie's web host is fetched by it too.
      "--host-resolver-rules=MAP * ~NOTFOUND",
      // The omnibox's popups are pages of their own that every window (every row's page) would
      // load and run, though a headless browser never shows them.
      "--disable-features=Translate,MediaRouter,OptimizationHints,AutofillServerCommunication,"
      "CertificateTransparencyComponentUpdater,InterestFeedContentSuggestions,NetworkTimeServiceQuerying,"
      "WebUIOmniboxPopup,WebUIOmniboxAimPopup",
      "--disable-renderer-backgrounding", "--disable-background-timer-throttling",
      "--disable-backgrounding-occluded-windows", "--mute-audio",
      "--autoplay-policy=no-user-gesture-required", "--force-device-scale-factor=1", "--lang=en-US",
      "--window-size=" + std::to_string(std::max(b.w, 64)) + "," + std::to_string(std::max(b.h, 64)),
      "--user-data-dir=" + b.profile + "/data", "--remote-debugging-pipe", "about:blank"};
  // Chromium's sandbox refuses to run as root.
  if (::geteuid() == 0) a.insert(a.begin() + 1, "--no-sandbox");
  return a;
}

// The browser's environment: its home, config, cache and temporary files all inside the
// profile, which goes with it.
std::vector<std::string> browser_env(const browser& b) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    const std::string name = v.substr(0, v.find('='));
    if (name == "HOME" || name == "TMPDIR" || name.compare(0, 4, "XDG_") == 0 || name.compare(0, 5, "DBUS_") == 0)
      continue;
    env.push_back(v);
  }
  env.push_back("HOME=" + b.profile + "/home");
  env.push_back("TMPDIR=" + b.profile + "/tmp");
  env.push_back("XDG_CONFIG_HOME=" + b.profile + "/home/config");
  env.push_back("XDG_CACHE_HOME=" + b.profile + "/home/cache");
  env.push_back("XDG_DATA_HOME=" + b.profile + "/home/data");
  env.push_back("XDG_RUNTIME_DIR=" + b.profile + "/tmp");
  // No message bus: the browser asks no service of the desktop or the system, and a bus that is
  // slow to answer (its calls wait up to 25 s each) cannot hold its start.
  env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + b.profile + "/tmp/no-bus");
  env.push_back("DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + b.profile + "/tmp/no-bus");
  return env;
}

// Forks the browser from the calling thread, which must live as long as the browser: the
// child gets SIGKILL when it ends (and so when the engine ends, however it ends). The engine
// becomes the reaper of what the browser leaves when it ends first (its renderers, its zygote),
// so those are reaped here (see reap_tree), not left to the system's first process, which may
// let them stand as zombies for seconds after the engine ended.
bool spawn(browser* b, std::string* why) {
  for (const char* sub : {"/home", "/tmp", "/data"})
    if (::mkdir((b->profile + sub).c_str(), 0700) != 0) return *why = std::strerror(errno), false;
  int to[2], from[2];
  if (::pipe2(to, O_CLOEXEC) != 0) return *why = std::strerror(errno), false;
  if (::pipe2(from, O_CLOEXEC) != 0) {
    ::close(to[0]);
    ::close(to[1]);
    return *why = std::strerror(errno), false;
  }
  const std::vector<std::string> args = browser_args(*b);
  std::vector<char*> argv;
  for (const std::string& s : args) argv.push_back(const_cast<char*>(s.c_str()));
  argv.push_back(nullptr);
  const std::vector<std::string> envs = browser_env(*b);
  std::vector<char*> envp;
  for (const std::string& s : envs) envp.push_back(const_cast<char*>(s.c_str()));
  envp.push_back(nullptr);
  const std::string log = b->profile + "/browser.log";
  const pid_t parent = ::getpid();
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    // The crash handler the browser starts leaves its parent; it stays under the browser.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    ::setpgid(0, 0);
    // The browser raises its own threads above the rest of the machine where it may (nice -8,
    // real-time threads for the players' sound): the engine's frames would wait for them on a
    // busy machine. It and all it starts stay at the engine's priority or below.
    ::prctl(PR_CAPBSET_DROP, CAP_SYS_NICE, 0, 0, 0);
    const int nice_now = ::getpriority(PRIO_PROCESS, 0);
    const rlimit no_raise{static_cast<rlim_t>(20 - nice_now), static_cast<rlim_t>(20 - nice_now)};
    const rlimit no_realtime{0, 0};
    ::setrlimit(RLIMIT_NICE, &no_raise);
    ::setrlimit(RLIMIT_RTPRIO, &no_realtime);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int in = ::fcntl(to[0], F_DUPFD, 10), out = ::fcntl(from[1], F_DUPFD, 10);
    const int null_fd = ::open("/dev/null", O_RDONLY);
    const int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || null_fd < 0 || log_fd < 0) ::_exit(127);
    ::dup2(null_fd, 0);
    ::dup2(log_fd, 1);
    ::dup2(log_fd, 2);
    ::dup2(in, 3);
    ::dup2(out, 4);
    ::close_range(5, ~0u, 0);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(to[0]);
  ::close(from[1]);
  if (pid < 0) {
    ::close(to[1]);
    ::close(from[0]);
    return *why = std::strerror(errno), false;
  }
  b->pid = pid;
  b->to_fd = to[1];
  b->from_fd = from[0];
  return true;
}

// The reader thread starts the browser (see spawn) and then reads it until it ends.
void reader_thread(browser* b) {
  std::string why;
  const bool ok = spawn(b, &why);
  {
    std::lock_guard<std::mutex> l(b->rm);
    b->spawned = ok;
    b->spawn_error = ok ? std::string() : why;
    // Marked dead in the same hold as the result: the starter waits for either, and a mark
    // made after it woke would be one it never sees.
    if (!ok) b->dead.store(true);
    b->rcv.notify_all();
  }
  if (!ok) return;
  reader_main(b);
}

// The browser's last log line that says something: its complaints that it finds no message bus
// (it is given none, see browser_env) come all through its start and say nothing of its end.
std::string tail_of(const std::string& file) {
  std::string text;
  if (!read_file(file, 16 << 20, &text).empty()) return std::string();
  std::string last;
  for (size_t begin = 0; begin < text.size();) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(begin, end - begin);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.find(":ERROR:dbus/") == std::string::npos) last = std::move(line);
    begin = end + 1;
  }
  return last.size() > 200 ? last.substr(last.size() - 200) : last;
}

bool read_proc(pid_t pid, proc_entry* out) {
  std::string text;
  if (!read_file("/proc/" + std::to_string(pid) + "/stat", 4096, &text).empty()) return false;
  // The command's name, in parentheses, may hold anything: the fields follow its last ')'.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return false;
  int parent = 0, group = 0;
  unsigned long long start = 0;
  if (std::sscanf(text.c_str() + close + 1,
                  " %*c %d %d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu", &parent,
                  &group, &start) != 3)
    return false;
  *out = proc_entry{pid, static_cast<pid_t>(parent), static_cast<pid_t>(group), start};
  return true;
}

// The browser's processes: its group, and every process below it, whatever group or session it
// went to (its crash handler makes a group of its own). The browser is the reaper of what its
// children leave behind, so while it lives they all stay below it. Nothing else: a process that
// only names its profile is not the browser's.
std::vector<proc_entry> browser_tree(pid_t browser_pid) {
  std::vector<proc_entry> all;
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    proc_entry e;
    if (read_proc(static_cast<pid_t>(std::strtol(name.c_str(), nullptr, 10)), &e)) all.push_back(e);
  }
  std::set<pid_t> in = {browser_pid};
  for (bool grew = true; grew;) {
    grew = false;
    for (const proc_entry& e : all)
      if (!in.count(e.pid) && (in.count(e.parent) || e.group == browser_pid)) grew = in.insert(e.pid).second;
  }
  std::vector<proc_entry> tree;
  for (const proc_entry& e : all)
    if (in.count(e.pid) && e.pid != browser_pid && e.pid != ::getpid() && e.pid > 1) tree.push_back(e);
  return tree;
}

// The browser's processes seen now, kept with those seen before (the keeper looks now and then):
// one that leaves its group and outlives the browser is no longer below it when it ends.
void track_tree(browser* b) {
  std::vector<proc_entry> now = browser_tree(b->pid);
  std::lock_guard<std::mutex> l(b->tm);
  for (const proc_entry& e : now) {
    bool known = false;
    for (const proc_entry& k : b->tree) known = known || (k.pid == e.pid && k.start == e.start);
    if (!known) b->tree.push_back(e);
  }
  b->tree_ms.store(now_ms());
}

// SIGKILL to the processes of the browser's tree that are still the same processes.
void kill_tree(browser* b) {
  std::lock_guard<std::mutex> l(b->tm);
  for (const proc_entry& e : b->tree) {
    proc_entry now;
    if (read_proc(e.pid, &now) && now.start == e.start) ::kill(e.pid, SIGKILL);
  }
}

// Gone for good: no such process any more, or it came to the engine as the reaper of what the
// browser left and is reaped now.
bool reaped(const proc_entry& e) {
  proc_entry now;
  if (!read_proc(e.pid, &now) || now.start != e.start) return true;
  return now.parent == ::getpid() && ::waitpid(e.pid, nullptr, WNOHANG) == e.pid;
}

// What the module's end may wait for, each step of a browser's end that took a while (see
// timed): named in one line when the end takes more than a second (see name_end_waits).
struct end_step {
  std::string what;
  int64_t end_ms = 0, took_ms = 0;
};
std::mutex g_steps_mutex;
std::vector<end_step> g_steps;

template <class F>
void timed(const char* what, F&& fn) {
  const int64_t start = now_ms();
  fn();
  const int64_t end = now_ms();
  if (end - start < 50) return;
  std::lock_guard<std::mutex> l(g_steps_mutex);
  // Only a recent end is told: what came before has no place in it.
  if (g_steps.size() >= 64) g_steps.erase(g_steps.begin());
  g_steps.push_back({what, end, end - start});
}

// The module's end, started at `start`, took more than a second: one line says what it waited
// for (the steps that ended since, a quit's end of the browser on the keeper included).
void name_end_waits(int64_t start) {
  const int64_t end = now_ms();
  std::string waits;
  {
    std::lock_guard<std::mutex> l(g_steps_mutex);
    for (const end_step& e : g_steps) {
      const int64_t took = std::min(e.took_ms, e.end_ms - start);
      if (e.end_ms < start || took < 100) continue;
      char part[160];
      std::snprintf(part, sizeof part, "%s%s %.1f s", waits.empty() ? "" : ", ", e.what.c_str(), took / 1000.0);
      waits += part;
    }
    g_steps.clear();
  }
  if (end - start <= 1000) return;
  say("flash: the player's end took %.1f s, waiting for %s", (end - start) / 1000.0,
      waits.empty() ? "nothing it names" : waits.c_str());
}

// The processes of browsers that outlived reap_tree's bound, each reaped as it ends by a thread
// started when the first comes (it ends once none is left): the engine would keep them as
// zombies for the rest of its run. Never freed, as that thread may run on past the module's end.
struct reaper_state {
  std::mutex m;
  std::condition_variable cv;  // none left (with m)
  std::vector<proc_entry> left;
  bool running = false;
};
reaper_state& g_reaper = *new reaper_state;
// How long the module's end waits for them (a quit included): while one is held by a tracer,
// which alone may take it until it lets go; else (ending, but slowly: a page's renderer frees
// gigabytes on a busy machine) until they are gone, within a guard against one that never is.
constexpr int64_t reaper_drain_ms = 3000;
constexpr int64_t reaper_guard_ms = 60000;

// Held by a tracer (a debugger): its end is the tracer's to take first.
bool traced(pid_t pid) {
  std::string text;
  if (!read_file("/proc/" + std::to_string(pid) + "/status", 64 << 10, &text).empty()) return false;
  const size_t at = text.find("\nTracerPid:");
  return at != std::string::npos && std::strtol(text.c_str() + at + 11, nullptr, 10) != 0;
}

void reaper_main() {
  std::unique_lock<std::mutex> l(g_reaper.m);
  for (;;) {
    std::vector<proc_entry>& v = g_reaper.left;
    v.erase(std::remove_if(v.begin(), v.end(), reaped), v.end());
    if (v.empty()) {
      g_reaper.running = false;
      g_reaper.cv.notify_all();
      return;
    }
    g_reaper.cv.wait_for(l, std::chrono::milliseconds(50));
  }
}

void hand_to_reaper(const std::vector<proc_entry>& left) {
  std::lock_guard<std::mutex> l(g_reaper.m);
  for (const proc_entry& e : left) {
    bool known = false;
    for (const proc_entry& k : g_reaper.left) known = known || (k.pid == e.pid && k.start == e.start);
    if (!known) g_reaper.left.push_back(e);
  }
  if (g_reaper.running || g_reaper.left.empty()) return;
  try {
    std::thread(reaper_main).detach();
    g_reaper.running = true;
  } catch (const std::system_error& e) {
    say("flash: no thread to reap the player's browser's processes left: %s", e.what());
  }
}

// At the module's end: what the reaper still holds is waited for a while, then named.
void drain_reaper() {
  size_t left = 0;
  const int64_t start = now_ms();
  timed("its processes held past their kill", [&left, start] {
    std::unique_lock<std::mutex> l(g_reaper.m);
    while (!g_reaper.left.empty()) {
      const int64_t t = now_ms() - start;
      bool held = true;
      for (const proc_entry& e : g_reaper.left) held = held && traced(e.pid);
      if ((held && t >= reaper_drain_ms) || t >= reaper_guard_ms) {
        left = g_reaper.left.size();
        break;
      }
      g_reaper.cv.wait_for(l, std::chrono::milliseconds(50));
    }
  });
  if (left)
    say("flash: %zu processes of the player's browser had not ended %.0f s after the rest; they are reaped when they end",
        left, (now_ms() - start) / 1000.0);
}

// Reaps every process of the browser's tree (its group, and those it started outside it, as
// last seen) that came to the engine as the reaper of what the browser left, until none of them
// is left at all, not even as a zombie; all of them were sent SIGKILL. Within a bound (a process
// held in the kernel may take its time to end), after which the rest are named and go to the
// reaper.
void reap_tree(browser* b, pid_t group) {
  constexpr int64_t bound_ms = 5000;
  const int64_t start = now_ms();
  for (;;) {
    while (::waitpid(-group, nullptr, WNOHANG) > 0) {
    }
    std::vector<proc_entry> left;
    {
      std::lock_guard<std::mutex> l(b->tm);
      for (const proc_entry& e : b->tree)
        if (!reaped(e)) left.push_back(e);
    }
    // A group with a process left in it (a zombie too) still takes a signal.
    const bool group_left = ::kill(-group, 0) == 0;
    if (left.empty() && !group_left) return;
    if (now_ms() - start > bound_ms) {
      // The group's own, as /proc tells them now (the browser's number names the group).
      for (const proc_entry& e : browser_tree(group)) {
        bool known = false;
        for (const proc_entry& k : left) known = known || k.pid == e.pid;
        if (!known) left.push_back(e);
      }
      say("flash: %zu processes of the player's browser did not end within %d s of their kill", left.size(),
          static_cast<int>(bound_ms / 1000));
      hand_to_reaper(left);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::atomic<int64_t> g_page_memory{page_memory_default};

int64_t page_memory() { return g_page_memory.load(); }

// Whether process `pid` is one of the browser's renderers (a page's): by its arguments, which
// its zygote wrote as one line (spaces between them) over its own.
bool is_renderer(pid_t pid) {
  std::string args;
  if (!read_file("/proc/" + std::to_string(pid) + "/cmdline", 1 << 20, &args).empty()) return false;
  constexpr char type[] = "--type=renderer";
  const size_t n = sizeof type - 1;
  for (size_t at = args.find(type); at != std::string::npos; at = args.find(type, at + 1)) {
    const bool starts = at == 0 || args[at - 1] == ' ' || args[at - 1] == '\0';
    const bool ends = at + n == args.size() || args[at + n] == ' ' || args[at + n] == '\0';
    if (starts && ends) return true;
  }
  return false;
}

// A process's proportional memory (its share of what it maps), in bytes; -1 when unknown.
int64_t pss_of(pid_t pid) {
  std::string text;
  if (!read_file("/proc/" + std::to_string(pid) + "/smaps_rollup", 64 << 10, &text).empty()) return -1;
  const size_t at = text.find("\nPss:");
  if (at == std::string::npos) return -1;
  return std::strtoll(text.c_str() + at + 5, nullptr, 10) * 1024;
}

// Once a second, each renderer of the browser's (each page's: every page has a browser context,
// so a renderer, of its own) whose memory passed the bound is killed, as the system's memory
// killer would: its page goes as a crashed one does, named with the bound (see crash_why), and
// the row's next movie plays in a fresh one. On a thread of its own, as the keeper waits for
// pages seconds at a time while a movie may grow by gigabytes.
void watch_pages(browser* b) {
  std::vector<proc_entry> killed;  // each is killed once: it takes its time to end
  for (;;) {
    {
      std::unique_lock<std::mutex> l(b->wm);
      if (b->wcv.wait_for(l, std::chrono::milliseconds(page_memory_every_ms), [b] { return b->stop_watch; })) return;
    }
    if (b->dead.load() || b->closing.load()) continue;
    const int64_t bound = page_memory();
    for (const proc_entry& e : browser_tree(b->pid)) {
      if (!is_renderer(e.pid)) continue;
      const int64_t pss = pss_of(e.pid);
      proc_entry now;
      if (pss <= bound || !read_proc(e.pid, &now) || now.start != e.start) continue;
      bool again = false;
      for (const proc_entry& k : killed) again = again || (k.pid == e.pid && k.start == e.start);
      if (again) continue;
      if (killed.size() >= 64) killed.erase(killed.begin());
      killed.push_back(e);
      {
        std::lock_guard<std::mutex> l(b->rm);
        b->overgrown.emplace_back(now_ms(), pss >> 20);
      }
      ::kill(e.pid, SIGKILL);
    }
  }
}

void start_watcher(browser* b) { b->watcher = std::thread(watch_pages, b); }

void stop_watcher(browser* b) {
  {
    std::lock_guard<std::mutex> l(b->wm);
    b->stop_watch = true;
  }
  b->wcv.notify_all();
  if (b->watcher.joinable()) b->watcher.join();
}

std::string crash_why(browser* b) {
  // The crash of the page of a renderer killed comes within moments; a busy machine's browser
  // may take seconds to tell it. Renderers killed together are told in the order of their kill.
  constexpr int64_t told_ms = 30000;
  std::lock_guard<std::mutex> l(b->rm);
  const int64_t t = now_ms();
  while (!b->overgrown.empty() && t - b->overgrown.front().first > told_ms) b->overgrown.pop_front();
  if (b->overgrown.empty()) return "the player's page crashed playing";
  const int64_t mb = b->overgrown.front().second;
  b->overgrown.pop_front();
  return "the player's page held " + std::to_string(mb) + " MB, past its bound of " +
         std::to_string(page_memory() >> 20) + " MB, playing";
}

// Ends the browser and everything it started, reaps it and removes its profile. Idempotent.
void end_browser(browser* b) {
  if (b->ended) return;
  b->ended = true;
  b->closing.store(true);
  stop_watcher(b);
  if (b->pid > 0) {
    track_tree(b);
    ::kill(-b->pid, SIGTERM);
    ::kill(b->pid, SIGTERM);
    // A browser stopped (by a debugger, a job control key) ends as well.
    ::kill(-b->pid, SIGCONT);
    bool reaped = false;
    // A quitting engine does not wait for its ending in order: nothing of it is kept.
    const int waits = engine_quits() ? 0 : 100;
    timed("the browser's orderly end", [&] {
      for (int k = 0; k < waits && !reaped; ++k) {
        reaped = ::waitpid(b->pid, nullptr, WNOHANG) == b->pid;
        if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    ::kill(-b->pid, SIGKILL);
    if (!reaped) {
      ::kill(b->pid, SIGKILL);
      timed("its main process's exit after its kill", [b] { ::waitpid(b->pid, nullptr, 0); });
    }
    kill_tree(b);
    timed("its other processes' exits after their kill", [b] { reap_tree(b, b->pid); });
  }
  b->dead.store(true);
  // The warmer's waits end with the browser (it sees it dead within one slice).
  timed("the page made ahead", [b] {
    if (b->warmer.joinable()) b->warmer.join();
  });
  {
    std::lock_guard<std::mutex> l(b->qm);
    b->stop_writer = true;
    b->qcv.notify_all();
  }
  timed("the threads serving its pages", [b] { stop_servers(b); });
  timed("the threads of its pipe", [b] {
    if (b->writer.joinable()) b->writer.join();
    if (b->to_fd >= 0) ::close(b->to_fd);
    b->to_fd = -1;
    if (b->reader.joinable()) b->reader.join();
    if (b->from_fd >= 0) ::close(b->from_fd);
    b->from_fd = -1;
  });
  if (!b->profile.empty()) {
    timed("its profile's removal", [b] {
      std::error_code ec;
      fs::remove_all(b->profile, ec);
    });
  }
  // b->pid stays: the module's callers read it, unlocked, while the browser is not dead yet.
}

// Profile folders of engines that ended without their shutdown (killed, crashed): the folder's
// name holds its engine's process id.
void remove_stale_profiles(const std::string& tmp_dir) {
  std::error_code ec;
  for (fs::directory_iterator it(tmp_dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    long pid = 0;
    char rest[16];
    if (std::sscanf(name.c_str(), "sorm-flash-%ld-%15s", &pid, rest) != 2 || pid <= 0) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) continue;
    std::error_code rm;
    fs::remove_all(it->path(), rm);
  }
}

// The longest profile path whose browser socket still fits a socket address (108 bytes, with
// "/tmp/org.chromium.Chromium.XXXXXX/SingletonSocket" after it).
constexpr size_t max_profile_path = 107 - 49;

// Makes the profile folder: in TMPDIR, or, when its path would be too long for the browser's
// socket, in /tmp. Empty with the reason in *why when neither can be had.
std::string make_profile(std::string* why) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dirs[2] = {tmp && tmp[0] ? tmp : "/tmp", "/tmp"};
  const std::string name = "/sorm-flash-" + std::to_string(::getpid()) + "-XXXXXX";
  for (int k = 0; k < 2; ++k) {
    const std::string& dir = dirs[k];
    if (k == 1 && dir == dirs[0]) break;
    if (dir.size() + name.size() > max_profile_path) {
      *why = "the browser's profile folder would have too long a path in " + dir + " (" +
             std::to_string(dir.size()) + " characters; its socket allows " +
             std::to_string(max_profile_path - name.size()) + ")";
      continue;
    }
    remove_stale_profiles(dir);
    std::string tmpl = dir + name;
    if (::mkdtemp(tmpl.data())) return tmpl;
    *why = "can't make the browser's profile folder in " + dir + ": " + std::strerror(errno);
  }
  return std::string();
}

// A finite address-space limit the browser would need more than: its reservations are large.
std::string address_limit() {
  rlimit rl{};
  if (::getrlimit(RLIMIT_AS, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return std::string();
  return std::to_string(static_cast<unsigned long long>(rl.rlim_cur >> 20)) + " MB";
}

// A hard descriptor limit ("ulimit -n") under what the browser needs: it would fail somewhere
// in its start, or as its pages come, with a message of its own. Empty when the limit leaves
// enough (the browser raises a soft limit to the hard one itself).
std::string descriptor_shortage() {
  rlimit rl{};
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_max == RLIM_INFINITY || rl.rlim_max >= browser_descriptors)
    return std::string();
  const std::string need = std::to_string(static_cast<unsigned long long>(browser_descriptors));
  return "the player's browser needs " + need + " open files, and the limit here is " +
         std::to_string(static_cast<unsigned long long>(rl.rlim_max)) + " (ulimit -n); start the engine under a " +
         "higher one (ulimit -n " + need + ")";
}

// Starts the browser and tries the player's script in it (the rows' pages come with their
// first movies); null with the reason in *why.
browser_ptr start_browser(int32_t w, int32_t h, std::string* why) {
  const std::string program = browser_program();
  if (::access(program.c_str(), X_OK) != 0) {
    *why = "no browser to play Flash movies: " + program + " is missing (Debian's chromium)";
    return nullptr;
  }
  if (read_version(player_dir(), why) < 0) return nullptr;
  *why = descriptor_shortage();
  if (!why->empty()) return nullptr;
  const std::string profile = make_profile(why);
  if (profile.empty()) return nullptr;
  auto b = std::make_shared<browser>();
  b->profile = profile;
  b->w = w;
  b->h = h;
  const auto until = clock_type::now() + std::chrono::seconds(start_seconds);
  b->reader = std::thread(reader_thread, b.get());
  {
    std::unique_lock<std::mutex> l(b->rm);
    b->rcv.wait(l, [&b] { return b->spawned || b->dead.load(); });
  }
  if (!b->spawned) {
    *why = "can't start " + program + ": " + b->spawn_error;
    end_browser(b.get());
    return nullptr;
  }
  b->writer = std::thread(writer_main, b.get());
  start_servers(b.get());
  start_watcher(b.get());
  std::string page_why;
  const bool ok = probe_player(b.get(), until, &page_why);
  if (!ok) {
    const bool died = b->dead.load();
    const std::string tail = tail_of(b->profile + "/browser.log");
    const std::string limit = address_limit();
    if (died && !limit.empty()) {
      *why = "the browser can't start under the address-space limit of " + limit + " (ulimit -v)";
    } else if (died) {
      *why = "the browser ended while starting" + (tail.empty() ? "" : ": " + tail);
    } else if (clock_type::now() >= until) {
      *why = "the browser did not start within " + std::to_string(start_seconds) + " s (" + page_why + ")" +
             (tail.empty() ? "" : ": " + tail);
    } else {
      *why = page_why;
    }
    end_browser(b.get());
    return nullptr;
  }
  track_tree(b.get());
  b->started.store(true);
  return b;
}

// The browser itself is asked now and then. While it does not answer (stopped, or given no
// time) that is said once, and its pages' silence is not put down to their movies; once it
// answers again they get a fresh start. False while it does not answer.
bool browser_answers(browser* b, int64_t t) {
  bool answered = false;
  {
    std::lock_guard<std::mutex> l(b->rm);
    if (b->ping_id != 0 && b->replies.erase(b->ping_id) != 0) {
      b->ping_id = 0;
      b->answered_ms = b->ping_ms;
      answered = true;
    }
  }
  if (b->ping_id == 0 && t - b->ping_ms >= 1000) {
    b->ping_ms = t;
    b->ping_id = send(b, "Browser.getVersion", json::object(), std::string(), true, true);
  }
  if (b->ping_id != 0 && t - b->ping_ms > stall_ms) {
    b->silent = true;
    // A busy machine keeps it silent for seconds while pages start: only a silence past that
    // is told.
    if (!b->silent_said && t - b->ping_ms > browser_silent_ms)
      say("flash: the player's browser does not answer (stopped, or given no time); the Flash rows stand still "
          "until it does");
    b->silent_said = b->silent_said || t - b->ping_ms > browser_silent_ms;
    return false;
  }
  if (answered && b->silent) {
    b->silent = false;
    if (b->silent_said) say("flash: the player's browser answers again");
    b->silent_said = false;
    std::lock_guard<std::mutex> l(b->rm);
    for (page& pg : b->pages) pg.alive_ms = t;
  }
  return true;
}

constexpr int64_t retire_ms = 10000;

// A row whose page has played its bound of movies (or -1), with b->rm held.
int renewal_due(browser* b) {
  for (int i = 0; i < plat_flash_instance_count; ++i) {
    const page& pg = b->pages[i];
    if (g_inst[i].created && pg.state == page_ready && pg.movies >= std::max(page_movies(), pg.renew_at)) return i;
  }
  return -1;
}

// The page made ahead for row `row` (whose page is `old`), on the warmer's thread: its start
// and its own movie in eight players take seconds on a busy machine. A page that fails to come
// is named, and the row plays on in its page for as many movies again before the next try.
void warm_spare(browser* b, int row, std::string old) {
  t_keeper = true;
  std::string why;
  if (!start_pages(b, {row}, clock_type::now() + std::chrono::seconds(start_seconds), &why, true)) {
    std::string context;
    bool yielded;
    {
      std::lock_guard<std::mutex> l(b->rm);
      context = b->spare.context;
      b->spare = page{};
      yielded = b->spare_yield;
      // One that gave way is made again once the row's page is up; one that failed after as
      // many movies again.
      if (b->pages[row].context == old && !yielded) b->pages[row].renew_at = b->pages[row].movies + page_movies();
    }
    if (!context.empty()) send(b, "Target.disposeBrowserContext", {{"browserContextId", context}}, std::string(), true);
    if (!yielded && !b->dead.load() && !keeper_quitting() && !engine_quits())
      say("flash: row %d: no fresh page for its next movies (%s); they play on in its page", row, why.c_str());
  }
  b->warming.store(false);
  // A broken page's row may take it now, or no row needs it any more.
  wake_keeper();
}

// The warm-up takes the machine's time for seconds: it starts once no row's movie chosen in the
// last spare_yield_ms waits for its page or its header, or spare_yield_ms after a row came due.
constexpr int64_t spare_yield_ms = 20000;

// A row's page is starting: made, or waiting to be, for the row's movie, or its first movie
// loading in it. The warm-up of a page made ahead takes the machine's time from it (a first
// movie took 20 s beside one against 12 s), so it starts only when none is, and gives way to
// one that starts meanwhile.
bool first_page_starts(browser* b) {
  std::lock_guard<std::mutex> n(g_names);
  std::lock_guard<std::mutex> l(b->rm);
  for (int i = 0; i < plat_flash_instance_count; ++i) {
    const instance& f = g_inst[i];
    const page& pg = b->pages[i];
    if (!f.created) continue;
    if (f.pending && pg.state == page_none) return true;
    if (pg.state == page_ready && pg.movies <= 1 && f.loading.load()) return true;
  }
  return false;
}

// The warm-up under way ends, giving way to a row's page (see first_page_starts); its page
// goes and is made again later.
void yield_spare(browser* b) {
  std::lock_guard<std::mutex> l(b->rm);
  if (b->spare.state == page_ready) return;
  b->spare_yield = true;
  b->spare_crashed = true;
  b->rcv.notify_all();
}

bool rows_load(int64_t t) {
  std::lock_guard<std::mutex> l(g_names);
  for (const instance& f : g_inst)
    if (f.created && (f.pending || f.loading.load()) && t - f.load_ms.load() < spare_yield_ms) return true;
  return false;
}

// While a row's page has played its bound of movies, a page is made ahead, one at a time: the
// next such row to load a movie plays it there (see renew_page) and its old page goes with
// what the player left in it. It warms on a thread of its own (see warm_spare), which the keeper
// starts and joins.
void make_spare(browser* b) {
  if (b->warming.load()) return;
  if (b->warmer.joinable()) b->warmer.join();
  const int64_t t = now_ms();
  const bool loads = rows_load(t);
  const bool starts = first_page_starts(b);
  int row;
  std::string old;
  {
    std::lock_guard<std::mutex> l(b->rm);
    if (b->dead.load() || !b->spare.context.empty() || b->spare.state != page_none) return;
    row = renewal_due(b);
    if (row < 0) {
      b->spare_due_ms = 0;
      return;
    }
    if (b->spare_due_ms == 0) b->spare_due_ms = t;
    if (starts || (loads && t - b->spare_due_ms < spare_yield_ms)) return;
    b->spare_due_ms = 0;
    old = b->pages[row].context;
    b->spare_crashed = false;
    b->spare_yield = false;
  }
  b->warming.store(true);
  b->warmer = std::thread(warm_spare, b, row, std::move(old));
}

// A load that takes longer than a healthy one does is named once (only while the browser
// answers: a browser that does not is named for that).
void name_slow_loads(int64_t t) {
  for (int i = 0; i < plat_flash_instance_count; ++i) {
    instance& f = g_inst[i];
    if (!f.created || f.slow_said.load() || f.meta_gen.load() == f.gen.load()) continue;
    const int32_t bound = g_slow_load_ms.load();
    if (t - f.load_ms.load() <= bound) continue;
    bool waits;
    {
      std::lock_guard<std::mutex> l(g_names);
      waits = !f.movie.empty() && (f.pending || f.loading.load());
    }
    if (!waits || f.slow_said.exchange(true)) continue;
    say("flash: row %d: %s is slow to load (over %d s); the other rows play on", i, movie_of(i).c_str(), bound / 1000);
  }
}

// Ends browser b and lets it go as the current one (a next movie starts a new one).
void drop_browser(const browser_ptr& b) {
  {
    std::lock_guard<std::mutex> l(g_browser_mutex);
    end_browser(b.get());
  }
  std::lock_guard<std::mutex> l(g_ptr_mutex);
  if (g_browser == b) g_browser.reset();
}

void keeper_pass() {
  browser_ptr b = current();
  if (b && b->dead.load()) {
    // Reaped at once: no zombie waits for the next movie.
    drop_browser(b);
    b.reset();
  }
  if (!b) {
    int32_t w = 0, h = 0;
    for (const instance& f : g_inst)
      if (f.created) w = f.w, h = f.h;
    if (w == 0 || !any_pending()) return;
    std::string why;
    browser_ptr nb = start_browser(w, h, &why);
    if (!nb && (keeper_quitting() || engine_quits())) return;
    if (!nb) {
      say("flash: can't start a new browser for the Flash rows: %s", why.c_str());
      std::lock_guard<std::mutex> l(g_names);
      for (instance& f : g_inst) f.pending = false;
      return;
    }
    {
      std::lock_guard<std::mutex> l(g_keeper_mutex);
      if (g_keeper_stop) {
        end_browser(nb.get());
        return;
      }
    }
    say("flash: a new browser plays the Flash rows");
    set_current(nb);
    b = nb;
  }
  // Pages: a broken one goes with its context; a row whose load waits for a page gets a fresh
  // one (only a broken page's row waits with no movie: its stuck picture goes with the load).
  std::vector<int> rows, adopted;
  std::vector<bool> fresh;
  std::vector<std::string> gone;
  std::vector<std::pair<int, int32_t>> answered;  // steps a page that goes will not answer
  {
    std::lock_guard<std::mutex> n(g_names);
    std::lock_guard<std::mutex> l(b->rm);
    for (auto it = b->retired.begin(); it != b->retired.end();) {
      instance& f = g_inst[it->row];
      // The new page's movie shows (its first picture came): the old page's end, which takes
      // the browser's time, no longer holds it up.
      const bool come = !f.created || f.front_gen.load() >= it->gen || f.gen.load() != it->gen;
      if ((!come || f.ticks_done.load() < it->ticks) && now_ms() - it->ms < retire_ms) {
        ++it;
        continue;
      }
      answered.emplace_back(it->row, it->ticks);
      gone.push_back(it->context);
      it = b->retired.erase(it);
    }
    for (int i = 0; i < plat_flash_instance_count; ++i) {
      page& pg = b->pages[i];
      const instance& f = g_inst[i];
      const bool broken = pg.state == page_failed;
      if (broken) {
        if (!pg.context.empty()) gone.push_back(pg.context);
        pg = page{};
        // A page made ahead takes its place at once.
        if (b->spare.state == page_ready && f.created && f.pending) {
          pg = std::move(b->spare);
          b->spare = page{};
          adopted.push_back(i);
        }
      }
      if (pg.state == page_none && pg.context.empty() && f.created && f.pending) {
        rows.push_back(i);
        fresh.push_back(broken);
      }
    }
    // A page made ahead that no row needs any more goes.
    if (b->spare.state == page_ready && renewal_due(b.get()) < 0) {
      gone.push_back(b->spare.context);
      b->spare = page{};
    }
  }
  for (const auto& [i, ticks] : answered) {
    instance& f = g_inst[i];
    {
      std::lock_guard<std::mutex> l(f.pm);
      if (f.ticks_done.load() < ticks) f.ticks_done.store(ticks);
    }
    f.tcv.notify_all();
  }
  if (b->warming.load() && first_page_starts(b.get())) yield_spare(b.get());
  for (const int i : adopted) adopt_spare(b.get(), i);
  for (const std::string& context : gone) {
    json r;
    wait_reply(b.get(), call(b.get(), "Target.disposeBrowserContext", {{"browserContextId", context}}),
               clock_type::now() + std::chrono::seconds(start_seconds), &r);
  }
  if (!rows.empty()) make_pages(b.get(), rows, fresh);
  apply_pending(b.get());
  make_spare(b.get());
  const int64_t t = now_ms();
  if (t - b->tree_ms.load() >= 5000 && !b->dead.load()) track_tree(b.get());
  if (!browser_answers(b.get(), t)) return;
  name_slow_loads(t);
  // A page silent while the browser answers (it answered a question put after the page had been
  // silent a while) is stuck: it takes no next movie. Only a silence past what a busy machine
  // gives is named: after its movie's header was read, a script of the movie that runs on holds
  // the page, named once; before, the loading of the movie does, named when the load is slow
  // (see name_slow_loads).
  for (int i = 0; i < plat_flash_instance_count; ++i) {
    const instance& f = g_inst[i];
    const bool loads = f.meta_gen.load() != f.gen.load();
    bool stalled = false, back = false;
    {
      std::lock_guard<std::mutex> l(b->rm);
      page& pg = b->pages[i];
      if (pg.state != page_ready) continue;
      const int64_t silent = t - pg.alive_ms, unanswered = b->answered_ms - pg.alive_ms;
      if (silent > stall_ms && unanswered > stall_ms) pg.stall_said = true;
      if (pg.stall_said && !loads && !pg.stall_named && silent > page_silent_ms && unanswered > page_silent_ms)
        stalled = pg.stall_named = true;
      if (silent <= stall_ms && pg.stall_said) {
        pg.stall_said = false;
        back = pg.stall_named;
        pg.stall_named = false;
      }
    }
    if (stalled && f.created)
      say("flash: row %d: the player of %s does not answer (a script of the movie runs on); the other rows "
          "play on",
          i, movie_of(i).c_str());
    if (back && f.created) say("flash: row %d: the player of %s answers again", i, movie_of(i).c_str());
  }
}

void keeper_main() {
  t_keeper = true;
  auto last_pass = clock_type::now();
  for (;;) {
    {
      std::unique_lock<std::mutex> l(g_keeper_mutex);
      // In slices: a quit (a signal's flag, which wakes nobody) is seen within one.
      g_keeper_cv.wait_for(l, std::chrono::milliseconds(50), [] { return g_keeper_stop || g_keeper_wake; });
      if (g_keeper_stop) return;
      if (!g_keeper_wake && clock_type::now() - last_pass < std::chrono::milliseconds(250) && !engine_quits()) continue;
      g_keeper_wake = false;
    }
    last_pass = clock_type::now();
    // A quitting engine keeps nothing of the browser: it is killed, reaped and its profile removed
    // at once, while the engine ends its export and the rest, not after them. No new one starts.
    if (engine_quits()) {
      if (browser_ptr b = current()) drop_browser(b);
      continue;
    }
    keeper_pass();
  }
}

void start_keeper() {
  std::lock_guard<std::mutex> l(g_keeper_mutex);
  if (g_keeper.joinable()) return;
  g_keeper_stop = false;
  g_keeper_quit.store(false);
  g_keeper = std::thread(keeper_main);
}

void stop_keeper() {
  {
    std::lock_guard<std::mutex> l(g_keeper_mutex);
    g_keeper_stop = true;
    g_keeper_quit.store(true);
  }
  g_keeper_cv.notify_all();
  if (g_keeper.joinable() && g_keeper.get_id() != std::this_thread::get_id()) g_keeper.join();
}

// With g_browser_mutex held, the keeper stopped.
void stop_browser_locked() {
  browser_ptr b;
  {
    std::lock_guard<std::mutex> l(g_ptr_mutex);
    b = std::move(g_browser);
    g_browser.reset();
  }
  if (b) end_browser(b.get());
  drain_reaper();
}

void end_module() {
  const int64_t start = now_ms();
  // On a quit the keeper may be ending the browser still.
  timed("the keeper (which ends the browser on a quit)", [] { stop_keeper(); });
  {
    std::lock_guard<std::mutex> l(g_browser_mutex);
    stop_browser_locked();
  }
  name_end_waits(start);
}

// At the engine's end, if no shutdown came first.
struct at_exit {
  ~at_exit() { end_module(); }
} g_at_exit;

browser_ptr live(int32_t i) {
  if (i < 0 || i >= plat_flash_instance_count || !g_inst[i].created) return nullptr;
  browser_ptr b = current();
  return b && !b->dead.load() ? b : nullptr;
}

std::atomic<int32_t> g_page_movies{page_movies_default};

int32_t page_movies() { return g_page_movies.load(); }

// The load that follows goes to the new page; steps the old page has not answered yet are
// still answered there, with the pictures of the movie that goes (see on_frame), so an export
// shows the same frames whichever page a movie plays in.
void renew_page(browser* b, int32_t i) {
  {
    std::lock_guard<std::mutex> l(b->rm);
    page& pg = b->pages[i];
    if (b->spare.state != page_ready || pg.state != page_ready || pg.movies < page_movies()) return;
    // The load that follows (with f.lm held) is the row's next generation.
    b->retired.push_back({pg.context, pg.session, i, g_inst[i].gen.load() + 1, g_inst[i].ticks_sent.load(), now_ms()});
    pg = std::move(b->spare);
    b->spare = page{};
  }
  adopt_spare(b, i);
  wake_keeper();
}

void adopt_spare(browser* b, int32_t i) {
  std::string files;
  {
    std::lock_guard<std::mutex> l(b->rm);
    b->pages[i].alive_ms = now_ms();
    files = b->player_files;
  }
  run_js(b, i,
         "sorm.setup(" + std::to_string(i) + "," + std::to_string(b->w) + "," + std::to_string(b->h) + "," + files + ")",
         true);
  send_view(b, i);
  if (g_inst[i].stepped.load()) run_js(b, i, "sorm.clock(1)", true);
}
}  // namespace plat_flash_impl

void plat_flash_set_page_memory(int64_t bytes) {
  plat_flash_impl::g_page_memory.store(bytes > 0 ? bytes : plat_flash_impl::page_memory_default);
}

void plat_flash_set_page_movies(int32_t n) {
  plat_flash_impl::g_page_movies.store(n > 0 ? n : plat_flash_impl::page_movies_default);
}

int32_t plat_flash_movies_in_page(int32_t i) {
  using namespace plat_flash_impl;
  const browser_ptr b = live(i);
  if (!b) return 0;
  std::lock_guard<std::mutex> l(b->rm);
  return b->pages[i].state == page_ready ? b->pages[i].movies : 0;
}
