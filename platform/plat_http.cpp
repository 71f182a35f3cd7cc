#include "platform/plat_http.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {
using clock_type = std::chrono::steady_clock;

int ms_left(clock_type::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - clock_type::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on fd; false on time out.
bool wait_for(int fd, short events, clock_type::time_point until) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, ms_left(until));
    if (r < 0 && errno == EINTR) continue;
    return r > 0;
  }
}

int connect_to(const std::string& host, const std::string& port, clock_type::time_point until,
               std::string* why) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const int e = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
  if (e != 0) {
    *why = "can't find " + host + ": " + ::gai_strerror(e);
    return -1;
  }
  int fd = -1;
  *why = "can't reach " + host;
  for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) break;
    int err = errno;
    if (err == EINPROGRESS && wait_for(fd, POLLOUT, until)) {
      socklen_t len = sizeof err;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) break;
    }
    ::close(fd);
    fd = -1;
  }
  ::freeaddrinfo(list);
  return fd;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}
}  // namespace

std::string plat_http_parse(const std::string& data, plat_http_reply* out) {
  const size_t end = data.find("\r\n\r\n");
  if (end == std::string::npos || data.compare(0, 5, "HTTP/") != 0) return "no HTTP answer";
  const size_t sp = data.find(' ');
  const long status = sp < end ? std::strtol(data.c_str() + sp + 1, nullptr, 10) : 0;
  out->status = status >= 100 && status <= 599 ? static_cast<int>(status) : 0;
  if (out->status < 100 || out->status > 599) return "no HTTP answer";
  out->type.clear();
  for (size_t at = data.find("\r\n"); at < end;) {
    const size_t next = data.find("\r\n", at + 2);
    const std::string line = data.substr(at + 2, next - at - 2);
    const size_t colon = line.find(':');
    if (colon != std::string::npos && lower(line.substr(0, colon)) == "content-type") {
      out->type = line.substr(colon + 1);
      while (!out->type.empty() && out->type.front() == ' ') out->type.erase(0, 1);
    }
    at = next;
  }
  out->body = data.substr(end + 4);
  return std::string();
}

std::string plat_http_get(const std::string& url, int64_t max_body, int32_t timeout_ms,
                          plat_http_reply* out) {
  if (url.compare(0, 7, "http://") != 0) return "not an http address";
  const size_t slash = url.find('/', 7);
  const std::string authority = url.substr(7, slash == std::string::npos ? std::string::npos : slash - 7);
  std::string path = slash == std::string::npos ? "/" : url.substr(slash);
  const size_t hash = path.find('#');
  if (hash != std::string::npos) path.resize(hash);
  if (authority.empty() || authority.find('@') != std::string::npos) return "no host";
  for (const char c : url)
    if (static_cast<unsigned char>(c) <= ' ' || c == 127) return "a blank or control character";
  std::string host = authority, port = "80";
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
  const auto until = clock_type::now() + std::chrono::milliseconds(timeout_ms);
  std::string why;
  const int fd = connect_to(host, port, until, &why);
  if (fd < 0) return why;
  const std::string request = "GET " + path + " HTTP/1.0\r\nHost: " + authority +
                              "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
  size_t sent = 0;
  while (sent < request.size()) {
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!wait_for(fd, POLLOUT, until)) break;
    } else {
      break;
    }
  }
  std::string data;
  const int64_t head_max = 64 << 10;
  bool over = false, timed_out = sent < request.size();
  char buf[64 << 10];
  while (!timed_out) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n > 0) {
      data.append(buf, static_cast<size_t>(n));
      const size_t end = data.find("\r\n\r\n");
      const int64_t body = end == std::string::npos ? 0 : static_cast<int64_t>(data.size() - end - 4);
      if ((end == std::string::npos && static_cast<int64_t>(data.size()) > head_max) || body > max_body) {
        over = true;
        break;
      }
    } else if (n == 0) {
      break;
    } else if (errno == EAGAIN || errno == EINTR) {
      timed_out = !wait_for(fd, POLLIN, until);
    } else {
      break;
    }
  }
  ::close(fd);
  if (timed_out) return "no answer within " + std::to_string(timeout_ms / 1000) + " s";
  if (over) return "larger than " + std::to_string(max_body >> 20) + " MB";
  return plat_http_parse(data, out);
}
