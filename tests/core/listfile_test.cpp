// The list-file manager. Lists are loose files under "dat/" of a scratch folder
// (file_load_max tries the pack, then "dat/").
#include "core/listfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/cfg.h"
#include "core/log.h"
#include "tests/test_support.h"

namespace {
// The shader list's schema.
struct shader_rec {
  // A key of 0 means that no letter was stored, since a stored letter is 'A' to 'Z'.
  char key = 0;
  char file1[260] = {};
  int32_t p[4] = {0, 0, 0, 0};
};

// Ties the seven descriptors to the record r in the same object. The descriptors hold addresses
// inside r, so a copy of the object would still store into the original's r. Assigning s.r = {} is
// fine, because it clears the values and leaves the addresses as they are.
struct ShaderSchema {
  shader_rec r;
  list_field f[7];
  ShaderSchema() {
    // Each descriptor gives the kind, the name, where the value goes, the lowest and highest
    // value, and the size of a text buffer. A range of 0, 0 means that no limits apply.
    f[0] = {list_letter, "key", &r.key, 0, 0, 0};
    f[1] = {list_quoted, "file1", r.file1, 0, 0, 260};
    // Values outside -512 to 512 are moved to the nearer end and not refused: -600 becomes -512.
    for (int i = 0; i < 4; ++i) f[2 + i] = {list_int, "param", &r.p[i], -512, 512, 0};
    // The schema is passed without a length, so this entry has to come last to mark its end.
    f[6] = {list_end, nullptr, nullptr, 0, 0, 0};
  }
};

// Fills in a list description without touching a file; the file is looked for only when the list
// is opened. A null key means there is no configured name, so the default name is the one opened.
list_file make_list(const char* title, const char* folder, const char* name, const char* key,
                    int32_t limit) {
  list_file l{};
  l.title = title;
  l.folder = folder;
  l.default_name = name;
  l.cfg_key = key;
  l.limit = limit;
  return l;
}

// The configuration is shared by the whole process, so it is reset before and after each test.
// Otherwise a swfplay_list line added by one test could choose the file that another one opens.
class ListFile : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  void SetUp() override { cfg_reset(); }
  void TearDown() override { cfg_reset(); }
};
}  // namespace

// A comment line makes the read return 0 just as the end of the file does, so a caller's loop
// stops there and 3 and 4 are not reached. The comment is not counted, which leaves records_read
// at 2.
TEST_F(ListFile, CommentLineEndsTheList) {
  testsup::write_file("dat/lists/a.txt", "1\n2\n# stop\n3\n4\n");
  list_file l = make_list("A", "lists/", "a.txt", nullptr, 100);
  int32_t v = 0;
  list_field s[] = {{list_int, "v", &v, 0, 0, 0}, {list_end, nullptr, nullptr, 0, 0, 0}};
  ASSERT_EQ(cfg_list_open(&l), 1);
  EXPECT_EQ(cfg_list_read(&l, s), 1);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(cfg_list_read(&l, s), 1);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(cfg_list_read(&l, s), 0);
  EXPECT_EQ(l.records_read, 2);
  cfg_list_close(&l);
  EXPECT_EQ(l.text, nullptr);
  // A semicolon ends it too.
  testsup::write_file("dat/lists/b.txt", ";x\n1\n");
  // The same description can be opened again under another name once it has been closed.
  l.default_name = "b.txt";
  ASSERT_EQ(cfg_list_open(&l), 1);
  EXPECT_EQ(cfg_list_read(&l, s), 0);
  cfg_list_close(&l);
}

// With 70 lines and a limit of 64, the 65th read returns 0 although text remains. That refused
// read stores nothing, so v still holds 64 from the last good one.
TEST_F(ListFile, RecordLimit) {
  std::string text;
  for (int i = 1; i <= 70; ++i) text += std::to_string(i) + "\r\n";
  testsup::write_file("dat/sormandelix/shaders/list.txt", text);
  list_file l = make_list("SHADERS", "sormandelix/shaders/", "list.txt", nullptr, 64);
  int32_t v = 0;
  list_field s[] = {{list_int, "v", &v, 0, 0, 0}, {list_end, nullptr, nullptr, 0, 0, 0}};
  ASSERT_EQ(cfg_list_open(&l), 1);
  int n = 0;
  while (cfg_list_read(&l, s)) ++n;
  EXPECT_EQ(n, 64);
  EXPECT_EQ(v, 64);
  cfg_list_close(&l);
  // Opening again resets the count.
  ASSERT_EQ(cfg_list_open(&l), 1);
  EXPECT_EQ(l.records_read, 0);
  EXPECT_EQ(cfg_list_read(&l, s), 1);
  EXPECT_EQ(v, 1);
  cfg_list_close(&l);
}

