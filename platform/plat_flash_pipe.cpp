// The DevTools pipe to the browser (descriptors 3 and 4): a writer thread sends the queued
// commands, a reader thread takes its messages apart and dispatches them; the pages' start-up
// goes through it too.
#include "platform/plat_flash_impl.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace plat_flash_impl {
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

int64_t send(browser* b, const char* method, json params, const std::string& session, bool must,
             bool want_reply) {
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
int64_t call(browser* b, const char* method, json params, const std::string& session) {
  return send(b, method, std::move(params), session, true, true);
}

std::string session_of(browser* b, int32_t i) {
  std::lock_guard<std::mutex> l(b->rm);
  return b->pages[i].state == page_ready ? b->pages[i].session : std::string();
}

// Runs a line of row i's page script without waiting for it.
void run_js(browser* b, int32_t i, const std::string& expr, bool must) {
  if (b->dead.load()) return;
  const std::string session = session_of(b, i);
  if (session.empty()) return;
  send(b, "Runtime.evaluate", {{"expression", expr}}, session, must);
}

// Waits in slices, so a keeper told to stop, or an engine that quits, gives up within one.
bool wait_reply(browser* b, int64_t id, clock_type::time_point until, json* out, const bool* give_up) {
  std::unique_lock<std::mutex> l(b->rm);
  while (b->replies.find(id) == b->replies.end()) {
    const auto now = clock_type::now();
    if (b->dead.load() || keeper_quitting() || engine_quits() || now >= until || (give_up && *give_up)) {
      b->wanted.erase(id);
      return false;
    }
    b->rcv.wait_until(l, std::min(until, now + std::chrono::milliseconds(50)));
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
    if (msg.gen >= 0 && g_inst[msg.row].gen.load() != msg.gen) {
      msg.text.swap(msg.instead);
      // Its page gets a refusal instead: nothing of the answer is held.
      if (msg.ask >= 0) answer_taken(b, msg.session, msg.ask);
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
    if (m.ask >= 0) answer_taken(b, m.session, m.ask);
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
  // A renderer that ended takes no answer any more.
  if (*method == "Inspector.targetCrashed" && !session.empty()) page_answers_gone(b, session);
  if (*method == "Runtime.bindingCalled") {
    // A page has taken an answer (a row's page, one the row has left, one made ahead).
    const std::string* name = str_at(params, "name");
    const std::string* payload = str_at(params, "payload");
    if (name && payload && *name == "sormTaken" && !session.empty()) {
      char* end = nullptr;
      const long long ask = std::strtoll(payload->c_str(), &end, 10);
      if (end != payload->c_str() && *end == '\0' && ask >= 0) answer_taken(b, session, ask);
      return;
    }
  }
  if (*method == "Target.detachedFromTarget") {
    const std::string* gone = str_at(params, "sessionId");
    // The browser handled what was sent before the page's end: what it did not take is gone.
    if (gone) page_answers_gone(b, *gone);
    const int row = gone ? row_of_session(b, *gone) : -1;
    if (row >= 0) page_broken(b, row, "the player's page closed while playing");
    if (gone && row < 0) {
      std::lock_guard<std::mutex> l(b->rm);
      if (*gone == b->spare.session) {
        b->spare_crashed = true;
        b->rcv.notify_all();
      }
    }
    return;
  }
  const int row = row_of_session(b, session);
  if (row < 0) {
    if (session.empty()) return;
    bool probe, spare;
    int left = -1;  // the row of a page it has just left
    {
      std::lock_guard<std::mutex> l(b->rm);
      probe = session == b->probe_session;
      spare = session == b->spare.session;
      for (const browser::retired_page& r : b->retired)
        if (r.session == session) left = r.row;
      if (probe && *method == "Inspector.targetCrashed") {
        b->probe_crashed = true;
        b->rcv.notify_all();
      }
      if (spare && *method == "Inspector.targetCrashed") {
        b->spare_crashed = true;
        b->rcv.notify_all();
      }
      if (spare && *method == "Page.loadEventFired") {
        b->spare.loaded = true;
        b->rcv.notify_all();
      }
    }
    // Until a row moves to it, a page made ahead gets the page and the player's files alone.
    if ((probe || spare) && *method == "Fetch.requestPaused") on_request(b, -1, session, params);
    if (left >= 0 && *method == "Runtime.bindingCalled") {
      const std::string* name = str_at(params, "name");
      const std::string* payload = str_at(params, "payload");
      if (name && payload && *name == "sormFrame") on_frame(b, left, *payload, true);
      if (name && payload && *name == "sormEvent") on_event(b, left, *payload, true);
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
    if (*name == "sormFrame") on_frame(b, row, *payload, false);
    if (*name == "sormEvent") on_event(b, row, *payload, false);
  } else if (*method == "Fetch.requestPaused") {
    on_request(b, row, session, params);
  } else if (*method == "Page.loadEventFired") {
    std::lock_guard<std::mutex> l(b->rm);
    b->pages[row].loaded = true;
    b->rcv.notify_all();
  } else if (*method == "Inspector.targetCrashed") {
    page_broken(b, row, crash_why(b));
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

std::string script_fails() {
  return "the player's file ruffle.js in " + player_dir() + " does not run (cut or damaged)";
}

// The value a page's script gave (Runtime.evaluate's answer), 0 when none.
int64_t value_of(const json& r) {
  return r.contains("result") && r["result"].is_object() && r["result"].contains("result")
             ? int_at(r["result"]["result"], "value", 0)
             : 0;
}

bool start_pages(browser* b, const std::vector<int>& rows, clock_type::time_point until, std::string* why,
                 bool spare) {
  const auto fail = [why](const std::string& w) { *why = w; return false; };
  // With b->rm held.
  const auto slot = [b, spare](int i) -> page& { return spare ? b->spare : b->pages[i]; };
  const bool* gone = spare ? &b->spare_crashed : nullptr;
  json r;
  std::map<int, int64_t> ids;
  for (const int i : rows) ids[i] = call(b, "Target.createBrowserContext", json::object());
  std::map<int, std::string> contexts, targets;
  for (const int i : rows) {
    if (!wait_reply(b, ids[i], until, &r) || !r.contains("result") || !str_at(r["result"], "browserContextId"))
      return fail("the browser made no page");
    contexts[i] = *str_at(r["result"], "browserContextId");
    std::lock_guard<std::mutex> l(b->rm);
    slot(i).context = contexts[i];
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
    page& pg = slot(i);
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
                            call(b, "Runtime.addBinding", {{"name", "sormTaken"}}, s),
                            call(b, "Page.enable", json::object(), s), call(b, "Inspector.enable", json::object(), s)})
      all.push_back(k);
  }
  for (const int64_t k : all)
    if (!wait_reply(b, k, until, nullptr, gone)) return fail("the browser did not answer");
  all.clear();
  for (const int i : rows) all.push_back(call(b, "Page.navigate", {{"url", std::string(origin) + "index.html"}}, sessions[i]));
  for (const int64_t k : all)
    if (!wait_reply(b, k, until, nullptr, gone)) return fail("the browser did not answer");
  {
    std::unique_lock<std::mutex> l(b->rm);
    const auto loaded = [&slot, &rows] {
      for (const int i : rows)
        if (!slot(i).loaded) return false;
      return true;
    };
    while (!loaded() && !b->dead.load() && !keeper_quitting() && !engine_quits() && !(gone && *gone) &&
           clock_type::now() < until)
      b->rcv.wait_until(l, std::min(until, clock_type::now() + std::chrono::milliseconds(50)));
    if (!loaded() || b->dead.load()) return fail("the player's page did not load");
  }
  // The player's compiled parts, which the page checks when a movie fails.
  json files = json::array();
  std::error_code ec;
  for (fs::directory_iterator it(player_dir(), ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".wasm") files.push_back(it->path().filename().string());
  {
    std::lock_guard<std::mutex> l(b->rm);
    b->player_files = files.dump();
  }
  // A page made ahead plays a movie of its own first (see warm in the page), so the movie of
  // the row that moves to it shows as soon as in the page it leaves.
  const std::string size = std::to_string(b->w) + "," + std::to_string(b->h);
  for (const int i : rows)
    ids[i] = call(b, "Runtime.evaluate",
                  {{"expression", spare ? "sorm.warm(" + size + ")"
                                        : "sorm.setup(" + std::to_string(i) + "," + size + "," + files.dump() + ")"},
                   {"awaitPromise", spare},
                   {"returnByValue", true}},
                  sessions[i]);
  for (const int i : rows) {
    if (!wait_reply(b, ids[i], until, &r, gone)) return fail("the browser did not answer");
    const bool valued = r.contains("result") && r["result"].is_object() && r["result"].contains("result") &&
                        r["result"]["result"].contains("value");
    if (spare ? !valued || value_of(r) < 0 : value_of(r) != 1)
      return fail(spare ? "its player did not start" : script_fails());
  }
  std::lock_guard<std::mutex> l(b->rm);
  for (const int i : rows) {
    slot(i).state = page_ready;
    slot(i).alive_ms = now_ms();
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
  const auto navigate = [&] {
    return wait_reply(b, call(b, "Page.navigate", {{"url", std::string(origin) + "index.html"}}, session), until, nullptr);
  };
  if (!wait_reply(b, call(b, "Fetch.enable", {{"patterns", patterns}}, session), until, nullptr) || !navigate())
    return fail("the browser did not answer");
  // The browser's own first navigation (to the blank page it was started with) may still be
  // under way on a loaded machine and end this one: a page still blank is sent again, at
  // doubling intervals so a slow load is not cut short each time.
  auto renavigate = clock_type::now() + std::chrono::seconds(2);
  std::chrono::seconds gap(2);
  // Once the page is there and loaded (the player's script ran or failed by then); -1 (or no
  // answer but an error) while the blank page still is.
  const std::string loaded =
      "new Promise((done) => { if (location.href !== '" + std::string(origin) + "index.html') return done(-1);"
      " const ask = () => done(typeof sorm === 'object' ? sorm.runs() : 0);"
      " if (document.readyState === 'complete') ask(); else addEventListener('load', ask); })";
  // A page whose renderer ended (killed, out of memory) answers nothing until it is sent again;
  // once one has, a load that the next renderer's end may have cut as it began is not waited
  // for past the next re-send either.
  bool ended_once = false;
  for (;;) {
    const bool answered = wait_reply(
        b, call(b, "Runtime.evaluate", {{"expression", loaded}, {"awaitPromise", true}, {"returnByValue", true}}, session),
        ended_once ? std::min(until, renavigate) : until, &r, &b->probe_crashed);
    bool crashed;
    {
      std::lock_guard<std::mutex> l(b->rm);
      crashed = b->probe_crashed;
      b->probe_crashed = false;
    }
    ended_once = ended_once || crashed;
    if (answered && r.contains("result") && value_of(r) != -1) break;
    if (clock_type::now() >= until || keeper_quitting() || engine_quits())
      return fail("the player's page did not load");
    if (crashed || clock_type::now() >= renavigate) {
      if (!navigate()) return fail("the browser did not answer");
      // A page sent again for its renderer's end does not lengthen the wait for a slow one.
      if (!crashed) gap *= 2;
      renavigate = clock_type::now() + gap;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (value_of(r) != 1) return fail(script_fails());
  send(b, "Page.navigate", {{"url", "about:blank"}}, session, true);
  send(b, "Target.detachFromTarget", {{"sessionId", session}}, std::string(), true);
  std::lock_guard<std::mutex> l(b->rm);
  b->probe_session.clear();
  return true;
}
}  // namespace plat_flash_impl

bool plat_flash_measure_page(int32_t i, int32_t ms, plat_flash_page_use* out) {
  using namespace plat_flash_impl;
  *out = plat_flash_page_use{};
  browser_ptr b = live(i);
  if (!b) return false;
  std::string session;
  {
    std::lock_guard<std::mutex> l(b->rm);
    if (b->pages[i].state != page_ready) return false;
    session = b->pages[i].session;
    out->movies = b->pages[i].movies;
    out->ahead = b->spare.state == page_ready ? 1 : 0;
  }
  browser* p = b.get();
  const auto until = clock_type::now() + std::chrono::milliseconds(ms);
  json r;
  const auto ask = [&](const char* method, json params) {
    return wait_reply(p, call(p, method, std::move(params), session), until, &r) && r.contains("result") &&
           r["result"].is_object();
  };
  ask("HeapProfiler.collectGarbage", json::object());
  if (ask("Memory.getDOMCounters", json::object())) {
    out->nodes = int_at(r["result"], "nodes", -1);
    out->listeners = int_at(r["result"], "jsEventListeners", -1);
  }
  if (ask("Runtime.getHeapUsage", json::object()) && r["result"].contains("usedSize") && r["result"]["usedSize"].is_number())
    out->heap = r["result"]["usedSize"].get<int64_t>();
  // Every object made from the sound contexts' prototype; the prototypes themselves have no state.
  std::string proto, all;
  if (ask("Runtime.evaluate", {{"expression", "BaseAudioContext.prototype"}, {"objectGroup", "sorm-use"}}) &&
      r["result"].contains("result") && str_at(r["result"]["result"], "objectId"))
    proto = *str_at(r["result"]["result"], "objectId");
  if (!proto.empty() && ask("Runtime.queryObjects", {{"prototypeObjectId", proto}, {"objectGroup", "sorm-use"}}) &&
      r["result"].contains("objects") && str_at(r["result"]["objects"], "objectId"))
    all = *str_at(r["result"]["objects"], "objectId");
  if (!all.empty() &&
      ask("Runtime.callFunctionOn",
          {{"objectId", all},
           {"functionDeclaration", "function () { let n = 0; for (const c of this) { try { c.state; ++n; } catch (e) {} } return n; }"},
           {"returnByValue", true}}) &&
      r["result"].contains("result"))
    out->sounds = int_at(r["result"]["result"], "value", -1);
  send(p, "Runtime.releaseObjectGroup", {{"objectGroup", "sorm-use"}}, session, true);
  if (ask("Runtime.evaluate", {{"expression", "sorm.warmed()"}, {"returnByValue", true}}) && r["result"].contains("result") &&
      r["result"]["result"].contains("value") && r["result"]["result"]["value"].is_array() &&
      r["result"]["result"]["value"].size() == 2) {
    const json& v = r["result"]["result"]["value"];
    if (v[0].is_number_integer() && v[1].is_number_integer()) {
      out->warm_players = v[0].get<int64_t>();
      out->warm_pictures = v[1].get<int64_t>();
    }
  }
  return true;
}
