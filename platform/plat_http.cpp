#include "platform/plat_http.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {
using clock_type = std::chrono::steady_clock;

// How often a waiting fetch asks its go_on.
constexpr auto slice = std::chrono::milliseconds(100);
// Look-ups of host names under way at once for callers without a share of their own (each on a
// thread of its own, see find_host).
plat_http_lookups g_lookups(16);
// Atomic because the look-up threads read it while plat_http_set_resolver may change it.
std::atomic<plat_http_resolver> g_resolver{nullptr};

// Runs on a look-up thread. The pointer is loaded once, so a change between the test and the call
// can't turn it into null.
int resolve(const char* host, const char* port, const addrinfo* hints, addrinfo** out) {
  const plat_http_resolver fn = g_resolver.load();
  return fn ? fn(host, port, hints, out) : ::getaddrinfo(host, port, hints, out);
}

// A poll that fails for good counts as timed_out too, so callers have just two ways to give up.
enum class waited { ready, timed_out, stopped };

// Waits for `events` on fd until `until`, asking go_on (with `received`) between slices.
waited wait_for(int fd, short events, clock_type::time_point until, const plat_http_go_on& go_on,
                int64_t received) {
  for (;;) {
    const auto now = clock_type::now();
    if (now >= until) return waited::timed_out;
    const auto end = std::min(until, now + slice);
    // The cast drops fractions, hence the 1: with 0.4 ms left it gives 0, and poll would return at
    // once, over and over, until the deadline.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count() + 1;
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, static_cast<int>(ms));
    if (r < 0 && errno != EINTR) return waited::timed_out;
    // poll also reports errors and hang-ups here, unasked; the caller learns of them from its next
    // call on the socket.
    if (r > 0) return waited::ready;
    if (go_on && !go_on(received)) return waited::stopped;
  }
}

// A name's look-up, shared by the thread that does it and the fetch that waits for it: the
// resolver takes as long as its name servers do, so the fetch waits only until its deadline and
// the thread ends by itself later (it then frees what it found).
struct lookup {
  std::mutex m;
  std::condition_variable cv;
  // The thread sets done and the fetch sets abandoned, both under m. Whichever comes second sees
  // the other's flag, so the list has exactly one side to free it.
  bool done = false, abandoned = false;
  int error = 0;
  addrinfo* list = nullptr;
};

// The addresses of host:port within `until`; null with the reason in *why.
addrinfo* find_host(const std::string& host, const std::string& port, clock_type::time_point until,
                    const plat_http_go_on& go_on, plat_http_lookups* share, std::string* why) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  // With these flags a host name fails here without a question to any server, which is how names
  // and numeric addresses are told apart.
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* list = nullptr;
  // An address as numbers needs no name server.
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &list) == 0) return list;
  // Counting first and taking it back on refusal keeps two callers from both getting the last
  // place. With max 16, the 17th reads 16 and is refused, not queued.
  if (share->running.fetch_add(1) >= share->max) {
    share->running.fetch_sub(1);
    *why = "can't find " + host + ": too many host names are being looked up";
    return nullptr;
  }
  auto l = std::make_shared<lookup>();
  try {
    // The thread may outlive this call, so it holds its own copies of the strings and its own
    // reference to the lookup.
    std::thread([l, host, port, share] {
      addrinfo h{};
      h.ai_socktype = SOCK_STREAM;
      addrinfo* found = nullptr;
      const int e = resolve(host.c_str(), port.c_str(), &h, &found);
      std::lock_guard<std::mutex> g(l->m);
      l->done = true;
      l->error = e;
      if (l->abandoned) {
        if (found) ::freeaddrinfo(found);
      } else {
        l->list = found;
      }
      l->cv.notify_all();
      // The place is given back only when the resolver has returned, so an abandoned look-up still
      // counts against its share.
      share->running.fetch_sub(1);
    }).detach();
  } catch (const std::system_error&) {
    // The thread never started, so the place it would have given back is returned here.
    share->running.fetch_sub(1);
    *why = "can't find " + host + ": no thread to look it up";
    return nullptr;
  }
  std::unique_lock<std::mutex> g(l->m);
  for (;;) {
    // Tested before the deadline, so an answer that is already there is used even when time has
    // just run out.
    if (l->done) break;
    const auto now = clock_type::now();
    const bool stopped = go_on && !go_on(0);
    if (now >= until || stopped) {
      l->abandoned = true;
      *why = stopped ? plat_http_stopped : "can't find " + host + ": no answer from the name servers in time";
      return nullptr;
    }
    // Releases the lock while it waits, which lets the thread deliver. Waking early does no harm,
    // as the loop tests everything again.
    l->cv.wait_until(g, std::min(until, now + slice));
  }
  if (l->error != 0) {
    *why = "can't find " + host + ": " + ::gai_strerror(l->error);
    return nullptr;
  }
  // The caller now owns the list and frees it with freeaddrinfo.
  return l->list;
}

