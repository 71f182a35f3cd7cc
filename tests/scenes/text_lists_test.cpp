// The text sources' list lines: fields, options and their defaults, comments, the 128-entry
// table, refused names outside the sources' folders, and cut fields.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/log.h"
#include "tests/scenes/text_fixture.h"

namespace {
// Checks how list lines become text entries, first in the parser alone and then through the banner
// and poemviz sources. The parser tests compare one filled text_entry field by field. The file
// tests write lists, texts and fonts under a scratch dat/ folder, send SRC_MSG_INIT or
// SRC_MSG_LOAD_LINE, and read the global entry tables and their counts. Log checks take a mark
// before the message is sent, so only lines written after it count.
struct line_case {
  const char* line;
  int result;
  char key;
  const char* path;
  const char* name;
  const char* font;
  int32_t size;
  float spacing, shift;
  uint8_t unicode;
};

// A line that names no font has its text set in the default one.
constexpr const char* kDefault = "fonts/default.ttf";

// The cases show the rules together: the key is upper-cased, the name defaults to the path, a
// later option overrides an earlier one, and a font name gets the fonts/ folder in front. Size 0
// means that no usable size was given. A line without a file name is accepted but leaves path,
// name and font empty, so the default font goes only to lines that name a file.
TEST(TextLists, LineFields) {
  const line_case cases[] = {
      {"a hello.txt", 0, 'A', "banner/hello.txt", "banner/hello.txt", kDefault, 0, 1.1f, 1.6f, 0},
      // Two blanks make an empty field: the options end there.
      {"x text.txt  name=t", 0, 'X', "banner/text.txt", "banner/text.txt", kDefault, 0, 1.1f, 1.6f, 0},
      {"k t.txt size=48 size=20", 0, 'K', "banner/t.txt", "banner/t.txt", kDefault, 20, 1.1f, 1.6f, 0},
      {"k t.txt name=a=b", 0, 'K', "banner/t.txt", "a", kDefault, 0, 1.1f, 1.6f, 0},
      {"7 t.txt font=cour.ttf spacing=0.5 shift=2 unicode", 0, '7', "banner/t.txt", "banner/t.txt",
       "fonts/cour.ttf", 0, 0.5f, 2.0f, 1},
      // "fontsize=" holds no "font=": the size test takes it.
      {"q t.txt fontsize=30 size=x spacing=nan", 0, 'Q', "banner/t.txt", "banner/t.txt", kDefault, 0, 0.0f, 1.6f, 0},
      {"q t.txt fontsize=30", 0, 'Q', "banner/t.txt", "banner/t.txt", kDefault, 30, 1.1f, 1.6f, 0},
      // The size is the leading digits: a sign is none, so a negative size is 0.
      {"q t.txt size=-5", 0, 'Q', "banner/t.txt", "banner/t.txt", kDefault, 0, 1.1f, 1.6f, 0},
      {"q t.txt size=+7", 0, 'Q', "banner/t.txt", "banner/t.txt", kDefault, 0, 1.1f, 1.6f, 0},
      {"q t.txt size=12px", 0, 'Q', "banner/t.txt", "banner/t.txt", kDefault, 12, 1.1f, 1.6f, 0},
      {"", 0, 0, "", "", "", 0, 1.1f, 1.6f, 0},
      {"z", 0, 'Z', "", "", "", 0, 1.1f, 1.6f, 0},
      {"k ../x.txt", -1, 'K', "", "", "", 0, 1.1f, 1.6f, 0},
      {"k /etc/passwd", -1, 'K', "", "", "", 0, 1.1f, 1.6f, 0},
      {"k \\x.txt", -1, 'K', "", "", "", 0, 1.1f, 1.6f, 0},
      {"k c:x.txt", -1, 'K', "", "", "", 0, 1.1f, 1.6f, 0},
      {"k t.txt font=../f.ttf", -1, 'K', "banner/t.txt", "banner/t.txt", "", 0, 1.1f, 1.6f, 0},
      // An empty font name is no font: the default.
      {"k t.txt font= size=9", 0, 'K', "banner/t.txt", "banner/t.txt", kDefault, 9, 1.1f, 1.6f, 0},
  };
  for (const line_case& c : cases) {
    SCOPED_TRACE(c.line);
    // A new zeroed entry for each line, so no field can carry over from the case before.
    text_entry e{};
    EXPECT_EQ(text_list_parse(c.line, "banner", "> banner <", &e), c.result);
    // The key is compared for refused lines too, because it is filled in before the file name is
    // turned down.
    EXPECT_EQ(e.key, c.key);
    // After a refusal the remaining fields are not compared, so their values in the table are not
    // binding for such lines.
    if (c.result != 0) continue;
    EXPECT_STREQ(e.path, c.path);
    EXPECT_STREQ(e.name, c.name);
    EXPECT_STREQ(e.font, c.font);
    EXPECT_EQ(e.size, c.size);
    EXPECT_FLOAT_EQ(e.spacing, c.spacing);
    EXPECT_FLOAT_EQ(e.shift, c.shift);
    EXPECT_EQ(e.unicode, c.unicode);
  }
}

// Paths and fonts keep 127 characters and names 31. The folder counts towards the limit:
// "poemviz/" takes 8, which leaves 119 of the 200 letters, and "fonts/" takes 6, which leaves 121.
TEST(TextLists, LongFieldsAreCut) {
  text_entry e{};
  const std::string file(200, 'f'), name(40, 'n'), font(200, 'g');
  ASSERT_EQ(text_list_parse(("k " + file + " name=" + name + " font=" + font).c_str(), "poemviz", "x", &e), 0);
  EXPECT_EQ(std::string(e.path), ("poemviz/" + file).substr(0, 127));
  EXPECT_EQ(std::string(e.name), name.substr(0, 31));
  EXPECT_EQ(std::string(e.font), ("fonts/" + font).substr(0, 127));
  // The same entry is used again without clearing, so the parser has to overwrite the old name.
  // With no name option it is the path cut to 31 characters, 8 of folder and 23 of file.
  ASSERT_EQ(text_list_parse(("k " + file).c_str(), "poemviz", "x", &e), 0);
  EXPECT_EQ(std::string(e.name), ("poemviz/" + file).substr(0, 31));
}

using TextListFiles = TextScene;

TEST_F(TextListFiles, CommentsAndTheTableLimit) {
  // Two comment forms, one of them behind a blank. Neither may use up a table place, or entry 127
  // below would not be t127.txt.
  std::string list = "; a comment\n #x.txt also one\n";
  for (int i = 0; i < 200; ++i) list += "k t" + std::to_string(i) + ".txt\n";
  // Banner counts only entries whose text loads, so the files have to exist for the limit of 128
  // to be reached.
  for (int i = 0; i < 200; ++i) testsup::write_file("dat/banner/t" + std::to_string(i) + ".txt", "t");
  testsup::write_file("dat/banner/list.txt", list);
  banner_params b{};
  send(banner_proc, SRC_MSG_INIT, &b);
  EXPECT_EQ(banner_count, 128);
  EXPECT_STREQ(banner_entries[127].t.path, "banner/t127.txt");
  // poemviz counts its first 128 parsed lines, loaded or not.
  testsup::write_file("dat/poemviz/list.txt", list);
  poemviz_params p{};
  send(poemviz_proc, SRC_MSG_INIT, &p);
  EXPECT_EQ(poem_count, 128);
  // No text files were written for poemviz, yet its entries are counted; the loaded flag is what
  // tells them apart.
  EXPECT_EQ(poem_entries[0].t.loaded, 0);
}

TEST_F(TextListFiles, MissingListsAndTextFiles) {
  banner_params b{};
  int mark = log_count();
  // A missing list file sets init_error in the context, which send returns to the caller.
  EXPECT_EQ(send(banner_proc, SRC_MSG_INIT, &b).init_error, 1);
  EXPECT_TRUE(testsup::log_has_since(mark, "Banner: error load dat\\banner\\list.txt"));
  poemviz_params p{};
  EXPECT_EQ(send(poemviz_proc, SRC_MSG_INIT, &p).init_error, 1);
  EXPECT_TRUE(testsup::log_has_since(mark, "Poemviz: error load dat\\poemviz\\list.txt"));
  // After the failed init there are no frames for the row, and the call answers with null.
  EXPECT_EQ(poemviz_row_frames(0), nullptr);

  testsup::write_file("dat/banner/list.txt", "a gone.txt\n\nb here.txt\n");
  testsup::write_file("dat/banner/here.txt", "here");
  mark = log_count();
  EXPECT_EQ(send(banner_proc, SRC_MSG_INIT, &b).init_error, 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "> banner < error loading text file: banner/gone.txt"));
  EXPECT_TRUE(testsup::log_has_since(mark, "> banner < error loading text file: "));
  // The missing text and the empty line are both dropped, so the entry for key B moves up to index
  // 0.
  ASSERT_EQ(banner_count, 1);
  EXPECT_EQ(banner_entries[0].t.key, 'B');
  EXPECT_EQ(banner_entries[0].t.loaded, 1);

