// OSC packets: the parser on hand-made packets (tagged, untagged, bundles, broken ones) and the
// builder's bytes, states and codes, then the two together.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "control/osc_packet.h"
#include "tests/test_support.h"

namespace {

using bytes = std::vector<uint8_t>;

// Appends in place. `more` must not be `b` itself, because inserting a vector's own range into it
// is undefined.
void add(bytes& b, const bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// An OSC string: the characters, a zero byte, zero bytes to the next multiple of 4.
bytes str(const std::string& s) {
  bytes b(s.begin(), s.end());
  // The zero goes in before the padding, so a length already divisible by 4 grows by a whole word:
  // "/abc" takes 8 bytes, while "/ab" takes 4.
  b.push_back(0);
  while (b.size() % 4) b.push_back(0);
  return b;
}

// The shifts put the most significant byte first whatever the host's byte order, and each cast
// drops the bits above its byte: 100 gives 00 00 00 64.
bytes be32(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v)};
}

// Copies the float's bit pattern instead of converting its value, so 0.5 becomes 3F 00 00 00.
bytes bef(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return be32(u);
}

// Empty `tags` leaves the tag string out altogether, which makes the parser guess the types; ","
// writes a tag string that names no arguments. `data` goes in as it is, so the caller pads it.
bytes msg(const std::string& address, const std::string& tags, const bytes& data) {
  bytes b = str(address);
  if (!tags.empty()) add(b, str(tags));
  add(b, data);
  return b;
}

// Writes a 16-byte head, the padded "#bundle" and a time tag of 0 and 1 (OSC's "immediately"),
// then each element behind its size. An element may itself be a bundle, which is how the tests
// nest them.
bytes bundle(const std::vector<bytes>& elements) {
  bytes b = str("#bundle");
  add(b, be32(0));
  add(b, be32(1));
  for (const bytes& e : elements) {
    // The size counts the element without this word: a message "/a" with ",i" and one integer is
    // 12 bytes, so 12 is written and the bundle grows by 16.
    add(b, be32(static_cast<uint32_t>(e.size())));
    add(b, e);
  }
  return b;
}

// Shared by the capture sink and printed_has(). parse() empties it first, so a test must check the
// prints of one packet before it parses the next.
std::vector<std::string> printed;
void capture(const char* text) { printed.push_back(text); }

// Parses a copy of exactly the packet's size, so a read past its end is caught.
osc_parse_result parse(const bytes& packet) {
  // A new record for each call, because the parser adds arguments to those a record already holds.
  osc_parse_result r;
  printed.clear();
  std::vector<uint8_t> exact(packet);
  // An empty packet goes in as a null pointer with size 0; the "empty packet" case relies on this.
  osc_parse_packet(exact.empty() ? nullptr : exact.data(), static_cast<int32_t>(exact.size()), &r);
  return r;
}

// "i5 f0.5 T ..." for the stored arguments.
std::string args_of(const osc_parse_result& r) {
  std::string s;
  for (const osc_arg& a : r.args) {
    if (!s.empty()) s += ' ';
    switch (a.kind) {
      case OSC_ARG_INT32: s += "i" + std::to_string(a.value.i); break;
      case OSC_ARG_FLOAT32: {
        char t[32];
        // %g keeps six significant digits and drops trailing zeros, so expected texts read "f0.5",
        // "f1000" or "f1e+06". Floats that differ only beyond that print alike.
        std::snprintf(t, sizeof t, "f%g", static_cast<double>(a.value.f));
        s += t;
        break;
      }
      case OSC_ARG_BOOL: s += a.value.b ? "T" : "F"; break;
      case OSC_ARG_NIL: s += "N"; break;
      case OSC_ARG_INFINITUM: s += "I"; break;
      // The parser steps over 64-bit values without storing them: eight bytes of 0x11 come out as
      // "h0". The same goes for doubles, hence "d0" even for 2.5.
      case OSC_ARG_INT64: s += "h" + std::to_string(a.value.wide); break;
      case OSC_ARG_FLOAT64: s += "d" + std::to_string(a.value.wide); break;
      // An unexpected kind still leaves a mark, so the comparison fails instead of the argument
      // vanishing from the text.
      default: s += "?"; break;
    }
  }
  return s;
}