// Follows a whole line through the schema: the letter becomes upper case, the quoted name keeps
// its blank but becomes lower case, and the numbers are held to their range. The name without
// quotes on the second line shows that a quoted field accepts both forms.
TEST_F(ListFile, ShaderLine) {
  testsup::write_file("dat/sormandelix/shaders/list.txt",
                      "a \"My Shader.glsl\" 10 -600 600 0\r\nZ plain.glsl 1 2 3 4\r\n");
  list_file l = make_list("SHADERS", "sormandelix/shaders/", "list.txt", nullptr, 64);
  ShaderSchema s;
  ASSERT_EQ(cfg_list_open(&l), 1);
  ASSERT_EQ(cfg_list_read(&l, s.f), 1);
  EXPECT_EQ(s.r.key, 'A');
  EXPECT_STREQ(s.r.file1, "my shader.glsl");
  EXPECT_EQ(s.r.p[0], 10);
  EXPECT_EQ(s.r.p[1], -512);
  EXPECT_EQ(s.r.p[2], 512);
  EXPECT_EQ(s.r.p[3], 0);
  ASSERT_EQ(cfg_list_read(&l, s.f), 1);
  EXPECT_EQ(s.r.key, 'Z');
  EXPECT_STREQ(s.r.file1, "plain.glsl");
  EXPECT_EQ(s.r.p[3], 4);
  EXPECT_EQ(cfg_list_read(&l, s.f), 0);
  cfg_list_close(&l);
}

// Parses single lines without a list or a file. Fields are stored from left to right and the first
// one that fails ends the record, so the later fields keep what they held before the call.
TEST_F(ListFile, ParseRules) {
  ShaderSchema s;
  // Two blanks: the second field is empty and ends the record.
  s.r = {};
  cfg_list_parse("b  \"x\" 1 2 3 4", s.f);
  EXPECT_EQ(s.r.key, 'B');
  EXPECT_STREQ(s.r.file1, "");
  EXPECT_EQ(s.r.p[0], 0);

  // An integer of 0 is stored; letters in an integer's place fail and leave the rest.
  s.r = {};
  // The 99 shows where parsing stopped: "abc" fails at p[1], so neither 5 nor 6 is stored and p[2]
  // keeps its 99.
  s.r.p[2] = 99;
  cfg_list_parse("c f 0 abc 5 6", s.f);
  EXPECT_EQ(s.r.p[0], 0);
  EXPECT_EQ(s.r.p[1], 0);
  EXPECT_EQ(s.r.p[2], 99);

  // A letter must be exactly one letter.
  s.r = {};
  // Two letters fail as the key, and because the key comes first, the file name is not reached
  // either.
  cfg_list_parse("ab f 1", s.f);
  EXPECT_EQ(s.r.key, 0);
  EXPECT_STREQ(s.r.file1, "");
  cfg_list_parse("7 f 1", s.f);
  EXPECT_EQ(s.r.key, 0);
  // Both ends of both cases are letters, stored upper case; the characters beside them are not.
  const struct {
    const char* line;
    // The key expected after the parse, 0 for a refused character.
    char key;
  } letters[] = {{"a f 1", 'A'}, {"z f 1", 'Z'}, {"A f 1", 'A'}, {"Z f 1", 'Z'},
                 {"` f 1", 0},   {"{ f 1", 0},   {"@ f 1", 0},   {"[ f 1", 0}};
  for (const auto& c : letters) {
    // Without this reset, the refused characters would seem to be accepted, because the key would
    // still hold the 'Z' of the row before them.
    s.r = {};
    cfg_list_parse(c.line, s.f);
    EXPECT_EQ(s.r.key, c.key) << c.line;
  }

  // An empty first field stores nothing.
  s.r = {};
  // The result is 1 even though nothing was stored, so it does not tell the caller whether any
  // field was filled.
  EXPECT_EQ(cfg_list_parse(" a f 1", s.f), 1);
  EXPECT_EQ(s.r.key, 0);
  EXPECT_EQ(cfg_list_parse("", s.f), 1);
}

