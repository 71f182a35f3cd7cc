// The rows' side of the Flash module: each instance's pictures as the page sends them, composed
// over the background into a double buffer, the page's events, and the loads handed to a row's
// page (or held until it comes).
#include "platform/plat_flash_impl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>

namespace fs = std::filesystem;

namespace plat_flash_impl {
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
    f.front_gen.store(f.built_gen);
  }
  f.seq.fetch_add(1);
}

int32_t background_of(const instance& f) {
  const int32_t o = f.bg_override.load();
  if (o >= 0) return o & 0xFFFFFF;
  return f.bg_movie >= 0 ? f.bg_movie : 0;
}

// The first picture of load `gen` comes: the last movie's picture stayed until now.
void start_picture(instance& f, int32_t gen) {
  f.built_gen = gen;
  f.bg_movie = f.meta_bg_gen == gen ? f.meta_bg : -1;
  f.gx = f.gy = f.gw = f.gh = 0;
  std::fill(f.rgba.begin(), f.rgba.end(), 0u);
}

// Steps the page will not answer (its page or browser went): nobody waits for them.
void release_ticks(instance& f) {
  {
    std::lock_guard<std::mutex> l(f.pm);
    f.ticks_done.store(f.ticks_sent.load());
  }
  f.tcv.notify_all();
}

void drop_owed(int32_t i) {
  instance& f = g_inst[i];
  {
    std::lock_guard<std::mutex> order(f.lm);
    f.owed.clear();
  }
  release_ticks(f);
}

// With f.lm held, after the load that the page came for.
void send_owed(browser* b, int32_t i) {
  instance& f = g_inst[i];
  for (const auto& [n, ms] : f.owed)
    run_js(b, i, "sorm.tick(" + std::to_string(i) + "," + std::to_string(n) + "," + std::to_string(ms) + ")", true);
  f.owed.clear();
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
// A picture of the movie before the row's newest load is taken until the newest movie's
// first comes (a page sends none of a movie after its next load), so a change shows the old
// movie until the new one can. `retired`: from the page the row has just left (it takes no
// answer).
void on_frame(browser* b, int row, const std::string& p, bool retired) {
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
  // The page sends the next picture once this one is taken; a step's picture needs no answer
  // (the page reads one a step), which spares the page and the browser a command a frame.
  instance& f = g_inst[i];
  if (!retired && !f.stepped.load()) run_js(b, row, "sorm.ack(" + std::to_string(i) + ")", true);
  const long gen = v[1], x = v[2], y = v[3], w = v[4], h = v[5], y0 = v[6], y1 = v[7];
  if (!f.created || gen < f.built_gen || gen > f.gen.load() || x < 0 || y < 0 || w <= 0 || h <= 0 ||
      x + w > f.w || y + h > f.h || y0 < 0 || y1 <= y0 || y1 > h || (v[8] != 0 && v[8] != 1))
    return;
  if (gen != f.built_gen) {
    if (y0 != 0 || y1 != h) return;  // a new movie's picture starts whole
    start_picture(f, static_cast<int32_t>(gen));
  }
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
    f.loading.store(false);
    release_ticks(f);
  }
  wake_keeper();
}

