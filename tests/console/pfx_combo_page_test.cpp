// The COMBO page: the icon cut from the frame, save (first free slot, upper-case name, file and
// icon, the grid turned to the slot's page, a full table refused), apply to the stage shown,
// the tags and selections, delete across pages and the fade slider's lock.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "console/pfx_combo_page.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/combo/combo.h"
#include "posteffects/posteffects.h"
#include "sources/host/source_host.h"
#include "tests/console/pfx_page_fixture.h"
#include "tests/test_support.h"

namespace {
// Drives the COMBO page through injected presses and checks the combo table, the per-stage state,
// the files on disk and the drawn pixels. The test frame stores its own coordinates in its
// colours, y shifted left by 11 bits and x below it, so a cut icon tells which frame pixel it came
// from; this holds for x under 2048. The fixture points frame_target at that frame, and show()
// must place the page before press() can hit it. Slots are filled directly in the table where a
// test needs them to exist already.
uint32_t frame_px(int32_t x, int32_t y) { return 0xFF000000u | uint32_t(y) << 11 | uint32_t(x); }

TEST(PfxComboIcon, CutStaysInsideTheFrame) {
  struct c {
    int32_t fw, fh, mx, my;
    int32_t x0, y0;  // frame pixel at the icon's corner
  };
  // The corner is the mouse position held to 0 at the low end and to the frame size less 64 x 24
  // at the high end: mouse (1270, 710) in 1280 x 720 gives (1216, 696), as 1280 - 64 = 1216 and
  // 720 - 24 = 696.
  const c cases[] = {
      {1280, 720, 100, 200, 100, 200},   {1280, 720, 1270, 710, 1216, 696}, {1280, 720, 640, 480, 640, 480},
      {640, 480, 600, 470, 576, 456},    {100, 50, -5, -9, 0, 0},           {100, 50, 99, 49, 36, 26},
  };
  for (const c& k : cases) {
    std::vector<uint32_t> f(size_t(k.fw) * k.fh);
    for (int32_t y = 0; y < k.fh; ++y)
      for (int32_t x = 0; x < k.fw; ++x) f[size_t(y) * k.fw + x] = frame_px(x, y);
    image icon{};
    ASSERT_EQ(img_alloc32(&icon, 64, 24), 1);
    gui_combo_cut_icon(&icon, f.data(), k.fw, k.fh, k.mx, k.my);
    const auto* p = reinterpret_cast<const uint32_t*>(icon.pixels);
    EXPECT_EQ(p[0], frame_px(k.x0, k.y0)) << k.fw << " " << k.mx;
    // The icon's last pixel shows that the cut ends inside the frame: from corner (1216, 696) it
    // is frame pixel (1279, 719).
    EXPECT_EQ(p[23 * 64 + 63], frame_px(k.x0 + 63, k.y0 + 23)) << k.fw << " " << k.mx;
    EXPECT_EQ(p[64], frame_px(k.x0, k.y0 + 1)) << "rows one frame width apart";
    img_free(&icon);
  }
  // A frame smaller than the icon: what it holds, black beyond.
  std::vector<uint32_t> f(32 * 16, 0xFF123456u);
  image icon{};
  ASSERT_EQ(img_alloc32(&icon, 64, 24), 1);
  gui_combo_cut_icon(&icon, f.data(), 32, 16, 50, 50);
  const auto* p = reinterpret_cast<const uint32_t*>(icon.pixels);
  // Index 15 * 64 + 31 is the frame's last pixel (31, 15). The one to its right and the start of
  // row 16 lie outside the frame and must be 0, alpha included.
  EXPECT_EQ(p[15 * 64 + 31], 0xFF123456u);
  EXPECT_EQ(p[15 * 64 + 32], 0u);
  EXPECT_EQ(p[16 * 64], 0u);
  img_free(&icon);
}

class PfxComboPage : public PfxPageTest {
 protected:
  static constexpr int32_t kCol = 2, kRow = 2;
  // These initialisers run when the fixture is constructed, before SetUp replaces the globals, so
  // they hold the values TearDown puts back.
  uint32_t* keep_target = frame_target;
  uint8_t keep_present = gui_present;
  std::vector<uint32_t> frame;
  testsup::ScratchDir dir_;
  gui_window* page = nullptr;

