// The configuration store.
#include "core/cfg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "core/log.h"
#include "tests/test_support.h"

namespace {
// Every test starts from an empty store and the default display choice.
class Cfg : public ::testing::Test {
 protected:
  // The store, the two display flags and the log copy are globals shared by the tests in this
  // process. The flags are set here because the built-in loading reads them to choose its display
  // lines, so a leftover value would shift the counts and indexes checked below.
  void SetUp() override {
    cfg_reset();
    app_windowed = 0;
    app_output_secondary = 1;
  }
  // A fill that reads a "log" line turns on the copy to standard error, and that switch lives
  // outside the store, so resetting the store is not relied on to undo it. The default file name
  // is put back for the same reason.
  void TearDown() override {
    cfg_reset();
    app_windowed = 0;
    app_output_secondary = 1;
    log_set_stderr(false);
    std::strcpy(cfg_file_name, "sormandelix.ini");
  }
  // Gives the position of the first record whose key matches exactly, or -1. Tests use it where
  // the order of records matters, which a plain presence check can't show.
  static int index_of(const char* key) {
    for (int i = 0; i < cfg_count; ++i)
      if (std::strcmp(cfg_table[i].key, key) == 0) return i;
    return -1;
  }
};
}  // namespace

TEST_F(Cfg, CommentAndEmptyLinesAddNothing) {
  cfg_add_line("#comment");
  cfg_add_line(";comment");
  cfg_add_line("");
  cfg_add_line(nullptr);
  EXPECT_EQ(cfg_count, 0);
  // The comment mark counts in the first column only. With a blank before it the line is an
  // ordinary one: the blank is trimmed and "#x" becomes a key without a value.
  cfg_add_line(" #x");
  ASSERT_EQ(cfg_count, 1);
  EXPECT_STREQ(cfg_table[0].key, "#x");
}

TEST_F(Cfg, KeyAndValueSplitAtFirstEquals) {
  // The key part "  Res_X " is trimmed and lower-cased to "res_x". The second equals sign belongs
  // to the value, so " A=B  " becomes "a=b".
  cfg_add_line("  Res_X = A=B  ");
  ASSERT_EQ(cfg_count, 1);
  EXPECT_STREQ(cfg_table[0].key, "res_x");
  EXPECT_STREQ(cfg_table[0].value, "a=b");
  // Nothing before the equals sign is still a record, stored under the empty key. Removed records
  // carry that same key, so a lookup of "" can find either kind.
  cfg_add_line("=5");
  EXPECT_EQ(cfg_has(""), 1);
  EXPECT_STREQ(cfg_get(""), "5");
  cfg_add_line("tab\t=\tv");
  EXPECT_STREQ(cfg_get("tab\t"), "\tv");  // only blanks are trimmed
}

TEST_F(Cfg, FirstMatchWinsAndRemove) {
  // Duplicates are both stored. The bare "speed" comes first and hides the 5: it is present with
  // an empty value, so it reads as 0 and not as the -1 of an absent key.
  cfg_add_line("speed");
  cfg_add_line("speed=5");
  EXPECT_EQ(cfg_has("speed"), 1);
  EXPECT_STREQ(cfg_get("speed"), "");
  EXPECT_EQ(cfg_get_int("speed"), 0);
  EXPECT_EQ(cfg_has_value("speed"), 0);
  // Removal blanks the key of the first match only, which uncovers the later "speed=5". Records
  // behind it don't move, so indexes stay valid.
  cfg_remove("speed");
  EXPECT_EQ(cfg_get_int("speed"), 5);
  EXPECT_EQ(cfg_has_value("speed"), 1);
  EXPECT_EQ(cfg_count, 2);  // a removed record keeps its place and value
  EXPECT_STREQ(cfg_table[0].key, "");
  cfg_remove("absent");
  EXPECT_EQ(cfg_count, 2);
}

