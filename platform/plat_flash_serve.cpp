// What the pages are served: every request of a page comes here and is answered with the page,
// the player's files, the files of the row's movie's folder or what the movie's own web host
// answers, within bounds of size and of bytes in flight (a request waits for room); everything
// else is refused.
#include "platform/plat_flash_impl.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <utility>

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

json fail_params(const std::string& id) { return {{"requestId", id}, {"errorReason", "AccessDenied"}}; }

void fail_request(browser* b, const std::string& session, const std::string& id) {
  send(b, "Fetch.failRequest", fail_params(id), session, true);
}

// The answer to request `id` up to its body, which follows in base64, then answer_tail. Written
// without a JSON copy of the body (it may be large). `whole` >= 0: the body is the first part of
// a file of that size, whose page asks for the rest (see serve_part).
std::string answer_head(browser* b, const std::string& session, const std::string& id, int status,
                        const std::string& type, int64_t whole = -1) {
  json headers = json::array({{{"name", "Content-Type"}, {"value", type}},
                              {{"name", "Cache-Control"}, {"value", "no-store"}},
                              // A movie's web host is another origin than the page: it may read it.
                              {{"name", "Access-Control-Allow-Origin"}, {"value", "*"}}});
  if (whole >= 0) {
    headers.push_back({{"name", "Sorm-Whole"}, {"value", std::to_string(whole)}});
    headers.push_back({{"name", "Access-Control-Expose-Headers"}, {"value", "Sorm-Whole"}});
  }
  const json head = {{"requestId", id}, {"responseCode", status}, {"responseHeaders", std::move(headers)}};
  std::string h = head.dump(-1, ' ', false, json::error_handler_t::replace);
  h.pop_back();  // the closing brace: the body follows
  std::string text = "{\"id\":" + std::to_string(b->next_id.fetch_add(1)) + ",\"method\":\"Fetch.fulfillRequest\"";
  if (!session.empty()) text += ",\"sessionId\":" + json(session).dump();
  text += ",\"params\":" + h + ",\"body\":\"";
  return text;
}

constexpr char answer_tail[] = "\"}}";

// What an answer takes as written: its head, a body of n bytes in base64, its tail and the NUL
// that ends a message.
int64_t answer_bytes(const std::string& head, int64_t n) {
  return static_cast<int64_t>(head.size()) + (n + 2) / 3 * 4 + static_cast<int64_t>(sizeof answer_tail);
}

// n more bytes in flight for `row` (-1: the player's files and the page), and the peak with them.
void count_in_flight(browser* b, int row, int64_t n) {
  const int64_t all = b->flight_all.fetch_add(n) + n;
  if (row >= 0) b->flight_row[row].fetch_add(n);
  int64_t peak = b->flight_peak.load();
  while (all > peak && !b->flight_peak.compare_exchange_weak(peak, all)) {
  }
}

// n bytes of `row` in flight no more: the requests that wait for room look again. Under sm.
void uncount_locked(browser* b, int row, int64_t n) {
  b->flight_all.fetch_sub(n);
  if (row >= 0) b->flight_row[row].fetch_sub(n);
  b->room.notify_all();
}

// An answer of `taking` in flight no more. Under sm.
void untake_locked(browser* b, std::map<std::pair<std::string, int64_t>, browser::taking_answer>::iterator it,
                   std::string* freed) {
  uncount_locked(b, it->second.row, it->second.bytes);
  if (it->second.large) --b->large_in_flight;
  freed->swap(it->second.body);  // freed outside the lock
  b->taking.erase(it);
}

void answer_taken(browser* b, const std::string& session, int64_t ask) {
  std::string freed;
  std::lock_guard<std::mutex> l(b->sm);
  const auto it = b->taking.find({session, ask});
  if (it != b->taking.end()) untake_locked(b, it, &freed);
}

void page_answers_gone(browser* b, const std::string& session) {
  std::vector<std::string> freed;
  std::lock_guard<std::mutex> l(b->sm);
  for (auto it = b->taking.lower_bound({session, INT64_MIN}); it != b->taking.end() && it->first.first == session;) {
    freed.emplace_back();
    untake_locked(b, it++, &freed.back());
  }
}

