// The combo table: reading .cmb text, loading a folder of combos, saving one and reading it
// back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "gfx/picture.h"
#include "gfx/tga_writer.h"
#include "core/globals.h"
#include "posteffects/combo/combo_file.h"
#include "posteffects/posteffects.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
// Checks how combos get from .cmb text into the table and back to disk. The reader is tested on
// text in memory; the other tests write small files into a scratch folder, load the whole folder
// and look at rows, icons, labels and log lines. Saving is checked by the bytes written and by
// loading them again. Settings blocks are compared as the text lines pe_write_block gives for
// them. The callbacks gather their lines in file-level variables, which have to be cleared before
// each use.
std::string lines_text;
// The writer's callback gets only the line and no context pointer, so the text is gathered in a
// global. The added newline ends every line, which the tests rely on when they split the text
// again.
void collect(const char* line) {
  lines_text += line;
  lines_text += '\n';
}
std::string lines_of(const pe_settings& b) {
  lines_text.clear();
  pe_write_block(&b, collect);
  return lines_text;
}

std::vector<std::string> read_lines;
// Adds to what is already there, so a test clears read_lines before it calls the reader.
void keep_line(void*, const char* line) { read_lines.emplace_back(line); }

class ComboTable : public ::testing::Test {
 protected:
  void SetUp() override {
    w_ = screen_width;
    h_ = screen_height;
    screen_width = 64;
    screen_height = 32;
    // With no pack open, the loads have to find the loose files the tests write below dat/.
    pack_close();
    src_pfx_stages_alloc(pe_block_size);
    for (int s = 0; s < 4; ++s) src_pfx_stage_reset(s);
    std::filesystem::create_directories("dat/sormandelix/combos");
    std::filesystem::create_directories("dat/sormandelix/gui");
  }
  void TearDown() override {
    combo_release();
    pe_release();
    screen_width = w_;
    screen_height = h_;
  }
  static void put(const std::string& name, const std::string& text) {
    testsup::write_file("dat/sormandelix/combos/" + name, text);
  }
  static pe_settings defaults() {
    pe_settings b;
    // Zeroes whatever pe_settings_defaults may leave alone, so two default blocks start from the
    // same bytes.
    std::memset(&b, 0, sizeof b);
    pe_settings_defaults(&b);
    return b;
  }
  // A member, so the scratch folder is there before SetUp makes the relative dat/ folders, and
  // stays until TearDown is done.
  testsup::ScratchDir dir_;
  int32_t w_ = 0, h_ = 0;
};

TEST_F(ComboTable, ReaderGrammar) {
  combo_header h;
  // 200 characters: the reader hands over a long line in pieces of at most 127, here 127 and 73.
  const std::string long_line = "gray," + std::string(195, 'x');
  // Covers blanks around key and value, skipped comment and empty lines, a repeated key and an
  // unknown $ key. The literal is split after \x0f because the b of blur is a hex digit and would
  // become part of the escape.
  const std::string text = "  $combo_name , my combo \r\n$combo_desc,first, second\r\n# comment\r\n;x\r\n\r\n" +
                           long_line + "\r\nnega,on\r\n$combo_pos,<free>\r\n$combo_pos,12\r\n$other,1\r\n"
                           "$combo_icon,i.tga\x0f" "blur,on\r\n";
  read_lines.clear();
  combo_read_text(text.data(), static_cast<int32_t>(text.size()), &h, keep_line, nullptr);
  EXPECT_STREQ(h.name, "MY COMBO");
  EXPECT_STREQ(h.description, "first");
  EXPECT_EQ(h.pos, 12);  // the last of a key given twice
  EXPECT_STREQ(h.icon, "i.tga");
  // The two pieces of the long line and nega,on. The $ lines, even the unknown one, don't reach
  // the callback.
  ASSERT_EQ(read_lines.size(), 3u);  // nothing after the 0x0F byte
  EXPECT_EQ(read_lines[0].size(), 127u);
  EXPECT_EQ(read_lines[1].size(), 73u);
  EXPECT_EQ(read_lines[2], "nega,on");

  struct pos_case {
    const char* value;
    // The reader passes 450 and -3 on as they stand; turning away a row outside the table is left
    // to the load.
    int32_t want;
  } cases[] = {{"<free>", combo_pos_free}, {"12", 12}, {"450", 450}, {"-3", -3}, {"abc", 0}};
  for (const auto& c : cases) {
    const std::string t = std::string("$combo_pos,") + c.value;
    combo_read_text(t.data(), static_cast<int32_t>(t.size()), &h, nullptr, nullptr);
    EXPECT_EQ(h.pos, c.want) << c.value;
  }
  // Names and descriptions are cut to 63 characters.
  const std::string t = "$combo_name," + std::string(100, 'a') + "\n$combo_desc," + std::string(90, 'b');
  combo_read_text(t.data(), static_cast<int32_t>(t.size()), &h, nullptr, nullptr);
  EXPECT_EQ(std::string(h.name), std::string(63, 'A'));
  EXPECT_EQ(std::string(h.description), std::string(63, 'b'));
}

