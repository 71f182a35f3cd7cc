#include "platform/plat_flash.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_flash_page.h"
#include "platform/plat_http.h"
#include "platform/plat_process.h"
#include "platform/plat_unpack.h"

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {
// The pages' own origin: a name that resolves nowhere, so only this module can answer it.
constexpr char origin[] = "http://sormplayer.invalid/";
constexpr int32_t start_seconds = 20;        // browser up and pages loaded
constexpr int64_t max_player_file = 64 << 20;
constexpr int64_t max_served_file = 64 << 20;     // one answer to a request of a movie
constexpr int64_t max_row_in_flight = 96 << 20;   // answers of one row not yet in the pipe
constexpr int64_t max_all_in_flight = 160 << 20;  // of all rows
constexpr int64_t max_row_per_second = 128 << 20; // what one row's movie may be served a second
constexpr size_t max_message = 96u << 20;    // one message from the browser
constexpr size_t max_queue = 512;            // commands waiting for the browser
constexpr int32_t emulated_flash = 32 << 16;
constexpr int32_t stall_ms = 3000;           // a page silent this long is stuck
constexpr int32_t tick_wait_ms = 30000;      // an export frame's wait for its picture (a first load too)
constexpr int32_t http_timeout_ms = 20000;

using clock_type = std::chrono::steady_clock;

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now().time_since_epoch()).count();
}

std::mutex g_cfg_mutex;
plat_flash_log_fn g_log = nullptr;
std::string g_player_dir, g_browser_path;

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

std::string percent_decode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<uint8_t>(s[i + 1])) &&
        std::isxdigit(static_cast<uint8_t>(s[i + 2]))) {
      const auto hex = [](char c) { return std::isdigit(static_cast<uint8_t>(c)) ? c - '0' : (c | 32) - 'a' + 10; };
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string percent_encode(const std::string& s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : s) {
    const auto c = static_cast<uint8_t>(ch);
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// "http://host:port/..." -> "http://host:port" (lower-case host); empty when not http.
std::string http_origin(const std::string& url) {
  if (url.compare(0, 7, "http://") != 0) return std::string();
  const size_t end = url.find_first_of("/?#", 7);
  std::string host = url.substr(7, end == std::string::npos ? std::string::npos : end - 7);
  if (host.empty() || host.find('@') != std::string::npos) return std::string();
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<uint8_t>(c)));
  return "http://" + host;
}

// ---- instances ----

struct instance {
  std::atomic<bool> created{false};
  int32_t w = 0, h = 0;
  // The view and the pointer (under vm: the keeper hands a fresh page its view and load).
  std::mutex vm;
  plat_flash_view view;
  std::atomic<int32_t> last_read{0};
  int32_t mouse_x = -1, mouse_y = -1, mouse_b = -1;
  std::atomic<int32_t> gen{0};
  std::atomic<int32_t> total_frames{0};
  std::atomic<int32_t> bg_override{-1};
  // The engine's clock drives the player's (an export): steps sent and answered.
  std::atomic<bool> stepped{false};
  std::atomic<int32_t> ticks_sent{0}, ticks_done{0};
  std::atomic<bool> tick_late{false};
  // Loads handed to the page one at a time, in the order they came (before g_names).
  std::mutex lm;
  // The movie's name for lines, and a load waiting for a page or a browser (under g_names).
  std::string movie;
  std::string pending_url;
  bool pending = false;
  // Reader side: the canvas as read (RGBA bytes), the rectangle it covers, and the picture
  // composed over the background.
  std::vector<uint32_t> rgba, work;
  int32_t built_gen = -1;
  int32_t gx = 0, gy = 0, gw = 0, gh = 0;
  bool premultiplied = false;  // how rgba holds its alpha
  int32_t bg_movie = -1;
  int32_t bg_used = 0;
  // Shared: two composed pictures; draw copies the front one.
  std::mutex pm;
  std::condition_variable tcv;  // an answered step (with pm)
  std::vector<uint32_t> shown[2];
  int front = 0;
  std::atomic<int32_t> seq{0};
};
instance g_inst[plat_flash_instance_count];
std::mutex g_names;  // instance::movie, pending_url, pending

std::string movie_of(int32_t i) {
  std::lock_guard<std::mutex> l(g_names);
  return g_inst[i].movie.empty() ? std::string("its movie") : g_inst[i].movie;
}

// One canvas pixel (RGBA bytes, straight or premultiplied alpha) over the background.
template <bool premultiplied>
uint32_t compose(uint32_t rgba, uint32_t bg) {
  const uint32_t r = rgba & 255, g = rgba >> 8 & 255, b = rgba >> 16 & 255, a = rgba >> 24;
  if (a == 255) return r << 16 | g << 8 | b;
  const uint32_t br = bg >> 16 & 255, bgg = bg >> 8 & 255, bb = bg & 255;
  if (a == 0 && !premultiplied) return br << 16 | bgg << 8 | bb;
  const auto mix = [a](uint32_t c, uint32_t under) {
    return premultiplied ? std::min(255u, c + (under * (255 - a) + 127) / 255)
                         : (c * a + under * (255 - a) + 127) / 255;
  };
  return mix(r, br) << 16 | mix(g, bgg) << 8 | mix(b, bb);
}

void compose_rows(instance& f, int32_t y0, int32_t y1) {
  const uint32_t bg = static_cast<uint32_t>(f.bg_used);
  for (int32_t y = y0; y < y1; ++y) {
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(f.w);
    if (f.premultiplied) {
      for (int32_t x = 0; x < f.w; ++x) f.work[row + x] = compose<true>(f.rgba[row + x], bg);
    } else {
      for (int32_t x = 0; x < f.w; ++x) f.work[row + x] = compose<false>(f.rgba[row + x], bg);
    }
  }
}

void publish(instance& f) {
  std::vector<uint32_t>* back;
  {
    std::lock_guard<std::mutex> l(f.pm);
    back = &f.shown[f.front ^ 1];
  }
  // Only draw reads the front picture, under the lock; the back one is this thread's.
  std::copy(f.work.begin(), f.work.end(), back->begin());
  {
    std::lock_guard<std::mutex> l(f.pm);
    f.front ^= 1;
  }
  f.seq.fetch_add(1);
}

int32_t background_of(const instance& f) {
  const int32_t o = f.bg_override.load();
  if (o >= 0) return o & 0xFFFFFF;
  return f.bg_movie >= 0 ? f.bg_movie : 0;
}

// A new movie (or none): the old picture goes at once.
void clear_picture(instance& f, int32_t gen) {
  f.built_gen = gen;
  f.bg_movie = -1;
  f.gx = f.gy = f.gw = f.gh = 0;
  std::fill(f.rgba.begin(), f.rgba.end(), 0u);
  f.bg_used = 0;
  std::fill(f.work.begin(), f.work.end(), 0u);
  publish(f);
}

// Steps the page will not answer (its page or browser went): nobody waits for them.
void release_ticks(instance& f) {
  {
    std::lock_guard<std::mutex> l(f.pm);
    f.ticks_done.store(f.ticks_sent.load());
  }
  f.tcv.notify_all();
}

// ---- the browser ----

// One row's page: a browser context of its own, so a renderer process of its own.
enum page_state { page_none, page_ready, page_failed };
struct page {
  std::string context, target, session;
  page_state state = page_none;
  bool loaded = false;       // its load event came
  int64_t alive_ms = 0;      // when it was last heard from
  bool stall_said = false;
  std::string broken_why;
};

struct out_msg {
  std::string text;
  int64_t bytes = 0;  // counted in flight until written
  int row = -1;
};