// A byte field keeps the low 8 bits of the number. A result of 0 counts only if the text begins
// with "0", which is how a real zero is told from text that is no number.
TEST_F(ListFile, ByteIntegers) {
  uint8_t b = 7;
  int32_t after = 0;
  list_field s[] = {{list_byte, "b", &b, 0, 0, 0},
                    {list_int, "after", &after, 0, 0, 0},
                    {list_end, nullptr, nullptr, 0, 0, 0}};
  // 300 is 256 + 44, so 44 is stored; in the same way -1 gives 255.
  cfg_list_parse("300 1", s);
  EXPECT_EQ(b, 44);
  cfg_list_parse("-1 1", s);
  EXPECT_EQ(b, 255);
  b = 7;
  after = 0;
  cfg_list_parse("256 1", s);  // low 8 bits are 0, from a text not beginning with "0"
  EXPECT_EQ(b, 7);
  EXPECT_EQ(after, 0);
  // With a range, the number is limited before it is stored: 12 becomes 9, the highest value
  // allowed.
  list_field ranged[] = {{list_byte, "bank", &b, 0, 9, 0}, {list_end, nullptr, nullptr, 0, 0, 0}};
  cfg_list_parse("12", ranged);
  EXPECT_EQ(b, 9);
  cfg_list_parse("0", ranged);
  EXPECT_EQ(b, 0);
  int32_t big = 0;
  list_field huge[] = {{list_int, "n", &big, 0, 0, 0}, {list_end, nullptr, nullptr, 0, 0, 0}};
  // A number too large for 32 bits stops at the largest int32_t and does not wrap round.
  cfg_list_parse("99999999999999999999", huge);
  EXPECT_EQ(big, 2147483647);
  cfg_list_parse("-0", huge);  // 0 from a text beginning with "-": fails
  EXPECT_EQ(big, 2147483647);
}

// The length in a descriptor includes the terminator, so a buffer of 8 takes 7 characters. A
// longer text is refused as a whole, not cut, and the record ends there.
TEST_F(ListFile, TextLengthLimits) {
  char name[8] = "keep";
  char next[8] = "keep";
  list_field s[] = {{list_text, "name", name, 0, 0, 8},
                    {list_text, "next", next, 0, 0, 8},
                    {list_end, nullptr, nullptr, 0, 0, 0}};
  cfg_list_parse("1234567 x", s);  // 7 characters: shorter than 8, stored
  EXPECT_STREQ(name, "1234567");
  EXPECT_STREQ(next, "x");
  // Puts the marker back, so that a "y" stored after the failed first field would be noticed.
  std::strcpy(next, "keep");
  cfg_list_parse("12345678 y", s);  // 8 characters: at least the length, fails
  EXPECT_STREQ(name, "1234567");
  EXPECT_STREQ(next, "keep");

  // Fields beyond the 511-byte field buffer are refused for texts, never overflowed.
  static char wide[2048];
  // The first byte stays 'W' for as long as nothing is stored, which is how a refusal is seen
  // below.
  std::memset(wide, 'W', sizeof wide);
  list_field w[] = {{list_quoted, "w", wide, 0, 0, 2048}, {list_end, nullptr, nullptr, 0, 0, 0}};
  // 600 characters would fit the 2048 bytes of the destination, so it is the field buffer that
  // refuses them, with quotes and without.
  std::string big(600, 'q');
  cfg_list_parse(big.c_str(), w);
  EXPECT_EQ(wide[0], 'W');
  cfg_list_parse(("\"" + big + "\"").c_str(), w);
  EXPECT_EQ(wide[0], 'W');
  // 511 is the longest field that gets through; strlen also shows that its terminator was written
  // over the 'W' bytes.
  std::string fits(511, 'q');
  cfg_list_parse(fits.c_str(), w);
  EXPECT_EQ(std::strlen(wide), 511u);
}

