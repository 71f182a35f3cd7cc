// One plain "http://" GET, for the Flash module: the browser itself resolves and reaches no
// host, so a movie's own web address is fetched here and handed to the page.
#pragma once
#include <cstdint>
#include <string>

struct plat_http_reply {
  int status = 0;
  std::string type;  // Content-Type, empty when none
  std::string body;
};

// Reads a whole HTTP/1.x answer (status line, headers, body). Empty: *out holds it; else why
// it is none.
std::string plat_http_parse(const std::string& data, plat_http_reply* out);
// GETs `url` ("http://host[:port]/path") with HTTP/1.0, the whole exchange within timeout_ms;
// a body longer than max_body is refused. Empty: *out holds the reply; else why it failed.
std::string plat_http_get(const std::string& url, int64_t max_body, int32_t timeout_ms,
                          plat_http_reply* out);