// Compares the whole text, so an expected message must carry the trailing space that some of the
// parser's prints end with.
bool printed_has(const std::string& text) {
  for (const std::string& p : printed)
    if (p == text) return true;
  return false;
}

// The print sink is a global pointer. It is set before each test and cleared afterwards, so that
// no later test writes into `printed` through it.
class OscPacket : public ::testing::Test {
 protected:
  void SetUp() override { osc_parser_print_sink = capture; }
  void TearDown() override {
    osc_parser_print_sink = nullptr;
    printed.clear();
  }
};

// One packet and the record it must leave. `address` is that of the last message read, while
// `args` gathers the arguments of all messages in the bundle, in the form args_of() gives.
struct parse_case {
  const char* what;
  bytes packet;
  const char* address;
  const char* args;
  const char* message;  // one print that must appear, or ""
};

TEST_F(OscPacket, ParsesMessagesAndBundles) {
  // A nested bundle with a broken count: only that element goes.
  bytes inner = bundle({msg("/b", ",i", be32(2))});
  // Added before the outer bundle() measures this element, so the outer size covers these 8 bytes
  // and the bad count stays an inner matter. The 2 read before it is kept and "/c" still follows:
  // "i1 i2 i3".
  add(inner, be32(6));
  add(inner, be32(0));
  bytes nested_bad = bundle({msg("/a", ",i", be32(1)), inner, msg("/c", ",i", be32(3))});
  const parse_case cases[] = {
      {"six bytes", bytes(6, 'a'), "", "", "OSC_Parser->ParsePacket: packet size (6) not a multiple of 4 bytes: dropping"},
      {"empty packet", {}, "", "", "OSC_Parser->ParsePacket: Bad message name string, dropping entire message"},
      {"short bundle", [] { bytes b = str("#bundle"); add(b, be32(0)); return b; }(), "", "",
       "OSC_Parser->ParsePacket: Bundle message too small (12 bytes) for time tag"},
      {"empty bundle", bundle({}), "", "", ""},
      {"count past the end", [] { bytes b = bundle({}); add(b, be32(8)); add(b, be32(0)); return b; }(), "", "",
       "OSC_Parser->ParsePacket: Bad size count 8 in bundle (only 4 bytes left in entire bundle)"},
      {"count not a multiple of 4", [] { bytes b = bundle({}); add(b, be32(6)); add(b, be32(0)); return b; }(), "", "",
       "OSC_Parser->ParsePacket: Bad size count 6 in bundle (not a multiple of 4)"},
      {"two messages", bundle({msg("/a", ",i", be32(1)), msg("/b", ",i", be32(2))}), "/b", "i1 i2", ""},
      {"bad nested element", nested_bad, "/c", "i1 i2 i3", "OSC_Parser->ParsePacket: Bad size count 6 in bundle (not a multiple of 4)"},
      {"address only", str("/a"), "/a", "", ""},
      {"no tags", msg("/a", ",", {}), "/a", "", ""},
      {"int and float", [] { bytes d = be32(5); add(d, bef(0.5f)); return msg("/a", ",if", d); }(), "/a", "i5 f0.5", ""},
      {"string skipped", msg("/a", ",sT", str("hi")), "/a", "T", "OSC_Parser::TypeTaggedArgs: [A string] \"hi\" "},
      {"64-bit skipped", [] { bytes d(8, 0x11); add(d, be32(7)); return msg("/a", ",hi", d); }(), "/a", "h0 i7",
       "OSC_Parser::TypeTaggedArgs: [A 64-bit int] "},
      {"double skipped", msg("/a", ",dF", bytes(8, 0x40)), "/a", "d0 F", "OSC_Parser::TypeTaggedArgs: [A 64-bit float] "},
      {"nil infinitum", msg("/a", ",NI", {}), "/a", "N I", ""},
      {"blob ends", [] { bytes d = be32(3); add(d, be32(4)); add(d, be32(0)); return msg("/a", ",ib", d); }(), "/a", "i3",
       "OSC_Parser::TypeTaggedArgs: [Unrecognized type tag b]"},
      {"string tag on no string", msg("/a", ",s", be32(0x01020300)), "/a", "",
       "OSC_Parser::TypeTaggedArgs: Type tag said this arg is a string but it's not!"},
      {"tags past the end", msg("/a", ",iiii", be32(9)), "/a", "i9", ""},
      {"64-bit past the end", msg("/a", ",ih", be32(9)), "/a", "i9", ""},
      {"tags not nice", msg("/a", "", [] { bytes d = {',', 'i', 1, 0}; add(d, be32(12)); return d; }()), "/a", "i12",
       ""},
      {"badly padded address", [] { bytes b = {'/', 'a', 0, 'x'}; return b; }(), "/a", "",
       "OSC_Parser->DataAfterAlignedString: Error, incorrectly padded string."},
      {"unterminated address", bytes{'/', 'a', 'b', 'c'}, "/abc", "",
       "OSC_Parser->DataAfterAlignedString: Error, unreasonably long string"},
  };
  for (const parse_case& c : cases) {
    SCOPED_TRACE(c.what);
    const osc_parse_result r = parse(c.packet);
    EXPECT_EQ(r.address, c.address);
    EXPECT_EQ(args_of(r), c.args);
    EXPECT_EQ(r.arg_count, static_cast<int32_t>(r.args.size()));
    // An empty `message` means the prints are not checked, not that there must be none.
    if (c.message[0]) {
      EXPECT_TRUE(printed_has(c.message)) << c.message;
    }
  }
}