TEST_F(Cfg, AbsentKeysAndNumbers) {
  EXPECT_EQ(cfg_get_int("none"), -1);
  // The -1 for an absent key passes by the clamp, although it lies outside 0 to 10. A caller can
  // therefore tell "not set" from a value at the lower bound.
  EXPECT_EQ(cfg_get_int_clamped("none", 0, 10), -1);
  EXPECT_STREQ(cfg_get("none"), "");
  EXPECT_NE(cfg_get("none"), nullptr);
  cfg_add_line("word=abc");
  cfg_add_line("big=500");
  // The blank before the sign is trimmed and reading stops at the first character that is no
  // digit, so " -20x" gives -20.
  cfg_add_line("neg= -20x");
  EXPECT_EQ(cfg_get_int("word"), 0);
  // "abc" reads as 0 and is then raised to the lower bound 3; 500 in the next line is brought down
  // to 255.
  EXPECT_EQ(cfg_get_int_clamped("word", 3, 10), 3);
  EXPECT_EQ(cfg_get_int_clamped("big", 0, 255), 255);
  EXPECT_EQ(cfg_get_int("neg"), -20);
  EXPECT_EQ(cfg_get_int("Big"), -1);  // keys are case-sensitive
}

TEST_F(Cfg, ValueTests) {
  cfg_add_line("empty=");
  cfg_add_line("num=0123");
  cfg_add_line("signed=-1");
  cfg_add_line("letter=1a");
  cfg_add_line("mode=Fast");
  // An empty value passes the digits test because it holds no character that fails it, while an
  // absent key does not pass. Callers that need a number must check for an empty value as well.
  EXPECT_EQ(cfg_value_is_digits("empty"), 1);
  EXPECT_EQ(cfg_value_is_digits("num"), 1);
  EXPECT_EQ(cfg_value_is_digits("signed"), 0);
  EXPECT_EQ(cfg_value_is_digits("letter"), 0);
  EXPECT_EQ(cfg_value_is_digits("none"), 0);
  EXPECT_EQ(cfg_value_equals("mode", "fast"), 1);
  // The stored value was lower-cased when the line was added and the comparison is exact, so a
  // name with a capital can't match here.
  EXPECT_EQ(cfg_value_equals("mode", "Fast"), 0);
  // An absent key equals nothing, not even the empty string that cfg_get returns for it.
  EXPECT_EQ(cfg_value_equals("none", ""), 0);
}

TEST_F(Cfg, LongKeysAreCutLongValuesRefused) {
  std::string key(70, 'k');
  // The key is cut to 63 characters, but the split at the equals sign still sees the whole line,
  // so the 80-character value arrives complete.
  cfg_add_line((key + "=" + std::string(80, 'V')).c_str());
  ASSERT_EQ(cfg_count, 1);
  EXPECT_EQ(std::string(cfg_table[0].key), std::string(63, 'k'));
  EXPECT_EQ(std::string(cfg_table[0].value), std::string(80, 'v'));
  EXPECT_EQ(cfg_has(std::string(63, 'k').c_str()), 1);
  // A cut that ends inside blanks leaves no trailing blank.
  std::string spaced = std::string(62, 'a') + "   tail";
  // The first 63 characters are 62 letters and one blank. Trimming must follow the cut, or the key
  // would keep that blank and a lookup by its visible name would miss.
  cfg_add_line(spaced.c_str());
  EXPECT_EQ(std::string(cfg_table[1].key), std::string(62, 'a'));
  // A value past its field is refused whole, never cut into another name.
  int mark = log_count();
  // 255 characters is the longest value that fits; the 256 tried below is one too many, and its
  // record is not added at all.
  cfg_add_line(("avi_dir=" + std::string(255, 'd')).c_str());
  EXPECT_EQ(std::strlen(cfg_get("avi_dir")), 255u);
  cfg_remove("avi_dir");
  cfg_add_line(("snap_dir=" + std::string(256, 'd') + "  ").c_str());
  EXPECT_EQ(cfg_has("snap_dir"), 0);
  // The three are the two shortened keys and the removed avi_dir record, which still takes up its
  // place.
  EXPECT_EQ(cfg_count, 3);
  EXPECT_TRUE(testsup::log_has_since(mark, "snap_dir: value longer than 255 characters"));
}

