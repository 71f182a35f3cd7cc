// The Flash module's table: the calls the engine makes, the view's arithmetic, and what the
// module's files share (its log, its files, base64).
#include "platform/plat_flash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/plat_flash_impl.h"
#include "platform/plat_process.h"

namespace fs = std::filesystem;

namespace plat_flash_impl {

void say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void say(const char* fmt, ...) {
  plat_flash_log_fn fn;
  {
    std::lock_guard<std::mutex> l(g_cfg_mutex);
    fn = g_log;
  }
  if (!fn) return;
  char line[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  fn(line);
}

bool engine_quits() {
  const plat_flash_quit_fn fn = g_quit.load(std::memory_order_acquire);
  return fn && fn();
}

// ---- files ----

// A regular file of at most `cap` bytes, read whole; opened without blocking, so a FIFO in its
// place is refused instead of waited on. Empty reason: read.
std::string read_file(const std::string& path, int64_t cap, std::string* data) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat st {};
  std::string why;
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
  } else if (st.st_size > cap) {
    why = "larger than " + std::to_string(cap >> 20) + " MB";
  } else {
    // A /proc file reports no size: it is read to its end, up to the cap.
    const bool sized = st.st_size > 0;
    data->resize(static_cast<size_t>(sized ? st.st_size : std::min<int64_t>(cap, 4096)));
    size_t got = 0;
    for (;;) {
      if (got == data->size()) {
        if (sized || static_cast<int64_t>(got) >= cap) break;
        data->resize(static_cast<size_t>(std::min<int64_t>(cap, static_cast<int64_t>(got) * 2)));
      }
      const ssize_t n = ::read(fd, data->data() + got, data->size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    data->resize(got);
  }
  ::close(fd);
  return why;
}

std::string player_dir() {
  {
    std::lock_guard<std::mutex> l(g_cfg_mutex);
    if (!g_player_dir.empty()) return g_player_dir;
  }
  const std::string exe = plat_exe_path();
  if (!exe.empty()) {
    const fs::path beside = fs::path(exe).parent_path() / "ruffle";
    std::error_code ec;
    if (fs::is_regular_file(beside / "ruffle.js", ec)) return beside.string();
  }
  std::error_code ec;
  return (fs::current_path(ec) / "ruffle").string();
}

std::string browser_program() {
  {
    std::lock_guard<std::mutex> l(g_cfg_mutex);
    if (!g_browser_path.empty()) return g_browser_path;
  }
  return "/usr/lib/chromium/chromium";
}

// "0.6.0" -> 0 << 16 | 6; -1 when the files are not there.
int32_t read_version(const std::string& dir, std::string* why) {
  std::string text;
  std::string err = read_file(dir + "/ruffle.js", max_player_file, &text);
  if (err.empty()) err = read_file(dir + "/package.json", 1 << 20, &text);
  if (!err.empty()) {
    if (why) *why = "the Flash player's files are missing in " + dir + " (" + err + ")";
    return -1;
  }
  const json j = json::parse(text, nullptr, false);
  int major = -1, minor = -1;
  if (j.is_object()) {
    const auto v = j.find("version");
    if (v != j.end() && v->is_string())
      if (std::sscanf(v->get_ref<const std::string&>().c_str(), "%d.%d", &major, &minor) != 2)
        major = -1;
  }
  if (major < 0 || minor < 0 || major > 0x7FFF || minor > 0xFFFF) {
    if (why) *why = "the Flash player's package.json in " + dir + " names no version";
    return -1;
  }
  return major << 16 | minor;
}

// ---- base64 ----

void base64_append(std::string* out, const uint8_t* p, size_t n) {
  static const char t[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const size_t at = out->size();
  out->resize(at + (n + 2) / 3 * 4);
  char* o = out->data() + at;
  size_t i = 0;
  for (; i + 3 <= n; i += 3, o += 4) {
    const uint32_t v = p[i] << 16 | p[i + 1] << 8 | p[i + 2];
    o[0] = t[v >> 18];
    o[1] = t[v >> 12 & 63];
    o[2] = t[v >> 6 & 63];
    o[3] = t[v & 63];
  }
  if (i < n) {
    const uint32_t v = p[i] << 16 | (i + 1 < n ? p[i + 1] << 8 : 0);
    o[0] = t[v >> 18];
    o[1] = t[v >> 12 & 63];
    o[2] = i + 1 < n ? t[v >> 6 & 63] : '=';
    o[3] = '=';
  }
}

// Decodes exactly `n` bytes into out; false on a bad character or a length that differs.
bool base64_decode(const char* s, size_t len, uint8_t* out, size_t n) {
  static const auto table = [] {
    std::array<int8_t, 256> t{};
    t.fill(-1);
    const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) t[static_cast<uint8_t>(a[i])] = static_cast<int8_t>(i);
    return t;
  }();
  while (len > 0 && s[len - 1] == '=') --len;
  if (len % 4 == 1 || len / 4 * 3 + (len % 4 ? len % 4 - 1 : 0) != n) return false;
  size_t o = 0, i = 0;
  for (; i + 4 <= len; i += 4) {
    const int a = table[static_cast<uint8_t>(s[i])], b = table[static_cast<uint8_t>(s[i + 1])];
    const int c = table[static_cast<uint8_t>(s[i + 2])], d = table[static_cast<uint8_t>(s[i + 3])];
    if ((a | b | c | d) < 0) return false;
    const uint32_t v = static_cast<uint32_t>(a << 18 | b << 12 | c << 6 | d);
    out[o++] = static_cast<uint8_t>(v >> 16);
    out[o++] = static_cast<uint8_t>(v >> 8);
    out[o++] = static_cast<uint8_t>(v);
  }
  if (i < len) {
    int v = 0;
    for (size_t k = 0; k < 4; ++k) {
      const int c = k < len - i ? table[static_cast<uint8_t>(s[i + k])] : 0;
      if (c < 0) return false;
      v = v << 6 | c;
    }
    out[o++] = static_cast<uint8_t>(v >> 16);
    if (len - i == 3) out[o++] = static_cast<uint8_t>(v >> 8);
  }
  return o == n;
}
}  // namespace plat_flash_impl

using namespace plat_flash_impl;

// ---- view ----

plat_flash_view plat_flash_view_reset(int32_t width, int32_t height) {
  plat_flash_view v;
  v.cx = width / 2.0;
  v.cy = height / 2.0;
  return v;
}

namespace {
// The view stays inside the movie when it is enlarged; a reduced movie stays inside the view.
void clamp_centre(plat_flash_view* v, int32_t width, int32_t height) {
  const auto clamp_axis = [m = v->m](double c, double size) {
    const double half = size / (2.0 * m);
    const double lo = std::min(half, size - half), hi = std::max(half, size - half);
    return std::clamp(c, lo, hi);
  };
  v->cx = clamp_axis(v->cx, width);
  v->cy = clamp_axis(v->cy, height);
}
}  // namespace

void plat_flash_view_zoom(plat_flash_view* v, int32_t width, int32_t height, int32_t factor) {
  if (factor <= 0) {
    *v = plat_flash_view_reset(width, height);
    return;
  }
  v->m = std::clamp(v->m * 100.0 / factor, 1.0 / 64.0, plat_flash_max_zoom);
  clamp_centre(v, width, height);
}

void plat_flash_view_pan(plat_flash_view* v, int32_t width, int32_t height, int32_t dx, int32_t dy) {
  v->cx += dx / v->m;
  v->cy += dy / v->m;
  clamp_centre(v, width, height);
}

plat_flash_place plat_flash_view_place(const plat_flash_view& v, int32_t width, int32_t height) {
  plat_flash_place p;
  p.ew = std::max(1, static_cast<int32_t>(std::lround(width * v.m)));
  p.eh = std::max(1, static_cast<int32_t>(std::lround(height * v.m)));
  p.ox = static_cast<int32_t>(std::lround(width / 2.0 - v.cx * v.m));
  p.oy = static_cast<int32_t>(std::lround(height / 2.0 - v.cy * v.m));
  return p;
}

// ---- the table ----

void plat_flash_set_log(plat_flash_log_fn fn) {
  std::lock_guard<std::mutex> l(g_cfg_mutex);
  g_log = fn;
}

void plat_flash_set_quit(plat_flash_quit_fn fn) { g_quit.store(fn, std::memory_order_release); }

void plat_flash_set_player_dir(const char* dir) {
  std::lock_guard<std::mutex> l(g_cfg_mutex);
  g_player_dir = dir ? dir : "";
}

void plat_flash_set_browser(const char* path) {
  std::lock_guard<std::mutex> l(g_cfg_mutex);
  g_browser_path = path ? path : "";
}

int32_t plat_flash_version() {
  std::string why;
  const int32_t v = read_version(player_dir(), &why);
  if (v < 0) say("flash: %s", why.c_str());
  return v;
}

int32_t plat_flash_player_version() { return emulated_flash; }

namespace {
std::atomic<int32_t> g_step_wait_ms{tick_wait_ms};

// The picture of row i's last step before it is read: waited for until that step is due; a
// player that does not answer by then is named once and not waited for again until it answers.
void await_step(int32_t i) {
  instance& f = g_inst[i];
  if (!f.stepped.load() || f.tick_late.load()) return;
  std::unique_lock<std::mutex> l(f.pm);
  const int32_t n = f.ticks_sent.load();
  const clock_type::time_point due{std::chrono::milliseconds(f.tick_due.load())};
  const auto answered = [&f, n] { return f.ticks_done.load() >= n; };
  // In slices: a quit (a signal's flag, which wakes nobody) ends the wait within one.
  for (;;) {
    if (answered() || engine_quits()) return;
    const auto now = clock_type::now();
    if (now >= due) break;
    f.tcv.wait_until(l, std::min(due, now + std::chrono::milliseconds(20)), answered);
  }
  l.unlock();
  if (f.tick_late.exchange(true)) return;
  say("flash: row %d: the player of %s did not answer an export frame in time; the export goes on without it", i,
      movie_of(i).c_str());
}

// A new instance's pictures and state, all empty.
void set_up(instance& f, int32_t width, int32_t height) {
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  f.w = width;
  f.h = height;
  {
    std::lock_guard<std::mutex> l(f.vm);
    f.view = plat_flash_view_reset(width, height);
    f.mouse_x = f.mouse_y = f.mouse_b = -1;
  }
  f.last_read = 0;
  f.total_frames.store(0);
  f.bg_override.store(-1);
  f.stepped.store(false);
  f.tick_late.store(false);
  f.loading.store(false);
  f.rgba.assign(n, 0u);
  f.work.assign(n, 0u);
  f.built_gen = -1;
  f.gx = f.gy = f.gw = f.gh = 0;
  f.premultiplied = false;
  f.bg_movie = -1;
  f.bg_used = 0;
  {
    std::lock_guard<std::mutex> pl(f.pm);
    f.shown[0].assign(n, 0u);
    f.shown[1].assign(n, 0u);
    f.front = 0;
    f.ticks_done.store(f.ticks_sent.load());
  }
  {
    std::lock_guard<std::mutex> l(g_names);
    f.movie.clear();
    f.pending = false;
    f.pending_url.clear();
  }
  {
    std::lock_guard<std::mutex> order(f.lm);
    f.owed.clear();
  }
  f.seq.store(0);
  f.cut_gen.store(f.gen.load());
  f.created = true;
}

bool size_fits(int32_t width, int32_t height) {
  return width > 0 && height > 0 && width <= 8192 && height <= 8192;
}

// A start that failed: the instances after the first do not try (and say) it again until the
// instances are destroyed.
bool g_start_failed = false;
}  // namespace

int32_t plat_flash_create(int32_t i, int32_t width, int32_t height) {
  if (i < 0 || i >= plat_flash_instance_count || !size_fits(width, height)) return 0;
  browser_ptr b = current();
  if (b && (b->dead.load() || b->w != width || b->h != height)) {
    bool any = false;
    for (const instance& f : g_inst) any = any || f.created;
    if (any && !b->dead.load()) return 0;  // one size for all four
    stop_keeper();
    std::lock_guard<std::mutex> l(g_browser_mutex);
    stop_browser_locked();
    b = nullptr;
  }
  if (!b) {
    if (g_start_failed) return 0;
    stop_keeper();
    std::lock_guard<std::mutex> l(g_browser_mutex);
    for (instance& f : g_inst) f.created = false;
    std::string why;
    b = start_browser(width, height, &why);
    if (!b) {
      g_start_failed = true;
      // A start given up for a quit needs no line.
      if (!engine_quits()) say("flash: %s", why.c_str());
      return 0;
    }
    set_current(b);
  }
  start_keeper();
  instance& f = g_inst[i];
  if (f.created) {
    // Set up again while the browser runs: no movie, the view and pointer as new.
    std::lock_guard<std::mutex> order(f.lm);
    f.total_frames.store(0);
    f.bg_override.store(-1);
    {
      std::lock_guard<std::mutex> l(g_names);
      f.movie.clear();
      f.pending = false;
    }
    do_load(b.get(), i, "file://");
    return 1;
  }
  set_up(f, width, height);
  return 1;
}

int32_t plat_flash_feed(int32_t i, int32_t width, int32_t height, const uint32_t* rgb) {
  if (i < 0 || i >= plat_flash_instance_count || !size_fits(width, height) || !rgb) return 0;
  if (current()) return 0;  // the pictures are the browser's reader's then
  instance& f = g_inst[i];
  if (!f.created) set_up(f, width, height);
  if (f.w != width || f.h != height) return 0;
  std::copy(rgb, rgb + f.work.size(), f.work.begin());
  f.built_gen = f.gen.load();
  publish(f);
  return 1;
}

void plat_flash_destroy(int32_t i) {
  if (i < 0 || i >= plat_flash_instance_count) return;
  g_start_failed = false;
  browser_ptr b = current();
  if (b && !b->dead.load() && g_inst[i].created) {
    std::lock_guard<std::mutex> order(g_inst[i].lm);
    do_load(b.get(), i, "file://");
  }
  g_inst[i].created = false;
  drop_owed(i);
  bool any = false;
  for (const instance& f : g_inst) any = any || f.created;
  if (any) return;
  end_module();
}

void plat_flash_load(int32_t i, const char* url) {
  if (i < 0 || i >= plat_flash_instance_count || !g_inst[i].created || !url) return;
  const std::string u = url;
  instance& f = g_inst[i];
  std::lock_guard<std::mutex> order(f.lm);
  f.load_ms.store(now_ms());
  f.slow_said.store(false);
  {
    std::lock_guard<std::mutex> l(g_names);
    f.movie = u == "file://" ? std::string() : u.substr(u.compare(0, 7, "file://") == 0 ? 7 : 0);
    f.pending = false;
  }
  browser_ptr b = live(i);
  bool stalled = false, none = false;
  if (b) {
    // A page held by a movie's script that runs on takes no new movie: a fresh one comes. One
    // silent while its movie loads (a player starting on a busy machine) takes it: a fresh page
    // would start the player all over again.
    std::lock_guard<std::mutex> l(b->rm);
    page& pg = b->pages[i];
    if (pg.state == page_ready && pg.stall_said && (!f.loading.load() || now_ms() - pg.alive_ms > load_silent_ms)) {
      pg.state = page_failed;
      stalled = true;
    }
    none = pg.state == page_none;
  }
  if (stalled) release_ticks(f);
  if (b && !stalled && !session_of(b.get(), i).empty()) {
    renew_page(b.get(), i);
    do_load(b.get(), i, u);
    return;
  }
  // No page now (the row's first comes with its first movie, a fresh one is on its way, or the
  // browser ended): the load waits for it. No movie needs no page. A generation of its own: the
  // old movie's pictures, which its page may still send, are not taken for the new one's.
  f.total_frames.store(0);
  const int32_t gen = f.gen.fetch_add(1) + 1;
  if (u == "file://") f.cut_gen.store(gen);
  if (u == "file://" && (!b || none)) return;
  {
    std::lock_guard<std::mutex> l(g_names);
    f.pending = true;
    f.pending_url = u;
  }
  wake_keeper();
}

void plat_flash_play(int32_t i) {
  if (browser_ptr b = live(i)) run_js(b.get(), i, "sorm.play(" + std::to_string(i) + ")");
}

void plat_flash_stop(int32_t i) {
  if (browser_ptr b = live(i)) run_js(b.get(), i, "sorm.stop(" + std::to_string(i) + ")");
}

int32_t plat_flash_current_frame(int32_t i) {
  if (i < 0 || i >= plat_flash_instance_count || !g_inst[i].created) return 0;
  await_step(i);
  const int32_t seq = g_inst[i].seq.load();
  g_inst[i].last_read.store(seq);
  return seq;
}

void plat_flash_goto_frame(int32_t i, int32_t frame) {
  browser_ptr b = live(i);
  if (!b) return;
  const int32_t last = g_inst[i].last_read.load();
  if (frame == last) return;
  run_js(b.get(), i, "sorm.step(" + std::to_string(i) + "," + (frame > last ? "true" : "false") + ")");
}

int32_t plat_flash_total_frames(int32_t i) {
  if (i < 0 || i >= plat_flash_instance_count || !g_inst[i].created) return 0;
  return g_inst[i].total_frames.load();
}

void plat_flash_zoom(int32_t i, int32_t factor) {
  if (i < 0 || i >= plat_flash_instance_count || !g_inst[i].created) return;
  {
    std::lock_guard<std::mutex> l(g_inst[i].vm);
    plat_flash_view_zoom(&g_inst[i].view, g_inst[i].w, g_inst[i].h, factor);
  }
  if (browser_ptr b = live(i)) send_view(b.get(), i);
}

void plat_flash_pan(int32_t i, int32_t dx, int32_t dy) {
  if (i < 0 || i >= plat_flash_instance_count || !g_inst[i].created) return;
  {
    std::lock_guard<std::mutex> l(g_inst[i].vm);
    plat_flash_view_pan(&g_inst[i].view, g_inst[i].w, g_inst[i].h, dx, dy);
  }
  if (browser_ptr b = live(i)) send_view(b.get(), i);
}

void plat_flash_bgcolor(int32_t i, int32_t rgb) {
  if (i < 0 || i >= plat_flash_instance_count || !g_inst[i].created) return;
  g_inst[i].bg_override.store(rgb < 0 ? -1 : (rgb & 0xFFFFFF));
  // The page sends its whole picture again; the reader composes it over the new colour.
  if (browser_ptr b = live(i)) run_js(b.get(), i, "sorm.refresh(" + std::to_string(i) + ")");
}

void plat_flash_mouse(int32_t i, int32_t x, int32_t y, int32_t buttons) {
  browser_ptr b = live(i);
  if (!b) return;
  instance& f = g_inst[i];
  {
    std::lock_guard<std::mutex> l(f.vm);
    if (x == f.mouse_x && y == f.mouse_y && buttons == f.mouse_b) return;
    f.mouse_x = x;
    f.mouse_y = y;
    f.mouse_b = buttons;
  }
  run_js(b.get(), i, "sorm.mouse(" + std::to_string(i) + "," + std::to_string(x) + "," + std::to_string(y) + "," +
                         std::to_string(buttons) + ")");
}

void plat_flash_set_step_wait(int32_t ms) { g_step_wait_ms.store(ms > 0 ? ms : tick_wait_ms); }

void plat_flash_set_slow_load(int32_t ms) { g_slow_load_ms.store(ms > 0 ? ms : slow_load_ms); }

void plat_flash_advance(int32_t i, int32_t ms) {
  if (i < 0 || i >= plat_flash_instance_count || !g_inst[i].created) return;
  instance& f = g_inst[i];
  browser_ptr b = live(i);
  if (ms <= 0) {
    if (f.stepped.exchange(false)) {
      if (b) run_js(b.get(), i, "sorm.clock(0)", true);
      drop_owed(i);
    }
    return;
  }
  // A page made from now on comes stepped (see make_pages).
  const bool was = f.stepped.exchange(true);
  std::lock_guard<std::mutex> order(f.lm);
  bool coming;
  {
    std::lock_guard<std::mutex> l(g_names);
    coming = f.pending;
  }
  const std::string session = b ? session_of(b.get(), i) : std::string();
  if (!was && !session.empty()) run_js(b.get(), i, "sorm.clock(1)", true);
  const int32_t n = f.ticks_sent.fetch_add(1) + 1;
  // All the rows' steps of an export frame go out before any is waited for, each due one wait
  // from now: a stalled browser holds the frame that long once, not once a row. A movie that
  // loads (four pages starting players on a busy machine take a while) is given longer.
  const int32_t wait = g_step_wait_ms.load();
  f.tick_due.store(now_ms() + (coming || f.loading.load() ? std::max(wait, load_wait_ms) : wait));
  if (coming) {
    // The row's movie waits for its page: the step goes after the load, so the movie's clock
    // starts at its first step however long the page took.
    f.owed.emplace_back(n, ms);
    return;
  }
  f.owed.clear();  // a page that was to come and did not
  if (session.empty()) {
    release_ticks(f);  // no page, none coming: no picture to wait for
    return;
  }
  run_js(b.get(), i, "sorm.tick(" + std::to_string(i) + "," + std::to_string(n) + "," + std::to_string(ms) + ")",
         true);
}

void plat_flash_draw(int32_t i, uint32_t* bits, int32_t width, int32_t height) {
  if (i < 0 || i >= plat_flash_instance_count || !bits) return;
  instance& f = g_inst[i];
  if (!f.created || width != f.w || height != f.h) return;
  await_step(i);
  std::lock_guard<std::mutex> l(f.pm);
  const size_t w = static_cast<size_t>(width);
  // The movie before the one loaded last shows until the new one's first picture; a picture
  // from before a load of no movie does not.
  if (f.front_gen.load() < f.cut_gen.load()) {
    std::fill(bits, bits + w * static_cast<size_t>(height), 0u);
    return;
  }
  const std::vector<uint32_t>& src = f.shown[f.front];
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(bits + static_cast<size_t>(height - 1 - y) * w, src.data() + static_cast<size_t>(y) * w, w * 4);
}

bool plat_flash_decode_band(const char* text, size_t len, uint32_t* out, size_t n) {
  if (!text || !out) return false;
  size_t chars = len;
  while (chars > 0 && text[chars - 1] == '=') --chars;
  if (chars % 4 == 1) return false;
  std::vector<uint8_t> bytes(chars / 4 * 3 + (chars % 4 ? chars % 4 - 1 : 0));
  return base64_decode(text, len, bytes.data(), bytes.size()) && unpack_runs(bytes, out, n);
}


int64_t plat_flash_browser_pid() {
  const browser_ptr b = current();
  return b && !b->dead.load() ? b->pid : 0;
}