  testsup::write_file("dat/poemviz/list.txt", "a gone.txt\nb here.txt\n");
  // The poemviz text is written as UTF-16 with a byte order mark, while the banner text above is
  // plain bytes.
  testsup::write_file("dat/poemviz/here.txt", utf16("one two"));
  send(poemviz_proc, SRC_MSG_INIT, &p);
  // Unlike banner, poemviz keeps the entry whose file is missing, so the readable text stays at
  // index 1. Code that walks this table must check loaded or words first.
  ASSERT_EQ(poem_count, 2);
  EXPECT_EQ(poem_entries[0].t.loaded, 0);
  EXPECT_EQ(poem_entries[1].words != nullptr, true);
  EXPECT_EQ(poem_entries[1].word_count, 2);
}

// Lines without "font=" are legal: their texts are set in the default font, with no line
// about an unreadable font (nor about dat/ being a folder) for any of them.
TEST_F(TextListFiles, EntriesWithoutFontAreSetInTheDefaultFont) {
  testsup::write_file("dat/banner/list.txt", "a one.txt size=12\nb two.txt\nc one.txt name=c\n");
  testsup::write_file("dat/banner/one.txt", "one");
  testsup::write_file("dat/banner/two.txt", "two");
  testsup::write_file("dat/poemviz/list.txt", "a p.txt size=12\nb p.txt\n");
  testsup::write_file("dat/poemviz/p.txt", utf16("night sea"));
  // Taken once before both inits, so a log line from either source would make the list below
  // non-empty.
  const int mark = log_count();
  banner_params b{};
  EXPECT_EQ(send(banner_proc, SRC_MSG_INIT, &b).init_error, 0);
  poemviz_params p{};
  EXPECT_EQ(send(poemviz_proc, SRC_MSG_INIT, &p).init_error, 0);
  EXPECT_EQ(testsup::log_lines_since(mark), std::vector<std::string>{});
  ASSERT_EQ(banner_count, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(banner_entries[i].t.font, "fonts/default.ttf") << i;
    EXPECT_NE(banner_entries[i].picture.pixels, nullptr) << i;
  }
  ASSERT_EQ(poem_count, 2);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(poem_entries[i].word_count, 2) << i;
    // The words form a linked list, and each one carries its own rendered picture.
    for (const poem_word* w = poem_entries[i].words; w; w = w->next) EXPECT_NE(w->picture.pixels, nullptr) << i;
  }
}

