// Text fields and value parsers.
#include "core/str.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/plat_file.h"

namespace {
// The whole buffer is filled with X first, so a call that wrote no terminator would show up as
// stray X characters in the result. out has to stay an array: this form of str_field gets no size
// argument and takes it from the array type.
std::string field(const char* text, int n, char sep, int trim) {
  char out[64];
  std::memset(out, 'X', sizeof out);
  str_field(text, out, n, sep, trim);
  return out;
}
// Runs the quoted variant with a blank as separator and the double quote as quote character. There
// is no trim argument; the expected values below come back trimmed and in lower case.
std::string quoted(const char* text, int n) {
  char out[64];
  str_field_quoted(text, out, n, ' ', '"');
  return out;
}
}  // namespace

// str_trim works in place, so each case uses a writable array instead of a string literal. A tab
// is not a blank here: the one before A stays while the letter is lowered.
TEST(StrTrim, LowerCasesAndStripsBlanksOnly) {
  char a[] = "   ";
  str_trim(a);
  EXPECT_STREQ(a, "");
  char b[] = "\tA";
  str_trim(b);
  EXPECT_STREQ(b, "\ta");
  char c[] = "  Hello World  ";
  str_trim(c);
  EXPECT_STREQ(c, "hello world");
  char d[] = "";
  str_trim(d);
  EXPECT_STREQ(d, "");
  char e[] = "\xC4X\r";  // bytes 128-255 and CR pass unchanged
  str_trim(e);
  EXPECT_STREQ(e, "\xC4x\r");
}

// Two separators in a row enclose an empty field that still takes an index, so b in "a,,b" is
// field 2. An index past the last field gives an empty string, while a negative one gives the
// first field.
TEST(StrField, EmptyFieldsCount) {
  EXPECT_EQ(field("a,,b", 0, ',', 1), "a");
  EXPECT_EQ(field("a,,b", 1, ',', 1), "");
  EXPECT_EQ(field("a,,b", 2, ',', 1), "b");
  EXPECT_EQ(field("a,,b", 3, ',', 1), "");
  EXPECT_EQ(field("a,,b", -1, ',', 1), "a");
  EXPECT_EQ(field(",x", 0, ',', 1), "");
  EXPECT_EQ(field(",x", 1, ',', 1), "x");
}

// The trim flag also controls lower-casing: field 0 is "a" with it and " A " without it.
TEST(StrField, TrimAppliesToTheCopyOnly) {
  EXPECT_EQ(field(" A , B ", 0, ',', 1), "a");
  EXPECT_EQ(field(" A , B ", 1, ',', 1), "b");
  EXPECT_EQ(field(" A , B ", 0, ',', 0), " A ");
  EXPECT_EQ(field(" A , B ", 1, ',', 0), " B ");
}

// Empty and null texts still have to terminate the buffer, or the X fill in the helper would be
// returned instead of "".
TEST(StrField, MissingFields) {
  EXPECT_EQ(field("abc,", 1, ',', 1), "");
  for (int n = -2; n < 4; ++n) EXPECT_EQ(field("", n, ',', 1), "");
  EXPECT_EQ(field(nullptr, 0, ',', 1), "");
}

// The digit in each name is the field index; comma and trimming are built in. The last call asks
// for a fifth field that "a,b" lacks, and must replace the "e" left by the call before it.
TEST(StrField, FixedCommaForms) {
  char out[32];
  str_field0("Mixer", out);
  EXPECT_STREQ(out, "mixer");
  str_field1("a, B ,c,d,E", out);
  EXPECT_STREQ(out, "b");
  str_field2("a, B ,c,d,E", out);
  EXPECT_STREQ(out, "c");
  str_field3("a, B ,c,d,E", out);
  EXPECT_STREQ(out, "d");
  str_field4("a, B ,c,d,E", out);
  EXPECT_STREQ(out, "e");
  str_field4("a,b", out);
  EXPECT_STREQ(out, "");
}