  void SetUp() override {
    GuiSurfaceTest::SetUp();
    // Row 720 is one beyond the picture and stays zero; the loop writes coordinates into rows 0 to
    // 719.
    frame.resize(size_t(1280) * 721);
    for (int32_t y = 0; y < 720; ++y)
      for (int32_t x = 0; x < 1280; ++x) frame[size_t(y) * 1280 + x] = frame_px(x, y);
    frame_target = frame.data();
    gui_present = 1;
    // The path is relative, so it lands in the scratch folder. combo_files() needs it too, since
    // directory_iterator throws on a missing folder.
    std::filesystem::create_directories("dat/sormandelix/combos");
    stages(1280, 720);
    for (int s = 0; s < 4; ++s) pe_combo_state_reset(s);
  }
  // The page is released before the combo table it shows. frame_target goes back here because the
  // vector it points into dies with the fixture.
  void TearDown() override {
    gui_pfx_combo_release();
    combo_release();
    for (int s = 0; s < 4; ++s) pe_combo_state_reset(s);
    gui_present = keep_present;
    frame_target = keep_target;
    PfxPageTest::TearDown();
  }
  // The page is placed at the same kCol and kRow that press() adds, so tests can give positions in
  // page cells.
  void show(int32_t stage) {
    page = gui_pfx_combo_page();
    place(page, stage, kCol, kRow);
  }
  // A used slot with its own settings (nega as given) and name.
  static void fill_slot(int32_t r, uint8_t nega = 0, const char* name = "X") {
    combo_slot& s = combo_table[r];
    // Settings get an allocation per slot, so a change to one slot can't show up in another.
    ASSERT_TRUE(mem_alloc(&s.settings, sizeof(pe_settings), 1));
    pe_settings_defaults(s.settings);
    s.settings->nega = nega;
    std::snprintf(s.name, sizeof s.name, "%s", name);
    s.used = 1;
    // The count is kept by hand because this bypasses the save; the delete test compares it before
    // and after.
    ++combo_count;
  }
  // A press of a button at page cell (c, r).
  void press(int32_t c, int32_t r, int32_t dx = 4, int32_t dy = 4, bool right = false) {
    gui_input = gui_input_t{};
    gui_input.x = 8 * (kCol + c) + dx;
    gui_input.y = 8 * (kRow + r) + dy;
    (right ? gui_input.right_held : gui_input.left_held) = 1;
    (right ? gui_input.right_pressed : gui_input.left_pressed) = 1;
    gui_dispatch_input();
    // The coordinates stay as they were, so the release is dispatched over the spot that was
    // pressed.
    gui_input.left_held = gui_input.left_pressed = gui_input.right_held = gui_input.right_pressed = 0;
    gui_dispatch_input();
  }
  // The 12 reaches into the cell right of column 21: x = 8 * (2 + 21) + 12 = 196, y = 8 * (2 + 47)
  // + 4 = 396.
  void press_save() { press(21, 47, 12); }
  // Directory order is unspecified, so callers check that there is one file before using index 0.
  static std::vector<std::string> combo_files(const char* ext) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator("dat/sormandelix/combos"))
      if (e.path().extension() == ext) out.push_back(e.path().string());
    return out;
  }
};