// The line has 1 + 1100 + 9 = 1110 characters, more than the 1022 that are read at once. If the
// rest were left in place, the next read would take it for a record of its own.
TEST_F(ListFile, LongLineRestIsSkipped) {
  // A comment too long for the reader: its tail names a picture but is no record.
  std::string line = "#" + std::string(1100, 'a') + " clip.avi";
  testsup::write_file("dat/long.txt", line + "\nnext\n");
  list_file l = make_list("LONG", "", "long.txt", nullptr, 10);
  char t[2048] = {};
  list_field s[] = {{list_text, "t", t, 0, 0, 2048}, {list_end, nullptr, nullptr, 0, 0, 0}};
  ASSERT_EQ(cfg_list_open(&l), 1);
  // Log lines are searched from this count on, so a message left by an earlier test cannot satisfy
  // the check.
  int mark = log_count();
  ASSERT_EQ(cfg_list_read(&l, s), 0);  // the comment
  EXPECT_TRUE(testsup::log_has_since(mark, "! line longer than 1022 characters - the rest is skipped !"));
  // Reading can go on after the 0 returned for a comment: the next call takes the line that
  // follows it.
  ASSERT_EQ(cfg_list_read(&l, s), 1);
  EXPECT_STREQ(t, "next");
  EXPECT_EQ(l.records_read, 1);
  EXPECT_EQ(cfg_list_read(&l, s), 0);
  cfg_list_close(&l);
}

// An empty line is read with success but stores nothing, so v still shows the 5 of the record
// before. A caller that needs to notice such lines has to reset its variables before each read.
TEST_F(ListFile, EmptyLineCountsAsRecord) {
  testsup::write_file("dat/e.txt", "5\n\n7\n");
  list_file l = make_list("E", nullptr, "e.txt", nullptr, 10);
  int32_t v = 0;
  list_field s[] = {{list_int, "v", &v, 0, 0, 0}, {list_end, nullptr, nullptr, 0, 0, 0}};
  ASSERT_EQ(cfg_list_open(&l), 1);
  EXPECT_EQ(cfg_list_read(&l, s), 1);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(cfg_list_read(&l, s), 1);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(cfg_list_read(&l, s), 1);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(cfg_list_read(&l, s), 0);
  EXPECT_EQ(l.records_read, 3);
  cfg_list_close(&l);
}

// Opening tries the name configured under cfg_key first. If that file is missing, the failure is
// logged and the default name in the same folder is opened, so the call still returns 1.
TEST_F(ListFile, ConfiguredNameFallsBackToDefault) {
  testsup::write_file("dat/swfplay/list.txt", "1 a \"movie one.swf\" bgcolor=ff\n");
  cfg_add_line("swfplay_list=missing.txt");
  list_file l = make_list("SWFPLAY", "swfplay/", "list.txt", "swfplay_list", 260);
  uint8_t bank = 0;
  char key = 0;
  char file[260] = {};
  uint8_t bg = 0;
  list_field s[] = {{list_byte, "bank", &bank, 0, 9, 0},
                    {list_letter, "key", &key, 0, 0, 0},
                    {list_quoted, "file", file, 0, 0, 260},
                    {4, "bgcolor", &bg, 0, 0, 0},
                    {list_end, nullptr, nullptr, 0, 0, 0}};
  int mark = log_count();
  ASSERT_EQ(cfg_list_open(&l), 1);
  EXPECT_TRUE(testsup::log_has_since(
      mark, "SWFPLAY: can't open config: swfplay/missing.txt defined by 'swfplay_list'"));
  ASSERT_EQ(cfg_list_read(&l, s), 1);
  EXPECT_EQ(bank, 1);
  EXPECT_EQ(key, 'A');
  EXPECT_STREQ(file, "movie one.swf");
  EXPECT_EQ(bg, 0);
  cfg_list_close(&l);

  // The configured name is used when it exists.
  testsup::write_file("dat/swfplay/other.txt", "2 b x.swf\n");
  // Drops the line that named missing.txt, leaving other.txt as the only configured name.
  cfg_reset();
  cfg_add_line("swfplay_list=other.txt");
  // The configured name is looked up at each opening, so the same description now leads to the
  // other file.
  ASSERT_EQ(cfg_list_open(&l), 1);
  ASSERT_EQ(cfg_list_read(&l, s), 1);
  EXPECT_EQ(bank, 2);
  EXPECT_STREQ(file, "x.swf");
  cfg_list_close(&l);
}

TEST_F(ListFile, MissingDefaultFails) {
  list_file l = make_list("NONE", "nowhere/", "list.txt", nullptr, 10);
  int mark = log_count();
  EXPECT_EQ(cfg_list_open(&l), 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "NONE: can't open default config: nowhere/list.txt"));
  int32_t v = 0;
  list_field s[] = {{list_int, "v", &v, 0, 0, 0}, {list_end, nullptr, nullptr, 0, 0, 0}};
  // After a failed opening, reading returns 0 and closing is allowed, so a caller may run its
  // usual loop without a check.
  EXPECT_EQ(cfg_list_read(&l, s), 0);
  cfg_list_close(&l);
  // A path longer than the path buffer is refused, not cut into another name.
  std::string longname(300, 'n');
  l.default_name = longname.c_str();
  EXPECT_EQ(cfg_list_open(&l), 0);
}