struct serve_job {
  int row = -1;
  int32_t gen = 0;
  std::string session, request_id;
  std::string file;  // a file to read, or
  std::string url;   // a web address to fetch
  std::string type;
  int64_t cap = 0;
  bool movie = false;  // a movie's own request (counted against its row)
  bool pack = false;   // a player's file sent packed
  std::string shown;   // the name lines give it
};

struct browser {
  pid_t pid = 0;
  int to_fd = -1, from_fd = -1;
  std::string profile;
  int32_t w = 0, h = 0;
  std::atomic<int64_t> next_id{1};
  std::atomic<bool> dead{false};
  std::atomic<bool> closing{false};
  bool ended = false;  // end_browser ran (under g_browser_mutex or the keeper)
  std::thread reader, writer, server;
  // Outgoing messages.
  std::mutex qm;
  std::condition_variable qcv;
  std::deque<out_msg> queue;
  bool stop_writer = false;
  bool dropped_said = false;
  // Replies the start-up waits for, the pages, and the start-up's events.
  std::mutex rm;
  std::condition_variable rcv;
  std::set<int64_t> wanted;
  std::map<int64_t, json> replies;
  page pages[plat_flash_instance_count];
  std::string probe_session;  // the browser's first page while it tries the player's script
  bool spawned = false;
  std::string spawn_error;
  // What each row's page may read or reach.
  std::mutex am;
  std::map<std::string, std::string> movies;  // "<i>/<gen>" -> the movie's folder (real path)
  std::set<std::string> http_origins[plat_flash_instance_count];
  // Requests served off the reader's thread, and what they hold in memory meanwhile.
  std::mutex sm;
  std::condition_variable scv;
  std::deque<serve_job> jobs;
  bool stop_server = false;
  std::atomic<int64_t> flight_all{0};
  std::atomic<int64_t> flight_row[plat_flash_instance_count] = {};
  int64_t rate_start[plat_flash_instance_count] = {};
  int64_t rate_bytes[plat_flash_instance_count] = {};
  int32_t refused_gen[plat_flash_instance_count] = {-1, -1, -1, -1};
};
using browser_ptr = std::shared_ptr<browser>;
std::mutex g_browser_mutex;  // start and end
std::mutex g_ptr_mutex;      // the pointer below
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

void wake_keeper() {
  {
    std::lock_guard<std::mutex> l(g_keeper_mutex);
    g_keeper_wake = true;
  }
  g_keeper_cv.notify_all();
}

void enqueue(browser* b, out_msg msg, bool must) {
  std::lock_guard<std::mutex> l(b->qm);
  if (!must && b->queue.size() >= max_queue) {
    if (!b->dropped_said) say("flash: the player's browser does not keep up; commands are dropped");
    b->dropped_said = true;
    return;
  }
  b->queue.push_back(std::move(msg));
  b->qcv.notify_one();
}

int64_t send(browser* b, const char* method, json params, const std::string& session, bool must = false,
             bool want_reply = false) {
  const int64_t id = b->next_id.fetch_add(1);
  if (want_reply) {
    std::lock_guard<std::mutex> l(b->rm);
    b->wanted.insert(id);
  }
  json m = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!session.empty()) m["sessionId"] = session;
  out_msg o;
  o.text = m.dump(-1, ' ', false, json::error_handler_t::replace);
  enqueue(b, std::move(o), must);
  return id;
}

// A command whose answer the caller waits for.
int64_t call(browser* b, const char* method, json params, const std::string& session = std::string()) {
  return send(b, method, std::move(params), session, true, true);
}

std::string session_of(browser* b, int32_t i) {
  std::lock_guard<std::mutex> l(b->rm);
  return b->pages[i].state == page_ready ? b->pages[i].session : std::string();
}

// Runs a line of row i's page script without waiting for it.
void run_js(browser* b, int32_t i, const std::string& expr, bool must = false) {
  if (b->dead.load()) return;
  const std::string session = session_of(b, i);
  if (session.empty()) return;
  send(b, "Runtime.evaluate", {{"expression", expr}}, session, must);
}

bool wait_reply(browser* b, int64_t id, clock_type::time_point until, json* out) {
  std::unique_lock<std::mutex> l(b->rm);
  while (b->replies.find(id) == b->replies.end()) {
    if (b->dead.load()) return false;
    if (b->rcv.wait_until(l, until) == std::cv_status::timeout &&
        b->replies.find(id) == b->replies.end())
      return false;
  }
  if (out) *out = std::move(b->replies[id]);
  b->replies.erase(id);
  return true;
}

void writer_main(browser* b) {
  // A browser gone makes writes fail; the signal would end the engine.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  for (;;) {
    out_msg msg;
    {
      std::unique_lock<std::mutex> l(b->qm);
      b->qcv.wait(l, [b] { return b->stop_writer || !b->queue.empty(); });
      if (b->stop_writer || b->queue.empty()) break;
      msg = std::move(b->queue.front());
      b->queue.pop_front();
    }
    msg.text.push_back('\0');
    size_t off = 0;
    while (off < msg.text.size() && !b->dead.load()) {
      const ssize_t n = ::write(b->to_fd, msg.text.data() + off, msg.text.size() - off);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
    if (msg.bytes) {
      b->flight_all.fetch_sub(msg.bytes);
      if (msg.row >= 0) b->flight_row[msg.row].fetch_sub(msg.bytes);
    }
  }
  // What was never written is in flight no more.
  std::lock_guard<std::mutex> l(b->qm);
  for (const out_msg& m : b->queue) {
    b->flight_all.fetch_sub(m.bytes);
    if (m.row >= 0) b->flight_row[m.row].fetch_sub(m.bytes);
  }
  b->queue.clear();
}

