// Script texts as editors save them: CR-only line ends, a UTF-8 byte-order mark, UTF-16 and
// time stamps that are not digits, through every reader of event lines (records files,
// inserted scripts, texts inserted by the launcher).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/control.h"
#include "control/evt_script.h"
#include "control/rec_line.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/time_text.h"
#include "platform/plat_file.h"
#include "tests/test_support.h"

namespace {

// "time name=value" per event, joined by '|'.
std::string listed() {
  std::string s;
  for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next) {
    if (!s.empty()) s += '|';
    s += std::to_string(e->time) + " " + e->name;
    if (e->value) s += "=" + std::string(e->value);
  }
  return s;
}

std::string utf16le(const std::string& ascii, bool mark) {
  std::string out = mark ? std::string("\xFF\xFE", 2) : std::string();
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

std::string utf16be(const std::string& ascii, bool mark) {
  std::string out = mark ? std::string("\xFE\xFF", 2) : std::string();
  for (char c : ascii) {
    out += '\0';
    out += c;
  }
  return out;
}

enum reader { records_file, inserted_file, inserted_text };

class ScriptText : public ::testing::Test {
 protected:
  int32_t saved_time = 0;
  void SetUp() override {
    saved_time = eng_time_ms;
    rec_clear();
    rec_insert_origin = rec_origin_live;
    plat_mkdir_p("dat");
  }
  void TearDown() override {
    rec_clear();
    eng_time_ms = saved_time;
  }
  // The events a text gives through one reader.
  std::string read_through(reader how, const std::string& text) {
    rec_clear();
    eng_time_ms = 100;
    switch (how) {
      case records_file:
        testsup::write_file("dat/s.ctl", text);
        EXPECT_EQ(rec_load_file("s.ctl"), 1);
        break;
      case inserted_file: {
        testsup::write_file("dat/s.ctl", text);
        char name[] = "insert", value[] = "s.ctl";
        rec_event ev{};
        ev.time = 100;
        ev.name = name;
        ev.value = value;
        ev.origin = rec_origin_live;
        evt_insert(&ev);
        break;
      }
      case inserted_text:
        script_insert_text(text.c_str(), nullptr, nullptr);
        break;
    }
    return listed();
  }
  testsup::ScratchDir dir;
};

TEST_F(ScriptText, EditorsLineEndsAndMarks) {
  const struct {
    const char* what;
    std::string text;
    std::string want_records, want_insert;  // the records file, an insert at 100 ms
    const char* log;
  } rows[] = {
      {"CR alone ends lines", "log,a\r+5,log,b\rlog,c", "0 log=a|5 log=b|5 log=c", "100 log=a|105 log=b|105 log=c",
       nullptr},
      {"CR LF and CR mixed", "log,a\r\n\rlog,b\n\r\nlog,c\r", "0 log=a|0 log=b|0 log=c",
       "100 log=a|100 log=b|100 log=c", nullptr},
      {"UTF-8 mark", "\xEF\xBB\xBF" "00:00:01.000,log,a\r\nlog,b\r\n", "1000 log=a|1000 log=b",
       "1000 log=a|1000 log=b", nullptr},
      {"stamp of letters", "ab:cd:ef.ghi,log,x\r\n00:00:02.000,log,y\r\n", "2000 log=y", "2000 log=y",
       "! time stamp ab:cd:ef.ghi is not all digits: line skipped"},
      {"stamp with a blank", "00:0 :01.000,log,x\r\nlog,z\r\n", "0 log=z", "100 log=z",
       "! time stamp 00:0 :01.000 is not all digits: line skipped"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    for (reader how : {records_file, inserted_file, inserted_text}) {
      const int mark = log_count();
      const std::string got = read_through(how, r.text);
      // A text inserted at 100 ms keeps absolute stamps absolute, as an insert does.
      EXPECT_EQ(got, how == records_file ? r.want_records : r.want_insert) << how;
      if (r.log) { EXPECT_TRUE(testsup::log_has_since(mark, r.log)) << how; }
    }
  }
}

// UTF-16 is refused whole with a log line, with or without its mark.
TEST_F(ScriptText, Utf16IsRefused) {
  const std::string script = "log,a\r\nlog,b\r\n";
  for (const std::string& text : {utf16le(script, true), utf16le(script, false), utf16be(script, true),
                                  utf16be(script, false)}) {
    for (reader how : {records_file, inserted_file}) {
      const int mark = log_count();
      EXPECT_EQ(read_through(how, text), "") << how;
      EXPECT_TRUE(testsup::log_has_since(mark, "! script text is UTF-16: not read (save it as UTF-8 or ASCII)"))
          << how;
    }
  }
  // A text handed on as a C string ends at the first zero byte; the mark alone tells.
  const int mark = log_count();
  EXPECT_EQ(read_through(inserted_text, utf16le(script, true)), "");
  EXPECT_TRUE(testsup::log_has_since(mark, "UTF-16"));
}

TEST(ScriptTimeText, DigitsAreChecked) {
  const struct {
    const char* text;
    int shape, digits;
  } rows[] = {{"00:00:01.000", 1, 1}, {"99:59:59.999", 1, 1}, {"ab:cd:ef.ghi", 1, 0},
              {"0a:00:00.000", 1, 0}, {"00:00:00.00x", 1, 0}, {"00:00:00-000", 0, 0},
              {"00:00:00.0", 0, 0},   {"", 0, 0},
              // Either side of the length: 11 characters are too few, 13 are enough.
              {"00:00:00.00", 0, 0},  {"00:00:00.0000", 1, 1}};
  for (const auto& r : rows) {
    EXPECT_EQ(script_is_time(r.text), r.shape) << r.text;
    EXPECT_EQ(script_time_digits(r.text), r.digits) << r.text;
  }
  EXPECT_EQ(script_time_digits(nullptr), 0);
}

}  // namespace