// One byte is kept for the terminator, so a 5-byte buffer holds "abcd" and a 1-byte buffer holds
// just the zero.
TEST(StrField, CutToTheCallersBuffer) {
  char small[5];
  std::memset(small, 'X', sizeof small);
  str_field("abcdefghij,k", small, 0, ',', 0);
  EXPECT_STREQ(small, "abcd");
  // Leading blanks are not what fills the buffer when trimming.
  str_field("      AbCdEfG", small, 0, ',', 1);
  EXPECT_STREQ(small, "abcd");
  char one[1] = {'X'};
  str_field("abc", one, 0, ',', 1);
  EXPECT_EQ(one[0], 0);
  // A zero-sized buffer is never written.
  char guard = 'G';
  // A pointer carries no array size, so this call uses the form that takes the size as an
  // argument.
  str_field("abc", &guard, 0, 0, ',', 1);
  EXPECT_EQ(guard, 'G');
}

// The number may follow blanks and ends at the first character that is not a digit: " 12" gives 12
// and "-7b" gives -7. A missing field reads as 0, the same as one without digits.
TEST(StrFieldInt, UntrimmedFieldAtoiRule) {
  EXPECT_EQ(str_field_int("a, 12,x", 1, ','), 12);
  EXPECT_EQ(str_field_int("a,-7b", 1, ','), -7);
  EXPECT_EQ(str_field_int("a,b", 1, ','), 0);
  EXPECT_EQ(str_field_int("a,b", 5, ','), 0);
  EXPECT_EQ(str_field_int("5 6 7", 2, ' '), 7);
  // A field beyond 31 characters is cut: only its first 31 count.
  std::string big = "x," + std::string(40, '1');
  // Even 31 ones are far above the int32_t range, so the result saturates at the maximum.
  EXPECT_EQ(str_field_int(big.c_str(), 1, ','), 2147483647);
}

// The two blanks after one enclose an empty field 1, which moves the quoted words to field 2.
TEST(StrFieldQuoted, QuotedFieldsHoldBlanks) {
  const char* t = "one  \"two Words\" three";
  EXPECT_EQ(quoted(t, 0), "one");
  EXPECT_EQ(quoted(t, 1), "");
  EXPECT_EQ(quoted(t, 2), "two words");
  EXPECT_EQ(quoted(t, 3), "three");
  EXPECT_EQ(quoted(t, 4), "");
}

// The character right after a closing quote is consumed as if it were the separator, whatever it
// is. Field 1 therefore starts at the blank after x.
TEST(StrFieldQuoted, LetterAfterClosingQuoteIsSwallowed) {
  const char* t = "\"ab\"x cd";
  EXPECT_EQ(quoted(t, 0), "ab");
  EXPECT_EQ(quoted(t, 1), "");  // the blank after x ends an empty field
  EXPECT_EQ(quoted(t, 2), "cd");
}

// A quote opens a quoted field only as its first character, and without a partner the field runs
// to the end of the text. Blanks just inside the quotes are trimmed as well.
TEST(StrFieldQuoted, UnterminatedAndInnerQuotes) {
  EXPECT_EQ(quoted("\"open ended", 0), "open ended");
  EXPECT_EQ(quoted("\"open ended", 1), "");
  EXPECT_EQ(quoted("a\"b c", 0), "a\"b");  // a quote inside an unquoted field is ordinary
  EXPECT_EQ(quoted("a\"b c", 1), "c");
  EXPECT_EQ(quoted("\"  Padded  \"", 0), "padded");
  EXPECT_EQ(quoted("\"x\"", 1), "");
  char small[4];
  str_field_quoted("\"long quoted text\" x", small, 0, ' ', '"');
  EXPECT_STREQ(small, "lon");
}