// An answer's bytes counted in flight from its admission (see admit) until its page has taken
// it (or, for a request the page did not number, until the writer has written it); given back
// when it is not sent.
class reservation {
 public:
  reservation() = default;
  reservation(const reservation&) = delete;
  reservation& operator=(const reservation&) = delete;
  ~reservation() { give_back(); }
  // Under sm.
  void hold(browser* b, int row, int64_t n) {
    b_ = b;
    row_ = row;
    bytes_ = n;
    count_in_flight(b, row, n);
    large_ = n > precedence_bytes;
    if (large_) ++b->large_in_flight;
  }
  // To the answer `o` to request `j`, before it is queued: its page's word that it took it, or
  // the writer, takes them off. `rest`: the whole file, when its page asks for it in parts.
  void hand_over(const serve_job& j, out_msg* o, std::string rest = std::string()) {
    std::lock_guard<std::mutex> l(b_->sm);
    if (j.ask < 0) {
      // Nobody says when it is taken: the writer takes it off as written.
      o->bytes = std::exchange(bytes_, 0);
      if (std::exchange(large_, false)) {
        --b_->large_in_flight;
        b_->room.notify_all();
      }
      return;
    }
    browser::taking_answer& t = b_->taking[{j.session, j.ask}];
    t.row = row_;
    t.bytes += std::exchange(bytes_, 0);
    t.large = t.large || std::exchange(large_, false);
    t.gen = j.gen;
    t.body = std::move(rest);
    o->session = j.session;
    o->ask = j.ask;
  }
  void give_back() {
    if (!bytes_ && !large_) return;
    std::lock_guard<std::mutex> l(b_->sm);
    if (std::exchange(large_, false)) --b_->large_in_flight;
    uncount_locked(b_, row_, std::exchange(bytes_, 0));
  }

 private:
  browser* b_ = nullptr;
  int row_ = -1;
  int64_t bytes_ = 0;
  bool large_ = false;
};

void queue_answer(browser* b, out_msg o, std::string text, int row) {
  o.text = std::move(text);
  o.row = row;
  enqueue(b, std::move(o), true);
}

// The answer with its body given in base64, for the page and the player's files (bounded by
// their own size, counted in flight as they go).
void fulfil_encoded(browser* b, const std::string& session, const std::string& id, int status,
                    const std::string& type, const std::string& body64) {
  std::string text = answer_head(b, session, id, status, type);
  text.reserve(text.size() + body64.size() + sizeof answer_tail);
  text += body64;
  text += answer_tail;
  const auto n = static_cast<int64_t>(body64.size() / 4 * 3);
  count_in_flight(b, -1, n);
  out_msg o;
  o.bytes = n;
  queue_answer(b, std::move(o), std::move(text), -1);
}

void fulfil(browser* b, const std::string& session, const std::string& id, int status, const std::string& type,
            const std::string& body) {
  std::string body64;
  base64_append(&body64, reinterpret_cast<const uint8_t*>(body.data()), body.size());
  fulfil_encoded(b, session, id, status, type, body64);
}

// An answer to request `id` of row `row`'s movie `gen`, and a refusal to go instead when the row
// has left that movie by the time it is written (its player is gone).
out_msg movie_answer(browser* b, int row, int32_t gen, const std::string& session, const std::string& id) {
  out_msg o;
  o.row = row;
  o.gen = gen;
  json refusal = {{"id", b->next_id.fetch_add(1)}, {"method", "Fetch.failRequest"}, {"params", fail_params(id)}};
  if (!session.empty()) refusal["sessionId"] = session;
  o.instead = refusal.dump(-1, ' ', false, json::error_handler_t::replace);
  return o;
}

// `head`, the n bytes at p in base64 and the tail.
std::string answer_text(std::string head, const char* p, size_t n) {
  head.reserve(static_cast<size_t>(answer_bytes(head, static_cast<int64_t>(n))));
  base64_append(&head, reinterpret_cast<const uint8_t*>(p), n);
  head += answer_tail;
  return head;
}