void on_event(browser* b, int row, const std::string& p, bool retired) {
  const json e = json::parse(p, nullptr, false);
  if (!e.is_object() || row < 0) return;
  const std::string* kind = str_at(e, "kind");
  // A page the row has left answers the steps it was sent, and nothing more.
  if (!kind || (retired && *kind != "tick")) return;
  if (*kind == "alive") {
    std::lock_guard<std::mutex> l(b->rm);
    b->pages[row].alive_ms = now_ms();
    return;
  }
  const int64_t i = int_at(e, "i", -1), gen = int_at(e, "gen", -1);
  if (i != row) return;
  instance& f = g_inst[i];
  if (!f.created) return;
  if (*kind == "tick") {
    // Steps count for the row, whatever movie it showed: a load right after a step does not
    // leave that step unanswered.
    const int64_t n = int_at(e, "n", 0);
    {
      std::lock_guard<std::mutex> l(f.pm);
      if (n > f.ticks_done.load() && n <= f.ticks_sent.load()) f.ticks_done.store(static_cast<int32_t>(n));
    }
    // A player late once is waited for again once it has caught up.
    if (n >= f.ticks_sent.load()) f.tick_late.store(false);
    f.tcv.notify_all();
    return;
  }
  if (gen != f.gen.load()) return;
  if (*kind == "crowded") {
    const std::string* url = str_at(e, "url");
    if (url) crowded(b, row, static_cast<int32_t>(gen), *url);
    return;
  }
  if (*kind == "meta") {
    f.loading.store(false);
    f.meta_gen.store(static_cast<int32_t>(gen));
    f.total_frames.store(static_cast<int32_t>(std::clamp<int64_t>(int_at(e, "frames", 0), 0, 65535)));
    const std::string* bg = str_at(e, "bg");
    unsigned rgb = 0xFFFFFF;  // a movie without a background colour shows white
    if (bg && bg->size() == 7 && (*bg)[0] == '#') std::sscanf(bg->c_str() + 1, "%6x", &rgb);
    // The picture of now may still be the movie before: the colour waits for the new one's.
    f.meta_bg_gen = static_cast<int32_t>(gen);
    f.meta_bg = static_cast<int32_t>(rgb & 0xFFFFFF);
    if (gen != f.built_gen) return;
    f.bg_movie = f.meta_bg;
    const int32_t used = background_of(f);
    if (used != f.bg_used) {
      f.bg_used = used;
      compose_rows(f, 0, f.h);
      publish(f);
    }
  } else if (*kind == "error") {
    f.loading.store(false);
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
  // One ended by the engine goes without a word, and one that ends while it starts is named by
  // its start, with what it knows (see start_browser). Read before it is marked dead: the keeper
  // ends a dead browser at once, and its end would silence this one's line and black rows.
  const bool quiet = b->closing.load() || !b->started.load();
  if (b->dead.exchange(true)) return;
  {
    std::lock_guard<std::mutex> l(b->rm);
    b->rcv.notify_all();
  }
  for (instance& f : g_inst) release_ticks(f);
  if (quiet) return;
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

void send_view(browser* b, int32_t i, bool must) {
  instance& f = g_inst[i];
  plat_flash_place p;
  {
    std::lock_guard<std::mutex> l(f.vm);
    p = plat_flash_view_place(f.view, f.w, f.h);
  }
  run_js(b, i, "sorm.view(" + std::to_string(i) + "," + std::to_string(p.ox) + "," + std::to_string(p.oy) +
                   "," + std::to_string(p.ew) + "," + std::to_string(p.eh) + ")",
         must);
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
    const std::string row = std::to_string(i) + "/";
    for (auto it = b->movies.begin(); it != b->movies.end();)
      it = it->first.compare(0, row.size(), row) == 0 ? b->movies.erase(it) : std::next(it);
  }
  if (u.compare(0, 7, "file://") == 0 && u.size() > 7) {
    std::error_code ec;
    const fs::path file = fs::weakly_canonical(fs::path(u.substr(7)), ec);
    if (!ec && file.has_parent_path() && file.has_filename()) {
      std::lock_guard<std::mutex> l(b->am);
      b->movies[key_of(i, gen)] = file.parent_path().string();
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
  if (!page_url.empty()) {
    std::lock_guard<std::mutex> l(b->rm);
    ++b->pages[i].movies;
  } else {
    f.cut_gen.store(gen);  // no movie: the row is black at once
  }
  // A load is never dropped, however many commands wait: the row would play on its old movie.
  send_view(b, i, true);
  f.loading.store(!page_url.empty());
  run_js(b, i,
         "sorm.load(" + std::to_string(i) + "," + std::to_string(gen) + "," + json(page_url).dump() + "," +
             json(base).dump() + ")",
         true);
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
    send_owed(b, i);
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
      std::lock_guard<std::mutex> order(g_inst[i].lm);
      std::lock_guard<std::mutex> l(g_names);
      g_inst[i].pending = false;
    }
    drop_owed(i);
    if (b->dead.load() || keeper_quitting() || engine_quits()) continue;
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
}  // namespace plat_flash_impl