// The arguments after a 64-bit value are read where they stand. The packet comes from
// python3's own encoder (struct, big-endian), not from ours.
TEST_F(OscPacket, ArgumentsAfterA64BitValueReadWhereTheyStand) {
  testsup::ScratchDir dir;
  int status = 0;
  // `command -v` exits with a nonzero status when the shell finds no such program, which turns the
  // test into a skip.
  testsup::run_command("command -v python3", &status);
  if (status != 0) GTEST_SKIP() << "python3 is not installed";
  // The ">" in the format means big-endian without alignment gaps, so the values take 8 + 4 + 8 +
  // 4 = 24 bytes. pad() adds one to four zeros, giving 4 bytes for the address and 8 for the tags.
  testsup::write_file("pack.py",
                      "import struct, sys\n"
                      "def pad(b):\n"
                      "    return b + b'\\0' * (4 - len(b) % 4)\n"
                      "sys.stdout.write((pad(b'/a') + pad(b',dihf') + "
                      "struct.pack('>diqf', 2.5, 7, 9, 0.25)).hex())\n");
  const std::string hex = testsup::run_command("python3 pack.py", &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(hex.size(), 2u * (4 + 8 + 24)) << hex;
  bytes packet;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) packet.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  const osc_parse_result r = parse(packet);
  EXPECT_EQ(r.address, "/a");
  // The double and the 64-bit integer read as 0; the 7 and the 0.25 behind them come out right
  // only if the parser moved on by 8 bytes each time.
  EXPECT_EQ(args_of(r), "d0 i7 h0 f0.25");
}

