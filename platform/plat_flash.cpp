#include "platform/plat_flash.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_flash_page.h"
#include "platform/plat_process.h"

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {
// The page's own origin: a name that resolves nowhere, so only this module can answer it.
constexpr char origin[] = "http://sormplayer.invalid/";
constexpr int32_t start_seconds = 10;        // browser up and page loaded
constexpr int64_t max_player_file = 64 << 20;
constexpr int64_t max_movie_file = 256 << 20;
constexpr size_t max_message = 96u << 20;    // one message from the browser
constexpr size_t max_queue = 512;            // commands waiting for the browser
constexpr int32_t emulated_flash = 32 << 16;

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
    data->resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < data->size()) {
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

std::string base64_encode(const std::string& in) {
  static const char t[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(in.data());
  for (; i + 3 <= in.size(); i += 3) {
    const uint32_t v = p[i] << 16 | p[i + 1] << 8 | p[i + 2];
    out += t[v >> 18];
    out += t[v >> 12 & 63];
    out += t[v >> 6 & 63];
    out += t[v & 63];
  }
  if (i < in.size()) {
    const uint32_t v = p[i] << 16 | (i + 1 < in.size() ? p[i + 1] << 8 : 0);
    out += t[v >> 18];
    out += t[v >> 12 & 63];
    out += i + 1 < in.size() ? t[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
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
  // Engine side.
  plat_flash_view view;
  std::atomic<int32_t> last_read{0};
  int32_t mouse_x = -1, mouse_y = -1, mouse_b = -1;
  std::atomic<int32_t> gen{0};
  std::atomic<int32_t> total_frames{0};
  std::atomic<int32_t> bg_override{-1};
  // Reader side: the canvas as read (RGBA bytes), the rectangle it covers, and the picture
  // composed over the background.
  std::vector<uint32_t> rgba, work;
  int32_t built_gen = -1;
  int32_t gx = 0, gy = 0, gw = 0, gh = 0;
  int32_t bg_movie = -1;
  int32_t bg_used = 0;
  // Shared: two composed pictures; draw copies the front one.
  std::mutex pm;
  std::vector<uint32_t> shown[2];
  int front = 0;
  std::atomic<int32_t> seq{0};
};
instance g_inst[plat_flash_instance_count];

// Movie folders the page may read, by instance and load generation.
struct movie_source {
  std::string folder;  // real path, ends without '/'
};

uint32_t compose(uint32_t rgba, uint32_t bg) {
  const uint32_t r = rgba & 255, g = rgba >> 8 & 255, b = rgba >> 16 & 255, a = rgba >> 24;
  if (a == 255) return r << 16 | g << 8 | b;
  const uint32_t br = bg >> 16 & 255, bgg = bg >> 8 & 255, bb = bg & 255;
  if (a == 0) return br << 16 | bgg << 8 | bb;
  const auto mix = [a](uint32_t c, uint32_t under) { return (c * a + under * (255 - a) + 127) / 255; };
  return mix(r, br) << 16 | mix(g, bgg) << 8 | mix(b, bb);
}

void compose_rows(instance& f, int32_t y0, int32_t y1) {
  const uint32_t bg = static_cast<uint32_t>(f.bg_used);
  for (int32_t y = y0; y < y1; ++y) {
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(f.w);
    for (int32_t x = 0; x < f.w; ++x) f.work[row + x] = compose(f.rgba[row + x], bg);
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

// ---- the browser ----

struct browser {
  pid_t pid = 0;
  int to_fd = -1, from_fd = -1;
  std::string profile;
  int32_t w = 0, h = 0;
  std::string session;
  std::atomic<int64_t> next_id{1};
  std::atomic<bool> dead{false};
  std::atomic<bool> closing{false};
  std::thread reader, writer;
  // Outgoing messages.
  std::mutex qm;
  std::condition_variable qcv;
  std::deque<std::string> queue;
  bool stop_writer = false;
  bool dropped_said = false;
  // Replies the start-up waits for, and the start-up's events.
  std::mutex rm;
  std::condition_variable rcv;
  std::set<int64_t> wanted;
  std::map<int64_t, json> replies;
  bool page_loaded = false;
  bool spawned = false;
  std::string spawn_error;
  // What the page may read or reach.
  std::mutex am;
  std::map<std::string, movie_source> movies;  // "<i>/<gen>" -> folder
  std::set<std::string> http_origins;
};
std::mutex g_browser_mutex;  // start and end
std::atomic<browser*> g_browser{nullptr};

void enqueue(browser* b, std::string msg, bool must) {
  std::lock_guard<std::mutex> l(b->qm);
  if (!must && b->queue.size() >= max_queue) {
    if (!b->dropped_said) say("flash: the player's browser does not keep up; commands are dropped");
    b->dropped_said = true;
    return;
  }
  b->queue.push_back(std::move(msg));
  b->qcv.notify_one();
}

int64_t send(browser* b, const char* method, json params, bool must = false, bool in_session = true,
             bool want_reply = false) {
  const int64_t id = b->next_id.fetch_add(1);
  if (want_reply) {
    std::lock_guard<std::mutex> l(b->rm);
    b->wanted.insert(id);
  }
  json m = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (in_session && !b->session.empty()) m["sessionId"] = b->session;
  enqueue(b, m.dump(-1, ' ', false, json::error_handler_t::replace), must);
  return id;
}

// A command whose answer the start-up waits for.
int64_t call(browser* b, const char* method, json params, bool in_session = true) {
  return send(b, method, std::move(params), true, in_session, true);
}

// Runs a line of the page's script without waiting for it.
void run_js(browser* b, const std::string& expr, bool must = false) {
  if (b->dead.load()) return;
  send(b, "Runtime.evaluate", {{"expression", expr}}, must);
}

bool wait_reply(browser* b, int64_t id, std::chrono::steady_clock::time_point until, json* out) {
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
    std::string msg;
    {
      std::unique_lock<std::mutex> l(b->qm);
      b->qcv.wait(l, [b] { return b->stop_writer || !b->queue.empty(); });
      if (b->queue.empty()) return;
      msg = std::move(b->queue.front());
      b->queue.pop_front();
    }
    msg.push_back('\0');
    size_t off = 0;
    while (off < msg.size()) {
      const ssize_t n = ::write(b->to_fd, msg.data() + off, msg.size() - off);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
  }
}

const std::string* str_at(const json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

int64_t int_at(const json& j, const char* key, int64_t dflt) {
  const auto it = j.find(key);
  return it != j.end() && it->is_number_integer() ? it->get<int64_t>() : dflt;
}

void fail_request(browser* b, const std::string& id) {
  send(b, "Fetch.failRequest", {{"requestId", id}, {"errorReason", "AccessDenied"}}, true);
}

void fulfil(browser* b, const std::string& id, const char* type, const std::string& body) {
  send(b, "Fetch.fulfillRequest",
       {{"requestId", id},
        {"responseCode", 200},
        {"responseHeaders", json::array({{{"name", "Content-Type"}, {"value", type}},
                                         {{"name", "Cache-Control"}, {"value", "no-store"}}})},
        {"body", base64_encode(body)}},
       true);
}

// Answers one request of the page: the page, the player's files, a loaded movie's folder,
// a loaded movie's own web host; nothing else.
void on_request(browser* b, const json& params) {
  const std::string* id = str_at(params, "requestId");
  const auto req = params.find("request");
  if (!id) return;
  if (req == params.end() || !req->is_object() || !str_at(*req, "url")) return fail_request(b, *id);
  if (params.contains("responseStatusCode")) {
    // A movie's web host answered: the page (another origin) may read it.
    json headers = json::array();
    const auto hs = params.find("responseHeaders");
    if (hs != params.end() && hs->is_array()) headers = *hs;
    headers.push_back({{"name", "Access-Control-Allow-Origin"}, {"value", "*"}});
    send(b, "Fetch.continueResponse", {{"requestId", *id}, {"responseHeaders", headers}}, true);
    return;
  }
  std::string url = *str_at(*req, "url");
  const size_t cut = url.find_first_of("?#");
  if (url.compare(0, sizeof origin - 1, origin) != 0) {
    bool allowed;
    {
      std::lock_guard<std::mutex> l(b->am);
      allowed = b->http_origins.count(http_origin(url)) != 0;
    }
    if (allowed) {
      send(b, "Fetch.continueRequest", {{"requestId", *id}}, true);
    } else {
      fail_request(b, *id);
    }
    return;
  }
  const std::string path = percent_decode(url.substr(sizeof origin - 1, cut == std::string::npos
                                                                           ? std::string::npos
                                                                           : cut - (sizeof origin - 1)));
  if (path.empty() || path == "index.html")
    return fulfil(b, *id, "text/html; charset=utf-8", plat_flash_page_html);
  std::string file, type = "application/octet-stream";
  int64_t cap = max_player_file;
  if (path.compare(0, 7, "player/") == 0) {
    const std::string name = path.substr(7);
    if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos)
      return fail_request(b, *id);
    file = player_dir() + "/" + name;
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".js") == 0) type = "text/javascript";
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".wasm") == 0) type = "application/wasm";
  } else if (path.compare(0, 6, "movie/") == 0) {
    // movie/<i>/<gen>/<path in the movie's folder>
    const size_t a = path.find('/', 6), c = a == std::string::npos ? a : path.find('/', a + 1);
    if (c == std::string::npos) return fail_request(b, *id);
    std::string folder;
    {
      std::lock_guard<std::mutex> l(b->am);
      const auto it = b->movies.find(path.substr(6, c - 6));
      if (it != b->movies.end()) folder = it->second.folder;
    }
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(fs::path(folder) / path.substr(c + 1), ec);
    const std::string r = real.string();
    if (folder.empty() || ec || r.size() <= folder.size() || r.compare(0, folder.size(), folder) != 0 ||
        r[folder.size()] != '/') {
      say("flash: refused: %s", path.c_str());
      return fail_request(b, *id);
    }
    file = r;
    type = "application/x-shockwave-flash";
    cap = max_movie_file;
  } else {
    return fail_request(b, *id);
  }
  std::string body;
  const std::string why = read_file(file, cap, &body);
  if (!why.empty()) {
    say("flash: can't serve %s: %s", file.c_str(), why.c_str());
    return fail_request(b, *id);
  }
  fulfil(b, *id, type.c_str(), body);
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

// "<i> <gen> <x> <y> <w> <h> <y0> <y1> <base64 runs>": rows y0..y1 of the part of the canvas
// that covers x, y, w x h of the output.
void on_frame(browser* b, const std::string& p) {
  long v[8];
  const char* s = p.c_str();
  char* end = nullptr;
  for (long& x : v) {
    x = std::strtol(s, &end, 10);
    if (end == s || *end != ' ') return;
    s = end + 1;
  }
  const long i = v[0];
  if (i < 0 || i >= plat_flash_instance_count) return;
  // The page sends the next picture once this one is taken.
  run_js(b, "sorm.ack(" + std::to_string(i) + ")", true);
  instance& f = g_inst[i];
  const long gen = v[1], x = v[2], y = v[3], w = v[4], h = v[5], y0 = v[6], y1 = v[7];
  if (!f.created || gen != f.gen.load() || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > f.w ||
      y + h > f.h || y0 < 0 || y1 <= y0 || y1 > h)
    return;
  if (gen != f.built_gen) clear_picture(f, static_cast<int32_t>(gen));
  const bool moved = x != f.gx || y != f.gy || w != f.gw || h != f.gh;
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

void on_event(const std::string& p) {
  const json e = json::parse(p, nullptr, false);
  if (!e.is_object()) return;
  const int64_t i = int_at(e, "i", -1), gen = int_at(e, "gen", -1);
  const std::string* kind = str_at(e, "kind");
  if (i < 0 || i >= plat_flash_instance_count || !kind) return;
  instance& f = g_inst[i];
  if (!f.created || gen != f.gen.load()) return;
  if (*kind == "clear") {
    clear_picture(f, static_cast<int32_t>(gen));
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
    say("flash: row %d: the player could not play its movie", static_cast<int>(i));
  }
}

void browser_gone(browser* b, const char* why) {
  if (b->dead.exchange(true)) return;
  {
    std::lock_guard<std::mutex> l(b->rm);
    b->rcv.notify_all();
  }
  if (b->closing.load()) return;
  say("flash: the player's browser ended (%s); the Flash rows show black", why);
  for (instance& f : g_inst) {
    if (!f.created) continue;
    std::fill(f.work.begin(), f.work.end(), 0u);
    publish(f);
  }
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
  if (*method == "Runtime.bindingCalled") {
    const std::string* name = str_at(params, "name");
    const std::string* payload = str_at(params, "payload");
    if (!name || !payload) return;
    if (*name == "sormFrame") on_frame(b, *payload);
    if (*name == "sormEvent") on_event(*payload);
  } else if (*method == "Fetch.requestPaused") {
    on_request(b, params);
  } else if (*method == "Page.loadEventFired") {
    std::lock_guard<std::mutex> l(b->rm);
    b->page_loaded = true;
    b->rcv.notify_all();
  } else if (*method == "Inspector.targetCrashed" || *method == "Target.detachedFromTarget") {
    browser_gone(b, "its page crashed");
  }
}

void reader_main(browser* b) {
  std::string buf;
  std::vector<char> chunk(1 << 20);
  size_t scan = 0;
  for (;;) {
    const ssize_t n = ::read(b->from_fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    buf.append(chunk.data(), static_cast<size_t>(n));
    size_t start = 0;
    for (;;) {
      const size_t z = buf.find('\0', scan);
      if (z == std::string::npos) break;
      dispatch(b, buf.substr(start, z - start));
      start = z + 1;
      scan = start;
    }
    buf.erase(0, start);
    scan = buf.size();
    if (buf.size() > max_message) {
      buf.clear();
      scan = 0;
    }
  }
  browser_gone(b, "its pipe closed");
}

std::vector<std::string> browser_args(const browser& b) {
  std::vector<std::string> a = {
      browser_program(), "--headless=new", "--disable-gpu", "--no-first-run",
      "--no-default-browser-check", "--disable-background-networking", "--disable-component-update",
      "--disable-sync", "--disable-quic", "--disable-extensions", "--disable-default-apps",
      "--disable-breakpad", "--disable-domain-reliability", "--dns-prefetch-disable",
      "--disable-features=Translate,MediaRouter,OptimizationHints,AutofillServerCommunication",
      "--disable-renderer-backgrounding", "--disable-background-timer-throttling",
      "--disable-backgrounding-occluded-windows", "--mute-audio",
      "--autoplay-policy=no-user-gesture-required", "--force-device-scale-factor=1", "--lang=en-US",
      "--window-size=" + std::to_string(std::max(b.w, 64)) + "," + std::to_string(std::max(b.h, 64)),
      "--user-data-dir=" + b.profile, "--remote-debugging-pipe", "about:blank"};
  // Chromium's sandbox refuses to run as root.
  if (::geteuid() == 0) a.insert(a.begin() + 1, "--no-sandbox");
  return a;
}

// Forks the browser from the calling thread, which must live as long as the browser: the
// child gets SIGKILL when it ends (and so when the engine ends, however it ends).
bool spawn(browser* b, std::string* why) {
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
  const std::string log = b->profile + "/browser.log";
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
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
    ::execv(argv[0], argv.data());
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

void end_browser(browser* b) {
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
  }
  {
    std::lock_guard<std::mutex> l(b->qm);
    b->stop_writer = true;
    b->queue.clear();
    b->qcv.notify_all();
  }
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

// Starts the browser and its page; null with the reason in *why.
browser* start_browser(int32_t w, int32_t h, std::string* why) {
  const std::string program = browser_program();
  if (::access(program.c_str(), X_OK) != 0) {
    *why = "no browser to play Flash movies: " + program + " is missing (Debian's chromium)";
    return nullptr;
  }
  if (read_version(player_dir(), why) < 0) return nullptr;
  const char* tmp = std::getenv("TMPDIR");
  const std::string tmp_dir = tmp && tmp[0] ? tmp : "/tmp";
  remove_stale_profiles(tmp_dir);
  std::string tmpl = tmp_dir + "/sorm-flash-" + std::to_string(::getpid()) + "-XXXXXX";
  if (!::mkdtemp(tmpl.data())) {
    *why = "can't make the browser's profile folder: " + std::string(std::strerror(errno));
    return nullptr;
  }
  auto* b = new browser;
  b->profile = tmpl;
  b->w = w;
  b->h = h;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(start_seconds);
  b->reader = std::thread(reader_thread, b);
  {
    std::unique_lock<std::mutex> l(b->rm);
    b->rcv.wait(l, [b] { return b->spawned || b->dead.load(); });
  }
  if (!b->spawned) {
    *why = "can't start " + program + ": " + b->spawn_error;
    end_browser(b);
    delete b;
    return nullptr;
  }
  b->writer = std::thread(writer_main, b);
  bool ok = false;
  json r;
  int64_t id = call(b, "Target.getTargets", json::object(), false);
  if (wait_reply(b, id, until, &r)) {
    std::string target;
    const auto res = r.find("result");
    if (res != r.end() && res->is_object() && res->contains("targetInfos") &&
        (*res)["targetInfos"].is_array())
      for (const json& t : (*res)["targetInfos"])
        if (t.is_object() && str_at(t, "type") && *str_at(t, "type") == "page" && str_at(t, "targetId")) {
          target = *str_at(t, "targetId");
          break;
        }
    if (!target.empty()) {
      id = call(b, "Target.attachToTarget", {{"targetId", target}, {"flatten", true}}, false);
      if (wait_reply(b, id, until, &r) && r.contains("result") && r["result"].is_object() &&
          str_at(r["result"], "sessionId")) {
        b->session = *str_at(r["result"], "sessionId");
        const json patterns = json::array({{{"urlPattern", "*"}, {"requestStage", "Request"}},
                                           {{"urlPattern", "http://*"}, {"requestStage", "Response"}}});
        const int64_t ids[] = {call(b, "Fetch.enable", {{"patterns", patterns}}),
                               call(b, "Runtime.enable", json::object()),
                               call(b, "Runtime.addBinding", {{"name", "sormFrame"}}),
                               call(b, "Runtime.addBinding", {{"name", "sormEvent"}}),
                               call(b, "Page.enable", json::object()),
                               call(b, "Inspector.enable", json::object())};
        ok = true;
        for (const int64_t k : ids) ok = ok && wait_reply(b, k, until, nullptr);
        if (ok) {
          id = call(b, "Page.navigate", {{"url", std::string(origin) + "index.html"}});
          ok = wait_reply(b, id, until, nullptr);
        }
        if (ok) {
          std::unique_lock<std::mutex> l(b->rm);
          ok = b->rcv.wait_until(l, until, [b] { return b->page_loaded || b->dead.load(); }) &&
               b->page_loaded;
        }
        if (ok) {
          id = call(b, "Runtime.evaluate",
                    {{"expression", "sorm.setup(" + std::to_string(w) + "," + std::to_string(h) + ")"},
                     {"returnByValue", true}});
          ok = wait_reply(b, id, until, &r) && r.contains("result") &&
               r["result"].is_object() && r["result"].contains("result") &&
               int_at(r["result"]["result"], "value", 0) == 1;
        }
      }
    }
  }
  if (!ok) {
    const std::string tail = tail_of(b->profile + "/browser.log");
    *why = b->dead.load() ? "the browser ended while starting" + (tail.empty() ? "" : ": " + tail)
                          : "the browser did not start within " + std::to_string(start_seconds) + " s";
    end_browser(b);
    delete b;
    return nullptr;
  }
  return b;
}

void stop_browser_locked() {
  browser* b = g_browser.exchange(nullptr);
  if (!b) return;
  end_browser(b);
  delete b;
}

// At the engine's end, if no shutdown came first.
struct at_exit {
  ~at_exit() {
    std::lock_guard<std::mutex> l(g_browser_mutex);
    stop_browser_locked();
  }
} g_at_exit;

browser* live(int32_t i) {
  if (i < 0 || i >= plat_flash_instance_count || !g_inst[i].created) return nullptr;
  browser* b = g_browser.load();
  return b && !b->dead.load() ? b : nullptr;
}

std::string key_of(int32_t i, int32_t gen) { return std::to_string(i) + "/" + std::to_string(gen); }

void send_view(browser* b, int32_t i) {
  instance& f = g_inst[i];
  const plat_flash_place p = plat_flash_view_place(f.view, f.w, f.h);
  run_js(b, "sorm.view(" + std::to_string(i) + "," + std::to_string(p.ox) + "," + std::to_string(p.oy) +
                "," + std::to_string(p.ew) + "," + std::to_string(p.eh) + ")");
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

int32_t plat_flash_create(int32_t i, int32_t width, int32_t height) {
  if (i < 0 || i >= plat_flash_instance_count || width <= 0 || height <= 0 || width > 8192 ||
      height > 8192)
    return 0;
  std::lock_guard<std::mutex> l(g_browser_mutex);
  browser* b = g_browser.load();
  if (b && (b->dead.load() || b->w != width || b->h != height)) {
    bool any = false;
    for (const instance& f : g_inst) any = any || f.created;
    if (any && !b->dead.load()) return 0;  // one size for all four
    stop_browser_locked();
    b = nullptr;
  }
  if (!b) {
    for (instance& f : g_inst) f.created = false;
    std::string why;
    b = start_browser(width, height, &why);
    if (!b) {
      say("flash: %s", why.c_str());
      return 0;
    }
    g_browser.store(b);
  }
  instance& f = g_inst[i];
  if (f.created) {
    // Set up again while the browser runs: no movie, the view and pointer as new.
    f.view = plat_flash_view_reset(width, height);
    f.mouse_x = f.mouse_y = f.mouse_b = -1;
    f.total_frames.store(0);
    f.bg_override.store(-1);
    const int32_t gen = f.gen.fetch_add(1) + 1;
    send_view(b, i);
    run_js(b, "sorm.load(" + std::to_string(i) + "," + std::to_string(gen) + ",\"\")");
    return 1;
  }
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  f.w = width;
  f.h = height;
  f.view = plat_flash_view_reset(width, height);
  f.last_read = 0;
  f.mouse_x = f.mouse_y = f.mouse_b = -1;
  f.total_frames.store(0);
  f.bg_override.store(-1);
  f.rgba.assign(n, 0u);
  f.work.assign(n, 0u);
  f.built_gen = -1;
  f.gx = f.gy = f.gw = f.gh = 0;
  f.bg_movie = -1;
  f.bg_used = 0;
  {
    std::lock_guard<std::mutex> pl(f.pm);
    f.shown[0].assign(n, 0u);
    f.shown[1].assign(n, 0u);
    f.front = 0;
  }
  f.seq.store(0);
  f.created = true;
  return 1;
}

void plat_flash_destroy(int32_t i) {
  if (i < 0 || i >= plat_flash_instance_count) return;
  std::lock_guard<std::mutex> l(g_browser_mutex);
  browser* b = g_browser.load();
  if (b && !b->dead.load() && g_inst[i].created) {
    const int32_t gen = g_inst[i].gen.fetch_add(1) + 1;
    run_js(b, "sorm.load(" + std::to_string(i) + "," + std::to_string(gen) + ",\"\")");
  }
  g_inst[i].created = false;
  bool any = false;
  for (const instance& f : g_inst) any = any || f.created;
  if (!any) stop_browser_locked();
}

void plat_flash_load(int32_t i, const char* url) {
  browser* b = live(i);
  if (!b || !url) return;
  instance& f = g_inst[i];
  const int32_t gen = f.gen.fetch_add(1) + 1;
  f.total_frames.store(0);
  std::string page_url;
  const std::string u = url;
  if (u.compare(0, 7, "file://") == 0 && u.size() > 7) {
    std::error_code ec;
    const fs::path file = fs::weakly_canonical(fs::path(u.substr(7)), ec);
    if (!ec && file.has_parent_path() && file.has_filename()) {
      std::lock_guard<std::mutex> l(b->am);
      b->movies[key_of(i, gen)] = movie_source{file.parent_path().string()};
      b->movies.erase(key_of(i, gen - 1));
      page_url = std::string(origin) + "movie/" + key_of(i, gen) + "/" + percent_encode(file.filename().string());
    }
  } else if (!http_origin(u).empty()) {
    std::lock_guard<std::mutex> l(b->am);
    b->http_origins.insert(http_origin(u));
    page_url = u;
  } else if (u != "file://") {
    say("flash: row %d: can't play %s (neither a file nor an http address)", static_cast<int>(i), url);
  }
  f.view = plat_flash_view_reset(f.w, f.h);
  f.mouse_x = f.mouse_y = f.mouse_b = -1;
  send_view(b, i);
  run_js(b, "sorm.load(" + std::to_string(i) + "," + std::to_string(gen) + "," + json(page_url).dump() + ")");
}

void plat_flash_play(int32_t i) {
  if (browser* b = live(i)) run_js(b, "sorm.play(" + std::to_string(i) + ")");
}

void plat_flash_stop(int32_t i) {
  if (browser* b = live(i)) run_js(b, "sorm.stop(" + std::to_string(i) + ")");
}

int32_t plat_flash_current_frame(int32_t i) {
  if (i < 0 || i >= plat_flash_instance_count || !g_inst[i].created) return 0;
  const int32_t seq = g_inst[i].seq.load();
  g_inst[i].last_read.store(seq);
  return seq;
}

void plat_flash_goto_frame(int32_t i, int32_t frame) {
  browser* b = live(i);
  const int32_t last = g_inst[i].last_read.load();
  if (!b || frame == last) return;
  run_js(b, "sorm.step(" + std::to_string(i) + "," + (frame > last ? "true" : "false") + ")");
}

int32_t plat_flash_total_frames(int32_t i) {
  if (i < 0 || i >= plat_flash_instance_count || !g_inst[i].created) return 0;
  return g_inst[i].total_frames.load();
}

void plat_flash_zoom(int32_t i, int32_t factor) {
  browser* b = live(i);
  if (!b) return;
  plat_flash_view_zoom(&g_inst[i].view, g_inst[i].w, g_inst[i].h, factor);
  send_view(b, i);
}

void plat_flash_pan(int32_t i, int32_t dx, int32_t dy) {
  browser* b = live(i);
  if (!b) return;
  plat_flash_view_pan(&g_inst[i].view, g_inst[i].w, g_inst[i].h, dx, dy);
  send_view(b, i);
}

void plat_flash_bgcolor(int32_t i, int32_t rgb) {
  browser* b = live(i);
  if (!b) return;
  g_inst[i].bg_override.store(rgb < 0 ? -1 : (rgb & 0xFFFFFF));
  // The page sends its whole picture again; the reader composes it over the new colour.
  run_js(b, "sorm.refresh(" + std::to_string(i) + ")");
}

void plat_flash_mouse(int32_t i, int32_t x, int32_t y, int32_t buttons) {
  browser* b = live(i);
  if (!b) return;
  instance& f = g_inst[i];
  if (x == f.mouse_x && y == f.mouse_y && buttons == f.mouse_b) return;
  f.mouse_x = x;
  f.mouse_y = y;
  f.mouse_b = buttons;
  run_js(b, "sorm.mouse(" + std::to_string(i) + "," + std::to_string(x) + "," + std::to_string(y) + "," +
                std::to_string(buttons) + ")");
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
  std::lock_guard<std::mutex> l(g_browser_mutex);
  const browser* b = g_browser.load();
  return b && !b->dead.load() ? b->pid : 0;
}
