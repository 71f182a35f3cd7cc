/*
 * Receives and sends MIDI messages through the ALSA sequencer, with named test ports that work on
 * both sides without it. For input, plat_midi_open lists the ports and starts reader_main, which
 * turns sequencer events into short messages and hands them to the callback on its own thread;
 * ports are then tied to device numbers with plat_midi_connect, and plat_midi_inject feeds bytes
 * down the same path. Each output is a sequencer client of its own, written to on the caller's
 * thread. Inputs are guarded by `lock` and outputs by out_lock; where both are held, out_lock
 * comes first.
 */
#include "platform/plat_midi.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
// Declared early for the input side, which is defined first. It takes out_lock, so it must be
// called with `lock` released.
void out_list_forget();  // the output list is read again at its next use
}  // namespace

namespace {
// A source of messages as list_ports found it. A test port carries the same text in all three
// names.
struct port {
  std::string name;         // "client:port"
  std::string client_name;
  std::string port_name;
  int client = -1, number = -1;  // sequencer address; -1 for a test port
  int device = -1;          // connected as this device, -1 not connected
};

std::mutex lock;           // guards everything below but the callback and the time
// Null while closed, and also while open with test ports alone.
snd_seq_t* seq = nullptr;
int in_port = -1;
bool open_flag = false;
std::vector<port> ports;
// Kept when the client closes. list_ports copies them into `ports`, so one added later shows up as
// an input only when the list is next made.
std::vector<std::string> test_ports;
char error_text[160] = "";
std::thread reader;
std::atomic<bool> reader_quit{false};
// Atomic so that deliver can read it without the lock. On the reader's thread the callback must
// not open or close the input, since plat_midi_close waits for that very thread.
std::atomic<plat_midi_in_fn> callback{nullptr};
// One per thread, as messages can be delivered by the reader and by a caller of plat_midi_inject
// at the same time. It stays 0 on a thread that has delivered nothing.
thread_local uint32_t delivering_time = 0;

// Counts from an arbitrary start and wraps after 2^32 ms, about 49.7 days; unsigned differences
// stay right across the wrap.
uint32_t now_ms() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Takes the place of the library's own handler, which prints to stderr. Failures are told through
// return values and error_text instead.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

// The form in which names are compared: " Keys In " becomes "keys in". Null gives an empty string,
// which callers take as no name.
std::string folded(const char* s) {
  std::string t(s ? s : "");
  while (!t.empty() && t.back() == ' ') t.pop_back();
  size_t b = 0;
  while (b < t.size() && t[b] == ' ') ++b;
  t.erase(0, b);
  // tolower is undefined for negative values other than EOF, which a plain char beyond ASCII can
  // be.
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

// The time is set before the call so that plat_midi_time answers with it inside the callback. Call
// this with `lock` released, as the callback may use functions that take it.
void deliver(int device, const plat_midi_msg& m, uint32_t time_ms) {
  delivering_time = time_ms;
  if (plat_midi_in_fn fn = callback.load()) fn(device, m);
}

// Sequencer events to the short messages a port would have sent.
bool to_short(const snd_seq_event_t* ev, plat_midi_msg* m) {
  // Notes and controls share a union and both begin with the channel, so this reads it for either
  // kind.
  const uint8_t ch = ev->data.control.channel & 15;
  *m = {0, 0, 0};
  switch (ev->type) {
    case SND_SEQ_EVENT_NOTEON: *m = {uint8_t(0x90 | ch), uint8_t(ev->data.note.note & 127), uint8_t(ev->data.note.velocity & 127)}; return true;
    case SND_SEQ_EVENT_NOTEOFF: *m = {uint8_t(0x80 | ch), uint8_t(ev->data.note.note & 127), uint8_t(ev->data.note.velocity & 127)}; return true;
    case SND_SEQ_EVENT_KEYPRESS: *m = {uint8_t(0xA0 | ch), uint8_t(ev->data.note.note & 127), uint8_t(ev->data.note.velocity & 127)}; return true;
    case SND_SEQ_EVENT_CONTROLLER: *m = {uint8_t(0xB0 | ch), uint8_t(ev->data.control.param & 127), uint8_t(ev->data.control.value & 127)}; return true;
    case SND_SEQ_EVENT_PGMCHANGE: *m = {uint8_t(0xC0 | ch), uint8_t(ev->data.control.value & 127), 0}; return true;
    case SND_SEQ_EVENT_CHANPRESS: *m = {uint8_t(0xD0 | ch), uint8_t(ev->data.control.value & 127), 0}; return true;
    case SND_SEQ_EVENT_PITCHBEND: {
      // ALSA counts bends from -8192 to 8191 around 0, MIDI from 0 to 16383 in two 7-bit halves,
      // low half first. The centre, 0, becomes 8192 and so the bytes 0 and 64.
      const int v = ev->data.control.value + 8192;
      *m = {uint8_t(0xE0 | ch), uint8_t(v & 127), uint8_t((v >> 7) & 127)};
      return true;
    }
    case SND_SEQ_EVENT_CLOCK: m->status = 0xF8; return true;
    case SND_SEQ_EVENT_START: m->status = 0xFA; return true;
    case SND_SEQ_EVENT_CONTINUE: m->status = 0xFB; return true;
    case SND_SEQ_EVENT_STOP: m->status = 0xFC; return true;
    // Other events, system exclusive among them, are dropped by the reader.
    default: return false;
  }
}

// Uses seq without the lock outside the set-up. That holds because plat_midi_open sets it before
// starting this thread and plat_midi_close joins the thread before closing it.
void reader_main() {
  std::vector<pollfd> fds;
  {
    std::lock_guard<std::mutex> g(lock);
    const int n = snd_seq_poll_descriptors_count(seq, POLLIN);
    fds.resize(n > 0 ? static_cast<size_t>(n) : 0);
    if (n > 0) snd_seq_poll_descriptors(seq, fds.data(), static_cast<unsigned>(n), POLLIN);
  }
  while (!reader_quit.load()) {
    // The 100 ms limit is what lets the loop notice reader_quit when no events come. With no
    // descriptors the sleep takes its place, so that the loop doesn't spin.
    if (fds.empty() || poll(fds.data(), fds.size(), 100) <= 0) {
      if (fds.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    for (;;) {
      snd_seq_event_t* ev = nullptr;
      const int r = snd_seq_event_input(seq, &ev);
      // The client is opened non-blocking, so an empty queue gives an error here and leads back to
      // poll.
      if (r < 0 || !ev) break;
      plat_midi_msg m;
      if (!to_short(ev, &m)) continue;
      int device = -1;
      {
        // Held only for the search, and released before deliver runs the callback.
        std::lock_guard<std::mutex> g(lock);
        for (const port& p : ports)
          if (p.client == ev->source.client && p.number == ev->source.port) device = p.device;
      }
      // Stamped with the moment of reading, not with the event's own time. Ports that no device is
      // connected to end here.
      if (device >= 0) deliver(device, m, now_ms());
    }
  }
}

// The caller holds `lock`. Starting afresh loses each port's device number, so this may run only
// while nothing is connected.
void list_ports() {
  ports.clear();
  for (const std::string& t : test_ports) {
    port p;
    p.name = p.port_name = p.client_name = t;
    ports.push_back(p);
  }
  if (!seq) return;
  snd_seq_client_info_t* ci = nullptr;
  snd_seq_port_info_t* pi = nullptr;
  snd_seq_client_info_malloc(&ci);
  snd_seq_port_info_malloc(&pi);
  const int self = snd_seq_client_id(seq);
  // The query moves to the next higher number, so -1 makes it begin with the first client; the
  // ports below work the same way.
  snd_seq_client_info_set_client(ci, -1);
  while (snd_seq_query_next_client(seq, ci) >= 0) {
    const int client = snd_seq_client_info_get_client(ci);
    if (client == self || client == 0) continue;  // ourselves and the system timer
    snd_seq_port_info_set_client(pi, client);
    snd_seq_port_info_set_port(pi, -1);
    while (snd_seq_query_next_port(seq, pi) >= 0) {
      // Both bits are needed: the port must be readable and must let others subscribe to it.
      const unsigned caps = snd_seq_port_info_get_capability(pi);
      if ((caps & (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ)) !=
          (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ))
        continue;
      port p;
      p.client_name = snd_seq_client_info_get_name(ci);
      p.port_name = snd_seq_port_info_get_name(pi);
      p.name = p.client_name + ":" + p.port_name;
      p.client = client;
      p.number = snd_seq_port_info_get_port(pi);
      ports.push_back(p);
    }
  }
  snd_seq_port_info_free(pi);
  snd_seq_client_info_free(ci);
}
}  // namespace

int plat_midi_open(const char* client_name) {
  // Before the lock is taken, because closing takes it too and a std::mutex can't be locked twice
  // by one thread.
  plat_midi_close();
  std::lock_guard<std::mutex> g(lock);
  error_text[0] = 0;
  snd_lib_error_set_handler(quiet_alsa);
  snd_seq_t* s = nullptr;
  if (snd_seq_open(&s, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) {
    std::snprintf(error_text, sizeof error_text, "no ALSA sequencer");
  } else {
    snd_seq_set_client_name(s, client_name ? client_name : "");
    // Capabilities are seen from the other side: an input is a port that others write to.
    in_port = snd_seq_create_simple_port(s, "input", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                         SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (in_port < 0) {
      std::snprintf(error_text, sizeof error_text, "can't create a sequencer port");
      snd_seq_close(s);
    } else {
      seq = s;
    }
  }
  snd_config_update_free_global();  // the library's parsed configuration is not needed again
  // Test ports are enough to open without a sequencer; error_text then still says why there is
  // none.
  if (!seq && test_ports.empty()) return 0;
  list_ports();
  open_flag = true;
  if (seq) {
    // A former close left this true, and the new reader would end at once.
    reader_quit.store(false);
    reader = std::thread(reader_main);
  }
  return 1;
}

// The reader is joined before the lock is taken: it takes the lock itself for every message, and
// waiting for it with the lock held could hang both. Closing what isn't open changes nothing.
void plat_midi_close() {
  if (reader.joinable()) {
    reader_quit.store(true);
    reader.join();
  }
  std::lock_guard<std::mutex> g(lock);
  if (seq) {
    for (const port& p : ports)
      if (p.device >= 0 && p.client >= 0) snd_seq_disconnect_from(seq, in_port, p.client, p.number);
    snd_seq_close(seq);
    seq = nullptr;
  }
  in_port = -1;
  ports.clear();
  open_flag = false;
}

int plat_midi_is_open() {
  std::lock_guard<std::mutex> g(lock);
  return open_flag ? 1 : 0;
}

const char* plat_midi_error() { return error_text; }

int plat_midi_port_count() {
  std::lock_guard<std::mutex> g(lock);
  return static_cast<int>(ports.size());
}

void plat_midi_refresh_ports() {
  {
    std::lock_guard<std::mutex> g(lock);
    if (!open_flag) list_ports();  // an open client keeps the list its connections index
  }
  out_list_forget();
}

// The text belongs to the list and is gone once the list is made again or the input closes.
const char* plat_midi_port_name(int index) {
  std::lock_guard<std::mutex> g(lock);
  if (index < 0 || index >= static_cast<int>(ports.size())) return nullptr;
  return ports[static_cast<size_t>(index)].name.c_str();
}

// The name may be "client:port", the port's or the client's, in any case, and the first match
// wins; a client's name alone therefore means its first listed port. A test port just gets the
// device number. Returns 1 when connected, 0 otherwise.
int plat_midi_connect(const char* name, int device) {
  std::lock_guard<std::mutex> g(lock);
  if (!open_flag || device < 0) return 0;
  const std::string want = folded(name);
  if (want.empty()) return 0;
  for (port& p : ports) {
    if (folded(p.name.c_str()) != want && folded(p.port_name.c_str()) != want &&
        folded(p.client_name.c_str()) != want)
      continue;
    // When the sequencer refuses, the search ends here; later ports that match are not tried.
    if (p.client >= 0 && seq && snd_seq_connect_from(seq, in_port, p.client, p.number) < 0) return 0;
    p.device = device;
    return 1;
  }
  return 0;
}

void plat_midi_set_callback(plat_midi_in_fn fn) { callback.store(fn); }

uint32_t plat_midi_time() { return delivering_time; }
uint32_t plat_midi_clock_ms() { return now_ms(); }

// Cuts a byte stream into short messages and returns how many it wrote, at most max. The bytes 90
// 3C 64 3E 64 give two notes, 90 3C 64 and 90 3E 64, because the status stays in force for the
// data after it. Only that status passes between calls, through *running; data bytes of a message
// left unfinished at the end are dropped.
int plat_midi_decode(const uint8_t* bytes, int n, plat_midi_msg* out, int max, uint8_t* running) {
  if (!bytes || n <= 0 || !out || max <= 0) return 0;
  uint8_t status = running ? *running : 0;
  uint8_t data[2] = {0, 0};
  int have = 0, count = 0;
  bool in_sysex = false;
  // The number of data bytes that follow a status.
  auto needed = [](uint8_t s) {
    const uint8_t hi = s & 0xF0;
    if (hi == 0xC0 || hi == 0xD0) return 1;
    if (hi < 0xF0) return 2;
    if (s == 0xF1 || s == 0xF3) return 1;
    if (s == 0xF2) return 2;
    return 0;
  };
  for (int i = 0; i < n && count < max; ++i) {
    const uint8_t b = bytes[i];
    if (b >= 0xF8) {  // real-time: a message of its own, anywhere in the stream
      out[count++] = {b, 0, 0};
      continue;
    }
    if (b & 0x80) {
      in_sysex = b == 0xF0;
      // A new status drops a message still short of its data.
      have = 0;
      if (b == 0xF0 || b == 0xF7) {
        // With no status in force, the rest of a system exclusive message is skipped even when it
        // comes in the next call, where in_sysex starts out false.
        status = 0;
        continue;
      }
      status = b;
      if (needed(b) == 0) {  // tune request and undefined system bytes
        out[count++] = {b, 0, 0};
        status = 0;
      }
      continue;
    }
    if (in_sysex || !status) continue;  // data with no status to belong to
    data[have++] = b;
    if (have == needed(status)) {
      out[count++] = {status, data[0], have > 1 ? data[1] : uint8_t(0)};
      // The status is kept, so further data bytes start another message of the same kind.
      have = 0;
      if (status >= 0xF0) status = 0;  // system common messages have no running status
    }
  }
  if (running) *running = status;
  return count;
}

// The output lock is never taken under the input lock (out_open takes them the other way).
void plat_midi_test_add_port(const char* name) {
  {
    std::lock_guard<std::mutex> g(lock);
    test_ports.emplace_back(name ? name : "");
  }
  out_list_forget();
}

void plat_midi_test_clear_ports() {
  {
    std::lock_guard<std::mutex> g(lock);
    // Inputs already listed keep their entries until the list is made again.
    test_ports.clear();
  }
  out_list_forget();
}

// Runs the callback on the caller's thread, once for each message and with the given time. Returns
// the number of messages, or 0 when the input is closed or no port has this device.
int plat_midi_inject(int device, const uint8_t* bytes, int n, uint32_t time_ms) {
  {
    std::lock_guard<std::mutex> g(lock);
    bool connected = false;
    for (const port& p : ports) connected |= p.device == device;
    if (!open_flag || !connected) return 0;
  }
  // A byte completes at most one message, so n places are enough; the extra one keeps the buffer
  // from being empty.
  std::vector<plat_midi_msg> msgs(static_cast<size_t>(n > 0 ? n : 0) + 1);
  uint8_t running = 0;
  const int count = plat_midi_decode(bytes, n, msgs.data(), static_cast<int>(msgs.size()), &running);
  for (int i = 0; i < count; ++i) deliver(device, msgs[static_cast<size_t>(i)], time_ms);
  return count;
}

namespace {
// The outputs have their own lock, so a UI-thread send never waits on the input side.
std::mutex out_lock;
// Open when either seq or to_test is set, never both. test_sent outlasts closing, so a test can
// still read it afterwards.
struct midi_output {
  snd_seq_t* seq = nullptr;
  int port = -1;
  int dest_client = -1, dest_port = -1;
  bool to_test = false;
  std::vector<plat_midi_msg> test_sent;
};
midi_output outputs[plat_midi_out_count];

bool valid_out(int out) { return out >= 0 && out < plat_midi_out_count; }

// The caller holds out_lock. Works on a closed output as well, and leaves test_sent alone.
void out_close_locked(midi_output& o) {
  if (o.seq) {
    if (o.dest_client >= 0) snd_seq_disconnect_to(o.seq, o.port, o.dest_client, o.dest_port);
    snd_seq_close(o.seq);
  }
  o.seq = nullptr;
  o.port = o.dest_client = o.dest_port = -1;
  o.to_test = false;
}

// Expects a name already folded. Takes `lock` while plat_midi_out_open holds out_lock, which fixes
// the order of the two.
bool is_test_port(const std::string& want) {
  std::lock_guard<std::mutex> g(lock);
  for (const std::string& t : test_ports)
    if (folded(t.c_str()) == want) return true;
  return false;
}

// Calls visit(client, port, client name, port name) for every other client's port that takes
// messages, until it returns true; true when one did.
template <class Visit>
bool each_writable(snd_seq_t* s, Visit visit) {
  snd_seq_client_info_t* ci = nullptr;
  snd_seq_port_info_t* pi = nullptr;
  snd_seq_client_info_malloc(&ci);
  snd_seq_port_info_malloc(&pi);
  const int self = snd_seq_client_id(s);
  bool found = false;
  snd_seq_client_info_set_client(ci, -1);
  while (!found && snd_seq_query_next_client(s, ci) >= 0) {
    const int c = snd_seq_client_info_get_client(ci);
    if (c == self || c == 0) continue;
    snd_seq_port_info_set_client(pi, c);
    snd_seq_port_info_set_port(pi, -1);
    while (!found && snd_seq_query_next_port(s, pi) >= 0) {
      const unsigned caps = snd_seq_port_info_get_capability(pi);
      // The counterpart of the test in list_ports: others must be able to write to the port and to
      // subscribe to it for writing.
      if ((caps & (SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE)) !=
          (SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE))
        continue;
      found = visit(c, snd_seq_port_info_get_port(pi), std::string(snd_seq_client_info_get_name(ci)),
                    std::string(snd_seq_port_info_get_name(pi)));
    }
  }
  snd_seq_port_info_free(pi);
  snd_seq_client_info_free(ci);
  return found;
}

// Finds a port that takes messages, by the same name rules as the inputs.
bool find_writable(snd_seq_t* s, const std::string& want, int* client, int* number) {
  // Ends at the first match; *client and *number are left as they were when there is none.
  return each_writable(s, [&](int c, int p, const std::string& cn, const std::string& pn) {
    const std::string full = cn + ":" + pn;
    if (folded(full.c_str()) != want && folded(pn.c_str()) != want && folded(cn.c_str()) != want)
      return false;
    *client = c;
    *number = p;
    return true;
  });
}

// The ports that take messages, "client:port", with the test ports after them.
std::vector<std::string> out_names;
// Only plat_midi_out_port_count acts on this and reads the ports again, so it has to be called
// before the names are asked for.
bool out_listed = false;

void out_list_forget() {
  std::lock_guard<std::mutex> g(out_lock);
  // The names themselves stay, so pointers handed out hold until the list is really replaced.
  out_listed = false;
}

// Gathers the names in a local list and takes the two locks one after the other, so sends can go
// on while the sequencer is being asked.
void list_out_ports() {
  std::vector<std::string> names;
  snd_lib_error_set_handler(quiet_alsa);
  snd_seq_t* s = nullptr;
  if (snd_seq_open(&s, "default", SND_SEQ_OPEN_OUTPUT, 0) >= 0) {
    each_writable(s, [&names](int, int, const std::string& cn, const std::string& pn) {
      names.push_back(cn + ":" + pn);
      // Never satisfied, so that every port is visited.
      return false;
    });
    snd_seq_close(s);
  }
  snd_config_update_free_global();
  {
    std::lock_guard<std::mutex> g(lock);
    for (const std::string& t : test_ports) names.push_back(t);
  }
  std::lock_guard<std::mutex> g(out_lock);
  out_names = std::move(names);
  out_listed = true;
}
}  // namespace

// The output's former connection is closed first and stays closed if the new one fails; an empty
// name therefore only closes. A test port goes before a real one of the same name. Returns 1 when
// open, 0 otherwise.
int plat_midi_out_open(const char* name, int out) {
  if (!valid_out(out)) {
    std::snprintf(error_text, sizeof error_text, "no midi output %d", out);
    return 0;
  }
  const std::string want = folded(name);
  std::lock_guard<std::mutex> g(out_lock);
  midi_output& o = outputs[out];
  out_close_locked(o);
  if (want.empty()) return 0;
  if (is_test_port(want)) {
    o.to_test = true;
    return 1;
  }
  snd_lib_error_set_handler(quiet_alsa);
  snd_seq_t* s = nullptr;
  if (snd_seq_open(&s, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) {
    std::snprintf(error_text, sizeof error_text, "no ALSA sequencer");
    snd_config_update_free_global();
    return 0;
  }
  snd_config_update_free_global();
  snd_seq_set_client_name(s, out == 0 ? "Sormandelix out" : "Sormandelix notes");
  const int p = snd_seq_create_simple_port(s, "output", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  int client = -1, number = -1;
  // Each step needs the one before it. The client stays in the local s until all have worked, so
  // outputs never holds a half-opened one.
  if (p < 0 || !find_writable(s, want, &client, &number) || snd_seq_connect_to(s, p, client, number) < 0) {
    std::snprintf(error_text, sizeof error_text, "midi output %s not found", name);
    snd_seq_close(s);
    return 0;
  }
  o.seq = s;
  o.port = p;
  o.dest_client = client;
  o.dest_port = number;
  return 1;
}

int plat_midi_out_port_count() {
  bool listed;
  {
    // Locked in a block of its own, since list_out_ports takes out_lock itself.
    std::lock_guard<std::mutex> g(out_lock);
    listed = out_listed;
  }
  if (!listed) list_out_ports();
  std::lock_guard<std::mutex> g(out_lock);
  return static_cast<int>(out_names.size());
}

// The name stays valid until the next refresh of the port lists.
const char* plat_midi_out_port_name(int index) {
  std::lock_guard<std::mutex> g(out_lock);
  if (index < 0 || index >= static_cast<int>(out_names.size())) return nullptr;
  return out_names[static_cast<size_t>(index)].c_str();
}

void plat_midi_out_close(int out) {
  if (!valid_out(out)) return;
  std::lock_guard<std::mutex> g(out_lock);
  out_close_locked(outputs[out]);
}

int plat_midi_out_is_open(int out) {
  if (!valid_out(out)) return 0;
  std::lock_guard<std::mutex> g(out_lock);
  return outputs[out].seq || outputs[out].to_test ? 1 : 0;
}

// Does nothing on a closed output. A test output records the message just as it came, before the
// choice of kinds further down.
void plat_midi_out_send(plat_midi_msg m, int out) {
  if (!valid_out(out)) return;
  std::lock_guard<std::mutex> g(out_lock);
  midi_output& o = outputs[out];
  if (o.to_test) {
    o.test_sent.push_back(m);
    return;
  }
  if (!o.seq) return;
  snd_seq_event_t ev;
  snd_seq_ev_clear(&ev);
  snd_seq_ev_set_source(&ev, o.port);
  // Addressed to the port's subscribers, which here means the port plat_midi_out_open connected,
  // and sent without a queue.
  snd_seq_ev_set_subs(&ev);
  snd_seq_ev_set_direct(&ev);
  const uint8_t ch = m.status & 15;
  switch (m.status & 0xF0) {
    case 0x90: snd_seq_ev_set_noteon(&ev, ch, m.data1 & 127, m.data2 & 127); break;
    case 0x80: snd_seq_ev_set_noteoff(&ev, ch, m.data1 & 127, m.data2 & 127); break;
    case 0xB0: snd_seq_ev_set_controller(&ev, ch, m.data1 & 127, m.data2 & 127); break;
    default: return;  // notes and controllers only
  }
  // Goes past the library's output buffer, so there is nothing to drain afterwards.
  snd_seq_event_output_direct(o.seq, &ev);
}

int plat_midi_test_sent_count(int out) {
  if (!valid_out(out)) return 0;
  std::lock_guard<std::mutex> g(out_lock);
  return static_cast<int>(outputs[out].test_sent.size());
}

// Gives a copy, or all zeros for an index or output out of range.
plat_midi_msg plat_midi_test_sent(int index, int out) {
  if (!valid_out(out)) return {0, 0, 0};
  std::lock_guard<std::mutex> g(out_lock);
  const std::vector<plat_midi_msg>& sent = outputs[out].test_sent;
  if (index < 0 || index >= static_cast<int>(sent.size())) return {0, 0, 0};
  return sent[static_cast<size_t>(index)];
}

// Opening and closing leave the record in place, so it has to be emptied here to count from 0
// again.
void plat_midi_test_sent_clear(int out) {
  if (!valid_out(out)) return;
  std::lock_guard<std::mutex> g(out_lock);
  outputs[out].test_sent.clear();
}