// One leading minus is allowed and the rest must be digits. An empty text and a lone minus also
// pass, so a result of 1 does not prove that there is a digit.
TEST(StrIsInt, Rules) {
  EXPECT_EQ(str_is_int("-12"), 1);
  EXPECT_EQ(str_is_int(""), 1);
  EXPECT_EQ(str_is_int("-"), 1);
  EXPECT_EQ(str_is_int("+1"), 0);
  EXPECT_EQ(str_is_int("1.5"), 0);
  EXPECT_EQ(str_is_int(" 1"), 0);
  EXPECT_EQ(str_is_int("--1"), 0);
}

// The argument is changed to upper case in place, so it must be writable. Nine digits do not fit
// 32 bits and give 0, not a truncated value.
TEST(StrParseHex, UpperCasesAndReads) {
  char a[] = "ff";
  EXPECT_EQ(str_parse_hex(a), 255u);
  EXPECT_STREQ(a, "FF");
  char b[] = "123456789";
  EXPECT_EQ(str_parse_hex(b), 0u);
  char c[] = "1G";
  // A character that is no hex digit still takes up a place with value 0: 1 * 16 + 0 = 16, where
  // strtoul would stop and return 1.
  EXPECT_EQ(str_parse_hex(c), 16u);
  char d[] = "";
  EXPECT_EQ(str_parse_hex(d), 0u);
  char e[] = "ffffffff";
  EXPECT_EQ(str_parse_hex(e), 0xffffffffu);
  char f[] = "DeadBeef";
  EXPECT_EQ(str_parse_hex(f), 0xdeadbeefu);
  EXPECT_STREQ(f, "DEADBEEF");
}

// Case matters: "On" gives 0 just like "off", so the caller can't tell an unknown word from a real
// off.
TEST(StrParse, OnOffBoolWave) {
  EXPECT_EQ(str_parse_onoff("off"), 0);
  EXPECT_EQ(str_parse_onoff("on"), 1);
  EXPECT_EQ(str_parse_onoff("On"), 0);
  EXPECT_EQ(str_parse_onoff("7"), 1);
  EXPECT_EQ(str_parse_onoff("0"), 0);
  EXPECT_EQ(str_parse_onoff(""), 0);

  // This parser is strict where the one above is lenient: the whole text must match, and even "01"
  // or a trailing blank gives -1.
  EXPECT_EQ(str_parse_bool("on"), 1);
  EXPECT_EQ(str_parse_bool("1"), 1);
  EXPECT_EQ(str_parse_bool("off"), 0);
  EXPECT_EQ(str_parse_bool("0"), 0);
  EXPECT_EQ(str_parse_bool("01"), -1);
  EXPECT_EQ(str_parse_bool(" 1"), -1);
  EXPECT_EQ(str_parse_bool("on "), -1);
  EXPECT_EQ(str_parse_bool(""), -1);
  EXPECT_EQ(str_parse_bool("On"), -1);

  // Of these inputs only the word off gives 0; the digit 0, an empty text, other words and
  // negative numbers become 1. 7 is lowered to 6, yet 12, 34 and 56 pass unchanged.
  EXPECT_EQ(str_parse_wave("off"), 0);
  EXPECT_EQ(str_parse_wave("0"), 1);
  EXPECT_EQ(str_parse_wave(""), 1);
  EXPECT_EQ(str_parse_wave("abc"), 1);
  EXPECT_EQ(str_parse_wave("34"), 34);
  EXPECT_EQ(str_parse_wave("12"), 12);
  EXPECT_EQ(str_parse_wave("56"), 56);
  EXPECT_EQ(str_parse_wave("7"), 6);
  EXPECT_EQ(str_parse_wave("-3"), 1);
  EXPECT_EQ(str_parse_wave("4"), 4);
}