// Values naming files or folders keep their case; other values are lower-cased.
TEST_F(Cfg, PathValuesKeepTheirCase) {
  struct Case { const char* line; const char* key; const char* value; };
  const Case cases[] = {
      {"avi_dir=MyShow/Exports", "avi_dir", "MyShow/Exports"},
      {"SNAP_DIR = Shots/Day1 ", "snap_dir", "Shots/Day1"},
      {"state_dir=States", "state_dir", "States"},
      {"picblur_dir=Marvolen", "picblur_dir", "Marvolen"},
      {"aviplay_list=Clips.TXT", "aviplay_list", "Clips.TXT"},
      {"output_shader=Mask.TGA", "output_shader", "Mask.TGA"},
      {"timeline=Show.ctd", "timeline", "Show.ctd"},
      {"replay=Take.CTL", "replay", "Take.CTL"},
      {"record=Rec.ctl", "record", "Rec.ctl"},
      {"timeline_music=Song.MP3", "timeline_music", "Song.MP3"},
      {"typer_font=/home/Me/Fonts/Sans.TTF", "typer_font", "/home/Me/Fonts/Sans.TTF"},
      {"bpm_sync=INT", "bpm_sync", "int"},
      {"display_primary=GUI", "display_primary", "gui"},
  };
  for (const Case& c : cases) {
    // Keys are lower-cased in every case, so SNAP_DIR is found as snap_dir while its value keeps
    // its capitals.
    cfg_add_line(c.line);
    EXPECT_STREQ(cfg_get(c.key), c.value) << c.line;
  }
  cfg_add_line("aviplay_hd_list=<NONE>");
  EXPECT_EQ(cfg_value_equals("aviplay_hd_list", "<none>"), 1);
  EXPECT_EQ(cfg_value_equals("bpm_sync", "INT"), 0);
}

TEST_F(Cfg, FullTableRefusesLines) {
  // Lines past the capacity are dropped and push out no earlier record: the last key kept is the
  // one numbered capacity - 1.
  for (int i = 0; i < cfg_capacity + 40; ++i) cfg_add_line(("k" + std::to_string(i) + "=1").c_str());
  EXPECT_EQ(cfg_count, cfg_capacity);
  EXPECT_EQ(cfg_has(("k" + std::to_string(cfg_capacity - 1)).c_str()), 1);
  EXPECT_EQ(cfg_has(("k" + std::to_string(cfg_capacity)).c_str()), 0);
}

TEST_F(Cfg, BuiltinDisplayLines) {
  app_windowed = 1;
  EXPECT_EQ(cfg_load_builtin("sormandelix.ini"), 0);
  // 29 fixed lines and two display lines. Windowed mode adds display_primary and gui_windowed, and
  // it wins over app_output_secondary, which SetUp left at 1.
  ASSERT_EQ(cfg_count, 31);
  EXPECT_STREQ(cfg_table[0].key, "fastquit");
  EXPECT_STREQ(cfg_table[28].key, "timeline");
  EXPECT_STREQ(cfg_table[28].value, "timeline-marvolen.ctd");
  EXPECT_STREQ(cfg_table[29].key, "display_primary");
  EXPECT_STREQ(cfg_table[29].value, "output");
  EXPECT_STREQ(cfg_table[30].key, "gui_windowed");

  cfg_reset();
  app_windowed = 0;
  app_output_secondary = 0;  // "fs"
  cfg_load_builtin("x");
  ASSERT_EQ(cfg_count, 30);
  EXPECT_STREQ(cfg_table[29].key, "display_primary");

  cfg_reset();
  app_output_secondary = 1;  // no token
  cfg_load_builtin("x");
  ASSERT_EQ(cfg_count, 30);
  EXPECT_STREQ(cfg_table[29].key, "display_secondary");
  EXPECT_STREQ(cfg_table[29].value, "output");
  EXPECT_EQ(cfg_get_int("fps_max"), 60);
  EXPECT_STREQ(cfg_get("replay"), "timeline_marvolen.ctl");
}

