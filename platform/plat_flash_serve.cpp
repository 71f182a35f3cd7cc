// What the pages are served: every request of a page comes here and is answered with the page,
// the player's files, the files of the row's movie's folder or what the movie's own web host
// answers, within bounds of size and of bytes in flight; everything else is refused.
#include "platform/plat_flash_impl.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/plat_flash_page.h"
#include "platform/plat_http.h"
#include "platform/plat_unpack.h"

namespace fs = std::filesystem;

namespace plat_flash_impl {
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

void enqueue_job(browser* b, serve_job job);

void fail_request(browser* b, const std::string& session, const std::string& id) {
  send(b, "Fetch.failRequest", {{"requestId", id}, {"errorReason", "AccessDenied"}}, session, true);
}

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
  enqueue_job(b, std::move(job));
}

// One line for a movie that goes over what it may be served, once a movie.
void refuse_once(browser* b, const serve_job& j, const std::string& why) {
  if (j.row >= 0 && j.movie) {
    {
      std::lock_guard<std::mutex> l(b->sm);
      if (b->refused_gen[j.row] == j.gen) return;
      b->refused_gen[j.row] = j.gen;
    }
    say("flash: row %d: %s: refused %s (%s)", j.row, movie_of(j.row).c_str(), j.shown.c_str(), why.c_str());
  } else {
    say("flash: can't serve %s: %s", j.shown.c_str(), why.c_str());
  }
}

// A request of a movie the row has left (its player went with it).
bool stale(const serve_job& j) { return j.movie && j.row >= 0 && g_inst[j.row].gen.load() != j.gen; }

// Into the lane of its row: what waits there of the row's earlier movies is dropped, and a row
// that asks for more than its threads and its waiting room hold is refused at once, so the
// browser holds no pile of paused requests either.
void enqueue_job(browser* b, serve_job job) {
  const int lane = job.row >= 0 ? job.row : serve_lanes - 1;
  std::vector<serve_job> dropped;
  bool full = false;
  {
    std::lock_guard<std::mutex> l(b->sm);
    std::deque<serve_job>& q = b->jobs[lane];
    for (auto it = q.begin(); it != q.end();) {
      if (stale(*it)) {
        dropped.push_back(std::move(*it));
        it = q.erase(it);
      } else {
        ++it;
      }
    }
    full = q.size() >= max_row_requests;
    if (!full) q.push_back(std::move(job));
  }
  for (const serve_job& d : dropped) fail_request(b, d.session, d.request_id);
  if (full) {
    refuse_once(b, job, "more requests at once than a row is served");
    return fail_request(b, job.session, job.request_id);
  }
  b->scv[lane].notify_one();
}

// A compressed movie is measured before the player gets it: one whose header declares more
// than a movie may unpack to, or whose stream unpacks past the length its header gives, is
// refused (the player would unpack all of it).
std::string unpack_fault(const std::string& body) {
  if (body.size() < 8 || (body[0] != 'C' && body[0] != 'Z') || body[1] != 'W' || body[2] != 'S')
    return std::string();
  const auto* p = reinterpret_cast<const uint8_t*>(body.data());
  const uint32_t declared = static_cast<uint32_t>(p[4] | p[5] << 8 | p[6] << 16) | static_cast<uint32_t>(p[7]) << 24;
  if (declared > max_served_file)
    return "its header declares " + std::to_string(declared) + " bytes unpacked, over the " +
           std::to_string(max_served_file >> 20) + " MB a movie may be";
  const int64_t got = plat_swf_unpacked_length(p, body.size(), declared);
  if (got < 0) return "its compressed stream can't be unpacked";
  if (got > static_cast<int64_t>(declared))
    return "it unpacks past the " + std::to_string(declared) + " bytes its header declares";
  return std::string();
}

// An answer of `size` bytes for row j.row, within its share of what is in flight, everyone's,
// and its rate; empty, or why not.
std::string admit(browser* b, const serve_job& j, int64_t size) {
  const int64_t wire = size / 3 * 4 + 4096;
  const int64_t t = now_ms();
  std::lock_guard<std::mutex> l(b->sm);
  if (t - b->rate_start[j.row] >= 1000) {
    b->rate_start[j.row] = t;
    b->rate_bytes[j.row] = 0;
  }
  if (b->flight_row[j.row].load() + wire > max_row_in_flight) return "more at once than a row is served";
  if (b->flight_all.load() + wire > max_all_in_flight) return "more at once than the rows are served";
  if (b->rate_bytes[j.row] + size > max_row_per_second) return "more a second than a row is served";
  b->rate_bytes[j.row] += size;
  return std::string();
}