// Values beyond int32_t stick at the nearest limit instead of wrapping; 2147483648 is the first
// one too large.
TEST(StrAtoi, AtoiRuleAndSaturation) {
  EXPECT_EQ(str_atoi("  \t-42xyz"), -42);
  EXPECT_EQ(str_atoi("+17"), 17);
  EXPECT_EQ(str_atoi("abc"), 0);
  EXPECT_EQ(str_atoi(""), 0);
  EXPECT_EQ(str_atoi("2147483647"), 2147483647);
  EXPECT_EQ(str_atoi("2147483648"), 2147483647);
  EXPECT_EQ(str_atoi("-2147483648"), INT32_MIN);
  EXPECT_EQ(str_atoi("-2147483649"), INT32_MIN);
  EXPECT_EQ(str_atoi("99999999999999999999999999999"), 2147483647);
  EXPECT_EQ(str_atoi("-99999999999999999999999999999"), INT32_MIN);
  EXPECT_EQ(str_atoi_clamped("50", 0, 10), 10);
  EXPECT_EQ(str_atoi_clamped("-50", 0, 10), 0);
  EXPECT_EQ(str_atoi_clamped("5", 0, 10), 5);
}

// '[' directly follows 'Z' in ASCII, so it catches a range check that is off by one.
TEST(StrLowerChar, OnlyAsciiCapitals) {
  EXPECT_EQ(str_lower_char('A'), 'a');
  EXPECT_EQ(str_lower_char('Z'), 'z');
  EXPECT_EQ(str_lower_char('['), '[');
  EXPECT_EQ(str_lower_char('a'), 'a');
  EXPECT_EQ(str_lower_char('\xC4'), '\xC4');
}

// The index counts from 0. An index past the list or an empty item leaves nothing after the comma,
// and a null name drops the comma too.
TEST(StrOption, Format) {
  char out[64];
  str_format_option(out, "ratio", 2, "small|normal|wide");
  EXPECT_STREQ(out, "ratio,wide");
  str_format_option(out, "ratio", 5, "small|normal|wide");
  EXPECT_STREQ(out, "ratio,");
  str_format_option(out, nullptr, 1, "small| Normal |wide");
  EXPECT_STREQ(out, "normal");
  str_format_option(out, "k", 1, "a||b");
  EXPECT_STREQ(out, "k,");
  char small[6];
  str_format_option(small, "ratio", 2, "small|normal|wide");
  EXPECT_STREQ(small, "ratio");
  // An item longer than 63 characters is cut to the item buffer.
  std::string longitem(100, 'q');
  str_format_option(out, nullptr, 0, longitem.c_str());
  EXPECT_EQ(std::string(out), std::string(63, 'q'));
}

// The sentinels 7 and 9 show when idx is left alone. A number beyond the list returns 1 without
// storing anything, so a result of 1 does not mean idx was set.
TEST(StrOption, Parse) {
  const char* opts = "small|normal|wide";
  uint8_t idx = 7;
  EXPECT_EQ(str_parse_option(&idx, "normal", opts), 1);
  EXPECT_EQ(idx, 1);
  idx = 7;
  EXPECT_EQ(str_parse_option(&idx, "Normal", opts), 0);
  EXPECT_EQ(idx, 7);
  EXPECT_EQ(str_parse_option(&idx, "2", opts), 1);
  EXPECT_EQ(idx, 2);
  EXPECT_EQ(str_parse_option(&idx, "9", opts), 1);
  EXPECT_EQ(idx, 2);
  EXPECT_EQ(str_parse_option(&idx, "", opts), 1);
  EXPECT_EQ(idx, 0);
  idx = 9;
  // The empty item ends the search, so b behind it is not found.
  EXPECT_EQ(str_parse_option(&idx, "b", "a||b"), 0);
  EXPECT_EQ(idx, 9);
  EXPECT_EQ(str_parse_option(&idx, "99999999999999", opts), 1);
  EXPECT_EQ(idx, 9);
  EXPECT_EQ(str_parse_option(&idx, "x", ""), 0);
}

// With the limits reversed the lower one wins: 5 is below 10, so the result is 10 and the upper
// limit 0 is not applied.
TEST(EngClamp, LowerBoundFirst) {
  EXPECT_EQ(eng_clamp(5, 10, 0), 10);
  EXPECT_EQ(eng_clamp(5, 0, 10), 5);
  EXPECT_EQ(eng_clamp(-5, 0, 10), 0);
  EXPECT_EQ(eng_clamp(15, 0, 10), 10);
}

