// The Flash module's web fetch against hosts of the test's own on the loopback address that
// answer as hostile hosts do: a whole answer on a connection kept open, never an answer, one
// byte a second, redirects; and answers read by their headers.
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_http.h"
#include "tests/test_support.h"

namespace {
using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t) {
  return std::chrono::duration<double>(clock_type::now() - t).count();
}

// A host on the loopback address that reads each request and hands the connection to `answer`,
// which may write, wait or keep it open as long as the host runs. It stops by itself.
class hostile_host {
 public:
  using answer_fn = std::function<void(int fd, const std::atomic<bool>& stop)>;
  explicit hostile_host(answer_fn answer) : answer_(std::move(answer)) {
    fd_ = testsup::listen_loopback(&port_);
    if (fd_ < 0) return;
    thread_ = std::thread([this] { serve(); });
  }
  ~hostile_host() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void serve() {
    const auto end = clock_type::now() + std::chrono::seconds(60);
    while (!stop_ && clock_type::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      std::string req;
      char buf[4096];
      while (req.find("\r\n\r\n") == std::string::npos) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 2000) <= 0) break;
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        req.append(buf, static_cast<size_t>(n));
      }
      answer_(c, stop_);
      ::close(c);
    }
  }
  answer_fn answer_;
  int fd_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void send_all(int fd, const std::string& s) {
  for (size_t off = 0; off < s.size();) {
    const ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return;
    off += static_cast<size_t>(n);
  }
}

// Holds the connection until the host stops.
void hold(const std::atomic<bool>& stop) {
  while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// A whole answer, its body as long as its Content-Length says, on a connection the host keeps
// open: the fetch has it all and ends there, long before its time is up.
TEST(PlatHttp, AnAnswerIsCompleteAtItsLengthOnAConnectionKeptOpen) {
  hostile_host host([](int fd, const std::atomic<bool>& stop) {
    send_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/x-shockwave-flash\r\nContent-Length: 5\r\n\r\nFWS\x0a\x01");
    hold(stop);
  });
  plat_http_reply r;
  const auto t = clock_type::now();
  EXPECT_EQ(plat_http_get(host.url("/m.swf"), 1 << 20, 20000, &r), "");
  EXPECT_LT(seconds_since(t), 10.0);  // a hang detector: the answer is there at once
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, std::string("FWS\x0a\x01"));
  EXPECT_EQ(r.type, "application/x-shockwave-flash");
}

// A fetch whose host never answers, or answers a byte a second without end, ends as soon as
// its caller says so, and tells the caller what came meanwhile.
TEST(PlatHttp, AFetchEndsWhenItsCallerSaysSo) {
  struct hostile_case {
    const char* name;
    hostile_host::answer_fn answer;
    bool trickles;
  };
  const hostile_case cases[] = {
      {"never answers", [](int, const std::atomic<bool>& stop) { hold(stop); }, false},
      {"a byte a second",
       [](int fd, const std::atomic<bool>& stop) {
         send_all(fd, "HTTP/1.0 200 OK\r\n\r\n");
         for (int k = 0; k < 60 && !stop; ++k) {
           send_all(fd, "x");
           for (int w = 0; w < 100 && !stop; ++w) std::this_thread::sleep_for(std::chrono::milliseconds(10));
         }
       },
       true},
  };
  for (const hostile_case& c : cases) {
    hostile_host host(c.answer);
    std::atomic<bool> give_up{false};
    int64_t most = 0;
    std::thread caller([&give_up] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2500));
      give_up = true;
    });
    plat_http_reply r;
    const std::string why = plat_http_get(host.url("/hang"), 1 << 20, 30000, &r, [&](int64_t got) {
      most = std::max(most, got);
      return !give_up.load();
    });
    const auto t = clock_type::now();
    caller.join();
    EXPECT_EQ(why, plat_http_stopped) << c.name;
    EXPECT_LT(seconds_since(t), 10.0) << c.name;  // the fetch had ended when the caller was joined
    if (c.trickles) {
      EXPECT_GE(most, 1) << c.name;
    } else {
      EXPECT_EQ(most, 0) << c.name;
    }
  }
}