TEST_F(PfxComboPage, SaveFillsTheFirstFreeSlotWritesFileAndIconAndTurnsThePage) {
  // Slots 0 to 49 fill page 0, which makes slot 50 the first free one and puts it on page 1.
  for (int32_t r = 0; r < 50; ++r) fill_slot(r);
  show(1);
  stage(1).gray = 1;
  std::snprintf(gui_combo_name, sizeof gui_combo_name, "test");
  std::snprintf(gui_combo_desc, sizeof gui_combo_desc, "night set");
  // The save takes the icon's place from app_input, not from the gui_input that press() fills. So
  // near the frame's corner the cut must be pushed back to (1216, 696).
  app_input.mouse_x = 1270;
  app_input.mouse_y = 710;
  press_save();
  ASSERT_EQ(combo_table[50].used, 1);
  EXPECT_STREQ(combo_table[50].name, "TEST");
  EXPECT_EQ(combo_table[50].settings->gray, 1);
  EXPECT_EQ(pe_combo_state[1].page, 1);
  // Another stage keeps its page: the turn belongs to the stage that saved.
  EXPECT_EQ(pe_combo_state[0].page, 0);
  EXPECT_STREQ(gui_combo_name, "");
  EXPECT_STREQ(gui_combo_desc, "");
  const auto* icon = reinterpret_cast<const uint32_t*>(combo_table[50].icon.pixels);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon[0] & 0xFFFFFF, frame_px(1216, 696) & 0xFFFFFF);
  EXPECT_EQ(icon[23 * 64 + 63] & 0xFFFFFF, frame_px(1279, 719) & 0xFFFFFF);

  const auto cmb = combo_files(".cmb");
  ASSERT_EQ(cmb.size(), 1u);
  const std::string text = testsup::read_file(cmb[0]);
  // rfind with position 0 can match at the start alone, so this checks that the name is the file's
  // first line.
  EXPECT_EQ(text.rfind("$combo_name,TEST\r\n", 0), 0u) << text.substr(0, 80);
  EXPECT_NE(text.find("$combo_desc,NIGHT SET\r\n"), std::string::npos);
  EXPECT_NE(text.find("$combo_pos,50\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\ngray\r\n"), std::string::npos);
  const auto tga = combo_files(".tga");
  ASSERT_EQ(tga.size(), 1u);
  int status = -1;
  // Needs ImageMagick's identify on the machine; a status other than 0 fails the test.
  const std::string id = testsup::run_command("identify -format '%w %h %[bit-depth] %[channels]' " + tga[0], &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(id.substr(0, 8), "64 24 8 ") << id;
  EXPECT_EQ(id.find("srgba"), std::string::npos) << id;  // 24-bit: no alpha channel
  // Byte 16 of a TGA header holds the bits per pixel.
  EXPECT_EQ(testsup::read_file(tga[0])[16], 24);

  // The next start finds it in slot 50.
  gui_pfx_combo_release();
  // Dropping the table first means the values checked below can come from nothing but the saved
  // file.
  combo_release();
  combo_load_all();
  ASSERT_EQ(combo_table[50].used, 1);
  EXPECT_STREQ(combo_table[50].name, "TEST");
  EXPECT_EQ(combo_table[50].settings->gray, 1);
}

TEST_F(PfxComboPage, FullTableIsRefusedAndTheNameStays) {
  for (int32_t r = 0; r < combo_rows; ++r) fill_slot(r);
  show(0);
  std::snprintf(gui_combo_name, sizeof gui_combo_name, "more");
  // The mark limits the search to lines logged by this press.
  const int mark = log_count();
  press_save();
  EXPECT_TRUE(testsup::log_has_since(mark, "ERROR (combo_save) >> maximum 450 combos"));
  EXPECT_STREQ(gui_combo_name, "more");
  EXPECT_TRUE(combo_files(".cmb").empty());
  // An empty name does nothing at all.
  gui_combo_name[0] = 0;
  // A fresh mark keeps the refusal logged above out of the check for silence.
  const int mark2 = log_count();
  press_save();
  EXPECT_TRUE(testsup::log_lines_since(mark2).empty());
}