const std::string* str_at(const json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

int64_t int_at(const json& j, const char* key, int64_t dflt) {
  const auto it = j.find(key);
  return it != j.end() && it->is_number_integer() ? it->get<int64_t>() : dflt;
}

void fail_request(browser* b, const std::string& session, const std::string& id) {
  send(b, "Fetch.failRequest", {{"requestId", id}, {"errorReason", "AccessDenied"}}, session, true);
}

// The answer to a request, written without a JSON copy of the body (it may be large).
// The answer to a request with its body given in base64, written without a JSON copy of it (it
// may be large).
void fulfil_encoded(browser* b, const std::string& session, const std::string& id, int status,
                    const std::string& type, const std::string& body64, int row) {
  const json head = {{"requestId", id},
                     {"responseCode", status},
                     {"responseHeaders", json::array({{{"name", "Content-Type"}, {"value", type}},
                                                      {{"name", "Cache-Control"}, {"value", "no-store"}},
                                                      // A movie's web host is another origin
                                                      // than the page: it may read it.
                                                      {{"name", "Access-Control-Allow-Origin"}, {"value", "*"}}})}};
  std::string h = head.dump(-1, ' ', false, json::error_handler_t::replace);
  h.pop_back();  // the closing brace: the body follows
  out_msg o;
  o.text = "{\"id\":" + std::to_string(b->next_id.fetch_add(1)) + ",\"method\":\"Fetch.fulfillRequest\"";
  if (!session.empty()) o.text += ",\"sessionId\":" + json(session).dump();
  o.text += ",\"params\":" + h + ",\"body\":\"";
  o.text.reserve(o.text.size() + body64.size() + 4);
  o.text += body64;
  o.text += "\"}}";
  o.bytes = static_cast<int64_t>(o.text.size());
  o.row = row;
  b->flight_all.fetch_add(o.bytes);
  if (row >= 0) b->flight_row[row].fetch_add(o.bytes);
  enqueue(b, std::move(o), true);
}

void fulfil(browser* b, const std::string& session, const std::string& id, int status, const std::string& type,
            const std::string& body, int row) {
  std::string body64;
  base64_append(&body64, reinterpret_cast<const uint8_t*>(body.data()), body.size());
  fulfil_encoded(b, session, id, status, type, body64, row);
}

// The player's files as sent, encoded once a run: every page (each row's, each fresh one) loads
// them. The compiled parts, megabytes, go packed (zlib): the protocol's base64 text is what a
// page waits for, and the page unpacks them as the player fetches them.
struct encoded_file {
  int64_t size = -1, mtime = 0;
  std::string body64;
};
std::mutex g_encoded_mutex;
std::map<std::string, encoded_file> g_encoded;

// The player's file `path` in base64, packed first when `pack`; empty reason: *out holds it.
std::string player_file_encoded(const std::string& path, int64_t cap, bool pack, std::string* out) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    std::lock_guard<std::mutex> l(g_encoded_mutex);
    const auto it = g_encoded.find(path);
    if (it != g_encoded.end() && it->second.size == st.st_size && it->second.mtime == st.st_mtime) {
      *out = it->second.body64;
      return std::string();
    }
  }
  std::string body;
  const std::string why = read_file(path, cap, &body);
  if (!why.empty()) return why;
  const auto size = static_cast<int64_t>(body.size());
  if (pack) {
    // The fastest level: the next levels save a tenth for twice the time and more.
    uLongf n = compressBound(static_cast<uLong>(body.size()));
    std::string packed(n, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &n, reinterpret_cast<const Bytef*>(body.data()),
                  static_cast<uLong>(body.size()), Z_BEST_SPEED) != Z_OK)
      return "can't be packed";
    packed.resize(n);
    body.swap(packed);
  }
  out->clear();
  base64_append(out, reinterpret_cast<const uint8_t*>(body.data()), body.size());
  std::lock_guard<std::mutex> l(g_encoded_mutex);
  encoded_file& e = g_encoded[path];
  e.size = size;
  e.mtime = st.st_mtime;
  e.body64 = *out;
  return std::string();
}

int row_of_session(browser* b, const std::string& session) {
  std::lock_guard<std::mutex> l(b->rm);
  for (int i = 0; i < plat_flash_instance_count; ++i)
    if (!session.empty() && b->pages[i].session == session) return i;
  return -1;
}

std::string key_of(int32_t i, int32_t gen) { return std::to_string(i) + "/" + std::to_string(gen); }

// Answers one request of row `row`'s page: the page, the player's files, its movie's folder,
// its movie's own web host; nothing else. Row -1, the browser's first page (see probe_player),
// gets the page and the player's files alone. Files and web hosts are served off this thread.
void on_request(browser* b, int row, const std::string& session, const json& params) {
  const std::string* id = str_at(params, "requestId");
  const auto req = params.find("request");
  if (!id) return;
  if (req == params.end() || !req->is_object() || !str_at(*req, "url")) return fail_request(b, session, *id);
  std::string url = *str_at(*req, "url");
  const size_t cut = url.find_first_of("?#");
  serve_job job;
  job.row = row;
  job.session = session;
  job.request_id = *id;
  if (url.compare(0, sizeof origin - 1, origin) != 0) {
    if (row < 0) return fail_request(b, session, *id);
    bool allowed;
    {
      std::lock_guard<std::mutex> l(b->am);
      allowed = b->http_origins[row].count(http_origin(url)) != 0;
    }
    if (!allowed) return fail_request(b, session, *id);
    job.url = url.substr(0, url.find('#'));
    job.cap = max_served_file;
    job.movie = true;
    job.gen = g_inst[row].gen.load();
    job.shown = job.url;
  } else {
    const std::string path = percent_decode(url.substr(sizeof origin - 1, cut == std::string::npos
                                                                             ? std::string::npos
                                                                             : cut - (sizeof origin - 1)));
    if (path.empty() || path == "index.html") {
      return fulfil(b, session, *id, 200, "text/html; charset=utf-8", plat_flash_page_html, -1);
    }
    job.type = "application/octet-stream";
    job.cap = max_player_file;
    if (path.compare(0, 7, "player/") == 0) {
      const std::string name = path.substr(7);
      if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos)
        return fail_request(b, session, *id);
      job.file = player_dir() + "/" + name;
      if (name.size() > 3 && name.compare(name.size() - 3, 3, ".js") == 0) job.type = "text/javascript";
      // The page unpacks them (and names them compiled code) as the player fetches them.
      job.pack = name.size() > 5 && name.compare(name.size() - 5, 5, ".wasm") == 0;
      job.shown = job.file;
    } else if (path.compare(0, 6, "movie/") == 0) {
      // movie/<i>/<gen>/<path in the movie's folder>: only the row's own, and only its movie
      // of now (a request of an earlier movie of the row is dropped without a word).
      const size_t a = path.find('/', 6), c = a == std::string::npos ? a : path.find('/', a + 1);
      if (row < 0 || c == std::string::npos || path.substr(6, a - 6) != std::to_string(row))
        return fail_request(b, session, *id);
      const long gen = std::strtol(path.c_str() + a + 1, nullptr, 10);
      if (gen != g_inst[row].gen.load()) return fail_request(b, session, *id);
      std::string folder;
      {
        std::lock_guard<std::mutex> l(b->am);
        const auto it = b->movies.find(path.substr(6, c - 6));
        if (it != b->movies.end()) folder = it->second;
      }
      std::error_code ec;
      const fs::path real = fs::weakly_canonical(fs::path(folder) / path.substr(c + 1), ec);
      const std::string r = real.string();
      if (folder.empty() || ec || r.size() <= folder.size() || r.compare(0, folder.size(), folder) != 0 ||
          r[folder.size()] != '/') {
        say("flash: row %d: refused: %s asks for %s, outside its folder", row, movie_of(row).c_str(),
            path.substr(c + 1).c_str());
        return fail_request(b, session, *id);
      }
      job.file = r;
      job.type = "application/x-shockwave-flash";
      job.cap = max_served_file;
      job.movie = true;
      job.gen = static_cast<int32_t>(gen);
      job.shown = r;
    } else {
      return fail_request(b, session, *id);
    }
  }
  {
    std::lock_guard<std::mutex> l(b->sm);
    b->jobs.push_back(std::move(job));
  }
  b->scv.notify_one();
}

// One line for a movie that goes over what it may be served, once a movie.
void refuse_once(browser* b, const serve_job& j, const std::string& why) {
  if (j.row >= 0 && j.movie) {
    if (b->refused_gen[j.row] == j.gen) return;
    b->refused_gen[j.row] = j.gen;
    say("flash: row %d: %s: refused %s (%s)", j.row, movie_of(j.row).c_str(), j.shown.c_str(), why.c_str());
  } else {
    say("flash: can't serve %s: %s", j.shown.c_str(), why.c_str());
  }
}

// A compressed movie is measured before the player gets it: one whose stream unpacks past
// the length its header gives is refused (the player would unpack all of it).
std::string unpack_fault(const std::string& body) {
  if (body.size() < 8 || (body[0] != 'C' && body[0] != 'Z') || body[1] != 'W' || body[2] != 'S')
    return std::string();
  const auto* p = reinterpret_cast<const uint8_t*>(body.data());
  const uint32_t declared = static_cast<uint32_t>(p[4] | p[5] << 8 | p[6] << 16) | static_cast<uint32_t>(p[7]) << 24;
  const int64_t got = plat_swf_unpacked_length(p, body.size(), declared);
  if (got < 0) return "its compressed stream can't be unpacked";
  if (got > static_cast<int64_t>(declared))
    return "it unpacks past the " + std::to_string(declared) + " bytes its header declares";
  return std::string();
}