TEST_F(ComboTable, EmptyFolderKeepsTheDefaultsInTheDefRow) {
  combo_load_all();
  EXPECT_EQ(combo_count, 0);
  for (int r = 0; r < combo_rows; ++r) EXPECT_EQ(combo_table[r].used, 0);
  // The def row has settings after every load but doesn't count as used, so apply,def works while
  // combo_count stays 0.
  ASSERT_NE(combo_table[combo_def_row].settings, nullptr);
  EXPECT_EQ(combo_table[combo_def_row].used, 0);
  EXPECT_EQ(lines_of(*combo_table[combo_def_row].settings), lines_of(defaults()));
}

// A folder of more combos than rows: the table fills, the rest are counted in one line and not
// read (the folder is listed once, not once per file).
TEST_F(ComboTable, FilesPastTheTableAreCountedAndSkipped) {
  // 462 files for 450 rows leave 12 over. The zero-padded numbers make name order equal number
  // order, so file i lands in row i.
  for (int i = 0; i < combo_rows + 12; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "c%04d.cmb", i);
    put(name, "$combo_name,n" + std::to_string(i) + "\r\ninit\r\n");
  }
  // A folder whose name ends in .cmb. If it were taken for a combo, the log would count 13.
  std::filesystem::create_directories("dat/sormandelix/combos/folder.cmb");
  const int mark = log_count();
  combo_load_all();
  EXPECT_EQ(combo_count, combo_rows);
  EXPECT_STREQ(combo_table[0].name, "N0");
  EXPECT_STREQ(combo_table[combo_rows - 1].name, ("N" + std::to_string(combo_rows - 1)).c_str());
  EXPECT_TRUE(testsup::log_has_since(mark, "> combos < 12 files past the table's 450 rows skipped"));
  EXPECT_FALSE(testsup::log_has_since(mark, "error loading"));
}