TEST_F(OscPacket, GuessesUntaggedWords) {
  // A word that fits neither range must leave no argument. 00 FF FF FF is 16777215 as an integer
  // and about 2.4e-38 as a float, so it is too large for one and too small for the other.
  struct word_case {
    bytes word;
    const char* args;
  } cases[] = {
      {{0x00, 0x00, 0x00, 0x64}, "i100"},   {{0xFF, 0xFF, 0xFF, 0xFF}, "i-1"},
      {{0x00, 0x00, 0x00, 0x00}, "i0"},     {{0x3F, 0x00, 0x00, 0x00}, "f0.5"},
      {{0x44, 0x7A, 0x00, 0x00}, "f1000"},  {{0x49, 0x74, 0x24, 0x00}, "f1e+06"},
      {{0x49, 0x74, 0x24, 0x01}, ""},       {{'a', 'b', 'c', 0x00}, ""},
      {{0x00, 0xFF, 0xFF, 0xFF}, ""},
      // Either side of each limit: integers -1000 .. 1000000, floats -1000 .. 1000000 with
      // positive ones from 1e-6 on (below it a word is neither, and only printed).
      {{0xFF, 0xFF, 0xFC, 0x18}, "i-1000"}, {{0xFF, 0xFF, 0xFC, 0x17}, ""},
      {{0x00, 0x0F, 0x42, 0x40}, "i1000000"}, {{0x00, 0x0F, 0x42, 0x41}, ""},
      {{0xC4, 0x7A, 0x00, 0x00}, "f-1000"}, {{0xC4, 0x7A, 0x00, 0x01}, ""},
      {{0x35, 0x86, 0x37, 0xBE}, "f1e-06"}, {{0x35, 0x86, 0x37, 0xBC}, ""},
  };
  for (const word_case& c : cases) {
    SCOPED_TRACE(c.args);
    const osc_parse_result r = parse(msg("/a", "", c.word));
    EXPECT_EQ(args_of(r), c.args);
  }
  // Parsed again because each parse() clears the prints. As a float this word is 1000000.0625,
  // just over the limit, so it shows up only as hex.
  parse(msg("/a", "", {0x49, 0x74, 0x24, 0x01}));
  EXPECT_TRUE(printed_has("OSC_Parser->HeuristicallyTypeGuessedArgs: 0x49742401 "));
  parse(msg("/a", "", str("abc")));
  EXPECT_TRUE(printed_has("OSC_Parser->HeuristicallyTypeGuessedArgs: [A string] \"abc\" "));
  // An escaped first string (",,x"), then an integer: the string is skipped whole.
  bytes d = str(",,x");
  // The doubled comma tells the parser that this is an argument and not a tag string. The print
  // shows it with one comma removed.
  add(d, be32(42));
  const osc_parse_result r = parse(msg("/a", "", d));
  EXPECT_EQ(args_of(r), "i42");
  EXPECT_TRUE(printed_has("OSC_Parser->HeuristicallyTypeGuessedArgs: [A string] \",x\" "));
}

TEST_F(OscPacket, KeepsWhatARecordHeld) {
  osc_parse_result r;
  const bytes a = msg("/a", ",i", be32(1));
  const bytes b = msg("/b", ",T", {});
  // Calls the parser directly, since parse() would start a new record. The second packet replaces
  // the address but its argument joins the first one's.
  osc_parse_packet(a.data(), static_cast<int32_t>(a.size()), &r);
  osc_parse_packet(b.data(), static_cast<int32_t>(b.size()), &r);
  EXPECT_EQ(r.address, "/b");
  EXPECT_EQ(args_of(r), "i1 T");
  EXPECT_EQ(r.arg_count, 2);
}

// Each level of nesting is a call deeper: 32 levels are read, the 33rd is dropped.
TEST_F(OscPacket, CapsBundleNesting) {
  for (const int levels : {1, 31, 32, 33, 200}) {
    SCOPED_TRACE(levels);
    bytes p = msg("/deep", ",i", be32(static_cast<uint32_t>(levels)));
    // Wraps from the inside out: the message is the innermost element, and each round adds 20
    // bytes, a 16-byte head and a size word.
    for (int k = 0; k < levels; ++k) p = bundle({p});
    const osc_parse_result r = parse(p);
    if (levels <= osc_parse_max_depth) {
      EXPECT_EQ(args_of(r), "i" + std::to_string(levels));
    } else {
      EXPECT_EQ(args_of(r), "");
      // The 32 in this text is spelled out, so a change of osc_parse_max_depth needs a change here
      // and in the list of levels.
      EXPECT_TRUE(printed_has("OSC_Parser->ParsePacket: Bundles nested deeper than 32: dropping"));
    }
  }
}