namespace {
struct cue {
  char preset[128];
  int32_t time;
  uint8_t xfade;
  int32_t xfade_time;
  char xfade_type[16];
  uint8_t active;
};
cue g_cues[3] = {
    {"intro", 0, 1, 500, "fade", 1},
    {"drop", 16000, 0, 0, "cut", 0},
    {"outro", 64000, 255, 2000, "wipe", 1},
};
// The one record that timeline_schema points at. The writer has fill_cue load record i here before
// it formats the fields, and the reader stores each parsed line here, so it holds one record at a
// time.
cue g_cur;
void fill_cue(int32_t i) { g_cur = g_cues[i]; }

// The order of the entries is the order of the columns in the file. The text lengths have to match
// the arrays in cue, as they limit what is stored there.
list_field timeline_schema[] = {
    {list_text, "preset", g_cur.preset, 0, 0, 128},
    {list_int, "time", &g_cur.time, 0, 0, 0},
    {list_byte, "xfade", &g_cur.xfade, 0, 0, 0},
    {list_int, "xfade_time", &g_cur.xfade_time, 0, 0, 0},
    {list_text, "xfade_type", g_cur.xfade_type, 0, 0, 16},
    {list_byte, "active", &g_cur.active, 0, 0, 0},
    {list_end, nullptr, nullptr, 0, 0, 0},
};

// Reads the open list's next records and compares every field with `want`.
void expect_cues(list_file* l, const cue (&want)[3]) {
  for (const cue& w : want) {
    // Fills the record with a pattern, so that a field the reader skipped does not pass with a
    // value left over from the write or the record before.
    std::memset(&g_cur, 0x55, sizeof g_cur);
    ASSERT_EQ(cfg_list_read(l, timeline_schema), 1);
    EXPECT_STREQ(g_cur.preset, w.preset);
    EXPECT_EQ(g_cur.time, w.time);
    EXPECT_EQ(g_cur.xfade, w.xfade);
    EXPECT_EQ(g_cur.xfade_time, w.xfade_time);
    EXPECT_STREQ(g_cur.xfade_type, w.xfade_type);
    EXPECT_EQ(g_cur.active, w.active);
  }
}
}  // namespace

// Fields are separated by one blank and lines end in "\r\n". What was written must also read back
// unchanged, with a further read returning 0.
TEST_F(ListFile, WriteTimelineAndReadBack) {
  list_file l = make_list("TIMELINE", "", "timeline.ctd", nullptr, 1024);
  cfg_list_write(&l, timeline_schema, 3, fill_cue);
  EXPECT_EQ(testsup::read_file("dat/timeline.ctd"),
            "intro 0 1 500 fade 1\r\n"
            "drop 16000 0 0 cut 0\r\n"
            "outro 64000 255 2000 wipe 1\r\n");
  ASSERT_EQ(cfg_list_open(&l), 1);
  expect_cues(&l, g_cues);
  EXPECT_EQ(cfg_list_read(&l, timeline_schema), 0);
  cfg_list_close(&l);
  // Overwriting replaces the old file.
  cfg_list_write(&l, timeline_schema, 1, fill_cue);
  EXPECT_EQ(testsup::read_file("dat/timeline.ctd"), "intro 0 1 500 fade 1\r\n");
}

namespace {
// Covers an empty text at the start and in the middle, and a blank inside a text. Written bare,
// the first preset would make its line begin with a blank, and ParseRules shows that an empty
// field without quotes ends the record.
cue g_odd_cues[3] = {
    {"", 100, 2, 300, "fade", 1},
    {"my set", 200, 3, 400, "", 0},
    {"x", 300, 4, 500, "a b", 1},
};
void fill_odd_cue(int32_t i) { g_cur = g_odd_cues[i]; }
}  // namespace

// Texts that are empty or hold a blank are written in quotes, so the fields after them keep
// their places when read back.
TEST_F(ListFile, EmptyAndBlankTextsReadBack) {
  list_file l = make_list("TIMELINE", "", "timeline.ctd", nullptr, 1024);
  cfg_list_write(&l, timeline_schema, 3, fill_odd_cue);
  EXPECT_EQ(testsup::read_file("dat/timeline.ctd"),
            "\"\" 100 2 300 fade 1\r\n"
            "\"my set\" 200 3 400 \"\" 0\r\n"
            "x 300 4 500 \"a b\" 1\r\n");
  ASSERT_EQ(cfg_list_open(&l), 1);
  expect_cues(&l, g_odd_cues);
  cfg_list_close(&l);
}