// Answers read by their headers: the body ends at its length, a body that breaks off before
// it is named, answers that have no body have none, a redirect tells where it points.
TEST(PlatHttp, AnswersAreReadByTheirHeaders) {
  struct parse_case {
    std::string data;
    std::string why;  // empty: read
    int status;
    std::string body, location;
  };
  const parse_case cases[] = {
      {"HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nFWSextra", "", 200, "FWS", ""},
      {"HTTP/1.0 200 OK\r\n\r\nall of it", "", 200, "all of it", ""},
      {"HTTP/1.0 200 OK\r\ncontent-length:   4 \r\n\r\nFW", "the answer broke off after 2 of its 4 bytes", 200, "", ""},
      {"HTTP/1.0 204 No Content\r\n\r\nstray", "", 204, "", ""},
      {"HTTP/1.0 302 Found\r\nLocation: http://elsewhere/m.swf\r\nContent-Length: 0\r\n\r\n", "", 302, "",
       "http://elsewhere/m.swf"},
      {"HTTP/1.0 200 OK\r\nContent-Length: -1\r\n\r\nFWS", "a bad Content-Length", 200, "", ""},
      {"HTTP/1.0 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nFWSX", "a bad Content-Length", 200, "", ""},
      {"HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", "a bad Content-Length", 200, "", ""},
      {"SMTP ready\r\n\r\n", "no HTTP answer", 0, "", ""},
  };
  for (const parse_case& c : cases) {
    plat_http_reply r;
    EXPECT_EQ(plat_http_parse(c.data, &r), c.why) << c.data;
    EXPECT_EQ(r.status, c.status) << c.data;
    if (c.why.empty()) {
      EXPECT_EQ(r.body, c.body) << c.data;
      EXPECT_EQ(r.location, c.location) << c.data;
    }
  }
}

// A host name whose name server never answers: the fetch gives up at its deadline, the look-up
// within it. In a process of its own with a network and mounts of its own, where the name server
// is a socket of that process on its own loopback address that reads and never answers (and
// asks to wait 20 s a try).
TEST(PlatHttp, AHostNamesLookUpEndsWithTheFetchsDeadline) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a network namespace of its own";
  testsup::ScratchDir dir;
  const std::string conf = dir.path() + "/resolv.conf";
  testsup::write_file(conf, "nameserver 127.0.0.1\noptions timeout:20 attempts:3\n");
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(out[0]);
    std::string said;
    const auto put = [&](const std::string& s) {
      said += s;
      for (size_t off = 0; off < said.size();) {
        const ssize_t n = ::write(out[1], said.data() + off, said.size() - off);
        if (n <= 0) break;
        off += static_cast<size_t>(n);
      }
      ::_exit(0);
    };
    if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) put("skip: no namespace\n");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
      put("skip: no mount\n");
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr{};
    std::snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "lo");
    ifr.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
    if (s < 0 || ::ioctl(s, SIOCSIFFLAGS, &ifr) != 0) put("skip: no loopback\n");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(53);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) put("skip: no name server port\n");
    const auto t = clock_type::now();
    plat_http_reply r;
    const std::string why = plat_http_get("http://movies.sorm-test:8080/m.swf", 1 << 20, 1500, &r);
    char line[64];
    std::snprintf(line, sizeof line, "%.1f\n", seconds_since(t));
    put(line + why + "\n");
  }
  ::close(out[1]);
  std::string said;
  char buf[512];
  for (;;) {
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, 120000) <= 0) break;  // a hang detector
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    said.append(buf, static_cast<size_t>(n));
  }
  ::close(out[0]);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  if (said.rfind("skip: ", 0) == 0) GTEST_SKIP() << said;
  const double took = std::strtod(said.c_str(), nullptr);
  EXPECT_LT(took, 10.0) << said;  // the name server's try alone is 20 s
  EXPECT_NE(said.find("can't find movies.sorm-test: no answer from the name servers in time"), std::string::npos)
      << said;
}
}  // namespace