TEST_F(TextListFiles, LoadLinesStayInTheirFolders) {
  // An empty list is still a valid file: init works and the table starts with no entries.
  testsup::write_file("dat/banner/list.txt", "");
  // The file outside the folder really exists, so the line is refused for its name and not because
  // nothing could be read.
  testsup::write_file("dat/x.txt", "outside");
  testsup::write_file("dat/banner/in.txt", "inside");
  banner_params b{};
  send(banner_proc, SRC_MSG_INIT, &b);
  const int mark = log_count();
  // A load line is "load," followed by an ordinary list line. The second one has a valid text and
  // fails only for its font, which shows that one bad name refuses the whole entry.
  const char* refused[] = {"load,k ../x.txt", "load,k in.txt font=../f.ttf", "load,k /x.txt", "load,k a:b"};
  for (const char* line : refused) send(banner_proc, SRC_MSG_LOAD_LINE, &b, line);
  EXPECT_EQ(banner_count, 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "> banner < name outside its folder refused: ../x.txt"));
  EXPECT_TRUE(testsup::log_has_since(mark, "> banner < name outside its folder refused: ../f.ttf"));
  // An accepted line after the refusals shows that they left the table usable; the entry lands at
  // index 0.
  send(banner_proc, SRC_MSG_LOAD_LINE, &b, "load,k in.txt font=default.ttf size=12");
  ASSERT_EQ(banner_count, 1);
  EXPECT_STREQ(banner_entries[0].t.font, "fonts/default.ttf");
  EXPECT_NE(banner_entries[0].picture.pixels, nullptr);
  poemviz_params p{};
  testsup::write_file("dat/poemviz/list.txt", "");
  send(poemviz_proc, SRC_MSG_INIT, &p);
  send(poemviz_proc, SRC_MSG_LOAD_LINE, &p, "load,k ../x.txt");
  EXPECT_EQ(poem_count, 0);
}
}  // namespace