// Every end of a save shows on the page, in the row under the entries (page row 49), not only
// in the log: an empty name, a full table, a combo file that can't be written, an icon that
// can't be written (the combo saved without it, one log line for the fault) and a save.
int (*real_icon_writer)(const char*, const uint8_t*, int32_t, int32_t, int, bool) = nullptr;
// Passes the real writer a height of -1, so its own handling of a bad size runs instead of a
// made-up return value. real_icon_writer must be set before this is installed.
int icon_of_no_height(const char* name, const uint8_t* pixels, int32_t w, int32_t, int kind, bool in_dat) {
  return real_icon_writer(name, pixels, w, -1, kind, in_dat);
}

TEST_F(PfxComboPage, EverySaveOutcomeShowsOnThePage) {
  enum setup { plain, full_table, folder_is_a_file, icon_refused };
  struct c {
    const char* name;
    setup how;
    const char* shown;
    int log_lines;  // lines naming a fault
  };
  // The last case also covers the name's clean-up: "a#01#b" is put in upper case and its # signs
  // become underscores, giving A_01_B.
  const c cases[] = {
      {"", plain, "no name: type one in the name field first", 0},
      {"more", full_table, "not saved: all 450 combo slots are used", 1},
      {"more", folder_is_a_file, "not saved: can't write its file, see the log", 1},
      {"dim", icon_refused, "saved DIM without icon, see the log", 1},
      {"a#01#b", plain, "saved A_01_B", 0},
  };
  show(0);
  real_icon_writer = combo_icon_writer;
  for (const c& k : cases) {
    // Clears either a folder or the plain file an earlier case left under that name. A plain file
    // there makes creating a combo file inside it fail whatever the user's permissions.
    std::filesystem::remove_all("dat/sormandelix/combos");
    if (k.how == folder_is_a_file)
      testsup::write_file("dat/sormandelix/combos", "a file where the folder goes");
    else
      std::filesystem::create_directories("dat/sormandelix/combos");
    // Slots filled or saved by the previous case would change the outcome of this one, above all
    // after the full table.
    for (int32_t r = 0; r < combo_rows; ++r)
      if (combo_table[r].used) combo_free_row(r);
    if (k.how == full_table)
      for (int32_t r = 0; r < combo_rows; ++r) fill_slot(r);
    if (k.how == icon_refused) combo_icon_writer = icon_of_no_height;
    std::snprintf(gui_combo_name, sizeof gui_combo_name, "%s", k.name);
    const int mark = log_count();
    press_save();
    // Put back straight after the press, so the faulty writer can't reach the next case.
    combo_icon_writer = real_icon_writer;
    frames(2);
    // Padding to 45 cells catches leftovers of a longer earlier message: "saved A_01_B" has 12
    // characters and gets 33 spaces. An expected text must not exceed 45, since the subtraction is
    // unsigned.
    const std::string want = std::string(k.shown) + std::string(45 - std::strlen(k.shown), ' ');
    // Page row 49, from page column 1: row 51 and column 3 of the whole cell grid.
    const uint8_t* row = gui_cell.chr + (kRow + 49) * gui_cols + kCol + 1;
    const std::string got(reinterpret_cast<const char*>(row), 45);
    EXPECT_EQ(got, want) << k.name;
    int faults = 0;
    for (const std::string& l : testsup::log_lines_since(mark))
      faults += l.find("ERROR") != std::string::npos || l.find("error") != std::string::npos;
    EXPECT_EQ(faults, k.log_lines) << k.shown;
  }
}

TEST_F(PfxComboPage, LeftPressOnAnIconAppliesToTheStageShownOnly) {
  fill_slot(0, 1);
  // Slot 6 has nega off, so applying it must undo what slot 0 set; a press that missed would leave
  // stage 2 at 1.
  fill_slot(6, 0);
  show(2);
  press(1, 1, 10, 10);  // cell 0's icon
  for (int s = 0; s < 4; ++s) EXPECT_EQ(stage(s).nega, s == 2 ? 1 : 0) << s;
  // Cell 6 is the second row's second icon (72 x 36 cells).
  press(1, 1, 72 + 10, 36 + 10);
  EXPECT_EQ(stage(2).nega, 0);
}