TEST_F(Cfg, SetupDefaultsAppend) {
  cfg_add_line("first");
  cfg_setup_defaults();
  // The 14 defaults go behind the existing record, so under the first-match rule a line added
  // earlier overrides them.
  EXPECT_EQ(cfg_count, 15);
  EXPECT_STREQ(cfg_table[1].key, "log");
  EXPECT_STREQ(cfg_get("resolution"), "800x600");
  EXPECT_STREQ(cfg_get("replay"), "welcome.crs");
}

TEST_F(Cfg, FillWithoutIniFile) {
  testsup::ScratchDir dir;
  cfg_fill("sormandelix.ini");
  // One display line, 29 built-in lines and "%config". Here the display line comes first, while
  // cfg_load_builtin alone puts it last; that order decides which duplicate wins.
  ASSERT_EQ(cfg_count, 31);
  EXPECT_STREQ(cfg_table[0].key, "display_secondary");
  EXPECT_STREQ(cfg_table[1].key, "fastquit");
  EXPECT_STREQ(cfg_table[30].key, "%config");
  EXPECT_STREQ(cfg_table[30].value, "sormandelix.ini");
  EXPECT_STREQ(cfg_file_name, "sormandelix.ini");
}

// The acceptance: the ini overrides a built-in line but not a display token.
TEST_F(Cfg, IniOverridesBuiltinButNotDisplayToken) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini",
                      "# saved by setup\r\n"
                      "fps_max=30\r\n"
                      "\r\n"
                      "display_secondary=gui\r\n"
                      "; comment\n"
                      "MIDI_IN = 2\n"
                      "last_without_lf");
  app_windowed = 0;
  app_output_secondary = 1;
  cfg_fill("sormandelix.ini");
  EXPECT_EQ(cfg_get_int("fps_max"), 30);                 // ini before the built-in 60
  EXPECT_STREQ(cfg_get("display_secondary"), "output");  // the token's line came first
  EXPECT_EQ(cfg_get_int("midi_in"), 2);
  EXPECT_EQ(cfg_has("last_without_lf"), 1);
  EXPECT_EQ(cfg_get_int("res_x"), 1280);
  EXPECT_STREQ(cfg_table[cfg_count - 1].key, "%config");
  // The ini gives four records: fps_max, display_secondary, midi_in and last_without_lf. Its two
  // comments and the blank line give none, so the carriage return must be stripped before the test
  // for an empty line.
  EXPECT_EQ(cfg_count, 1 + 4 + 29 + 1);
}

// An editor that saves UTF-8 with a byte-order mark: the mark is not part of the first key.
TEST_F(Cfg, IniWithByteOrderMarkKeepsItsFirstLine) {
  testsup::ScratchDir dir;
  // The literal is split after the mark because a hex escape takes in every hex digit that
  // follows, and the "f" of fps_max would be one.
  testsup::write_file("sormandelix.ini", "\xEF\xBB\xBF" "fps_max=30\r\nmidi_in=2\r\n");
  cfg_fill("sormandelix.ini");
  EXPECT_EQ(cfg_get_int("fps_max"), 30);
  EXPECT_EQ(cfg_get_int("midi_in"), 2);
  EXPECT_EQ(index_of("fps_max"), 1);  // right after the display token's line
}