// ---- Builder ----

struct builder {
  // `p` writes into this vector's storage, so `mem` must not be resized, and a copied builder
  // would still write into the first one's memory.
  std::vector<uint8_t> mem;
  osc_packet_buf p{};
  // The fill value makes bytes the builder never touched recognisable, which lets a test show that
  // a refused step wrote nothing.
  explicit builder(int32_t size, uint8_t fill = 0xEE) : mem(static_cast<size_t>(size), fill) {
    osc_packet_init(&p, mem.data(), size);
  }
  // Takes only the bytes up to the write position. The size word of a message still open is in
  // there with its BB filler.
  bytes written() const { return bytes(mem.begin(), mem.begin() + (p.write_pos - p.buffer)); }
};

TEST_F(OscPacket, BuilderOpensBundlesInTheirRoom) {
  builder b16(16);
  EXPECT_EQ(osc_open_bundle(&b16.p, 0x01020304u, 0xA0B0C0D0u), 0);
  bytes want = str("#bundle");
  add(want, {0x01, 0x02, 0x03, 0x04, 0xA0, 0xB0, 0xC0, 0xD0});
  EXPECT_EQ(b16.written(), want);
  EXPECT_EQ(b16.p.state, OSC_PKT_BUNDLE);

  builder b15(15);
  EXPECT_EQ(osc_open_bundle(&b15.p, 1, 2), 1);
  EXPECT_STREQ(osc_error_text, "buffer overflow");
  EXPECT_EQ(b15.mem, bytes(15, 0xEE));
  EXPECT_EQ(b15.p.bundle_depth, 1);

  // Nested bundles: depth 31 is the deepest.
  builder deep(4096);
  // The first bundle takes 16 bytes and the other thirty 20 each, 616 in all, so it is the depth
  // and not the room that stops the next one.
  for (int d = 1; d <= 31; ++d) ASSERT_EQ(osc_open_bundle(&deep.p, 0, 0), 0) << d;
  EXPECT_EQ(osc_open_bundle(&deep.p, 0, 0), 2);
  EXPECT_STREQ(osc_error_text, "bundles nested too deeply");
  // A nested bundle needs its size word too: 20 bytes.
  builder nest(35);
  // 16 + 20 = 36 bytes are needed and 35 are there: the second open fails and the write position
  // stays at 16.
  EXPECT_EQ(osc_open_bundle(&nest.p, 0, 0), 0);
  EXPECT_EQ(osc_open_bundle(&nest.p, 0, 0), 1);
  EXPECT_EQ(nest.p.write_pos - nest.p.buffer, 16);
}

TEST_F(OscPacket, BuilderSizeWordsAndStates) {
  builder b(64);
  ASSERT_EQ(osc_open_bundle(&b.p, 0, 0), 0);
  ASSERT_EQ(osc_write_address(&b.p, "/a"), 0);
  bytes want = b.written();
  EXPECT_EQ(bytes(want.end() - 8, want.end()), (bytes{0xBB, 0xBB, 0xBB, 0xBB, '/', 'a', 0, 0}));
  // Starting the next message closes the one before it. Only then is the filler at offset 16
  // replaced by the size, 4 for an address without arguments.
  ASSERT_EQ(osc_write_address(&b.p, "/b"), 0);
  EXPECT_EQ(bytes(b.mem.begin() + 16, b.mem.begin() + 20), be32(4));

  // Outside a bundle a message has no size word, and the packet can hold just that one: another
  // address gives 7, a bundle gives 3.
  builder single(64);
  ASSERT_EQ(osc_write_address(&single.p, "/abc"), 0);
  EXPECT_EQ(single.written(), str("/abc"));
  EXPECT_EQ(single.written().size(), 8u);
  EXPECT_EQ(osc_open_bundle(&single.p, 0, 0), 3);
  EXPECT_EQ(osc_write_address(&single.p, "/x"), 7);
  EXPECT_EQ(osc_write_address_types(&single.p, "/x", ",f"), 7);
  builder three(64);
  ASSERT_EQ(osc_write_address(&three.p, "/ab"), 0);
  EXPECT_EQ(three.written().size(), 4u);
  // The address goes in only where its padded length fits.
  builder tight(7);
  EXPECT_EQ(osc_write_address(&tight.p, "/abc"), 1);
  EXPECT_EQ(tight.p.write_pos, tight.p.buffer);
}