// Tries the addresses in the order given, all against the same deadline. Returns a connected,
// non-blocking socket for the caller to close, or -1 with the reason in *why.
int connect_to(const std::string& host, const std::string& port, clock_type::time_point until,
               const plat_http_go_on& go_on, plat_http_lookups* share, std::string* why) {
  addrinfo* list = find_host(host, port, until, go_on, share, why);
  if (!list) return -1;
  int fd = -1;
  *why = "can't reach " + host;
  for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) break;
    int err = errno;
    if (err == EINPROGRESS) {
      const waited w = wait_for(fd, POLLOUT, until, go_on, 0);
      socklen_t len = sizeof err;
      // Writable only means that the attempt has ended. SO_ERROR tells how: 0 is connected,
      // anything else sends the loop on to the next address.
      if (w == waited::ready && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) break;
      if (w == waited::stopped) {
        *why = plat_http_stopped;
        a = nullptr;  // no further address
        ::close(fd);
        fd = -1;
        break;
      }
    }
    ::close(fd);
    fd = -1;
  }
  ::freeaddrinfo(list);
  // The text was set ahead of the loop for the case that no address works. plat_http_get goes on
  // only while it is empty.
  if (fd >= 0) why->clear();
  return fd;
}

// Changes ASCII letters alone, whatever the locale, for header names that may come in any case.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

std::string trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}
}  // namespace

std::string plat_http_parse_head(const std::string& head, plat_http_reply* out) {
  size_t end = head.find("\r\n\r\n");
  if (end == std::string::npos) end = head.size();
  if (head.compare(0, 5, "HTTP/") != 0) return "no HTTP answer";
  const size_t sp = head.find(' ');
  // For "HTTP/1.1 200 OK" the space is at 8 and strtol reads 200, stopping at the next blank.
  // Without a space before the head's end the status is 0 and refused below.
  const long status = sp < end ? std::strtol(head.c_str() + sp + 1, nullptr, 10) : 0;
  out->status = status >= 100 && status <= 599 ? static_cast<int>(status) : 0;
  if (out->status == 0) return "no HTTP answer";
  out->type.clear();
  out->location.clear();
  out->length = -1;
  // `at` stands on the line break before the line to read, which skips the status line. In
  // "HTTP/1.0 200 OK\r\nA: b\r\n\r\n" it starts at 15, next and end are 21, and the line is the 4
  // characters from 17. With no line break at all it is npos and the loop doesn't run.
  for (size_t at = head.find("\r\n"); at < end;) {
    size_t next = head.find("\r\n", at + 2);
    if (next == std::string::npos || next > end) next = end;
    const std::string line = head.substr(at + 2, next - at - 2);
    const size_t colon = line.find(':');
    at = next;
    if (colon == std::string::npos) continue;
    const std::string name = lower(line.substr(0, colon)), value = trimmed(line.substr(colon + 1));
    if (name == "content-type") {
      out->type = value;
    } else if (name == "location") {
      out->location = value;
    } else if (name == "content-length") {
      // Digits alone, and one length however often it is given.
      if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string::npos)
        return "a bad Content-Length";
      // At most 18 digits got here, so the number fits an int64_t.
      const int64_t n = std::strtoll(value.c_str(), nullptr, 10);
      if (out->length >= 0 && out->length != n) return "a bad Content-Length";
      out->length = n;
    }
  }
  // Overrides a length the headers gave: a 304 may name one though no body follows, and the fetch
  // would wait for it.
  if (out->status < 200 || out->status == 204 || out->status == 304) out->length = 0;
  return std::string();
}

namespace {
// The answer in `data` (taken: its body stays where it is, not copied), as plat_http_parse.
std::string take_answer(std::string&& data, plat_http_reply* out) {
  const size_t end = data.find("\r\n\r\n");
  if (end == std::string::npos || data.compare(0, 5, "HTTP/") != 0) return "no HTTP answer";
  const std::string why = plat_http_parse_head(data.substr(0, end + 4), out);
  if (!why.empty()) return why;
  const size_t body = data.size() - end - 4;
  // Without a length (-1) whatever came before the host closed is the body, and a break can't be
  // noticed.
  if (out->length >= 0 && body < static_cast<uint64_t>(out->length))
    return "the answer broke off after " + std::to_string(body) + " of its " + std::to_string(out->length) +
           " bytes";
  data.erase(0, end + 4);
  // Only ever shortens, since a body below its length was refused above.
  if (out->length >= 0) data.resize(static_cast<size_t>(out->length));
  out->body = std::move(data);
  return std::string();
}
}  // namespace

// Works on a copy, because take_answer uses up the string it is given.
std::string plat_http_parse(const std::string& data, plat_http_reply* out) {
  return take_answer(std::string(data), out);
}

void plat_http_set_resolver(plat_http_resolver fn) { g_resolver.store(fn); }