// A light test run leaves the built-in source lines out; the ini's own source line and every
// other built-in line stay.
TEST_F(Cfg, FillWithoutBuiltinSources) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini", "source_noise\n");
  // The switch is a global that cfg_reset is not relied on to clear, so it is put back right after
  // the fill, before any check can end the test.
  cfg_builtin_without_sources = 1;
  cfg_fill("sormandelix.ini");
  cfg_builtin_without_sources = 0;
  // One display line, one ini line, 29 built-in lines less the 12 sources, and "%config" make 20.
  EXPECT_EQ(cfg_count, 1 + 1 + 29 - 12 + 1);
  EXPECT_EQ(cfg_has("source_noise"), 1);
  EXPECT_EQ(cfg_has("source_zq-3d"), 0);
  EXPECT_EQ(cfg_has("source_genetron"), 0);
  EXPECT_EQ(cfg_get_int("res_x"), 1280);
  EXPECT_STREQ(cfg_get("picblur_dir"), "marvolen");
  EXPECT_STREQ(cfg_table[cfg_count - 1].key, "%config");
  // The next fill has them again.
  cfg_reset();
  cfg_fill("sormandelix.ini");
  EXPECT_EQ(cfg_has("source_zq-3d"), 1);
}

TEST_F(Cfg, IniWithWindowedToken) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini", "display_primary=gui\n");
  app_windowed = 1;
  cfg_fill("sormandelix.ini");
  EXPECT_STREQ(cfg_get("display_primary"), "output");
  EXPECT_EQ(cfg_has("gui_windowed"), 1);
}

TEST_F(Cfg, IniLongKeyIsCut) {
  testsup::ScratchDir dir;
  std::string key(70, 'x');
  // The key is too long but the 200-character value is within its 255, so the record is shortened
  // and not refused.
  testsup::write_file("sormandelix.ini", key + "=" + std::string(200, '9') + "\n");
  cfg_fill("sormandelix.ini");
  int i = index_of(std::string(63, 'x').c_str());
  ASSERT_GE(i, 0);
  EXPECT_EQ(std::strlen(cfg_table[i].key), 63u);
  EXPECT_EQ(std::strlen(cfg_table[i].value), 200u);
  EXPECT_EQ(cfg_table[i + 1].key[0], 'f');  // the next record is intact ("fastquit")
  EXPECT_STREQ(cfg_table[i + 1].key, "fastquit");
}

// Lines past the room are dropped, the first dropped key is named on standard error even
// without "log", and the lines a long file holds before that all count.
TEST_F(Cfg, TooManyIniLinesKeepBuiltinAndConfig) {
  testsup::ScratchDir dir;
  std::string ini;
  const int room = cfg_capacity - 31;  // 1 display line, 29 built-in lines, "%config"
  for (int i = 0; i < room + 20; ++i) ini += "line" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  testsup::write_file("sormandelix.ini", ini);
  int mark = log_count();
  testing::internal::CaptureStderr();
  cfg_fill("sormandelix.ini");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(cfg_count, cfg_capacity);
  EXPECT_STREQ(cfg_table[cfg_capacity - 1].key, "%config");
  EXPECT_STREQ(cfg_table[cfg_capacity - 1].value, "sormandelix.ini");
  // The last 30 places are the 29 built-in lines and "%config". Room for them is held back while
  // the ini is read, so a long ini can't crowd them out.
  EXPECT_STREQ(cfg_table[cfg_capacity - 30].key, "fastquit");
  EXPECT_STREQ(cfg_table[cfg_capacity - 2].key, "timeline");
  EXPECT_EQ(cfg_has(("line" + std::to_string(room - 1)).c_str()), 1);
  EXPECT_EQ(cfg_has(("line" + std::to_string(room)).c_str()), 0);
  EXPECT_EQ(cfg_get_int("line0"), 0);
  // Of the room + 20 lines, those numbered 0 to room - 1 fit, so 20 are dropped and the first of
  // them is "line" plus room.
  const std::string warning = "too many lines, 20 ignored from \"line" + std::to_string(room) + "\" on";
  EXPECT_NE(err.find(warning), std::string::npos) << err;
  auto lines = testsup::log_lines_since(mark);
  int warnings = 0;
  for (const auto& l : lines)
    if (l.find(warning) != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1);
}

