// The OSC receiver on a real loopback socket: datagrams in the raw form and as ",s" messages
// (from our builder and from oscsend) become event lines of the record list at their arrival.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/osc.h"
#include "control/osc_packet.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/log.h"
#include "mixer/mixer_state.h"
#include "platform/plat_osc.h"
#include "tests/test_support.h"

namespace {

using bytes = std::vector<uint8_t>;

// "time name,value" (origin 'o' for OSC), '*' when played.
std::vector<std::string> events() {
  std::vector<std::string> out;
  for (const rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next)
    out.push_back(std::to_string(e->time) + (rec_is_played(e) ? " * " : " ") + e->name +
                  (e->value ? std::string(",") + e->value : "") +
                  (e->origin == rec_origin_osc ? " o" : ""));
  return out;
}

// The raw form: the address padded to its 4-byte boundary, the text right after it.
bytes raw(const std::string& address, const std::string& text) {
  bytes b(address.begin(), address.end());
  b.push_back(0);
  while (b.size() % 4) b.push_back(0);
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

// A ",s" message made by the builder.
bytes tagged(const char* address, const char* text) {
  bytes mem(2048);
  osc_packet_buf p;
  osc_packet_init(&p, mem.data(), static_cast<int32_t>(mem.size()));
  EXPECT_EQ(osc_write_address_types(&p, address, ",s"), 0);
  EXPECT_EQ(osc_write_string(&p, text), 0);
  mem.resize(static_cast<size_t>(osc_finish_packet(&p)));
  return mem;
}

// A bundle of the given elements (each a whole message or bundle), time tag "immediately".
bytes bundle(const std::vector<bytes>& elements) {
  bytes b = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1};
  for (const bytes& e : elements) {
    const uint32_t n = static_cast<uint32_t>(e.size());
    b.push_back(static_cast<uint8_t>(n >> 24));
    b.push_back(static_cast<uint8_t>(n >> 16));
    b.push_back(static_cast<uint8_t>(n >> 8));
    b.push_back(static_cast<uint8_t>(n));
    b.insert(b.end(), e.begin(), e.end());
  }
  return b;
}

// A raw datagram padded to 4-byte words, as inside a bundle.
bytes padded(bytes b) {
  b.push_back(0);
  while (b.size() % 4) b.push_back(0);
  return b;
}

// How often a line was logged since the mark.
int logged(int mark, const std::string& needle) {
  int n = 0;
  for (const std::string& l : testsup::log_lines_since(mark)) n += l.find(needle) != std::string::npos;
  return n;
}

// Polls as the frames do until a poll stops short of its bound: everything waiting is taken.
void drain() {
  do osc_poll();
  while (osc_poll_bounded);
}

uint32_t fake_now = 0;
uint32_t fake_timer() { return fake_now; }

// Puts the engine's time back when a test that moves it ends, however it ends: later tests
// that write events at the time they find would otherwise inherit ours.
struct KeepEngineTime {
  int32_t saved = eng_time_ms;
  ~KeepEngineTime() { eng_time_ms = saved; }
};

class OscReceiver : public ::testing::Test {
 protected:
  int port = 0;
  int32_t saved_time = 0;
  void SetUp() override {
    saved_time = eng_time_ms;
    rec_clear();
    cfg_reset();
    cfg_add_line("osc_port=0");  // any free port: helpers and test shards run side by side
    ASSERT_EQ(osc_open(), 1);
    port = osc_bound_port();
    ASSERT_GT(port, 0);
  }
  void TearDown() override {
    osc_close();
    rec_clear();
    cfg_reset();
    eng_time_ms = saved_time;
  }
  void send(const bytes& d) { ASSERT_EQ(plat_udp_send("127.0.0.1", port, d.data(), static_cast<int>(d.size())), 1); }
};

TEST_F(OscReceiver, TextFormsBecomeEventsAtArrival) {
  const struct {
    const char* what;
    bytes datagram;
    std::vector<std::string> want;
  } rows[] = {
      {"raw", raw("/sormandelix", "Mixer,Blur,10"), {"4000 mixer,blur,10 o"}},
      {"raw, capital address", raw("/SORMANDELIX", "log,x"), {"4000 log,x o"}},
      {"raw, zero ends the text", [] { bytes b = raw("/sormandelix", "log,y"); b.push_back(0); b.push_back('z'); return b; }(),
       {"4000 log,y o"}},
      {"tagged", tagged("/sormandelix", "Mixer,Blur,10"), {"4000 mixer,blur,10 o"}},
      {"tagged, time prefix", tagged("/sormandelix", "+250,log,later"), {"4250 log,later o"}},
      {"other address", raw("/other", "log,x"), {}},
      {"longer address", raw("/sormandelixx", "log,x"), {}},
      {"tagged, no string", [] { bytes b = raw("/sormandelix", ",i"); b.resize(20, 0); b.push_back(0); b.push_back(0); b.push_back(0); b.push_back(7); return b; }(), {}},
      {"address only", raw("/sormandelix", ""), {}},
      {"comment", raw("/sormandelix", "# note"), {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    rec_clear();
    eng_time_ms = 4000;
    send(r.datagram);
    osc_poll();
    EXPECT_EQ(events(), r.want);
  }
}

TEST_F(OscReceiver, OscsendMessages) {
  int status = 0;
  testsup::run_command("command -v oscsend", &status);
  if (status != 0) GTEST_SKIP() << "oscsend (liblo-tools) is not installed";
  eng_time_ms = 1234;
  const std::string cmd = "oscsend 127.0.0.1 " + std::to_string(port) + " /sormandelix s 'Mixer,Blur,10'";
  testsup::run_command(cmd, &status);
  ASSERT_EQ(status, 0);
  osc_poll();
  EXPECT_EQ(events(), (std::vector<std::string>{"1234 mixer,blur,10 o"}));
}

// The raw form as a script sends it: the padded address and the text, no type tags.
TEST_F(OscReceiver, PythonRawDatagram) {
  int status = 0;
  testsup::run_command("command -v python3", &status);
  if (status != 0) GTEST_SKIP() << "python3 is not installed";
  eng_time_ms = 77;
  const std::string cmd =
      "python3 -c \"import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); "
      "s.sendto(b'/sormandelix' + bytes(4) + b'Mixer,Blur,10', ('127.0.0.1', " +
      std::to_string(port) + "))\"";
  testsup::run_command(cmd, &status);
  ASSERT_EQ(status, 0);
  osc_poll();
  EXPECT_EQ(events(), (std::vector<std::string>{"77 mixer,blur,10 o"}));
}

TEST_F(OscReceiver, SequencesShareTheirTime) {
  eng_time_ms = 10000;
  for (const char* t : {"osc_seq_start", "+100,a", "+100,b", "OSC_SEQ_END"}) send(raw("/sormandelix", t));
  osc_poll();
  eng_time_ms = 10500;
  send(raw("/sormandelix", "c"));
  send(raw("/sormandelix", "+100,d"));
  osc_poll();
  EXPECT_EQ(events(), (std::vector<std::string>{"10100 a o", "10200 b o", "10500 c o", "10600 d o"}));
  EXPECT_EQ(osc_seq_time, -1);
}

TEST_F(OscReceiver, OverlongInputIsDroppedWhole) {
  const int mark = log_count();
  // Longer than the buffer: nothing of it may become a line.
  bytes big = raw("/sormandelix", "log,");
  big.resize(static_cast<size_t>(osc_buffer_size) + 100, 'a');
  send(big);
  // A text over the line limit fits the buffer but is no line.
  send(raw("/sormandelix", "log," + std::string(1100, 'b')));
  send(raw("/sormandelix", "log," + std::string(rec_line_max - 4, 'c')));
  send(raw("/sormandelix", "log,after"));
  eng_time_ms = 5;
  osc_poll();
  EXPECT_TRUE(testsup::log_has_since(mark, "! osc: datagram over 4096 bytes dropped"));
  EXPECT_TRUE(testsup::log_has_since(mark, "! event line over 1023 characters: skipped"));
  EXPECT_EQ(events(), (std::vector<std::string>{"5 log," + std::string(rec_line_max - 4, 'c') + " o", "5 log,after o"}));
}

// Names that OSC lines carry stay inside the data folders, also when the line is played.
TEST_F(OscReceiver, InsertsAreConfined) {
  const int mark = log_count();
  eng_time_ms = 0;
  send(raw("/sormandelix", "insert,../x"));
  send(tagged("/sormandelix", "insert,/etc/passwd"));
  osc_poll();
  EXPECT_EQ(events(), (std::vector<std::string>{"0 insert,../x o", "0 insert,/etc/passwd o"}));
  rec_play_due(0, evt_special, evt_apply_entry);
  EXPECT_TRUE(testsup::log_has_since(mark, "script > insert refused outside the data folders: ../x"));
  EXPECT_TRUE(testsup::log_has_since(mark, "script > insert refused outside the data folders: /etc/passwd"));
  EXPECT_EQ(events(), (std::vector<std::string>{"0 * insert,../x o", "0 * insert,/etc/passwd o"}));
}

TEST_F(OscReceiver, PlayedLinesApply) {
  const int32_t saved_blur = mix_state.blur;
  mix_state.blur = 0;
  eng_time_ms = 700;
  send(tagged("/sormandelix", "Mixer,Blur,10"));
  osc_poll();
  rec_play_due(eng_time_ms, evt_special, evt_apply_entry);
  EXPECT_EQ(mix_state.blur, 10);
  mix_state.blur = saved_blur;
}

TEST_F(OscReceiver, ReceiveErrorClosesTheReceiver) {
  send(raw("/sormandelix", "log,x"));
  plat_udp_close(osc_socket.handle);  // the socket fails under the receiver
  osc_poll();
  EXPECT_EQ(osc_socket.running, 0);
  EXPECT_EQ(osc_bound_port(), 0);
  osc_socket.handle = -1;
  osc_poll();
  EXPECT_TRUE(events().empty());
}

TEST(OscReceiverSetup, ConfigurationChoosesTheSocket) {
  const KeepEngineTime keep_time;
  const int mark = log_count();
  cfg_reset();
  EXPECT_EQ(osc_open(), 0);  // no "osc_port": no receiver
  EXPECT_EQ(osc_socket.running, 0);
  cfg_add_line("osc_port=seven");
  EXPECT_EQ(osc_open(), 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "! osc_port=seven is no port number - OSC off !"));
  cfg_reset();
  cfg_add_line("osc_port=0");
  cfg_add_line("osc_ip=10.1.2.300");
  EXPECT_EQ(osc_open(), 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "! osc: cannot receive on 10.1.2.300:0 - OSC off !"));
  // Another address, matched after lower-casing.
  cfg_reset();
  cfg_add_line("osc_port=0");
  cfg_add_line("osc_address=/Live");
  ASSERT_EQ(osc_open(), 1);
  EXPECT_STREQ(osc_address_text, "/live");
  rec_clear();
  const bytes d = raw("/live", "log,z");
  ASSERT_EQ(plat_udp_send("127.0.0.1", osc_bound_port(), d.data(), static_cast<int>(d.size())), 1);
  eng_time_ms = 3;
  osc_poll();
  EXPECT_EQ(events(), (std::vector<std::string>{"3 log,z o"}));
  // An empty port is 7777 (another program may hold it: then the log names it).
  cfg_reset();
  cfg_add_line("osc_port");
  if (osc_open()) EXPECT_EQ(osc_bound_port(), 7777);
  else EXPECT_TRUE(testsup::log_has_since(mark, "! osc: cannot receive on 127.0.0.1:7777 - OSC off !"));
  osc_close();
  osc_close();  // twice, and with nothing open: harmless
  rec_clear();
  cfg_reset();
  EXPECT_STREQ(osc_address_text, "/sormandelix") << "reset by the next open only";
}

TEST_F(OscReceiver, BundlesAreOpened) {
  const bytes nested = bundle({padded(raw("/sormandelix", "log,c")), tagged("/SORMANDELIX", "log,d")});
  const struct {
    const char* what;
    bytes datagram;
    std::vector<std::string> want;
    const char* log;
  } rows[] = {
      {"two messages", bundle({tagged("/sormandelix", "log,a"), padded(raw("/sormandelix", "+5,log,b"))}),
       {"4000 log,a o", "4005 log,b o"}, nullptr},
      {"nested, other address between",
       bundle({tagged("/other", "log,x"), nested, tagged("/sormandelix", "log,e")}),
       {"4000 log,c o", "4000 log,d o", "4000 log,e o"}, nullptr},
      {"empty bundle", bundle({}), {}, nullptr},
      {"element size past the end",
       [] {
         bytes b = bundle({tagged("/sormandelix", "log,f"), tagged("/sormandelix", "log,g")});
         b[16 + 4 + tagged("/sormandelix", "log,f").size() + 3] = 200;
         return b;
       }(),
       {"4000 log,f o"}, "! osc: a bundle element of a bad size - the rest of the bundle dropped"},
      {"no time tag", bytes{'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0}, {},
       "! osc: a bundle without its time tag dropped"},
      {"nested too deep",
       [] {
         bytes b = tagged("/sormandelix", "log,deep");
         for (int d = 0; d < 40; ++d) b = bundle({b});
         return b;
       }(),
       {}, "! osc: bundles nested deeper than 32 dropped"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const int mark = log_count();
    rec_clear();
    eng_time_ms = 4000;
    send(r.datagram);
    osc_poll();
    EXPECT_EQ(events(), r.want);
    if (r.log) { EXPECT_TRUE(testsup::log_has_since(mark, r.log)); }
  }
}

// A controller sending numbers to the engine's address (or to another) is told once per
// address, however often it sends.
TEST_F(OscReceiver, MessagesWithoutTextFirstAreLoggedOncePerAddress) {
  const int mark = log_count();
  bytes ints = raw("/sormandelix", ",i");
  ints.resize(20, 0);
  for (int k : {0, 0, 0, 7}) ints.push_back(static_cast<uint8_t>(k));
  send(ints);
  send(ints);
  send(bundle({ints, tagged("/sormandelix", "log,after")}));
  int status = 0;
  testsup::run_command("command -v oscsend", &status);
  const bool have_oscsend = status == 0;
  if (have_oscsend) {
    for (const char* cmd : {" /sormandelix f 0.5", " /fader1 f 0.25", " /fader1 f 0.75", " /sormandelix T"}) {
      testsup::run_command("oscsend 127.0.0.1 " + std::to_string(port) + cmd, &status);
      ASSERT_EQ(status, 0) << cmd;
    }
  }
  eng_time_ms = 9;
  osc_poll();
  EXPECT_EQ(events(), (std::vector<std::string>{"9 log,after o"}));
  EXPECT_EQ(logged(mark, "! osc: a message to /sormandelix carries no text first (type tags \",i\") - ignored !"), 1);
  EXPECT_EQ(logged(mark, "carries no text first"), have_oscsend ? 2 : 1);
  if (have_oscsend) {
    EXPECT_EQ(logged(mark, "! osc: a message to /fader1 carries no text first (type tags \",f\") - ignored !"), 1);
  }
}

// Bound beyond loopback: a warning at start, and only the senders "osc_allow" lists are heard.
TEST(OscReceiverSenders, AllowListDecides) {
  const KeepEngineTime keep_time;
  const int mark = log_count();
  rec_clear();
  cfg_reset();
  cfg_add_line("osc_port=0");
  cfg_add_line("osc_ip=0.0.0.0");
  cfg_add_line("osc_allow=127.0.0.2, 10.1 ,localhost2.invalid");
  ASSERT_EQ(osc_open(), 1);
  const int port = osc_bound_port();
  EXPECT_TRUE(testsup::log_has_since(
      mark, "!! osc: 0.0.0.0:" + std::to_string(port) +
                " is reachable from other machines - anyone who can reach the port steers the "
                "show; senders allowed: 127.0.0.2, 10.1 ,localhost2.invalid !!"));
  EXPECT_TRUE(testsup::log_has_since(mark, "! osc_allow: 10.1 is no address - left out !"));
  EXPECT_TRUE(testsup::log_has_since(mark, "! osc_allow: localhost2.invalid is no address - left out !"));
  const bytes a = raw("/sormandelix", "log,from one"), b = raw("/sormandelix", "log,from two");
  for (int k = 0; k < 3; ++k)
    ASSERT_EQ(plat_udp_send("127.0.0.1", port, a.data(), static_cast<int>(a.size())), 1);
  ASSERT_EQ(plat_udp_send_from("127.0.0.2", "127.0.0.1", port, b.data(), static_cast<int>(b.size())), 1);
  eng_time_ms = 8;
  osc_poll();
  EXPECT_EQ(events(), (std::vector<std::string>{"8 log,from two o"}));
  EXPECT_EQ(logged(mark, "! osc: datagrams from 127.0.0.1 refused (not an allowed sender, see osc_allow) !"), 1);
  osc_close();

  // Without "osc_allow" a wide bind hears this machine only, and says so.
  cfg_reset();
  cfg_add_line("osc_port=0");
  cfg_add_line("osc_ip=0.0.0.0");
  ASSERT_EQ(osc_open(), 1);
  EXPECT_TRUE(testsup::log_has_since(mark, "senders allowed: this machine only - name others in osc_allow !!"));
  rec_clear();
  ASSERT_EQ(plat_udp_send_from("127.0.0.3", "127.0.0.1", osc_bound_port(), a.data(), static_cast<int>(a.size())), 1);
  osc_poll();
  EXPECT_EQ(events(), (std::vector<std::string>{"8 log,from one o"}));
  osc_close();

  // A loopback bind gives no warning.
  const int quiet = log_count();
  cfg_reset();
  cfg_add_line("osc_port=0");
  ASSERT_EQ(osc_open(), 1);
  EXPECT_FALSE(testsup::log_has_since(quiet, "reachable from other machines"));
  osc_close();
  rec_clear();
  cfg_reset();
}

// Refused datagrams count toward a frame's bound like any other: a flood from a sender the list
// refuses is taken a frame's share at a time, and an allowed line behind it comes when its turn
// does.
TEST(OscReceiverSenders, ARefusedFloodIsTakenAFrameAtATime) {
  const KeepEngineTime keep_time;
  rec_clear();
  cfg_reset();
  cfg_add_line("osc_port=0");
  cfg_add_line("osc_allow=127.0.0.2");
  ASSERT_EQ(osc_open(), 1);
  const int port = osc_bound_port();
  const bytes refused = raw("/sormandelix", "log,refused");
  const bytes allowed = raw("/sormandelix", "log,allowed");
  const int flood = osc_frame_datagrams * 2 + 5;
  for (int k = 0; k < flood; ++k)
    ASSERT_EQ(plat_udp_send("127.0.0.1", port, refused.data(), static_cast<int>(refused.size())), 1);
  ASSERT_EQ(plat_udp_send_from("127.0.0.2", "127.0.0.1", port, allowed.data(), static_cast<int>(allowed.size())), 1);
  eng_time_ms = 9;
  osc_poll();
  EXPECT_EQ(osc_poll_bounded, 1);
  EXPECT_TRUE(events().empty());
  int polls = 1;
  while (osc_poll_bounded && polls < 100) {
    osc_poll();
    ++polls;
  }
  // Where the system kept the whole flood, it took three frames.
  if (plat_udp_receive_buffer(osc_socket.handle) >= 2 * 1024 * 1024) {
    EXPECT_EQ(polls, 3);
  }
  EXPECT_EQ(events(), (std::vector<std::string>{"9 log,allowed o"}));
  osc_close();
  rec_clear();
  cfg_reset();
}

TEST(OscReceiverSenders, HostNamesAreResolved) {
  const KeepEngineTime keep_time;
  uint32_t a = 0;
  ASSERT_TRUE(plat_ipv4_lookup("localhost", &a));
  EXPECT_TRUE(plat_ipv4_is_loopback(a));
  EXPECT_FALSE(plat_ipv4_lookup("10.1", &a));  // a cut address is never a name
  rec_clear();
  cfg_reset();
  cfg_add_line("osc_port=0");
  cfg_add_line("osc_ip=localhost");
  cfg_add_line("osc_allow=localhost");
  ASSERT_EQ(osc_open(), 1);
  const bytes d = raw("/sormandelix", "log,named");
  ASSERT_EQ(plat_udp_send("localhost", osc_bound_port(), d.data(), static_cast<int>(d.size())), 1);
  eng_time_ms = 6;
  osc_poll();
  EXPECT_EQ(events(), (std::vector<std::string>{"6 log,named o"}));
  osc_close();
  rec_clear();
  cfg_reset();
}

// A burst fills the raised receive buffer; what the kernel had to drop is counted exactly and
// logged at most once a second.
TEST_F(OscReceiver, BurstsAreHeldAndDropsCounted) {
  int rmem_max = 0;
  if (FILE* f = std::fopen("/proc/sys/net/core/rmem_max", "r")) {
    if (std::fscanf(f, "%d", &rmem_max) != 1) rmem_max = 0;
    std::fclose(f);
  }
  const int granted = plat_udp_receive_buffer(osc_socket.handle);
  // The kernel doubles what it grants; the request is 8 MB, cut to the system's limit.
  const int limit = std::min(rmem_max, 8 * 1024 * 1024);
  EXPECT_GE(granted, 2 * limit) << "rmem_max " << rmem_max;

  // 10,000 small datagrams between two frames: all kept where the buffer holds 8 MB or more.
  const bytes small = raw("/sormandelix", "k");
  for (int k = 0; k < 10000; ++k) send(small);
  const int mark = log_count();
  clock_set_timer(fake_timer);
  fake_now = 50000;
  eng_time_ms = 1;
  drain();
  int kept = static_cast<int>(events().size());
  int dropped = 0;
  for (const std::string& l : testsup::log_lines_since(mark)) {
    unsigned n = 0;
    if (std::sscanf(l.c_str(), "! osc: %u datagrams dropped", &n) == 1) dropped += static_cast<int>(n);
  }
  EXPECT_EQ(kept + dropped, 10000);
  if (granted >= 16 * 1024 * 1024) { EXPECT_EQ(kept, 10000); }

  // Large datagrams overflow it: every one is either an event or counted as dropped.
  auto burst = [&](int count) {
    bytes big = raw("/sormandelix", "k");
    big.push_back(0);
    big.resize(4000, 0);
    for (int k = 0; k < count; ++k) send(big);
  };
  auto drops_logged = [](int from) {
    int total = 0, lines = 0;
    for (const std::string& l : testsup::log_lines_since(from)) {
      unsigned n = 0;
      if (std::sscanf(l.c_str(), "! osc: %u datagrams dropped", &n) == 1) {
        total += static_cast<int>(n);
        ++lines;
      }
    }
    return std::pair<int, int>(total, lines);
  };
  const int sent = std::max(4000, granted / 1000);
  rec_clear();
  int m1 = log_count();
  fake_now = 60000;
  burst(sent);
  drain();
  kept = static_cast<int>(events().size());
  auto [d1, l1] = drops_logged(m1);
  EXPECT_GT(d1, 0);
  EXPECT_EQ(l1, 1);
  EXPECT_EQ(kept + d1, sent);
  // A second burst within the second: counted, told when the second has passed.
  rec_clear();
  const int m2 = log_count();
  fake_now = 60500;
  burst(sent);
  drain();
  kept = static_cast<int>(events().size());
  EXPECT_EQ(drops_logged(m2).second, 0);
  fake_now = 61000;
  drain();
  auto [d2, l2] = drops_logged(m2);
  EXPECT_EQ(l2, 1);
  EXPECT_EQ(kept + d2, sent);
  clock_set_timer(nullptr);
}

// A flood is taken a frame's share at a time: one poll takes at most osc_frame_datagrams
// datagrams, and stops once osc_frame_lines lines were handed on (a bundle's lines count); the
// rest waits in the socket for the next polls and comes in order, none lost.
// (A machine whose receive buffer is small drops part of the flood: the counts below are of
// what was kept, all of it here where the buffer holds several megabytes.)
TEST_F(OscReceiver, AFloodIsTakenAFrameAtATime) {
  KeepEngineTime keep;
  eng_time_ms = 5;
  const int sent = osc_frame_datagrams * 3 + 7;
  for (int k = 0; k < sent; ++k) send(raw("/sormandelix", "nop," + std::to_string(k)));
  std::vector<size_t> taken;
  do {
    const size_t before = events().size();
    osc_poll();
    taken.push_back(events().size() - before);
  } while (osc_poll_bounded);
  const std::vector<std::string> got = events();
  ASSERT_GT(got.size(), static_cast<size_t>(osc_frame_datagrams));
  EXPECT_EQ(taken[0], static_cast<size_t>(osc_frame_datagrams));
  size_t total = 0;
  for (size_t t : taken) {
    EXPECT_LE(t, static_cast<size_t>(osc_frame_datagrams));
    total += t;
  }
  EXPECT_EQ(total, got.size());
  if (plat_udp_receive_buffer(osc_socket.handle) >= 2 * 1024 * 1024) {
    EXPECT_EQ(taken.size(), 4u);
    EXPECT_EQ(got.size(), static_cast<size_t>(sent));
  }
  // In the order sent.
  int last = -1;
  for (const std::string& g : got) {
    int k = -1;
    ASSERT_EQ(std::sscanf(g.c_str(), "5 nop,%d o", &k), 1) << g;
    ASSERT_GT(k, last);
    last = k;
  }
  // Bundles of 100 lines: a poll stops after the bundle that reached the line bound.
  rec_clear();
  std::vector<bytes> lines(100, padded(raw("/sormandelix", "nop")));
  const bytes b = bundle(lines);
  ASSERT_LE(b.size(), 4096u);
  for (int k = 0; k < 30; ++k) send(b);
  osc_poll();
  const size_t first = events().size();
  drain();
  const size_t per_poll = (osc_frame_lines + 99) / 100 * 100;
  EXPECT_EQ(first, std::min(per_poll, events().size()));
  EXPECT_GT(events().size(), per_poll);
}

TEST(OscFileContent, ReadsWholeTexts) {
  testsup::ScratchDir dir;
  std::string big;
  for (int i = 0; i < 10000; ++i) big += static_cast<char>('a' + i % 26);
  testsup::write_file("big.txt", big);
  std::string chunk1(4096, 'x');
  chunk1[10] = 0;  // each chunk keeps its bytes before its first zero
  testsup::write_file("zero.txt", chunk1 + "tail");
  testsup::write_file("empty.txt", "");
  std::string out;
  EXPECT_EQ(get_file_content("big.txt", &out), 0);
  EXPECT_EQ(out, big);
  EXPECT_EQ(get_file_content("zero.txt", &out), 0);
  EXPECT_EQ(out, std::string(10, 'x') + "tail");
  const int mark = log_count();
  EXPECT_EQ(get_file_content("empty.txt", &out), -1);
  EXPECT_TRUE(testsup::log_has_since(mark, "osc > get_file_content: No buffer"));
  EXPECT_EQ(get_file_content("missing.txt", &out), -1);
  EXPECT_TRUE(out.empty());
}

}  // namespace