TEST_F(OscPacket, BuilderChecksArgumentsAgainstTags) {
  const float v[3] = {1.0f, 2.0f, 3.0f};
  builder b(64);
  ASSERT_EQ(osc_write_address_types(&b.p, "/a", ",ff"), 0);
  // The floats are checked one by one: the first two match the tags and are written, and only the
  // third is refused. Code 9 stands for every mismatch with the tags, so the error text tells
  // which it was.
  EXPECT_EQ(osc_write_floats(&b.p, 3, v), 9);
  EXPECT_STREQ(osc_error_text, "According to the type tag I didn't expect any more arguments.");
  bytes want = msg("/a", ",ff", bef(1.0f));
  add(want, bef(2.0f));
  EXPECT_EQ(b.written(), want);

  builder s(64);
  ASSERT_EQ(osc_write_address_types(&s.p, "/a", ",i"), 0);
  EXPECT_EQ(osc_write_string(&s.p, "x"), 9);
  EXPECT_STREQ(osc_error_text, "According to the type tag I expected an argument of a different type.");

  // A finished tagged message, then the next in the same bundle.
  builder bb(128);
  ASSERT_EQ(osc_open_bundle(&bb.p, 0, 0), 0);
  ASSERT_EQ(osc_write_address_types(&bb.p, "/a", ",ff"), 0);
  const float w[2] = {1000.0f, 2.0f};
  ASSERT_EQ(osc_write_floats(&bb.p, 2, w), 0);
  EXPECT_EQ(osc_write_address_types(&bb.p, "/b", ",s"), 0);
  // ... but not while tags still wait.
  builder early(128);
  ASSERT_EQ(osc_open_bundle(&early.p, 0, 0), 0);
  ASSERT_EQ(osc_write_address_types(&early.p, "/a", ",ff"), 0);
  ASSERT_EQ(osc_write_floats(&early.p, 1, w), 0);
  EXPECT_EQ(osc_write_address(&early.p, "/b"), 9);
  EXPECT_STREQ(osc_error_text, "According to the type tag I expected more arguments.");
}

TEST_F(OscPacket, BuilderEscapesAFirstCommaString) {
  builder b(16);
  ASSERT_EQ(osc_write_address(&b.p, "/a"), 0);
  // The builder asks for more room here than the four bytes that ",,x" takes: seven free bytes are
  // not enough.
  builder tight(4 + 7);
  ASSERT_EQ(osc_write_address(&tight.p, "/a"), 0);
  EXPECT_EQ(osc_write_string(&tight.p, ",x"), 1);
  ASSERT_EQ(osc_write_string(&b.p, ",x"), 0);
  // Only the first argument after an untagged address can be mistaken for a tag string, so this
  // one keeps its single comma.
  ASSERT_EQ(osc_write_string(&b.p, ",y"), 0);
  bytes want = str("/a");
  add(want, {',', ',', 'x', 0, ',', 'y', 0, 0});
  EXPECT_EQ(b.written(), want);
}