// Any well-formed answer is a success, a 404 as much as a 200. Redirects aren't followed: the
// caller finds the target in out->location.
std::string plat_http_get(const std::string& url, int64_t max_body, int32_t timeout_ms, plat_http_reply* out,
                          const plat_http_go_on& go_on, plat_http_lookups* lookups) {
  const auto until = clock_type::now() + std::chrono::milliseconds(timeout_ms);
  if (url.compare(0, 7, "http://") != 0) return "not an http address";
  const size_t slash = url.find('/', 7);
  const std::string authority = url.substr(7, slash == std::string::npos ? std::string::npos : slash - 7);
  std::string path = slash == std::string::npos ? "/" : url.substr(slash);
  const size_t hash = path.find('#');
  if (hash != std::string::npos) path.resize(hash);
  if (authority.empty() || authority.find('@') != std::string::npos) return "no host";
  // The address goes into the request as it is, so a line break in it would end the request line
  // and start a header.
  for (const char c : url)
    if (static_cast<unsigned char>(c) <= ' ' || c == 127) return "a blank or control character";
  std::string host = authority, port = "80";
  // "[::1]:8080" gives host "::1" and port "8080". The brackets keep the address's own colons
  // apart from the port's; the Host header still gets them through authority.
  if (!host.empty() && host[0] == '[') {
    const size_t close = host.find(']');
    if (close == std::string::npos) return "no host";
    if (close + 1 < host.size() && host[close + 1] == ':') port = host.substr(close + 2);
    host = host.substr(1, close - 1);
  } else if (const size_t colon = host.rfind(':'); colon != std::string::npos) {
    port = host.substr(colon + 1);
    host.resize(colon);
  }
  if (host.empty() || port.empty()) return "no host";
  std::string why;
  const int fd = connect_to(host, port, until, go_on, lookups ? lookups : &g_lookups, &why);
  if (fd < 0) return why;
  // HTTP/1.0 with Connection: close asks for a body that simply ends with the connection; nothing
  // here decodes a chunked one.
  const std::string request = "GET " + path + " HTTP/1.0\r\nHost: " + authority +
                              "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
  const std::string timed_out = "no answer within " + std::to_string(timeout_ms / 1000) + " s";
  std::string data;
  size_t sent = 0;
  while (why.empty() && sent < request.size()) {
    // MSG_NOSIGNAL turns a connection the host has closed into an error; otherwise SIGPIPE would
    // by default end the program. send may take only part, so `sent` moves on by what it took.
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      const waited w = wait_for(fd, POLLOUT, until, go_on, 0);
      if (w != waited::ready) why = w == waited::stopped ? plat_http_stopped : timed_out;
    } else {
      why = "can't send to " + host;
    }
  }
  const int64_t head_max = 64 << 10;
  size_t head_end = std::string::npos;  // where the body starts, once the head is in
  std::vector<char> buf(64 << 10);
  while (why.empty()) {
    const int64_t body = head_end == std::string::npos ? 0 : static_cast<int64_t>(data.size() - head_end);
    // Complete at its length: a host that keeps the connection open has said all.
    if (head_end != std::string::npos && out->length >= 0 && body >= out->length) break;
    const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
    if (n > 0) {
      data.append(buf.data(), static_cast<size_t>(n));
      if (head_end == std::string::npos) {
        // Searches from the start each time, since the blank line may be split between two reads.
        const size_t end = data.find("\r\n\r\n");
        if (end == std::string::npos) {
          if (static_cast<int64_t>(data.size()) > head_max) why = "no HTTP answer";
          continue;
        }
        head_end = end + 4;
        why = plat_http_parse_head(data.substr(0, head_end), out);
        if (!why.empty()) break;
        if (out->length > max_body) why = "larger than " + std::to_string(max_body >> 20) + " MB";
        // The body in one piece (a string grown by appending holds up to twice its size), with
        // room for the read that may bring more than its length.
        if (why.empty() && out->length > 0) data.reserve(head_end + static_cast<size_t>(out->length) + buf.size());
      }
      const auto got = static_cast<int64_t>(data.size() - head_end);
      // Bytes beyond a stated length don't count here, as take_answer cuts them off: with length
      // 10 and max_body 11, 12 received bytes pass.
      if (why.empty() && got > max_body && (out->length < 0 || out->length > max_body))
        why = "larger than " + std::to_string(max_body >> 20) + " MB";
      if (why.empty() && go_on && !go_on(got)) why = plat_http_stopped;
    } else if (n == 0) {
      // The host closed, which is the regular end when no length was given. take_answer tells
      // whether the answer is whole.
      break;
    } else if (errno == EAGAIN || errno == EINTR) {
      const waited w = wait_for(fd, POLLIN, until, go_on, body);
      if (w != waited::ready) why = w == waited::stopped ? plat_http_stopped : timed_out;
    } else {
      why = "the connection to " + host + " failed";
    }
  }
  ::close(fd);
  if (!why.empty()) return why;
  return take_answer(std::move(data), out);
}