// Row j.row's answer in the bytes reserved for it at its admission; the body goes as soon as it
// is encoded. A file over answer_part that its page numbered goes as its first part, the rest
// kept for its page's next requests. One the row's movie has left by the time it would be
// written goes as a refusal instead (and is in flight no more).
void fulfil_reserved(browser* b, const serve_job& j, int status, const std::string& type, std::string body,
                     reservation* held) {
  out_msg o = movie_answer(b, j.row, j.gen, j.session, j.request_id);
  const auto size = static_cast<int64_t>(body.size());
  std::string text, rest;
  if (j.ask >= 0 && size > answer_part) {
    text = answer_text(answer_head(b, j.session, j.request_id, status, type, size), body.data(),
                       static_cast<size_t>(answer_part));
    rest.swap(body);
  } else {
    text = answer_text(answer_head(b, j.session, j.request_id, status, type), body.data(), body.size());
    std::string().swap(body);
  }
  held->hand_over(j, &o, std::move(rest));
  queue_answer(b, std::move(o), std::move(text), j.row);
}

void serve_part(browser* b, int row, const std::string& session, const std::string& request_id, int64_t ask,
                int64_t part) {
  std::string slice, freed;
  int32_t gen = -1;
  {
    std::lock_guard<std::mutex> l(b->sm);
    const auto it = b->taking.find({session, ask});
    const bool found = it != b->taking.end() && it->second.row == row;
    if (found && g_inst[row].gen.load() != it->second.gen) {
      // Its movie went: so does what was kept for it.
      untake_locked(b, it, &freed);
    } else if (found && part <= INT64_MAX / answer_part &&
               part * answer_part < static_cast<int64_t>(it->second.body.size())) {
      std::string& body = it->second.body;
      const auto at = static_cast<size_t>(part * answer_part);
      slice = body.substr(at, static_cast<size_t>(answer_part));
      gen = it->second.gen;
      if (at + slice.size() == body.size()) freed.swap(body);  // its last part
    }
  }
  if (gen < 0) return fail_request(b, session, request_id);
  out_msg o = movie_answer(b, row, gen, session, request_id);
  std::string text = answer_text(answer_head(b, session, request_id, 200, "application/octet-stream"), slice.data(),
                                 slice.size());
  queue_answer(b, std::move(o), std::move(text), row);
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

// Every request of a movie names the movie that made it and the page's number for it: its page
// puts "sormmovie=<generation>.<number>" last in the query (a request may cross the row's next
// load on its way here; the page says by the number when it has taken the answer), and
// ".<part>" after it when it asks for the next part of that answer (see serve_part). Cut from
// *url, with any fragment; -1 when it names none.
int64_t cut_movie_tag(std::string* url, int64_t* ask, int64_t* part) {
  static constexpr char key[] = "sormmovie=";
  *ask = -1;
  *part = 0;
  url->erase(std::min(url->find('#'), url->size()));
  const size_t at = url->rfind(key), query = url->find('?');
  if (at == std::string::npos || query == std::string::npos || at <= query || ((*url)[at - 1] != '?' && (*url)[at - 1] != '&'))
    return -1;
  const std::string tag = url->substr(at + sizeof key - 1);
  const size_t dot = tag.find('.'), dot2 = dot == std::string::npos ? dot : tag.find('.', dot + 1);
  const std::string gen = tag.substr(0, dot);
  const std::string n = dot == std::string::npos ? std::string() : tag.substr(dot + 1, dot2 - dot - 1);
  const std::string k = dot2 == std::string::npos ? std::string("0") : tag.substr(dot2 + 1);
  const auto digits = [](const std::string& d, size_t most) {
    return !d.empty() && d.size() <= most && d.find_first_not_of("0123456789") == std::string::npos;
  };
  if (!digits(gen, 9) || !digits(n, 15) || !digits(k, 6)) return -1;
  url->erase(at - 1);
  *ask = std::strtoll(n.c_str(), nullptr, 10);
  *part = std::strtoll(k.c_str(), nullptr, 10);
  return std::strtol(gen.c_str(), nullptr, 10);
}

// Answers one request of row `row`'s page: the page, the player's files, its movie's folder,
// its movie's own web host; nothing else. A movie's requests only while it is the row's movie
// (those of an earlier one are dropped without a word). Row -1, the browser's first page (see
// probe_player), gets the page and the player's files alone. Files and web hosts are served off
// this thread.
void on_request(browser* b, int row, const std::string& session, const json& params) {
  const std::string* id = str_at(params, "requestId");
  const auto req = params.find("request");
  if (!id) return;
  if (req == params.end() || !req->is_object() || !str_at(*req, "url")) return fail_request(b, session, *id);
  std::string url = *str_at(*req, "url");
  int64_t ask = -1, part = 0;
  const int64_t asked_by = cut_movie_tag(&url, &ask, &part);
  if (part > 0) {
    if (row < 0) return fail_request(b, session, *id);
    return serve_part(b, row, session, *id, ask, part);
  }
  const size_t cut = url.find_first_of("?#");
  serve_job job;
  job.row = row;
  job.session = session;
  job.request_id = *id;
  job.ask = ask;
  if (url.compare(0, sizeof origin - 1, origin) != 0) {
    if (row < 0) return fail_request(b, session, *id);
    bool allowed;
    {
      std::lock_guard<std::mutex> l(b->am);
      allowed = b->http_origins[row].count(http_origin(url)) != 0;
    }
    if (!allowed || asked_by != g_inst[row].gen.load()) return fail_request(b, session, *id);
    job.url = url;
    job.cap = max_served_file;
    job.movie = true;
    job.gen = static_cast<int32_t>(asked_by);
    job.shown = job.url;
  } else {
    const std::string path = percent_decode(url.substr(sizeof origin - 1, cut == std::string::npos
                                                                             ? std::string::npos
                                                                             : cut - (sizeof origin - 1)));
    if (path.empty() || path == "index.html") {
      return fulfil(b, session, *id, 200, "text/html; charset=utf-8", plat_flash_page_html);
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
      // of now, asked for by that movie.
      const size_t a = path.find('/', 6), c = a == std::string::npos ? a : path.find('/', a + 1);
      if (row < 0 || c == std::string::npos || path.substr(6, a - 6) != std::to_string(row))
        return fail_request(b, session, *id);
      const long gen = std::strtol(path.c_str() + a + 1, nullptr, 10);
      if (gen != asked_by || gen != g_inst[row].gen.load()) return fail_request(b, session, *id);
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

constexpr char crowded_why[] = "more requests at once than a row is served";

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

void crowded(browser* b, int row, int32_t gen, const std::string& url) {
  serve_job j;
  j.row = row;
  j.gen = gen;
  j.movie = true;
  j.shown = url;
  // A file of the movie's folder is named by its path, as the engine's own refusals name it.
  const std::string movie = std::string(origin) + "movie/" + key_of(row, gen) + "/";
  if (url.compare(0, movie.size(), movie) == 0) {
    std::lock_guard<std::mutex> l(b->am);
    const auto it = b->movies.find(key_of(row, gen));
    const std::string rest = url.substr(movie.size());
    if (it != b->movies.end()) j.shown = it->second + "/" + percent_decode(rest.substr(0, rest.find_first_of("?#")));
  }
  refuse_once(b, j, crowded_why);
}

// A request of a movie the row has left (its player went with it).
bool stale(const serve_job& j) { return j.movie && j.row >= 0 && g_inst[j.row].gen.load() != j.gen; }

// A refused request of a movie whose header the player has not read is its own file's: the
// movie cannot play, and its row shows black at once instead of the movie before (a file the
// movie asks for once it plays leaves it playing).
void unplayable(const serve_job& j) {
  if (!j.movie || j.row < 0) return;
  instance& f = g_inst[j.row];
  if (f.gen.load() != j.gen || f.meta_gen.load() == j.gen) return;
  f.cut_gen.store(j.gen);
  f.seq.fetch_add(1);  // a picture of its own
}

// Into the lane of its row: what waits there of the row's earlier movies is dropped, and a row
// that asks for more than its threads and its waiting room hold is refused at once (its movie
// asks nothing more for a while), so the browser holds no pile of paused requests either.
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
    if (job.movie)
      run_js(b, job.row, "sormFetch.rest(" + std::to_string(job.gen) + "," + std::to_string(full_rest_ms) + ")");
    refuse_once(b, job, crowded_why);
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

// Why `n` more bytes for row `row` would go over what is served at once (see plat_flash_fits);
// empty when they fit. Web bodies coming in count as they come. Under sm.
std::string over_bounds(browser* b, int row, int64_t n) {
  int64_t held[plat_flash_instance_count];
  for (int r = 0; r < plat_flash_instance_count; ++r) held[r] = b->flight_row[r].load() + b->fetching_row[r].load();
  return plat_flash_fits(row, n, held, b->flight_all.load() + b->fetching_all.load());
}

// What row `row`'s movie `gen` may still be served at `t`: a new movie starts with row_burst,
// and max_row_per_second comes back to it, up to row_burst. Under sm.
int64_t allowance_at(const browser* b, int row, int32_t gen, int64_t t) {
  const int64_t left = b->allow_bytes[row];
  if (b->allow_gen[row] != gen) return row_burst;
  return t > b->allow_ms[row] ? plat_flash_allowance(left, t - b->allow_ms[row]) : left;
}

// The same, kept as of `t`. Under sm.
int64_t allowance(browser* b, const serve_job& j, int64_t t) {
  b->allow_bytes[j.row] = allowance_at(b, j.row, j.gen, t);
  b->allow_gen[j.row] = j.gen;
  b->allow_ms[j.row] = std::max(b->allow_ms[j.row], t);
  return b->allow_bytes[j.row];
}

// A request whose movie went, or whose browser stops, is dropped without a word.
bool gone(browser* b, const serve_job& j) { return b->stop_server.load() || stale(j); }

// Whether row r's movie is newly chosen and loading (see precedence_ms).
bool loads(int r, int64_t t) {
  const instance& f = g_inst[r];
  return f.created && f.loading.load() && f.meta_gen.load() != f.gen.load() && t - f.load_ms.load() < precedence_ms;
}

// Whether a movie newly chosen in another row than `row` is loading.
bool another_loads(int row, int64_t t) {
  for (int r = 0; r < plat_flash_instance_count; ++r)
    if (r != row && loads(r, t)) return true;
  return false;
}

// Waits, with sm held in l, until `fits` holds (rechecked as answers are taken and at least
// every `ms` ms); false when the request goes first.
template <typename fits_fn>
bool wait_room(browser* b, const serve_job& j, std::unique_lock<std::mutex>& l, fits_fn fits) {
  for (;;) {
    if (gone(b, j) || engine_quits()) return false;
    int64_t ms = 100;
    if (fits(&ms)) return true;
    // In slices: a row's next movie (no notice under sm) is seen within one.
    b->room.wait_for(l, std::chrono::milliseconds(std::clamp<int64_t>(ms, 1, 100)));
  }
}

// A large answer's place among those waiting for their turn (see browser::large_line), from
// its first wait until it is admitted or goes; its row's next waiter then takes the row's place
// at the back. Under sm.
class place_in_line {
 public:
  place_in_line(browser* b, const serve_job& j, int64_t size, int64_t fetched) : b_(b) {
    w_.row = j.row;
    w_.gen = j.gen;
    w_.size = size;
    w_.fetched = fetched;
  }
  place_in_line(const place_in_line&) = delete;
  place_in_line& operator=(const place_in_line&) = delete;
  ~place_in_line() {
    if (!in_) return;
    std::erase(b_->large_line, &w_);
    if (w_.ticket == 0) return;
    for (browser::large_waiter* o : b_->large_line)
      if (o->row == w_.row) {
        o->ticket = b_->next_ticket++;
        break;
      }
    b_->room.notify_all();
  }
  void join() {
    if (std::exchange(in_, true)) return;
    const bool placed = std::any_of(b_->large_line.begin(), b_->large_line.end(),
                                    [this](const browser::large_waiter* o) { return o->row == w_.row && o->ticket; });
    if (!placed) w_.ticket = b_->next_ticket++;
    b_->large_line.push_back(&w_);
  }
  // Its turn: it holds its row's place and no place taken before it is ready to go.
  template <typename ready_fn>
  bool turn(ready_fn ready) const {
    if (w_.ticket == 0) return false;
    for (const browser::large_waiter* o : b_->large_line)
      if (o->ticket && o->ticket < w_.ticket && g_inst[o->row].gen.load() == o->gen && ready(*o)) return false;
    return true;
  }

 private:
  browser* b_;
  browser::large_waiter w_;
  bool in_ = false;
};

// Admits row j.row's answer of `size` bytes within what is served at once and the row's rate,
// waiting until both have room for it, and reserves it in *held until its page has taken it.
// A large one of a row's newly chosen movie goes first; any other large one waits until no
// movie newly chosen in another row loads and no other large one is on its way, and for its
// turn: those asked before it that could go go first, one place a row (a row that keeps asking
// holds no more than one place ahead of another's).
// `fetched`: the bytes of its web body counted as coming in, which the reservation takes over.
// False when the request went meanwhile.
bool admit(browser* b, const serve_job& j, int64_t size, int64_t fetched, reservation* held) {
  std::unique_lock<std::mutex> l(b->sm);
  place_in_line place(b, j, size, fetched);
  const auto ready = [b](int row, int32_t gen, int64_t n, int64_t in, int64_t t) {
    return over_bounds(b, row, n - in).empty() && n <= allowance_at(b, row, gen, t);
  };
  const bool fits = wait_room(b, j, l, [&](int64_t* ms) {
    const int64_t t = now_ms();
    const bool first = loads(j.row, t) && g_inst[j.row].gen.load() == j.gen;
    if (size > precedence_bytes && !first) {
      place.join();
      if (another_loads(j.row, t) || b->large_in_flight > 0) return false;
      if (!place.turn([&](const browser::large_waiter& o) { return ready(o.row, o.gen, o.size, o.fetched, t); }))
        return false;
    }
    if (!over_bounds(b, j.row, size - fetched).empty()) return false;
    const int64_t left = allowance(b, j, t);
    if (size <= left) return true;
    *ms = (size - left) * 1000 / max_row_per_second + 1;  // until it has earned them
    return false;
  });
  b->fetching_row[j.row].fetch_sub(fetched);
  b->fetching_all.fetch_sub(fetched);
  if (!fits) {
    b->room.notify_all();
    return false;
  }
  b->allow_bytes[j.row] -= size;
  b->served_row[j.row].fetch_add(size);
  held->hold(b, j.row, size);
  return true;
}

// Not served: the reason, or empty with *quiet when nobody needs to hear of it (its movie went,
// the browser stops), or with *retry for a web body fetched again once the row has room.
struct outcome {
  std::string why;
  bool quiet = false;
  bool retry = false;
};

// A file of the movie's folder, admitted before it is read.
outcome read_movie_file(browser* b, const serve_job& j, std::string* body, reservation* held) {
  // A file over the bound is named as such before what it would take in flight.
  struct stat st {};
  const int64_t size = ::stat(j.file.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0;
  if (size > j.cap) return {"larger than " + std::to_string(j.cap >> 20) + " MB"};
  if (!admit(b, j, size, 0, held)) return {std::string(), true};
  outcome o{read_file(j.file, j.cap, body)};
  if (o.why.empty() && static_cast<int64_t>(body->size()) != size) o.why = "it changed as it was read";
  return o;
}

// Per row: a slow name server of one row's movies holds no other row's look-ups.
plat_http_lookups g_row_lookups[] = {plat_http_lookups(row_lookups), plat_http_lookups(row_lookups),
                                     plat_http_lookups(row_lookups), plat_http_lookups(row_lookups)};
static_assert(std::size(g_row_lookups) == plat_flash_instance_count);

// The movie's web host: the body counts against what is served at once as it comes in, and the
// fetch ends at once when its movie goes or the browser stops; then admitted as a file is. A
// body that comes in past the room left is cut, and fetched again once the row holds nothing
// and the rows have room for a largest answer (two of a row's bodies coming in at once may
// fill it together).
outcome fetch(browser* b, const serve_job& j, int* status, std::string* type, std::string* body,
              reservation* held) {
  if (j.retry) {
    std::unique_lock<std::mutex> l(b->sm);
    if (!wait_room(b, j, l, [&](int64_t*) {
          return b->flight_row[j.row].load() + b->fetching_row[j.row].load() == 0 &&
                 over_bounds(b, j.row, max_served_file).empty();
        }))
      return {std::string(), true};
  }
  int64_t fetched = 0;
  bool over = false;
  const plat_http_go_on go_on = [b, &j, &fetched, &over](int64_t got) {
    if (gone(b, j)) return false;
    std::lock_guard<std::mutex> l(b->sm);
    b->fetching_row[j.row].fetch_add(got - fetched);
    b->fetching_all.fetch_add(got - fetched);
    fetched = got;
    over = !over_bounds(b, j.row, 0).empty();
    return !over;
  };
  plat_http_reply r;
  std::string why = plat_http_get(j.url, j.cap, http_timeout_ms, &r, go_on, &g_row_lookups[j.row]);
  if (why.empty() && r.status >= 300 && r.status < 400)
    why = "its host answers " + std::to_string(r.status) + ", a redirect" +
          (r.location.empty() ? std::string() : " to " + r.location) + ", which is not followed";
  if (why.empty()) {
    *status = r.status;
    *type = r.type.empty() ? "application/octet-stream" : r.type;
    *body = std::move(r.body);
    if (!admit(b, j, static_cast<int64_t>(body->size()), fetched, held)) return {std::string(), true};
    return {};
  }
  {
    std::lock_guard<std::mutex> l(b->sm);
    b->fetching_row[j.row].fetch_sub(fetched);
    b->fetching_all.fetch_sub(fetched);
    b->room.notify_all();
  }
  if (why == plat_http_stopped) return {std::string(), !over, over};
  return {why};
}

void serve(browser* b, serve_job& j) {
  if (stale(j)) return fail_request(b, j.session, j.request_id);
  if (!j.file.empty() && !j.movie) {
    std::string body64;
    const std::string why = player_file_encoded(j.file, j.cap, j.pack, &body64);
    if (!why.empty()) {
      refuse_once(b, j, why);
      return fail_request(b, j.session, j.request_id);
    }
    return fulfil_encoded(b, j.session, j.request_id, 200, j.type, body64);
  }
  // A file's; a web host's answer gives its own.
  int status = 200;
  std::string type = j.type, body;
  reservation held;
  outcome o = j.file.empty() ? fetch(b, j, &status, &type, &body, &held) : read_movie_file(b, j, &body, &held);
  if (o.retry) {
    // First in its lane again: it goes on once there is room.
    j.retry = true;
    const int lane = j.row;
    {
      std::lock_guard<std::mutex> l(b->sm);
      b->jobs[lane].push_front(std::move(j));
    }
    b->scv[lane].notify_one();
    return;
  }
  if (o.why.empty() && !o.quiet) o.why = unpack_fault(body);
  if (!o.why.empty() || o.quiet) {
    // A refusal of its own file leaves a movie unplayable.
    if (!o.quiet) {
      unplayable(j);
      refuse_once(b, j, o.why);
    }
    return fail_request(b, j.session, j.request_id);
  }
  fulfil_reserved(b, j, status, type, std::move(body), &held);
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

const char* plat_flash_fits(int32_t row, int64_t n, const int64_t* held, int64_t all) {
  using namespace plat_flash_impl;
  if (held[row] + n > max_row_in_flight) return "more at once than a row is served";
  // The part of each row's floor it does not hold is kept for it.
  int64_t kept = 0;
  for (int32_t r = 0; r < plat_flash_instance_count; ++r)
    kept += std::max<int64_t>(0, row_floor_in_flight - held[r] - (r == row ? n : 0));
  if (all + n + kept > max_all_in_flight) return "more at once than the rows are served";
  return "";
}

int64_t plat_flash_allowance(int64_t left, int64_t ms) {
  using namespace plat_flash_impl;
  if (left < 0) return row_burst;
  return std::min(row_burst, left + std::max<int64_t>(0, ms) * max_row_per_second / 1000);
}

int64_t plat_flash_served(int32_t row) {
  const plat_flash_impl::browser_ptr b = plat_flash_impl::current();
  return b && row >= 0 && row < plat_flash_instance_count ? b->served_row[row].load() : 0;
}

int64_t plat_flash_in_flight_peak() {
  const plat_flash_impl::browser_ptr b = plat_flash_impl::current();
  return b ? b->flight_peak.load() : 0;
}