void serve(browser* b, serve_job& j) {
  // What the row may still take: its share in flight, everyone's, and its rate.
  int64_t size = j.cap;
  if (!j.file.empty()) {
    struct stat st {};
    if (::stat(j.file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) size = st.st_size;
  }
  const int64_t wire = size / 3 * 4 + 4096;
  if (j.movie && j.row >= 0) {
    const int64_t t = now_ms();
    if (t - b->rate_start[j.row] >= 1000) {
      b->rate_start[j.row] = t;
      b->rate_bytes[j.row] = 0;
    }
    const char* over = nullptr;
    if (b->flight_row[j.row].load() + wire > max_row_in_flight) over = "more at once than a row is served";
    else if (b->flight_all.load() + wire > max_all_in_flight) over = "more at once than the rows are served";
    else if (b->rate_bytes[j.row] + size > max_row_per_second) over = "more a second than a row is served";
    if (over) {
      refuse_once(b, j, over);
      return fail_request(b, j.session, j.request_id);
    }
    b->rate_bytes[j.row] += size;
  }
  std::string body;
  int status = 200;
  std::string type = j.type;
  std::string why;
  if (!j.file.empty() && !j.movie) {
    std::string body64;
    why = player_file_encoded(j.file, j.cap, j.pack, &body64);
    if (!why.empty()) {
      refuse_once(b, j, why);
      return fail_request(b, j.session, j.request_id);
    }
    return fulfil_encoded(b, j.session, j.request_id, 200, type, body64, -1);
  }
  if (!j.file.empty()) {
    why = read_file(j.file, j.cap, &body);
  } else {
    plat_http_reply r;
    why = plat_http_get(j.url, j.cap, http_timeout_ms, &r);
    status = r.status;
    type = r.type.empty() ? "application/octet-stream" : r.type;
    body = std::move(r.body);
  }
  if (why.empty() && j.movie) why = unpack_fault(body);
  if (!why.empty()) {
    refuse_once(b, j, why);
    return fail_request(b, j.session, j.request_id);
  }
  fulfil(b, j.session, j.request_id, status, type, body, j.movie ? j.row : -1);
}

void server_main(browser* b) {
  for (;;) {
    serve_job j;
    {
      std::unique_lock<std::mutex> l(b->sm);
      b->scv.wait(l, [b] { return b->stop_server || !b->jobs.empty(); });
      if (b->stop_server) return;
      j = std::move(b->jobs.front());
      b->jobs.pop_front();
    }
    serve(b, j);
  }
}

// Runs of pixels (see the page): a word with the top bit set repeats the next word, any other
// counts the literal words after it. False unless they fill `out` exactly.
bool unpack_runs(const std::vector<uint8_t>& bytes, uint32_t* out, size_t n) {
  const size_t words = bytes.size() / 4;
  const auto word = [&bytes](size_t k) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + k * 4, 4);
    return v;
  };
  size_t o = 0;
  for (size_t k = 0; k < words;) {
    const uint32_t head = word(k++);
    const size_t count = head & 0x7FFFFFFFu;
    if (count == 0 || count > n - o) return false;
    if (head & 0x80000000u) {
      if (k >= words) return false;
      std::fill(out + o, out + o + count, word(k++));
    } else {
      if (count > words - k) return false;
      std::memcpy(out + o, bytes.data() + k * 4, count * 4);
      k += count;
    }
    o += count;
  }
  return o == n && bytes.size() % 4 == 0;
}

// "<i> <gen> <x> <y> <w> <h> <y0> <y1> <premultiplied> <base64 runs>": rows y0..y1 of the
// part of the canvas that covers x, y, w x h of the output, its alpha premultiplied or not.
void on_frame(browser* b, int row, const std::string& p) {
  long v[9];
  const char* s = p.c_str();
  char* end = nullptr;
  for (long& x : v) {
    x = std::strtol(s, &end, 10);
    if (end == s || *end != ' ') return;
    s = end + 1;
  }
  const long i = v[0];
  if (i != row) return;
  // The page sends the next picture once this one is taken.
  run_js(b, row, "sorm.ack(" + std::to_string(i) + ")", true);
  instance& f = g_inst[i];
  const long gen = v[1], x = v[2], y = v[3], w = v[4], h = v[5], y0 = v[6], y1 = v[7];
  if (!f.created || gen != f.gen.load() || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > f.w ||
      y + h > f.h || y0 < 0 || y1 <= y0 || y1 > h || (v[8] != 0 && v[8] != 1))
    return;
  if (gen != f.built_gen) clear_picture(f, static_cast<int32_t>(gen));
  const bool premultiplied = v[8] == 1;
  const bool moved = x != f.gx || y != f.gy || w != f.gw || h != f.gh || premultiplied != f.premultiplied;
  if (moved && (y0 != 0 || y1 != h)) return;  // a band of a frame this side never had
  std::vector<uint32_t> band(static_cast<size_t>(w) * static_cast<size_t>(y1 - y0));
  if (!plat_flash_decode_band(s, p.size() - static_cast<size_t>(s - p.c_str()), band.data(), band.size()))
    return;
  if (moved) {
    std::fill(f.rgba.begin(), f.rgba.end(), 0u);
    f.gx = static_cast<int32_t>(x);
    f.gy = static_cast<int32_t>(y);
    f.gw = static_cast<int32_t>(w);
    f.gh = static_cast<int32_t>(h);
    f.premultiplied = premultiplied;
  }
  for (long r = y0; r < y1; ++r)
    std::memcpy(&f.rgba[static_cast<size_t>(y + r) * f.w + x], &band[static_cast<size_t>(r - y0) * w],
                static_cast<size_t>(w) * 4);
  const int32_t bg = background_of(f);
  if (moved || bg != f.bg_used) {
    f.bg_used = bg;
    compose_rows(f, 0, f.h);
  } else {
    compose_rows(f, static_cast<int32_t>(y + y0), static_cast<int32_t>(y + y1));
  }
  publish(f);
}

// Row i's page can't go on (its renderer crashed, its player failed): the row shows black, the
// keeper lets the page go, and the row's next movie plays in a fresh one. `why` ends the line
// that names the movie.
void page_broken(browser* b, int i, const std::string& why) {
  {
    std::lock_guard<std::mutex> l(b->rm);
    page& pg = b->pages[i];
    if (pg.state != page_ready) return;
    pg.state = page_failed;
    pg.broken_why = why;
  }
  instance& f = g_inst[i];
  bool showing;
  {
    std::lock_guard<std::mutex> l(g_names);
    showing = !f.movie.empty();
  }
  if (f.created) {
    // A row without a movie loses its page without a word.
    if (showing) say("flash: row %d: %s %s; the next movie plays in a fresh player", i, why.c_str(), movie_of(i).c_str());
    std::fill(f.work.begin(), f.work.end(), 0u);
    publish(f);
    release_ticks(f);
  }
  wake_keeper();
}

