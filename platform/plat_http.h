// One plain "http://" GET, for the Flash module: the browser itself resolves and reaches no
// host, so a movie's own web address is fetched here and handed to the page.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

struct addrinfo;

struct plat_http_reply {
  int status = 0;
  std::string type;      // Content-Type, empty when none
  std::string location;  // Location (where a redirect points), empty when none
  int64_t length = -1;   // Content-Length, -1 when none
  std::string body;
};

// The status line and headers of an HTTP/1.x answer (up to its blank line, which may follow).
// Empty: *out holds status, type, location and length (0 for answers that have no body: 1xx,
// 204, 304); else why it is none.
std::string plat_http_parse_head(const std::string& head, plat_http_reply* out);
// Reads a whole HTTP/1.x answer (status line, headers, body). A body longer than its
// Content-Length is cut there; a shorter one broke off. Empty: *out holds it; else why it is
// none.
std::string plat_http_parse(const std::string& data, plat_http_reply* out);

// Asked while a fetch waits (at least every 100 ms) and as its body comes, with the body's
// bytes received so far: false stops the fetch at once.
using plat_http_go_on = std::function<bool(int64_t received)>;
// The reason plat_http_get gives for a fetch its go_on stopped.
inline constexpr char plat_http_stopped[] = "stopped";

// A share of the host-name look-ups that may run at once. Each runs on a thread of its own, which
// a slow name server holds past its fetch's end, so a caller with a share of its own (a Flash
// row) holds none of another's. It must live as long as the program: the threads count on it.
struct plat_http_lookups {
  explicit constexpr plat_http_lookups(int n) : max(n) {}
  const int max;
  std::atomic<int> running{0};
};

// GETs `url` ("http://host[:port]/path") with HTTP/1.0, the whole exchange (the host name's
// look-up too) within timeout_ms; the answer is complete at its Content-Length or when the
// host closes. A body longer than max_body is refused. A host name is looked up within
// `lookups` (null: the share of all callers without one of their own). Empty: *out holds the
// reply; else why it failed.
std::string plat_http_get(const std::string& url, int64_t max_body, int32_t timeout_ms, plat_http_reply* out,
                          const plat_http_go_on& go_on = nullptr, plat_http_lookups* lookups = nullptr);

// Host names looked up by `fn` (in getaddrinfo's form; what it gives back is freed with
// freeaddrinfo) instead of the system's resolver; null: the system's. For tests: a name
// server as slow as they like, without a network.
using plat_http_resolver = int (*)(const char* host, const char* port, const addrinfo* hints, addrinfo** out);
void plat_http_set_resolver(plat_http_resolver fn);