// The expected values are not plain rounded angles: 45 degrees is 64 of 512 steps, but 63 is
// wanted, and direction (10, 0) gives 511, not 0. A direct atan2 would break these. Identical
// points give 256 in one function and 0 in the other.
TEST(EngAngle, Steps512And1024) {
  EXPECT_EQ(eng_angle512(0, 0, 10, 0), 511);
  EXPECT_EQ(eng_angle512(0, 0, 0, 10), 129);
  EXPECT_EQ(eng_angle512(0, 0, -10, 0), 256);
  EXPECT_EQ(eng_angle512(0, 0, 0, -10), 383);
  EXPECT_EQ(eng_angle512(0, 0, 10, 10), 63);
  EXPECT_EQ(eng_angle512(0, 0, 10, 5), 37);
  EXPECT_EQ(eng_angle512(0, 0, 0, 0), 256);
  EXPECT_EQ(eng_angle512(0, 0, 10, -5), 511 - 37);
  EXPECT_EQ(eng_angle512(0, 0, -10, 5), 256 - 37);
  EXPECT_EQ(eng_angle512(0, 0, -10, -5), 256 + 37);
  EXPECT_EQ(eng_angle1024(0, 0, 0, 0), 0);
  EXPECT_EQ(eng_angle1024(0, 0, 10, 5), 74);
  EXPECT_EQ(eng_angle1024(0, 0, 0, 10), 257);
  EXPECT_EQ(eng_angle1024(0, 0, 0, -10), 767);
  EXPECT_EQ(eng_angle1024(0, 0, 10, 0), 1023);
  EXPECT_EQ(eng_angle1024(0, 0, -10, 0), 512);
  // Only the difference between the points counts: (5, 5) to (15, 10) is again (10, 5).
  EXPECT_EQ(eng_angle1024(5, 5, 15, 10), 74);
  // Extreme coordinates wrap instead of overflowing; the result stays in range.
  int32_t a = eng_angle512(INT32_MIN, INT32_MIN, INT32_MAX, 3);
  EXPECT_GE(a, 0);
  EXPECT_LE(a, 511);
}

TEST(StrTimestamp, FormAndCut) {
  plat_local_time before = plat_now_local();
  char out[32];
  str_timestamp(out, sizeof out);
  plat_local_time after = plat_now_local();
  ASSERT_EQ(std::strlen(out), 13u);
  EXPECT_EQ(out[6], '-');
  for (int i = 0; i < 13; ++i) {
    if (i != 6) {
      EXPECT_TRUE(out[i] >= '0' && out[i] <= '9') << out;
    }
  }
  // The minute may change between the clock readings, so the text is compared only when both
  // agree. The 11 characters compared leave out the last two digits, which can move on within the
  // minute.
  if (before.day == after.day && before.hour == after.hour && before.minute == after.minute) {
    char want[16];
    std::snprintf(want, sizeof want, "%02d%02d%02d-%02d%02d", before.day, before.month,
                  before.year % 100, before.hour, before.minute);
    EXPECT_EQ(std::string(out, 11), want);
  }
  char small[8];
  str_timestamp(small, sizeof small);
  EXPECT_EQ(std::strlen(small), 7u);
}

// 86400000 is 24 * 60 * 60 * 1000, the first value that would belong to the next day.
TEST(ClockTimeOfDay, WholeSeconds) {
  int32_t ms = clock_time_of_day_ms();
  EXPECT_GE(ms, 0);
  EXPECT_LT(ms, 86400000);
  EXPECT_EQ(ms % 1000, 0);
}

TEST(StrCopy, CutsAndTerminates) {
  char out[4];
  str_copy(out, "abcdef");
  EXPECT_STREQ(out, "abc");
  str_copy(out, nullptr);
  EXPECT_STREQ(out, "");
}