void on_event(browser* b, int row, const std::string& p) {
  const json e = json::parse(p, nullptr, false);
  if (!e.is_object() || row < 0) return;
  const std::string* kind = str_at(e, "kind");
  if (!kind) return;
  if (*kind == "alive") {
    std::lock_guard<std::mutex> l(b->rm);
    b->pages[row].alive_ms = now_ms();
    return;
  }
  const int64_t i = int_at(e, "i", -1), gen = int_at(e, "gen", -1);
  if (i != row) return;
  instance& f = g_inst[i];
  if (!f.created || gen != f.gen.load()) return;
  if (*kind == "clear") {
    clear_picture(f, static_cast<int32_t>(gen));
  } else if (*kind == "tick") {
    const int64_t n = int_at(e, "n", 0);
    {
      std::lock_guard<std::mutex> l(f.pm);
      if (n > f.ticks_done.load()) f.ticks_done.store(static_cast<int32_t>(n));
    }
    // A player late once is waited for again once it has caught up.
    if (n >= f.ticks_sent.load()) f.tick_late.store(false);
    f.tcv.notify_all();
  } else if (*kind == "meta") {
    f.total_frames.store(static_cast<int32_t>(std::clamp<int64_t>(int_at(e, "frames", 0), 0, 65535)));
    const std::string* bg = str_at(e, "bg");
    unsigned rgb = 0xFFFFFF;  // a movie without a background colour shows white
    if (bg && bg->size() == 7 && (*bg)[0] == '#') std::sscanf(bg->c_str() + 1, "%6x", &rgb);
    if (gen != f.built_gen) clear_picture(f, static_cast<int32_t>(gen));
    f.bg_movie = static_cast<int32_t>(rgb & 0xFFFFFF);
    const int32_t used = background_of(f);
    if (used != f.bg_used) {
      f.bg_used = used;
      compose_rows(f, 0, f.h);
      publish(f);
    }
  } else if (*kind == "error") {
    const std::string* file = str_at(e, "file");
    if (file && !file->empty()) {
      say("flash: row %d: the player's file %s in %s is damaged; no movie plays", row, file->c_str(),
          player_dir().c_str());
      std::lock_guard<std::mutex> l(b->rm);
      if (b->pages[row].state == page_ready) b->pages[row].state = page_failed;
      wake_keeper();
      return;
    }
    // The player may be past use: the next movie gets a fresh one.
    page_broken(b, row, "the player could not play");
  }
}

// The browser's main process went (or its pipe): one line, black rows, and the keeper reaps it
// at once; the next movie chosen starts a new one.
void browser_gone(browser* b, const char* why) {
  if (b->dead.exchange(true)) return;
  {
    std::lock_guard<std::mutex> l(b->rm);
    b->rcv.notify_all();
  }
  for (instance& f : g_inst) release_ticks(f);
  if (b->closing.load()) return;
  bool showing = false;
  {
    std::lock_guard<std::mutex> l(g_names);
    for (const instance& f : g_inst) showing = showing || (f.created && !f.movie.empty());
  }
  if (showing) {
    say("flash: the player's browser ended (%s); its rows show black until a movie is chosen again", why);
  } else {
    say("flash: the player's browser ended (%s); a new one starts when a movie is chosen", why);
  }
  for (instance& f : g_inst) {
    if (!f.created) continue;
    std::fill(f.work.begin(), f.work.end(), 0u);
    publish(f);
  }
  wake_keeper();
}

void dispatch(browser* b, const std::string& text) {
  const json m = json::parse(text, nullptr, false);
  if (!m.is_object()) return;
  const int64_t id = int_at(m, "id", -1);
  if (id >= 0) {
    std::lock_guard<std::mutex> l(b->rm);
    if (b->wanted.erase(id)) {
      b->replies[id] = m;
      b->rcv.notify_all();
    }
    return;
  }
  const std::string* method = str_at(m, "method");
  const auto pit = m.find("params");
  if (!method || pit == m.end() || !pit->is_object()) return;
  const json& params = *pit;
  const std::string* sid = str_at(m, "sessionId");
  const std::string session = sid ? *sid : std::string();
  if (*method == "Target.detachedFromTarget") {
    const std::string* gone = str_at(params, "sessionId");
    const int row = gone ? row_of_session(b, *gone) : -1;
    if (row >= 0) page_broken(b, row, "the player's page closed while playing");
    return;
  }
  const int row = row_of_session(b, session);
  if (row < 0) {
    if (*method == "Fetch.requestPaused" && !session.empty()) {
      bool probe;
      {
        std::lock_guard<std::mutex> l(b->rm);
        probe = session == b->probe_session;
      }
      if (probe) on_request(b, -1, session, params);
    }
    return;
  }
  if (*method == "Runtime.bindingCalled") {
    const std::string* name = str_at(params, "name");
    const std::string* payload = str_at(params, "payload");
    if (!name || !payload) return;
    {
      std::lock_guard<std::mutex> l(b->rm);
      b->pages[row].alive_ms = now_ms();
    }
    if (*name == "sormFrame") on_frame(b, row, *payload);
    if (*name == "sormEvent") on_event(b, row, *payload);
  } else if (*method == "Fetch.requestPaused") {
    on_request(b, row, session, params);
  } else if (*method == "Page.loadEventFired") {
    std::lock_guard<std::mutex> l(b->rm);
    b->pages[row].loaded = true;
    b->rcv.notify_all();
  } else if (*method == "Inspector.targetCrashed") {
    page_broken(b, row, "the player's page crashed playing");
  }
}

void reader_main(browser* b) {
  std::string buf;
  std::vector<char> chunk(1 << 20);
  size_t scan = 0;
  bool skipping = false;  // the rest of a message too long to take
  for (;;) {
    const ssize_t n = ::read(b->from_fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    buf.append(chunk.data(), static_cast<size_t>(n));
    size_t start = 0;
    for (;;) {
      const size_t z = buf.find('\0', scan);
      if (z == std::string::npos) break;
      if (!skipping) dispatch(b, buf.substr(start, z - start));
      skipping = false;
      start = z + 1;
      scan = start;
    }
    buf.erase(0, start);
    scan = buf.size();
    if (buf.size() > max_message) {
      buf.clear();
      scan = 0;
      skipping = true;
    }
  }
  browser_gone(b, "its pipe closed");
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
    if (name == "HOME" || name == "TMPDIR" || name.compare(0, 4, "XDG_") == 0) continue;
    env.push_back(v);
  }
  env.push_back("HOME=" + b.profile + "/home");
  env.push_back("TMPDIR=" + b.profile + "/tmp");
  env.push_back("XDG_CONFIG_HOME=" + b.profile + "/home/config");
  env.push_back("XDG_CACHE_HOME=" + b.profile + "/home/cache");
  env.push_back("XDG_DATA_HOME=" + b.profile + "/home/data");
  env.push_back("XDG_RUNTIME_DIR=" + b.profile + "/tmp");
  return env;
}

// Forks the browser from the calling thread, which must live as long as the browser: the
// child gets SIGKILL when it ends (and so when the engine ends, however it ends).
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
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    // The crash handler the browser starts leaves its parent; it stays under the browser.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    ::setpgid(0, 0);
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
    b->rcv.notify_all();
  }
  if (!ok) {
    b->dead.store(true);
    return;
  }
  reader_main(b);
}

std::string tail_of(const std::string& file) {
  std::string text;
  if (!read_file(file, 16 << 20, &text).empty()) return std::string();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const size_t nl = text.rfind('\n');
  text = nl == std::string::npos ? text : text.substr(nl + 1);
  return text.size() > 200 ? text.substr(text.size() - 200) : text;
}