TEST_F(ComboTable, SlotRequestsIconsAndInheritance) {
  // Listed by name: a..g.
  put("a.cmb", "$combo_name,first\r\n$combo_pos,12\r\ninit\r\ngray,on\r\nblur,on\r\n");
  // The settings carry over from the file read before, so b shows a's gray and blur besides its
  // own nega. A file with init starts from the defaults instead.
  put("b.cmb", "$combo_pos,<free>\r\n$combo_icon,icon_b.tga\r\nnega,on\r\n");  // no init: inherits
  put("c.cmb", "$combo_pos,12\r\ninit\r\n");                                     // 12 taken
  put("d.cmb", "$combo_pos,450\r\ninit\r\n");
  put("e.cmb", "$combo_pos,-3\r\ninit\r\n");
  put("f.cmb", "init\r\nstrobo,on\r\n");  // no header lines
  put("g.cmb", "$combo_pos,3\r\n$combo_icon,../../../x.tga\r\ninit\r\n");
  std::vector<uint8_t> px(64 * 24 * 4, 0);
  // Pixels are stored blue, green, red, alpha. The red picture has 0 in its first byte and the
  // blue icon 99, which is how icon_byte0 tells them apart.
  for (size_t i = 0; i < px.size(); i += 4) px[i + 2] = 200;  // red no-icon picture
  ASSERT_EQ(tga_save("sormandelix/gui/wpe_combo_noicon.tga", px.data(), 64, 24, 2, true), 0);
  std::vector<uint8_t> ib(8 * 4 * 4, 0);
  for (size_t i = 0; i < ib.size(); i += 4) ib[i] = 99;  // blue 8 x 4 icon
  ASSERT_EQ(tga_save("sormandelix/combos/icon_b.tga", ib.data(), 8, 4, 2, true), 0);

  combo_load_all();
  // Seven files, four rows. c asks for a row already taken, d and e for rows outside 0..449, and
  // all three are dropped, not moved to a free row. b and f take the first free rows, 0 and 1.
  EXPECT_EQ(combo_count, 4);
  struct row_case {
    int row;
    const char* name;
    bool gray, blur, nega, strobo;
    int32_t icon_w;
    uint8_t icon_byte0;  // blue of the first pixel
  } rows[] = {{12, "FIRST", true, true, false, false, 64, 0},
              {0, "", true, true, true, false, 8, 99},
              {1, "", false, false, false, true, 64, 0},
              {3, "", false, false, false, false, 64, 0}};
  for (const auto& c : rows) {
    const combo_slot& s = combo_table[c.row];
    ASSERT_EQ(s.used, 1) << c.row;
    ASSERT_NE(s.settings, nullptr);
    EXPECT_STREQ(s.name, c.name);
    EXPECT_EQ(s.settings->gray != 0, c.gray) << c.row;
    EXPECT_EQ(s.settings->blur != 0, c.blur) << c.row;
    EXPECT_EQ(s.settings->nega != 0, c.nega) << c.row;
    EXPECT_EQ(s.settings->strobo != 0, c.strobo) << c.row;
    // None of the files sets zoom; each loaded row has it at 100.
    EXPECT_EQ(s.settings->zoom, 100) << c.row;
    EXPECT_EQ(s.icon.width, c.icon_w) << c.row;
    ASSERT_NE(s.icon.pixels, nullptr);
    EXPECT_EQ(s.icon.pixels[0], c.icon_byte0) << c.row;
    EXPECT_EQ(s.label.pixels, nullptr);  // no GUI: no label
  }
  EXPECT_EQ(combo_table[2].used, 0);
  // The def row holds the last file read (g); the stages and the live block are untouched.
  ASSERT_NE(combo_table[combo_def_row].settings, nullptr);
  EXPECT_EQ(combo_table[combo_def_row].settings->zoom, 100);
  EXPECT_EQ(pe_combo_state[0].fade_time, 5);
}

TEST_F(ComboTable, UnreadableFileIsLoggedAndSkipped) {
  put("a.cmb", "init\r\ngray,on\r\n");
  // A link to nothing is listed with the folder but can't be opened.
  std::filesystem::create_symlink("missing-target", "dat/sormandelix/combos/b.cmb");
  const int mark = log_count();
  combo_load_all();
  EXPECT_TRUE(testsup::log_has_since(mark, "> error loading sormandelix/combos/b.cmb combo"));
  EXPECT_EQ(combo_count, 1);
}

TEST_F(ComboTable, LabelsOnlyWithAGui) {
  put("a.cmb", "$combo_name,ab\r\ninit\r\n");
  const uint8_t keep = gui_present;
  gui_present = 1;
  combo_load_all();
  // Put back before the first ASSERT, which would leave the test early and keep the GUI flag set
  // for later tests.
  gui_present = keep;
  const image& l = combo_table[0].label;
  ASSERT_NE(l.pixels, nullptr);
  EXPECT_EQ(l.kind, 1);
  EXPECT_EQ(l.height, 7);
  EXPECT_GT(l.width, 0);
  int ink = 0;
  // A label has one byte per pixel; 255 is text.
  for (int i = 0; i < l.width * l.height; ++i) ink += l.pixels[i] == 255;
  EXPECT_GT(ink, 0);
}