// A "sormandelix.ini" that is refused (a FIFO, a folder, a file over 64 MB) leaves the built-in
// show to start as without one: its line reaches standard error, once, though "log" is unknown
// then. A missing file is no refusal: nothing is said.
TEST_F(Cfg, RefusedIniIsNamedOnStderr) {
  const struct {
    const char* kind;
    const char* line;  // on standard error, or empty for none
  } cases[] = {
      {"fifo", "! sormandelix.ini is a FIFO, not a file - not read\n"},
      {"folder", "! sormandelix.ini is a folder, not a file - not read\n"},
      {"huge", "! sormandelix.ini holds 67108865 bytes, more than the 67108864 it may - not read\n"},
      {"missing", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    testsup::ScratchDir dir;
    const std::string kind = c.kind;
    // A plain blocking open of a FIFO without a writer would wait for ever, so the kind of file
    // has to be found out without one.
    if (kind == "fifo") { ASSERT_EQ(::mkfifo("sormandelix.ini", 0600), 0); }
    if (kind == "folder") { ASSERT_EQ(::mkdir("sormandelix.ini", 0700), 0); }
    if (kind == "huge") {
      testsup::write_file("sormandelix.ini", "log\n");
      // Stretches the file to 67108865 bytes, one over the limit, without writing them. The "log"
      // line at its start would show up in the store if part of a refused file were read.
      ASSERT_EQ(::truncate("sormandelix.ini", (int64_t{64} << 20) + 1), 0);
    }
    cfg_reset();
    testing::internal::CaptureStderr();
    cfg_fill("sormandelix.ini");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, c.line);
    EXPECT_EQ(cfg_has("log"), 0);
    EXPECT_STREQ(cfg_get("replay"), "timeline_marvolen.ctl");  // the built-in lines
  }
}

// A setup of a few hundred lines keeps the switches that follow them.
TEST_F(Cfg, LongIniKeepsItsLastLines) {
  testsup::ScratchDir dir;
  std::string ini;
  // Each pass writes a comment and a setting. Comments take no record, so 800 lines of text use
  // only 400 places and the three switches after them still fit.
  for (int i = 0; i < 400; ++i) ini += "# note " + std::to_string(i) + "\nmidi_cc" + std::to_string(i) + "=1\n";
  ini += "log\nsaveavi\navi_dir=Out\n";
  testsup::write_file("sormandelix.ini", ini);
  testing::internal::CaptureStderr();
  cfg_fill("sormandelix.ini");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(cfg_has("log"), 1);
  EXPECT_EQ(cfg_has("saveavi"), 1);
  EXPECT_STREQ(cfg_get("avi_dir"), "Out");
  EXPECT_EQ(err.find("too many lines"), std::string::npos);
}

TEST_F(Cfg, LogKeyCopiesToStderr) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini", "log\n");
  cfg_fill("sormandelix.ini");
  EXPECT_EQ(cfg_has("log"), 1);
  testing::internal::CaptureStderr();
  log_msg("stderr copy %d", 42);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("stderr copy 42"), std::string::npos);
  // After a reset and a fill that finds no "log" line, the copy to standard error must be off
  // again.
  cfg_reset();
  cfg_fill("sormandelix.ini.absent");
  testing::internal::CaptureStderr();
  log_msg("no copy %d", 43);
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("no copy 43"), std::string::npos);
}

TEST_F(Cfg, DumpLogsEveryRecord) {
  cfg_add_line("a=1");
  cfg_add_line("b");
  cfg_remove("b");
  int mark = log_count();
  cfg_dump();
  auto lines = testsup::log_lines_since(mark);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "INI: a 1");
  // A removed record is still logged. Its key and value are both empty, which leaves just the two
  // separating blanks.
  EXPECT_EQ(lines[1], "INI:  ");
}