// Every process that names the profile (the browser's helpers, its crash handler, which runs
// in a process group of its own) gets SIGKILL.
void kill_profile_processes(const std::string& profile) {
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmd;
    if (!read_file(it->path().string() + "/cmdline", 1 << 20, &cmd).empty()) continue;
    if (cmd.find(profile) == std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::strtol(name.c_str(), nullptr, 10));
    if (pid > 1 && pid != ::getpid()) ::kill(pid, SIGKILL);
  }
}

// Ends the browser and everything it started, reaps it and removes its profile. Idempotent.
void end_browser(browser* b) {
  if (b->ended) return;
  b->ended = true;
  b->closing.store(true);
  if (b->pid > 0) {
    ::kill(-b->pid, SIGTERM);
    ::kill(b->pid, SIGTERM);
    bool reaped = false;
    for (int k = 0; k < 100 && !reaped; ++k) {
      reaped = ::waitpid(b->pid, nullptr, WNOHANG) == b->pid;
      if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(-b->pid, SIGKILL);
    if (!reaped) {
      ::kill(b->pid, SIGKILL);
      ::waitpid(b->pid, nullptr, 0);
    }
    kill_profile_processes(b->profile + "/");
  }
  b->dead.store(true);
  {
    std::lock_guard<std::mutex> l(b->qm);
    b->stop_writer = true;
    b->qcv.notify_all();
  }
  {
    std::lock_guard<std::mutex> l(b->sm);
    b->stop_server = true;
    b->jobs.clear();
    b->scv.notify_all();
  }
  if (b->server.joinable()) b->server.join();
  if (b->writer.joinable()) b->writer.join();
  if (b->to_fd >= 0) ::close(b->to_fd);
  b->to_fd = -1;
  if (b->reader.joinable()) b->reader.join();
  if (b->from_fd >= 0) ::close(b->from_fd);
  b->from_fd = -1;
  if (!b->profile.empty()) {
    std::error_code ec;
    fs::remove_all(b->profile, ec);
  }
  b->pid = 0;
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

std::string script_fails() {
  return "the player's file ruffle.js in " + player_dir() + " does not run (cut or damaged)";
}

// The value a page's script gave (Runtime.evaluate's answer), 0 when none.
int64_t value_of(const json& r) {
  return r.contains("result") && r["result"].is_object() && r["result"].contains("result")
             ? int_at(r["result"]["result"], "value", 0)
             : 0;
}

// The pages of `rows` made, loaded and set up, each in a context of its own. False with the
// reason in *why.
bool start_pages(browser* b, const std::vector<int>& rows, clock_type::time_point until, std::string* why) {
  const auto fail = [why](const std::string& w) { *why = w; return false; };
  json r;
  std::map<int, int64_t> ids;
  for (const int i : rows) ids[i] = call(b, "Target.createBrowserContext", json::object());
  std::map<int, std::string> contexts, targets;
  for (const int i : rows) {
    if (!wait_reply(b, ids[i], until, &r) || !r.contains("result") || !str_at(r["result"], "browserContextId"))
      return fail("the browser made no page");
    contexts[i] = *str_at(r["result"], "browserContextId");
    std::lock_guard<std::mutex> l(b->rm);
    b->pages[i].context = contexts[i];
  }
  for (const int i : rows)
    ids[i] = call(b, "Target.createTarget", {{"url", "about:blank"}, {"browserContextId", contexts[i]}});
  for (const int i : rows) {
    if (!wait_reply(b, ids[i], until, &r) || !r.contains("result") || !str_at(r["result"], "targetId"))
      return fail("the browser made no page");
    targets[i] = *str_at(r["result"], "targetId");
  }
  for (const int i : rows) ids[i] = call(b, "Target.attachToTarget", {{"targetId", targets[i]}, {"flatten", true}});
  std::map<int, std::string> sessions;
  for (const int i : rows) {
    if (!wait_reply(b, ids[i], until, &r) || !r.contains("result") || !str_at(r["result"], "sessionId"))
      return fail("the browser made no page");
    sessions[i] = *str_at(r["result"], "sessionId");
    std::lock_guard<std::mutex> l(b->rm);
    page& pg = b->pages[i];
    pg.target = targets[i];
    pg.session = sessions[i];
    pg.loaded = false;
    pg.alive_ms = now_ms();
    pg.stall_said = false;
  }
  const json patterns = json::array({{{"urlPattern", "*"}, {"requestStage", "Request"}}});
  std::vector<int64_t> all;
  for (const int i : rows) {
    const std::string& s = sessions[i];
    for (const int64_t k : {call(b, "Fetch.enable", {{"patterns", patterns}}, s), call(b, "Runtime.enable", json::object(), s),
                            call(b, "Runtime.addBinding", {{"name", "sormFrame"}}, s),
                            call(b, "Runtime.addBinding", {{"name", "sormEvent"}}, s),
                            call(b, "Page.enable", json::object(), s), call(b, "Inspector.enable", json::object(), s)})
      all.push_back(k);
  }
  for (const int64_t k : all)
    if (!wait_reply(b, k, until, nullptr)) return fail("the browser did not answer");
  all.clear();
  for (const int i : rows) all.push_back(call(b, "Page.navigate", {{"url", std::string(origin) + "index.html"}}, sessions[i]));
  for (const int64_t k : all)
    if (!wait_reply(b, k, until, nullptr)) return fail("the browser did not answer");
  {
    std::unique_lock<std::mutex> l(b->rm);
    const bool loaded = b->rcv.wait_until(l, until, [b, &rows] {
      if (b->dead.load()) return true;
      for (const int i : rows)
        if (!b->pages[i].loaded) return false;
      return true;
    });
    if (!loaded || b->dead.load()) return fail("the player's page did not load");
  }
  // The player's compiled parts, which the page checks when a movie fails.
  json files = json::array();
  std::error_code ec;
  for (fs::directory_iterator it(player_dir(), ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".wasm") files.push_back(it->path().filename().string());
  for (const int i : rows)
    ids[i] = call(b, "Runtime.evaluate",
                  {{"expression", "sorm.setup(" + std::to_string(i) + "," + std::to_string(b->w) + "," +
                                      std::to_string(b->h) + "," + files.dump() + ")"},
                   {"returnByValue", true}},
                  sessions[i]);
  for (const int i : rows) {
    if (!wait_reply(b, ids[i], until, &r)) return fail("the browser did not answer");
    if (value_of(r) != 1) return fail(script_fails());
  }
  std::lock_guard<std::mutex> l(b->rm);
  for (const int i : rows) {
    b->pages[i].state = page_ready;
    b->pages[i].alive_ms = now_ms();
  }
  return true;
}

// The browser's own first page loads the row's page once, so a player script that does not run
// is named as the browser starts; the rows' pages come when their first movies do. The page
// goes back to blank and is let go. False with the reason in *why.
bool probe_player(browser* b, clock_type::time_point until, std::string* why) {
  const auto fail = [why](const std::string& w) { *why = w; return false; };
  json r;
  if (!wait_reply(b, call(b, "Target.getTargets", json::object()), until, &r)) return fail("the browser did not answer");
  std::string target;
  const json* infos = r.contains("result") && r["result"].is_object() && r["result"].contains("targetInfos")
                          ? &r["result"]["targetInfos"]
                          : nullptr;
  if (infos && infos->is_array())
    for (const json& t : *infos)
      if (t.is_object() && str_at(t, "type") && *str_at(t, "type") == "page" && str_at(t, "targetId")) {
        target = *str_at(t, "targetId");
        break;
      }
  if (target.empty()) return fail("the browser made no page");
  if (!wait_reply(b, call(b, "Target.attachToTarget", {{"targetId", target}, {"flatten", true}}), until, &r) ||
      !r.contains("result") || !str_at(r["result"], "sessionId"))
    return fail("the browser made no page");
  const std::string session = *str_at(r["result"], "sessionId");
  {
    std::lock_guard<std::mutex> l(b->rm);
    b->probe_session = session;
  }
  const json patterns = json::array({{{"urlPattern", "*"}, {"requestStage", "Request"}}});
  if (!wait_reply(b, call(b, "Fetch.enable", {{"patterns", patterns}}, session), until, nullptr) ||
      !wait_reply(b, call(b, "Page.navigate", {{"url", std::string(origin) + "index.html"}}, session), until, nullptr))
    return fail("the browser did not answer");
  // Once the page is there and loaded (the player's script ran or failed by then); -1 (or no
  // answer but an error) while the blank page still is.
  const std::string loaded =
      "new Promise((done) => { if (location.href !== '" + std::string(origin) + "index.html') return done(-1);"
      " const ask = () => done(typeof sorm === 'object' ? sorm.runs() : 0);"
      " if (document.readyState === 'complete') ask(); else addEventListener('load', ask); })";
  for (;;) {
    if (!wait_reply(b, call(b, "Runtime.evaluate", {{"expression", loaded}, {"awaitPromise", true}, {"returnByValue", true}}, session),
                    until, &r))
      return fail("the player's page did not load");
    if (r.contains("result") && value_of(r) != -1) break;
    if (clock_type::now() >= until) return fail("the player's page did not load");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (value_of(r) != 1) return fail(script_fails());
  send(b, "Page.navigate", {{"url", "about:blank"}}, session, true);
  send(b, "Target.detachFromTarget", {{"sessionId", session}}, std::string(), true);
  std::lock_guard<std::mutex> l(b->rm);
  b->probe_session.clear();
  return true;
}

// A finite address-space limit the browser would need more than: its reservations are large.
std::string address_limit() {
  rlimit rl{};
  if (::getrlimit(RLIMIT_AS, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return std::string();
  return std::to_string(static_cast<unsigned long long>(rl.rlim_cur >> 20)) + " MB";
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
  b->server = std::thread(server_main, b.get());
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
      *why = "the browser did not start within " + std::to_string(start_seconds) + " s";
    } else {
      *why = page_why;
    }
    end_browser(b.get());
    return nullptr;
  }
  return b;
}

void send_view(browser* b, int32_t i) {
  instance& f = g_inst[i];
  plat_flash_place p;
  {
    std::lock_guard<std::mutex> l(f.vm);
    p = plat_flash_view_place(f.view, f.w, f.h);
  }
  run_js(b, i, "sorm.view(" + std::to_string(i) + "," + std::to_string(p.ox) + "," + std::to_string(p.oy) +
                   "," + std::to_string(p.ew) + "," + std::to_string(p.eh) + ")");
}

// Hands row i's page its movie (a "file://" path, an "http://" address, or "file://" alone
// for none) as a new generation.
void do_load(browser* b, int32_t i, const std::string& u) {
  instance& f = g_inst[i];
  const int32_t gen = f.gen.fetch_add(1) + 1;
  f.total_frames.store(0);
  std::string page_url, base;
  {
    // What the row's page may reach is its movie of now.
    std::lock_guard<std::mutex> l(b->am);
    b->http_origins[i].clear();
  }
  if (u.compare(0, 7, "file://") == 0 && u.size() > 7) {
    std::error_code ec;
    const fs::path file = fs::weakly_canonical(fs::path(u.substr(7)), ec);
    if (!ec && file.has_parent_path() && file.has_filename()) {
      std::lock_guard<std::mutex> l(b->am);
      b->movies[key_of(i, gen)] = file.parent_path().string();
      b->movies.erase(key_of(i, gen - 1));
      base = std::string(origin) + "movie/" + key_of(i, gen) + "/";
      page_url = base + percent_encode(file.filename().string());
    }
  } else if (!http_origin(u).empty()) {
    std::lock_guard<std::mutex> l(b->am);
    b->http_origins[i].insert(http_origin(u));
    page_url = u;
    base = u.substr(0, u.find_last_of('/') + 1);
  } else if (u != "file://") {
    say("flash: row %d: can't play %s (neither a file nor an http address)", static_cast<int>(i), u.c_str());
  }
  {
    std::lock_guard<std::mutex> l(f.vm);
    f.view = plat_flash_view_reset(f.w, f.h);
    f.mouse_x = f.mouse_y = f.mouse_b = -1;
  }
  send_view(b, i);
  run_js(b, i,
         "sorm.load(" + std::to_string(i) + "," + std::to_string(gen) + "," + json(page_url).dump() + "," +
             json(base).dump() + ")");
}

// Loads that waited for a page (a row's first, a fresh one, or a new browser) go to it.
void apply_pending(browser* b) {
  for (int32_t i = 0; i < plat_flash_instance_count; ++i) {
    instance& f = g_inst[i];
    std::lock_guard<std::mutex> order(f.lm);
    std::string url;
    {
      std::lock_guard<std::mutex> l(g_names);
      if (!f.pending || !f.created) continue;
      if (session_of(b, i).empty()) continue;
      url = f.pending_url;
      f.pending = false;
    }
    do_load(b, i, url);
  }
}

// The pages of `rows` made together (their renderers start side by side), each given its view
// and, while an export steps the clock, the stepped clock. `fresh`: rows whose broken page they
// replace. A row that gets none is named, and its waiting movie dropped.
void make_pages(browser* b, const std::vector<int>& rows, const std::vector<bool>& fresh) {
  std::string why;
  if (start_pages(b, rows, clock_type::now() + std::chrono::seconds(start_seconds), &why)) {
    for (const int i : rows) {
      if (!g_inst[i].created) continue;
      send_view(b, i);
      if (g_inst[i].stepped.load()) run_js(b, i, "sorm.clock(1)", true);
    }
    return;
  }
  std::vector<std::string> left;
  {
    std::lock_guard<std::mutex> l(b->rm);
    for (const int i : rows) {
      if (!b->pages[i].context.empty()) left.push_back(b->pages[i].context);
      b->pages[i] = page{};
    }
  }
  for (const std::string& context : left)
    send(b, "Target.disposeBrowserContext", {{"browserContextId", context}}, std::string(), true);
  for (size_t k = 0; k < rows.size(); ++k) {
    const int i = rows[k];
    {
      std::lock_guard<std::mutex> l(g_names);
      g_inst[i].pending = false;
    }
    if (b->dead.load()) continue;
    if (fresh[k]) {
      say("flash: row %d: no fresh player: %s", i, why.c_str());
    } else {
      say("flash: row %d: no player for %s: %s", i, movie_of(i).c_str(), why.c_str());
    }
  }
}

bool any_pending() {
  std::lock_guard<std::mutex> l(g_names);
  for (const instance& f : g_inst)
    if (f.created && f.pending) return true;
  return false;
}

void keeper_pass() {
  browser_ptr b = current();
  if (b && b->dead.load()) {
    // Reaped at once: no zombie waits for the next movie.
    {
      std::lock_guard<std::mutex> l(g_browser_mutex);
      end_browser(b.get());
    }
    {
      std::lock_guard<std::mutex> l(g_ptr_mutex);
      if (g_browser == b) g_browser.reset();
    }
    b.reset();
  }
  if (!b) {
    int32_t w = 0, h = 0;
    for (const instance& f : g_inst)
      if (f.created) w = f.w, h = f.h;
    if (w == 0 || !any_pending()) return;
    std::string why;
    browser_ptr nb = start_browser(w, h, &why);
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
  std::vector<int> rows;
  std::vector<bool> fresh;
  std::vector<std::string> gone;
  {
    std::lock_guard<std::mutex> n(g_names);
    std::lock_guard<std::mutex> l(b->rm);
    for (int i = 0; i < plat_flash_instance_count; ++i) {
      page& pg = b->pages[i];
      const instance& f = g_inst[i];
      const bool broken = pg.state == page_failed;
      if (broken) {
        if (!pg.context.empty()) gone.push_back(pg.context);
        pg = page{};
      }
      if (pg.state == page_none && pg.context.empty() && f.created && f.pending) {
        rows.push_back(i);
        fresh.push_back(broken);
      }
    }
  }
  for (const std::string& context : gone) {
    json r;
    wait_reply(b.get(), call(b.get(), "Target.disposeBrowserContext", {{"browserContextId", context}}),
               clock_type::now() + std::chrono::seconds(start_seconds), &r);
  }
  if (!rows.empty()) make_pages(b.get(), rows, fresh);
  apply_pending(b.get());
  // A page that stopped answering (a movie's script that runs on holds it) is named once.
  const int64_t t = now_ms();
  for (int i = 0; i < plat_flash_instance_count; ++i) {
    bool stalled = false, back = false;
    {
      std::lock_guard<std::mutex> l(b->rm);
      page& pg = b->pages[i];
      if (pg.state != page_ready) continue;
      if (t - pg.alive_ms > stall_ms && !pg.stall_said) stalled = pg.stall_said = true;
      if (t - pg.alive_ms <= stall_ms && pg.stall_said) {
        pg.stall_said = false;
        back = true;
      }
    }
    if (stalled && g_inst[i].created)
      say("flash: row %d: the player of %s does not answer (a script of the movie runs on); the other rows "
          "play on",
          i, movie_of(i).c_str());
    if (back && g_inst[i].created) say("flash: row %d: the player of %s answers again", i, movie_of(i).c_str());
  }
}

void keeper_main() {
  for (;;) {
    {
      std::unique_lock<std::mutex> l(g_keeper_mutex);
      g_keeper_cv.wait_for(l, std::chrono::milliseconds(250), [] { return g_keeper_stop || g_keeper_wake; });
      if (g_keeper_stop) return;
      g_keeper_wake = false;
    }
    keeper_pass();
  }
}

void start_keeper() {
  std::lock_guard<std::mutex> l(g_keeper_mutex);
  if (g_keeper.joinable()) return;
  g_keeper_stop = false;
  g_keeper = std::thread(keeper_main);
}

void stop_keeper() {
  {
    std::lock_guard<std::mutex> l(g_keeper_mutex);
    g_keeper_stop = true;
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
}

// At the engine's end, if no shutdown came first.
struct at_exit {
  ~at_exit() {
    stop_keeper();
    std::lock_guard<std::mutex> l(g_browser_mutex);
    stop_browser_locked();
  }
} g_at_exit;

browser_ptr live(int32_t i) {
  if (i < 0 || i >= plat_flash_instance_count || !g_inst[i].created) return nullptr;
  browser_ptr b = current();
  return b && !b->dead.load() ? b : nullptr;
}
}  // namespace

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
  f.seq.store(0);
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
      say("flash: %s", why.c_str());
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
  release_ticks(g_inst[i]);
  bool any = false;
  for (const instance& f : g_inst) any = any || f.created;
  if (any) return;
  stop_keeper();
  std::lock_guard<std::mutex> l(g_browser_mutex);
  stop_browser_locked();
}

void plat_flash_load(int32_t i, const char* url) {
  if (i < 0 || i >= plat_flash_instance_count || !g_inst[i].created || !url) return;
  const std::string u = url;
  instance& f = g_inst[i];
  std::lock_guard<std::mutex> order(f.lm);
  {
    std::lock_guard<std::mutex> l(g_names);
    f.movie = u == "file://" ? std::string() : u.substr(u.compare(0, 7, "file://") == 0 ? 7 : 0);
    f.pending = false;
  }
  browser_ptr b = live(i);
  bool stalled = false, none = false;
  if (b) {
    // A page held by a movie's script that runs on takes no new movie: a fresh one comes.
    std::lock_guard<std::mutex> l(b->rm);
    page& pg = b->pages[i];
    if (pg.state == page_ready && pg.stall_said) {
      pg.state = page_failed;
      stalled = true;
    }
    none = pg.state == page_none;
  }
  if (stalled) release_ticks(f);
  if (b && !stalled && !session_of(b.get(), i).empty()) {
    do_load(b.get(), i, u);
    return;
  }
  // No page now (the row's first comes with its first movie, a fresh one is on its way, or the
  // browser ended): the load waits for it. No movie needs no page.
  f.total_frames.store(0);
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

namespace {
// A row whose movie waits for its page (its first, or a fresh one): a step waits for the page
// and the movie's load as a step waits for a movie's load (see plat_flash_advance), so an
// export's frames do not depend on how long a page takes to come. True with a page.
bool wait_for_page(browser* b, instance& f, int32_t i) {
  const auto until = clock_type::now() + std::chrono::milliseconds(tick_wait_ms);
  for (;;) {
    {
      std::lock_guard<std::mutex> l(g_names);
      if (!f.pending) break;
    }
    if (b->dead.load() || clock_type::now() >= until) return false;
    std::unique_lock<std::mutex> l(b->rm);
    b->rcv.wait_for(l, std::chrono::milliseconds(20));
  }
  // A load being handed to the page goes out before the step.
  std::lock_guard<std::mutex> order(f.lm);
  return !session_of(b, i).empty();
}
}  // namespace

void plat_flash_advance(int32_t i, int32_t ms) {
  if (i < 0 || i >= plat_flash_instance_count || !g_inst[i].created) return;
  instance& f = g_inst[i];
  browser_ptr b = live(i);
  if (ms <= 0) {
    if (f.stepped.exchange(false)) {
      if (b) run_js(b.get(), i, "sorm.clock(0)", true);
      release_ticks(f);
    }
    return;
  }
  if (!b || !wait_for_page(b.get(), f, i)) return;
  if (!f.stepped.exchange(true)) run_js(b.get(), i, "sorm.clock(1)", true);
  const int32_t n = f.ticks_sent.fetch_add(1) + 1;
  run_js(b.get(), i, "sorm.tick(" + std::to_string(i) + "," + std::to_string(n) + "," + std::to_string(ms) + ")",
         true);
  // The picture of this step before the engine goes on; a player that does not answer is named
  // once and not waited for again until it answers.
  if (f.tick_late.load()) return;
  std::unique_lock<std::mutex> l(f.pm);
  const bool answered = f.tcv.wait_for(l, std::chrono::milliseconds(tick_wait_ms),
                                       [&f, n] { return f.ticks_done.load() >= n; });
  if (!answered) {
    f.tick_late.store(true);
    l.unlock();
    say("flash: row %d: the player of %s did not answer an export frame within %d s; the export goes on "
        "without it",
        i, movie_of(i).c_str(), tick_wait_ms / 1000);
  }
}

void plat_flash_draw(int32_t i, uint32_t* bits, int32_t width, int32_t height) {
  if (i < 0 || i >= plat_flash_instance_count || !bits) return;
  instance& f = g_inst[i];
  if (!f.created || width != f.w || height != f.h) return;
  std::lock_guard<std::mutex> l(f.pm);
  const std::vector<uint32_t>& src = f.shown[f.front];
  const size_t w = static_cast<size_t>(width);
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