std::vector<std::string> combo_files(const char* ext) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator("dat/sormandelix/combos"))
    if (e.path().extension() == ext) out.push_back(e.path().string());
  // A directory iterator gives no fixed order, and the tests use the entries by index.
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(ComboTable, SaveWritesTheFileAndTheIconAndReloadsTheSameBlock) {
  combo_load_all();
  pe_settings* st = reinterpret_cast<pe_settings*>(stage_blocks[2]);
  pe_parse_line("gray,on", st, 2);
  pe_parse_line("mosaic_size,17", st, 2);
  pe_parse_line("pipeline,gray,40,50", st, 2);
  // Stage and live block hold the same settings, so the comparison with the stage's lines doesn't
  // depend on which of them is saved.
  std::memcpy(&pe_live_block, st, sizeof *st);
  image icon{};
  ASSERT_TRUE(img_alloc32(&icon, 64, 24));
  // The green byte counts the pixels, modulo 256, so pixel 10 of the reloaded icon must read 10.
  for (int i = 0; i < 64 * 24; ++i) icon.pixels[i * 4 + 1] = static_cast<uint8_t>(i);
  const int mark = log_count();
  const int32_t row = combo_save(2, "night", "slow, grey", &icon);
  // Both saves must keep their own files even with equal times, hence two .cmb and two .tga files
  // below.
  const int32_t row2 = combo_save(2, "night", "again", &icon);  // the same second
  img_free(&icon);
  ASSERT_EQ(row, 0);
  ASSERT_EQ(row2, 1);
  EXPECT_STREQ(combo_table[0].name, "NIGHT");
  EXPECT_STREQ(combo_table[0].description, "SLOW, GREY");

  const auto cmbs = combo_files(".cmb");
  const auto tgas = combo_files(".tga");
  ASSERT_EQ(cmbs.size(), 2u);
  ASSERT_EQ(tgas.size(), 2u);
  EXPECT_TRUE(testsup::log_has_since(mark, "> COMBO SAVE < " + cmbs[0]));
  EXPECT_TRUE(testsup::log_has_since(mark, "> COMBO SAVE < " + cmbs[1]));
  for (const auto& f : cmbs) {
    const std::string text = testsup::read_file(f);
    EXPECT_EQ(text.rfind("$combo_name,NIGHT\r\n$combo_desc,", 0), 0u) << f;
    const std::string body = lines_of(*st);
    std::string crlf;
    // The file uses CRLF while lines_of gives bare newlines, so the expected body is converted
    // first.
    for (char c : body) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_NE(text.find("\r\ninit\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - crlf.size()), crlf) << f;
    size_t lf = 0;
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') {
        ++lf;
        EXPECT_EQ(text[i - 1], '\r');
      }
    // The four extra lines are name, description, icon and init. No position is written, so a
    // saved combo takes a free row at the next load.
    EXPECT_EQ(lf, 4 + std::count(body.begin(), body.end(), '\n'));
  }
  int status = -1;
  // Needs ImageMagick's identify on the path; an outside reader checks the icon file, not the code
  // that wrote it.
  const std::string id = testsup::run_command("identify -format '%w %h %[channels]' " + tgas[0], &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(id.substr(0, 6), "64 24 ");
  EXPECT_NE(id.find("rgb"), std::string::npos) << id;
  EXPECT_EQ(id.find("rgba"), std::string::npos) << id;  // three channels, no alpha

  // Read back: the block the chain reads from the stage's own lines, its zoom byte aside (a
  // few defaults, such as a kaleido size beyond this small frame, read back clamped).
  pe_settings want = defaults();
  {
    const std::string body = lines_of(*st);
    size_t pos = 0;
    while (pos < body.size()) {
      const size_t end = body.find('\n', pos);
      pe_parse_line(body.substr(pos, end - pos).c_str(), &want, 0);
      pos = end + 1;
    }
  }
  // The loader gives every row this zoom, whatever the lines say, so the expected block gets it
  // too.
  want.zoom = 100;
  combo_load_all();
  EXPECT_EQ(combo_count, 2);
  ASSERT_EQ(combo_table[0].used, 1);
  EXPECT_EQ(lines_of(*combo_table[0].settings), lines_of(want));
  EXPECT_STREQ(combo_table[0].name, "NIGHT");
  EXPECT_EQ(combo_table[0].icon.width, 64);
  EXPECT_EQ(combo_table[0].icon.pixels[4 * 10 + 1], 10);
  // In memory the whole upper-cased description was kept until the reload.
  EXPECT_STREQ(combo_table[0].description, "SLOW");  // the reader stops at the comma
}

// An icon that cannot be written is reported, and the combo saved without naming it: the next
// start gives the row the no-icon picture instead of looking for a file that is not there.
TEST_F(ComboTable, AnIconThatCannotBeWrittenIsReportedAndNotNamed) {
  combo_load_all();
  const auto writer = combo_icon_writer;
  // Any result but 0 counts as a failed write. The lambda captures nothing, so it can stand in for
  // the plain function pointer.
  combo_icon_writer = [](const char*, const uint8_t*, int32_t, int32_t, int, bool) { return 1; };
  const int mark = log_count();
  const int32_t row = combo_save(0, "dim", "", nullptr);
  // Restored before the ASSERTs, so a failure can't leave the failing writer in place for other
  // tests.
  combo_icon_writer = writer;
  ASSERT_EQ(row, 0);
  const auto cmbs = combo_files(".cmb");
  ASSERT_EQ(cmbs.size(), 1u);
  EXPECT_TRUE(combo_files(".tga").empty());
  // Icon and combo share one stem, so cutting the four characters of .cmb gives the name expected
  // in the error line.
  const std::string stem = cmbs[0].substr(0, cmbs[0].size() - 4);
  EXPECT_TRUE(testsup::log_has_since(mark, "ERROR (combo_save) >> can't create " + stem + ".tga file"));
  EXPECT_TRUE(testsup::log_has_since(mark, "> COMBO SAVE < " + cmbs[0]));
  const std::string text = testsup::read_file(cmbs[0]);
  // The icon line is still written, with an empty value.
  EXPECT_NE(text.find("\r\n$combo_icon,\r\n"), std::string::npos) << text.substr(0, 120);
  combo_load_all();
  ASSERT_EQ(combo_table[0].used, 1);
  EXPECT_STREQ(combo_table[0].name, "DIM");
  // No no-icon file is written in this test, yet the row gets a picture of 64 x 24.
  EXPECT_EQ(combo_table[0].icon.width, 64);
  EXPECT_EQ(combo_table[0].icon.height, 24);
}

TEST_F(ComboTable, SaveRefusals) {
  combo_load_all();
  EXPECT_EQ(combo_save(0, "", "x", nullptr), -1);  // no name: nothing
  // A folder that can't be written: logged, and the row stays free.
  std::filesystem::remove_all("dat/sormandelix/combos");
  // An ordinary file under the folder's name makes every create below it fail.
  testsup::write_file("dat/sormandelix/combos", "a file where the folder goes");
  int mark = log_count();
  EXPECT_EQ(combo_save(0, "n", "", nullptr), -1);
  EXPECT_TRUE(testsup::log_has_since(mark, "ERROR (combo_save) >> can't create dat/sormandelix/combos/vexa-"));
  EXPECT_EQ(combo_table[0].used, 0);
  // A full table.
  for (int r = 0; r < combo_rows; ++r) combo_table[r].used = 1;
  mark = log_count();
  EXPECT_EQ(combo_save(0, "n", "", nullptr), -1);
  EXPECT_TRUE(testsup::log_has_since(mark, "ERROR (combo_save) >> maximum 450 combos"));
  // Takes the hand-set flags back before TearDown releases the table.
  for (int r = 0; r < combo_rows; ++r) combo_table[r].used = 0;
}
}  // namespace

namespace {
// The generated demo combos (loose files of a full build; absent where the data comes from
// another build).
TEST_F(ComboTable, DemoCombosLoadWithTheirIcons) {
  const std::string demo = testsup::build_dir() + "/dat/sormandelix/combos";
  if (!std::filesystem::is_directory(demo)) GTEST_SKIP() << "no demo combos in " << demo;
  // SetUp made an empty combos folder; it is replaced by a copy, so the test works on the scratch
  // files and not on the build's own.
  std::filesystem::remove_all("dat/sormandelix/combos");
  std::filesystem::copy(demo, "dat/sormandelix/combos", std::filesystem::copy_options::recursive);
  // A stand-by picture of the normal icon size, so the size checks below also hold for a combo
  // that names no icon.
  std::vector<uint8_t> px(64 * 24 * 4, 0);
  ASSERT_EQ(tga_save("sormandelix/gui/wpe_combo_noicon.tga", px.data(), 64, 24, 2, true), 0);
  const int mark = log_count();
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(demo)) files += e.path().extension() == ".cmb";
  combo_load_all();
  EXPECT_GE(files, 8);
  // A file asking for a taken or impossible row would be dropped and leave the count short.
  EXPECT_EQ(combo_count, files);  // no two files ask for one row
  EXPECT_FALSE(testsup::log_has_since(mark, "error loading"));
  int unnamed = 0;
  for (int r = 0; r < combo_rows; ++r) {
    const combo_slot& s = combo_table[r];
    if (!s.used) continue;
    unnamed += s.name[0] == 0;
    EXPECT_EQ(s.icon.width, 64) << r;
    EXPECT_EQ(s.icon.height, 24) << r;
    // Only effects the chain runs: every combo changes a frame.
    int active = 0;
    // Entries of the effect table may lack either function, so both pointers are tested before
    // active is called.
    for (const pe_effect& fx : pe_effects) active += fx.active && fx.process && fx.active(s.settings);
    EXPECT_GT(active, 0) << r << " " << s.name;
  }
  EXPECT_EQ(unnamed, 1);  // the file without header lines
}
}  // namespace
