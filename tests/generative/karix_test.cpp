// The "karix" voxel world: scene files written and read back (crafted and damaged lines among
// them), the editor's cursor, pen and object commands through its callbacks, the level keys,
// knobs and lines, a box's faces on their axes, and the render of the start-up world with and
// without the row index.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/input.h"
#include "data/gen/gen_karix.h"
#include "gui/gui_window.h"
#include "gui/src_panel.h"
#include "sources/generative/karix.h"
#include "tests/generative/gen_test_frame.h"
#include "tests/test_support.h"

namespace {
using gentest::SmallScreen;

// A fresh world of the start-up boxes and a reset live block.
void fresh(SmallScreen& sc) {
  karix_world_clear();
  const source_ctx c = sc.send(karix_proc, SRC_MSG_INIT, nullptr);
  ASSERT_EQ(c.init_error, 0);
  sc.send(karix_proc, SRC_MSG_RESET, nullptr);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::string l;
  std::istringstream in(text);
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

int32_t filled() {
  int32_t n = 0;
  for (int32_t r = 0; r < karix_rows; ++r)
    if (karix_row_used(r))
      for (int x = 0; x < 256; ++x) n += karix_world[int64_t{r} * 256 + x].obj != 0;
  return n;
}

int32_t at(int x, int y, int z) { return x + 256 * y + 65536 * z; }

TEST(Karix, StartUpWorldSavesAsPaletteOneObjectAndItsBoxesThenNumbersTheSecondSave) {
  SmallScreen sc(64, 48);
  testsup::ScratchDir dir;
  fresh(sc);
  mkdir("dat", 0755);
  const int32_t boxes = filled();
  EXPECT_GT(boxes, 150);
  EXPECT_LE(boxes, 200);
  ASSERT_TRUE(karix_save_scene());
  const std::string text = testsup::read_file("dat/izosave.dat");
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  const auto l = lines_of(text);
  ASSERT_EQ(l.size(), static_cast<size_t>(32 + 2 + boxes));
  for (int e = 0; e < 32; ++e) EXPECT_EQ(l[e], "c," + std::to_string(e) + ",255,255,255,128,128,0,255,0,0");
  EXPECT_EQ(l[32], "; ---------------- obj 1");
  EXPECT_EQ(l[33], "o,1");
  for (size_t k = 34; k < l.size(); ++k) {
    EXPECT_EQ(l[k].rfind("i,", 0), 0u);
    EXPECT_NE(l[k].find(",0,27,20,1,0,0"), std::string::npos) << l[k];
  }
  ASSERT_TRUE(karix_save_scene());
  EXPECT_EQ(testsup::read_file("dat/izosave001.dat"), text);
}

TEST(Karix, SavedBoxComesBackTruncatedAndFlat) {
  SmallScreen sc(64, 48);
  testsup::ScratchDir dir;
  fresh(sc);
  karix_cell& c = karix_cell_w(at(3, 4, 5));
  c = {};
  c.size_x = 2.5f;
  c.size_y = 1;
  c.size_z = 1;
  c.obj = 7;
  c.shade = 9;
  c.col = 6;
  c.id = 200;
  mkdir("dat", 0755);
  ASSERT_TRUE(karix_save_scene());
  testsup::write_file("dat/izoload.dat", testsup::read_file("dat/izosave.dat"));
  karix_world_clear();
  ASSERT_TRUE(karix_load_scene());
  const karix_cell& b = karix_world[at(3, 4, 5)];
  EXPECT_EQ(b.size_x, 2.0f);
  EXPECT_EQ(b.size_y, 1.0f);
  EXPECT_EQ(b.size_z, 1.0f);
  EXPECT_EQ(b.obj, 7);
  EXPECT_EQ(b.shade, 0);
  EXPECT_EQ(b.col, 6);
  EXPECT_EQ(b.id, 200);
}

TEST(Karix, SaveIntoAnUnwritableFolderReportsNothingSaved) {
  SmallScreen sc(64, 48);
  testsup::ScratchDir dir;
  fresh(sc);
  mkdir("dat", 0555);
  if (access("dat", W_OK) == 0) GTEST_SKIP() << "running with rights over every folder";
  EXPECT_FALSE(karix_save_scene());
  chmod("dat", 0755);
}

TEST(Karix, SaveOnAFullDiskReportsNothingSaved) {
  SmallScreen sc(64, 48);
  testsup::ScratchDir dir;
  fresh(sc);
  mkdir("dat", 0755);
  testsup::FileSizeLimit limit(200);
  EXPECT_FALSE(karix_save_scene());
}

TEST(Karix, CraftedSceneLines) {
  SmallScreen sc(64, 48);
  fresh(sc);
  const std::string text =
      "i,9,9,9,1,1,1,0,0\n"       // before any o: skipped
      "c,2,256,-1,7,1,2,3,4,5,6\r\n"
      "C,3,1,1,1,1,1,1,1,1,1\n"
      "c,32,1,1,1,1,1,1,1,1,1\n"  // entry out of range
      "c,-1,1,1,1,1,1,1,1,1,1\n"
      "O,5\n"
      "o,2\n"
      "i,1,2,3,4\n"
      "I,5,5,5,1,1,1,0,0\n"
      "i,256,0,0,1,1,1,0,0\n"
      "i,0,-1,0,1,1,1,0,0\n"
      "i,0,0,0,1,1,1,32,0\n"
      "o,34\n"
      "i,7,7,7,1,1,1,0,0\n"       // after a refused object: skipped
      "o,0\n"
      "i,8,8,8,1,1,1,0,0\n";
  karix_read_scene(text.data(), static_cast<int32_t>(text.size()));
  EXPECT_EQ(filled(), 1);
  const karix_cell& c = karix_world[at(1, 2, 3)];
  EXPECT_EQ(c.obj, 2);
  EXPECT_EQ(c.size_x, 4.0f);
  EXPECT_EQ(c.size_y, 0.0f);
  EXPECT_EQ(c.size_z, 0.0f);
  EXPECT_EQ(c.col, 0);
  EXPECT_EQ(karix_live.palette[0][2][0], 0);
  EXPECT_EQ(karix_live.palette[0][2][1], 255);
  EXPECT_EQ(karix_live.palette[0][2][2], 7);
  EXPECT_EQ(karix_live.palette[2][2][2], 6);
  EXPECT_EQ(karix_live.palette[0][3][0], 255);  // the capital C changed nothing
}

// Sizes of 2^31 or more cannot become ints: a scene line's sizes are bounded to +-65536 as they
// are read (so they come back the same after a save), and a box made larger in memory is drawn
// and saved with its sizes saturated.
TEST(Karix, HugeBoxSizesAreBoundedAtReadAndSaturateWhenDrawnOrSaved) {
  SmallScreen sc(64, 48);
  testsup::ScratchDir dir;
  fresh(sc);
  const std::string text = "o,1\ni,1,2,3,2147483647,-2147483648,2147483000,4,9\n";
  karix_read_scene(text.data(), static_cast<int32_t>(text.size()));
  const karix_cell r = karix_world[at(1, 2, 3)];
  EXPECT_EQ(r.size_x, 65536.0f);
  EXPECT_EQ(r.size_y, -65536.0f);
  EXPECT_EQ(r.size_z, 65536.0f);
  karix_cell& h = karix_cell_w(at(0, 255, 0));  // a cell the render reaches
  h = {};
  h.size_x = 3.0e9f;
  h.size_y = -1.0e30f;
  h.size_z = std::nanf("");
  h.obj = 1;
  karix_params row = karix_live;
  for (const float scale : {8.0f, 320.0f}) {
    row.scale = scale;
    karix_draw(&row, sc.frame.data(), true);
  }
  mkdir("dat", 0755);
  ASSERT_TRUE(karix_save_scene());
  const std::string saved = testsup::read_file("dat/izosave.dat");
  EXPECT_NE(saved.find("\r\ni,0,255,0,2147483647,-2147483648,0,0,0\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\r\ni,1,2,3,65536,-65536,65536,4,9\r\n"), std::string::npos) << saved;
  testsup::write_file("dat/izoload.dat", saved);
  ASSERT_TRUE(karix_load_scene());
  EXPECT_EQ(filled(), 2);
  EXPECT_EQ(std::memcmp(&karix_world[at(1, 2, 3)], &r, sizeof r), 0);
  const karix_cell& b = karix_world[at(0, 255, 0)];
  EXPECT_EQ(b.size_x, 65536.0f);
  EXPECT_EQ(b.size_y, -65536.0f);
  EXPECT_EQ(b.size_z, 0.0f);
}

TEST(Karix, SampleSceneReadsWhole) {
  SmallScreen sc(64, 48);
  fresh(sc);
  const std::string text = gen_karix_scene();
  karix_read_scene(text.data(), static_cast<int32_t>(text.size()));
  EXPECT_EQ(filled(), 12 + 16 + 64);
  EXPECT_EQ(karix_world[at(80, 140, 15)].obj, 2);
  EXPECT_EQ(karix_world[at(80, 140, 15)].col, 15);
  EXPECT_EQ(karix_live.palette[0][1][1], 151);
}

TEST(Karix, MissingSceneKeepsTheWorld) {
  SmallScreen sc(64, 48);
  testsup::ScratchDir dir;
  fresh(sc);
  const int32_t before = filled();
  EXPECT_FALSE(karix_load_scene());
  EXPECT_EQ(filled(), before);
}

TEST(Karix, ResetCursorAndLevels) {
  SmallScreen sc(64, 48);
  fresh(sc);
  EXPECT_EQ(karix_live.cur_index, 8421504);
  EXPECT_EQ(karix_world[8421504].obj, 0);
  EXPECT_EQ(karix_world[8421504].size_x, 1.0f);
  karix_params row = karix_live;
  input_record in{};
  in.kind = 2;
  const struct {
    char key;
    uint8_t ctrl;
    int32_t karix_params::*field;
    int32_t want;
  } keys[] = {{'W', 0, &karix_params::red_level, 64},   {'T', 0, &karix_params::red_level, 255},
              {'Q', 1, &karix_params::red_level, 255},  {'Q', 0, &karix_params::red_level, 0},
              {'S', 0, &karix_params::green_level, 64}, {'B', 0, &karix_params::blue_level, 255},
              {'Y', 0, &karix_params::blue_level, 255}};
  for (const auto& k : keys) {
    in.key = static_cast<uint8_t>(k.key);
    in.ctrl = k.ctrl;
    source_ctx c{};
    c.input = &in;
    c.params = &row;
    karix_proc(SRC_MSG_INPUT, &c);
    EXPECT_EQ(row.*k.field, k.want) << k.key;
  }
  in = {};
  in.kind = 4;
  in.knob_changed[0][0] = 1;
  in.knob_delta[0][0] = 100;
  source_ctx c{};
  c.input = &in;
  c.params = &row;
  karix_proc(SRC_MSG_INPUT, &c);
  EXPECT_EQ(row.red_level, 255);
  in.knob_delta[0][0] = -120;
  karix_proc(SRC_MSG_INPUT, &c);
  EXPECT_EQ(row.red_level, 0);
  sc.send(karix_proc, SRC_MSG_LOAD_LINE, &row, 0, " GREEN , 300 ");
  EXPECT_EQ(row.green_level, 255);
  sc.send(karix_proc, SRC_MSG_LOAD_LINE, &row, 0, "blue_level,-4");
  EXPECT_EQ(row.blue_level, 0);
  sc.send(karix_proc, SRC_MSG_LOAD_LINE, &row, 0, "scale,4");
  EXPECT_EQ(row.scale, 8.0f);
}

TEST(Karix, EditorCursorPenAndObjects) {
  SmallScreen sc(64, 48);
  fresh(sc);
  const int32_t first = karix_find_obj_cell(1, 0);
  ASSERT_GE(first, 0);
  const karix_cell before = karix_world[first];
  // The cursor over a filled cell and on again leaves it as it was.
  karix_set_cur_z(0);
  karix_set_cur_y((first >> 8) & 255);
  karix_set_cur_x(first & 255);
  EXPECT_EQ(karix_world[first].size_x, 1.0f);
  karix_set_cur_x(((first & 255) + 1) & 255);
  EXPECT_EQ(std::memcmp(&karix_world[first], &before, sizeof before), 0);
  // add, then a move: a copy stays.
  karix_set_cur_z(10);
  karix_set_cur_x(5);
  karix_set_cur_y(5);
  karix_set_pen_size_x(3);
  karix_edit_button(0);
  karix_set_cur_x(6);
  EXPECT_EQ(karix_world[at(5, 5, 10)].obj, 1);
  EXPECT_EQ(karix_world[at(5, 5, 10)].size_x, 3.0f);
  // edit, then a move: the box travels.
  karix_set_obj(1);
  const int32_t picked = karix_live.cur_index;
  karix_edit_button(2);
  karix_set_cur_z(karix_live.cur_z + 1);
  EXPECT_EQ(karix_world[picked].obj, 0);
  EXPECT_EQ(karix_world[karix_live.cur_index].obj, 1);
  // del on an object's last cell leaves the cursor on the empty cell.
  karix_set_cur_z(200);
  karix_set_pen_col(0);
  karix_live.pen_obj = 9;
  karix_place_pen();
  const int32_t lone = karix_live.cur_index;
  karix_edit_button(1);
  EXPECT_EQ(karix_live.cur_index, lone);
  EXPECT_EQ(karix_world[lone].obj, 0);
  // An item beyond the count picks the first cell and shows 0.
  karix_live.pen_obj = 1;
  karix_set_item(100000);
  EXPECT_EQ(karix_live.item, 0);
}

TEST(Karix, MovesAndCopies) {
  SmallScreen sc(64, 48);
  fresh(sc);
  karix_world_clear();
  for (int x : {0, 100, 247, 248, 255}) {
    karix_cell& c = karix_cell_w(at(x, 3, 40));
    c.obj = 4;
    c.size_x = 1;
    c.id = x;
  }
  karix_cell_w(at(50, 3, 40)).obj = 5;
  karix_live.src_obj = 4;
  karix_live.step8 = 1;
  karix_move_button(1);
  for (int x : {8, 108, 255, 248}) EXPECT_EQ(karix_world[at(x, 3, 40)].obj, 4) << x;
  EXPECT_EQ(karix_world[at(255, 3, 40)].id, 247);  // moved over the one that stayed
  EXPECT_EQ(karix_world[at(248, 3, 40)].id, 248);
  EXPECT_EQ(karix_world[at(0, 3, 40)].obj, 0);
  EXPECT_EQ(karix_world[at(50, 3, 40)].obj, 5);
  karix_live.copy_dir = 5;
  karix_live.copy_dist = 2;
  karix_live.dst_obj = 6;
  karix_object_button(0);
  EXPECT_EQ(karix_world[at(8, 3, 42)].obj, 6);
  EXPECT_EQ(karix_world[at(8, 3, 40)].obj, 4);
  karix_live.src_obj = 6;
  karix_live.dst_obj = 5;
  karix_object_button(1);
  EXPECT_EQ(karix_world[at(8, 3, 42)].obj, 5);
  karix_live.src_obj = 5;
  karix_object_button(2);
  EXPECT_EQ(karix_world[at(50, 3, 40)].obj, 0);
}

TEST(Karix, ColourEntryEditorsKeepTheirEdits) {
  SmallScreen sc(64, 48);
  fresh(sc);
  karix_live.edit_colour[1][2] = 10;  // red of the left faces
  EXPECT_EQ(karix_get_edit_entry(), 0);
  EXPECT_EQ(karix_live.palette[1][0][0], 10);
  karix_set_edit_entry(5);
  EXPECT_EQ(karix_live.edit_colour[1][2], 128);
  karix_set_edit_entry(0);
  EXPECT_EQ(karix_live.edit_colour[1][2], 10);
}

TEST(Karix, ShadingTable) {
  karix_params p{};
  const struct {
    int shade, x, y, z;
    uint8_t in, want;
  } cases[] = {{0, 9, 9, 9, 200, 200}, {1, 0, 0, 0, 200, 0},   {2, 0, 0, 0, 200, 200},
               {7, 10, 0, 0, 255, 255}, {7, 10, 0, 0, 0, 245}, {12, 0, 0, 30, 0, 30},
               {5, 0, 0, 51, 255, 51},  {13, 1, 1, 1, 77, 77}};
  for (const auto& c : cases) {
    std::memset(p.palette, c.in, sizeof p.palette);
    karix_shade(&p, c.shade, c.x, c.y, c.z);
    EXPECT_EQ(p.palette[1][32][2], c.want) << c.shade;
  }
}

TEST(Karix, StartUpRenderSameWithAndWithoutTheIndex) {
  SmallScreen sc(1280, 720);
  fresh(sc);
  karix_params row = karix_live;
  karix_draw(&row, sc.frame.data(), true);
  const std::vector<uint32_t> a = sc.frame;
  EXPECT_GT(sc.lit(), 1000);
  karix_draw(&row, sc.frame.data(), false);
  EXPECT_EQ(a, sc.frame);
  // Only rows y > 90 reach the screen: move every box of rows up to 90 away and nothing changes.
  for (int32_t i = 0; i < 256 * 256; ++i)
    if (karix_world[i].obj && (i >> 8) <= 90) karix_cell_w(i).obj = 0;
  karix_draw(&row, sc.frame.data(), true);
  EXPECT_EQ(a, sc.frame);
}

// A box 400 x 400 x 100 anchored at (400, 560): a = trunc(0.8660253965 x 400) = 346, b = -200,
// c = -346, e = -200. At column 400 + u the right face covers rows 460 - 200 u / 346 .. 560 -
// 200 u / 346 (rows 262 .. 361 at u = 343), the left face mirrors it, the top face spans from
// row 60 to row 460 down its middle column; past column 746 nothing is drawn.
TEST(Karix, BoxFacesLieOnTheThirtyDegreeAxes) {
  karix_params p{};
  const uint8_t colours[3][3] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}};
  for (int t = 0; t < 3; ++t) std::memcpy(p.palette[t][5], colours[t], 3);
  std::vector<uint32_t> frame(800 * 600, 0);
  SmallScreen sc(800, 600);
  karix_draw_box(&p, frame.data(), 400, 560, 400.0f, 400.0f, 100.0f, 5);
  struct probe {
    int x, y;
    uint32_t want;
  };
  for (const probe& q : {probe{743, 311, 0xC80000u}, probe{500, 440, 0xC80000u}, probe{57, 311, 0x00C800u},
                         probe{300, 440, 0x00C800u}, probe{400, 260, 0x0000C8u}, probe{400, 100, 0x0000C8u},
                         probe{550, 250, 0x0000C8u}, probe{750, 311, 0u}, probe{50, 311, 0u}, probe{400, 570, 0u},
                         probe{400, 50, 0u}})
    EXPECT_EQ(frame[size_t(q.y) * 800 + q.x] & 0xFFFFFFu, q.want) << q.x << "," << q.y;
}

TEST(Karix, FaceOutlineTable) {
  karix_params p{};
  karix_build_face_outline(&p, 100);
  EXPECT_EQ(p.face_outline[0][1].x, 86.0f);
  EXPECT_EQ(p.face_outline[0][1].y, -50.0f);
  EXPECT_EQ(p.face_outline[2][2].y, -200.0f);
  EXPECT_EQ(p.face_outline[1][2].x, -86.0f);
}

// The editor is one panel over one cursor and pen: the second column shows that there is none
// rather than a second editor.
TEST(Karix, EditorIsTheFirstPanelOnly) {
  source_ctx c{};
  karix_proc(SRC_MSG_BUILD_PANEL, &c);
  ASSERT_NE(c.panel1, nullptr);
  EXPECT_STREQ(c.panel1->title, "BLACK");
  EXPECT_EQ(c.panel2, nullptr);
  src_panel_release(c.panel1);
}
}  // namespace