// The movie's web host: the body counts against the row's share as it comes in, and the fetch
// ends at once when its movie goes or the browser stops. Empty, or why it is not served (empty
// with *quiet when nobody needs to hear of it).
std::string fetch(browser* b, const serve_job& j, plat_http_reply* r, bool* quiet) {
  int64_t held = 0;
  std::string over;
  const plat_http_go_on go_on = [b, &j, &held, &over](int64_t got) {
    if (b->stop_server.load() || stale(j)) return false;
    const int64_t more = got - held;
    held = got;
    const int64_t row = b->fetching_row[j.row].fetch_add(more) + more;
    const int64_t all = b->fetching_all.fetch_add(more) + more;
    if (b->flight_row[j.row].load() + row / 3 * 4 > max_row_in_flight) {
      over = "more at once than a row is served";
    } else if (b->flight_all.load() + all / 3 * 4 > max_all_in_flight) {
      over = "more at once than the rows are served";
    }
    return over.empty();
  };
  std::string why = plat_http_get(j.url, j.cap, http_timeout_ms, r, go_on);
  b->fetching_row[j.row].fetch_sub(held);
  b->fetching_all.fetch_sub(held);
  if (why == plat_http_stopped) {
    *quiet = over.empty();
    return over.empty() ? why : over;
  }
  if (!why.empty()) return why;
  if (r->status >= 300 && r->status < 400)
    return "its host answers " + std::to_string(r->status) + ", a redirect" +
           (r->location.empty() ? std::string() : " to " + r->location) + ", which is not followed";
  return admit(b, j, static_cast<int64_t>(r->body.size()));
}

void serve(browser* b, serve_job& j) {
  if (stale(j)) return fail_request(b, j.session, j.request_id);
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
  std::string body;
  int status = 200;
  bool quiet = false;
  if (!j.file.empty()) {
    // A file over the bound is named as such before what it would take in flight.
    struct stat st {};
    const int64_t size = ::stat(j.file.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0;
    if (size > j.cap) why = "larger than " + std::to_string(j.cap >> 20) + " MB";
    if (why.empty()) why = admit(b, j, size);
    if (why.empty()) why = read_file(j.file, j.cap, &body);
  } else {
    plat_http_reply r;
    why = fetch(b, j, &r, &quiet);
    status = r.status;
    type = r.type.empty() ? "application/octet-stream" : r.type;
    body = std::move(r.body);
  }
  if (why.empty()) why = unpack_fault(body);
  if (!why.empty()) {
    if (!quiet) refuse_once(b, j, why);
    return fail_request(b, j.session, j.request_id);
  }
  fulfil(b, j.session, j.request_id, status, type, body, j.row);
}

void server_main(browser* b, int lane) {
  for (;;) {
    serve_job j;
    {
      std::unique_lock<std::mutex> l(b->sm);
      b->scv[lane].wait(l, [b, lane] { return b->stop_server.load() || !b->jobs[lane].empty(); });
      if (b->stop_server.load()) return;
      j = std::move(b->jobs[lane].front());
      b->jobs[lane].pop_front();
    }
    serve(b, j);
  }
}

void start_servers(browser* b) {
  for (int lane = 0; lane < serve_lanes; ++lane)
    for (int k = 0; k < (lane < plat_flash_instance_count ? serve_threads_per_row : 1); ++k)
      b->servers.emplace_back(server_main, b, lane);
}

// The fetches under way see the flag within a slice of their wait (see plat_http_get).
void stop_servers(browser* b) {
  {
    std::lock_guard<std::mutex> l(b->sm);
    b->stop_server.store(true);
    for (std::deque<serve_job>& q : b->jobs) q.clear();
  }
  for (std::condition_variable& cv : b->scv) cv.notify_all();
  for (std::thread& t : b->servers)
    if (t.joinable()) t.join();
  b->servers.clear();
}
}  // namespace plat_flash_impl