TEST_F(PfxComboPage, RightPressesTagTheLabelAndSelectTheIcon) {
  fill_slot(0, 0, "AB");
  show(3);
  const int32_t w = combo_table[0].label.width;
  ASSERT_GT(w, 0);  // made when the page was built
  const int32_t gx = 8 * (kCol + 1), gy = 8 * (kRow + 1);
  // The label is centred under the 64-pixel icon, so its left edge depends on the measured width.
  const int32_t lx = gx + 32 - w / 2;
  EXPECT_EQ(px(lx - 4 + 1, gy + 26) & 0xFFFFFF, 0x505050u);  // untagged bracket
  // Both presses name cell (1, 1) and the pixel offset decides: 28 down is below the 24-row icon,
  // on the label, while 10 down is on the icon.
  press(1, 1, 32, 28, true);  // the name label
  EXPECT_EQ(pe_combo_state[3].mark[0], 1);
  EXPECT_EQ(pe_combo_state[0].mark[0], 0);
  press(1, 1, 10, 10, true);  // the icon
  EXPECT_EQ(pe_combo_state[3].selected[0], 1);
  EXPECT_EQ(stage(3).nega, 0);  // a right press applies nothing
  frames(3);
  EXPECT_EQ(px(lx - 4, gy + 25) & 0xFFFFFF, 0xFF3030u);       // tagged "["
  EXPECT_EQ(px(lx + w + 2, gy + 25) & 0xFFFFFF, 0xFF3030u);   // tagged "]"
  EXPECT_EQ(px(gx + 60, gy + 3) & 0xFFFFFF, 0xFFE000u);       // the automatic-change flag
  // A second right press on the label takes the tag off again.
  press(1, 1, 32, 28, true);
  EXPECT_EQ(pe_combo_state[3].mark[0], 0);
}

TEST_F(PfxComboPage, DeleteRemovesTaggedCombosOfEveryPage) {
  // With 50 slots to a page these lie on pages 0, 2 and 8, so the delete must look beyond the page
  // shown.
  for (int32_t r : {3, 4, 120, 449}) fill_slot(r);
  show(1);
  pe_combo_state[1].mark[3] = 1;
  pe_combo_state[1].mark[120] = 1;
  pe_combo_state[1].mark[449] = 1;
  // Slot 4 must survive, as the delete goes by the tags of stage 1, the one shown.
  pe_combo_state[2].mark[4] = 1;  // another stage's tag
  // A selection held by a different stage must go with the slot, or it would point at an empty
  // one.
  pe_combo_state[0].selected[120] = 1;
  const int32_t count = combo_count;
  press(38, 48, 12);
  EXPECT_EQ(combo_table[3].used, 0);
  EXPECT_EQ(combo_table[120].used, 0);
  EXPECT_EQ(combo_table[449].used, 0);
  EXPECT_EQ(combo_table[120].settings, nullptr);
  EXPECT_EQ(combo_table[4].used, 1);
  EXPECT_EQ(combo_count, count - 3);
  EXPECT_EQ(pe_combo_state[1].mark[120], 0);
  EXPECT_EQ(pe_combo_state[0].selected[120], 0);
}

// The fade slider moves the fade only while a manual cross-fade runs.
TEST_F(PfxComboPage, FadeSliderIsLockedOutsideAManualFade) {
  show(0);
  struct c {
    uint8_t manual, fading;
    bool moves;
  };
  const c cases[] = {{0, 0, false}, {1, 0, false}, {0, 1, false}, {1, 1, true}};
  for (const c& k : cases) {
    combo_state& cs = pe_combo_state[0];
    cs.manual = k.manual;
    cs.fading = k.fading;
    // Back to 0 for each case, so a percent above 0 can come from this press alone.
    cs.percent = 0;
    frames(1);
    // 40 pixels right of cell 19 is well along the slider, so a press that is let through gives a
    // value above 0.
    press(19, 50, 40, 4);
    EXPECT_EQ(cs.percent > 0, k.moves) << int(k.manual) << int(k.fading);
  }
  pe_combo_state[0].fading = 0;
}
}  // namespace