namespace {
// The fill callback receives only an index, so it finds its record through this pointer, which
// must be set before cfg_list_write is called.
ShaderSchema* g_shader;
void fill_shader(int32_t i) {
  g_shader->r.key = static_cast<char>('A' + i);
  std::snprintf(g_shader->r.file1, sizeof g_shader->r.file1, "shader %d.glsl", i);
  // Gives each parameter its own value, so swapped columns would show: record 1 becomes 10 9 8 7.
  for (int k = 0; k < 4; ++k) g_shader->r.p[k] = i * 10 - k;
}
}  // namespace

TEST_F(ListFile, LettersAndQuotedTextsReadBack) {
  ShaderSchema s;
  g_shader = &s;
  // The folder has a backslash and no slash at its end, yet the file must land in
  // sormandelix/shaders/.
  list_file l = make_list("SHADERS", "sormandelix\\shaders", "list.txt", nullptr, 64);
  cfg_list_write(&l, s.f, 2, fill_shader);
  EXPECT_EQ(testsup::read_file("dat/sormandelix/shaders/list.txt"),
            "A \"shader 0.glsl\" 0 -1 -2 -3\r\nB \"shader 1.glsl\" 10 9 8 7\r\n");
  ASSERT_EQ(cfg_list_open(&l), 1);
  // The write left record 1 in r, so it is cleared before the reading is checked.
  s.r = {};
  ASSERT_EQ(cfg_list_read(&l, s.f), 1);
  EXPECT_EQ(s.r.key, 'A');
  EXPECT_STREQ(s.r.file1, "shader 0.glsl");
  EXPECT_EQ(s.r.p[3], -3);
  ASSERT_EQ(cfg_list_read(&l, s.f), 1);
  EXPECT_EQ(s.r.key, 'B');
  EXPECT_STREQ(s.r.file1, "shader 1.glsl");
  EXPECT_EQ(s.r.p[0], 10);
  cfg_list_close(&l);
}

namespace {
char g_long[4000];
// Both fields use the same buffer, so one record asks for twice its text.
list_field long_schema[] = {
    {list_text, "a", g_long, 0, 0, sizeof g_long},
    {list_text, "b", g_long, 0, 0, sizeof g_long},
    {list_end, nullptr, nullptr, 0, 0, 0},
};
// The buffer is filled before the write, so the callback has nothing to load.
void fill_nothing(int32_t) {}
}  // namespace

TEST_F(ListFile, WrittenLinesAreBounded) {
  // Two fields of 1500 characters and a blank make 3001, too many for one line. The first field is
  // written whole, the second is left out together with its blank, and the line end is still
  // added.
  std::memset(g_long, 'x', 1500);
  g_long[1500] = 0;
  list_file l = make_list("LONG", "", "long.txt", nullptr, 10);
  int mark = log_count();
  cfg_list_write(&l, long_schema, 1, fill_nothing);
  std::string out = testsup::read_file("dat/long.txt");
  // The second field did not fit (append: gcc 12 takes `string + text` here for a write past
  // the string).
  EXPECT_EQ(out, std::string(1500, 'x').append("\r\n"));
  EXPECT_TRUE(testsup::log_has_since(mark, "confman: LONG record 0 cut"));
  // A text without a terminator inside its buffer is read no further than the buffer.
  std::memset(g_long, 'y', sizeof g_long);
  cfg_list_write(&l, long_schema, 1, fill_nothing);
  out = testsup::read_file("dat/long.txt");
  // The limit of 2047 includes the "\r\n", so room for the line end is kept even when a text fills
  // the line.
  EXPECT_LE(out.size(), 2047u);
  EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
}

TEST_F(ListFile, FailedWriteIsReported) {
  // A plain file takes the name of the folder, so nothing can be created below it and the write
  // must fail.
  testsup::write_file("dat", "not a folder");
  list_file l = make_list("TIMELINE", "", "timeline.ctd", nullptr, 1024);
  int mark = log_count();
  cfg_list_write(&l, timeline_schema, 3, fill_cue);
  EXPECT_TRUE(
      testsup::log_has_since(mark, "confman: error saving config TIMELINE to file timeline.ctd"));
}