// The room for floats is tested as count against free / 4: 4 x count would wrap to a small
// number for a count near 2^30 and let the writer run past the buffer.
TEST_F(OscPacket, BuilderFloatRoomDoesNotWrap) {
  const float v[3] = {1.0f, 2.0f, 3.0f};
  // In 32 bits, 4 x 0x40000001 wraps to 4, which would seem to fit. Against free / 4 = 2, all
  // three counts are too large, and nothing is written.
  for (const int32_t count : {3, 0x40000001, 0x7FFFFFFF}) {
    SCOPED_TRACE(count);
    builder b(4 + 8);
    ASSERT_EQ(osc_write_address(&b.p, "/a"), 0);
    EXPECT_EQ(osc_write_floats(&b.p, count, v), 1);
    EXPECT_EQ(b.p.write_pos - b.p.buffer, 4);
  }
  builder b(12);
  ASSERT_EQ(osc_write_address(&b.p, "/a"), 0);
  EXPECT_EQ(osc_write_floats(&b.p, 2, v), 0);
  // No floats need no room, so this succeeds even with the buffer full.
  EXPECT_EQ(osc_write_floats(&b.p, 0, v), 0);
  EXPECT_EQ(b.p.write_pos - b.p.buffer, 12);
}

// What the builder writes, the parser reads back.
TEST_F(OscPacket, BuiltPacketsParse) {
  builder b(256);
  ASSERT_EQ(osc_open_bundle(&b.p, 0, 1), 0);
  ASSERT_EQ(osc_write_address_types(&b.p, "/one", ",fsf"), 0);
  const float a = 0.25f, c = -3.5f;
  ASSERT_EQ(osc_write_floats(&b.p, 1, &a), 0);
  ASSERT_EQ(osc_write_string(&b.p, "text"), 0);
  ASSERT_EQ(osc_write_floats(&b.p, 1, &c), 0);
  // Opens inside the first bundle and closes "/one", which is allowed because all three of its
  // tags have been used.
  ASSERT_EQ(osc_open_bundle(&b.p, 0, 2), 0);
  ASSERT_EQ(osc_write_address(&b.p, "/two"), 0);
  const float d[2] = {2.0f, 0.5f};
  ASSERT_EQ(osc_write_floats(&b.p, 2, d), 0);
  const int32_t n = osc_finish_packet(&b.p);
  ASSERT_GT(n, 0);
  EXPECT_EQ(b.p.state, OSC_PKT_FINISHED);
  // A finished packet takes nothing more; the code depends on the step, 8 for an address and 4 for
  // a bundle.
  EXPECT_EQ(osc_write_address(&b.p, "/x"), 8);
  EXPECT_EQ(osc_open_bundle(&b.p, 0, 0), 4);
  const osc_parse_result r = parse(b.written());
  EXPECT_EQ(r.address, "/two");
  // The untagged floats 2.0 and 0.5 are guessed: 2.0's bits are no small integer.
  EXPECT_EQ(args_of(r), "f0.25 f-3.5 f2 f0.5");
}

}  // namespace

namespace {
// A finished tagged message stays finished through failing steps: the tag pointer does not
// creep over the padding and the arguments (nor past the buffer) on each retry.
TEST_F(OscPacket, BuilderRetriesAfterAFullBuffer) {
  // Exactly full after one message: 16 for the bundle, 4 for the size word, 4 each for the
  // address, the tags and the float.
  builder b(32);
  ASSERT_EQ(osc_open_bundle(&b.p, 0, 0), 0);
  ASSERT_EQ(osc_write_address_types(&b.p, "/a", ",f"), 0);
  const float f = 0.5f;  // 3F 00 00 00: a nonzero first byte
  ASSERT_EQ(osc_write_floats(&b.p, 1, &f), 0);
  ASSERT_EQ(b.p.write_pos - b.p.buffer, 32);
  // Eight failing steps in all, more than the two padding zeros and four float bytes behind the
  // tag. A pointer moving one byte per step would reach the 3F and take it for a waiting tag,
  // giving 9 and not 1.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(osc_open_bundle(&b.p, 0, 0), 1);
    EXPECT_EQ(osc_write_address(&b.p, "/b"), 1);
  }
}
}  // namespace
