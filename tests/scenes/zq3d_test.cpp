// The 3D model viewer driven through its procedure with cleared contexts: parameter lines,
// the model list and its sequences, keys and knobs, and the frame at small sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "data/gen/gen_models3d.h"
#include "data/gen/gen_zq3d.h"
#include "gfx/coltab.h"
#include "gfx/imgcache.h"
#include "gfx/render_slot.h"
#include "mixer/mixer_state.h"
#include "sources/scenes/scene_colours.h"
#include "sources/scenes/zq3d/zq3d.h"
#include "tests/scenes/zq3d_fixture.h"
#include "tests/test_support.h"

namespace {
// Drives the viewer's procedure message by message and checks what it stores, saves and logs. The
// fixture writes small models and a list to disk, sends the init message that loads them, and
// keeps one parameter block per row, which every later message works on. Tests load lines or send
// input records, then read the block, the saved lines or the vertices of the working copies. Much
// of the state is global, such as the list, the image cache, the dots and the clock, so the
// fixture resets it around each test. The grid models share one shape and differ in scale, so a
// vertex's x tells which model, or which blend of two, is showing.
std::string grid_model(float scale) {
  const gen_3ds_mesh m = gen_zq3d_grid(2, 3, [scale](float u, float v, float* p) {
    p[0] = scale * u;
    p[1] = scale * v;
    p[2] = scale;
  });
  const std::vector<uint8_t> b = gen_3d({m});
  return std::string(b.begin(), b.end());
}
}  // namespace

// The cube's vertices do not match those of the grids, which is what gets it refused as a member
// of a grid sequence.
std::string zq3d_cube_model() {
  const std::vector<uint8_t> b = gen_3d({gen_3ds_cube(50.0f)});
  return std::string(b.begin(), b.end());
}

// Leftovers of an earlier test are released before anything new is set. The pool's stage pointers
// are saved before they are turned to the fixture's own buffers, which have one row more than the
// 48 shown.
void Zq3dTest::SetUp() {
  pack_close();
  imgcache_clear();
  zq3d_list_release();
  colours_reset();
  screen_width = 64;
  screen_height = 48;
  if (!coltab) gfx_init();
  std::memcpy(old_stage, frame_pool.frame_stage, sizeof old_stage);
  for (int r = 0; r < 4; ++r) {
    stage[r].assign(64 * 49, 0);
    frame_pool.frame_stage[r] = stage[r].data();
  }
  frame.assign(64 * 49, 0);
  std::memset(&mix_state.mix_input_requests, 0, sizeof mix_state.mix_input_requests);
  eng_time_ms = 0;
}

// The pool gets its own stage pointers back here, before the fixture's buffers are destroyed;
// otherwise it would keep pointing at freed memory.
void Zq3dTest::TearDown() {
  std::memcpy(frame_pool.frame_stage, old_stage, sizeof old_stage);
  zq3d_list_release();
  imgcache_clear();
  colours_reset();
  screen_width = old_w;
  screen_height = old_h;
  eng_time_ms = old_time;
}

// The same five files are written whatever the list names, and the init message comes last because
// it reads them.
void Zq3dTest::write_models(const std::string& list) {
  testsup::write_file("dat/3dview/a.3d", grid_model(10));
  testsup::write_file("dat/3dview/b.3d", grid_model(20));
  testsup::write_file("dat/3dview/c.3d", grid_model(30));
  testsup::write_file("dat/3dview/d.3d", grid_model(40));
  testsup::write_file("dat/3dview/cube.3d", zq3d_cube_model());
  testsup::write_file("dat/3dview/list.txt", list);
  send(SRC_MSG_INIT);
}

// Builds a cleared context for each message, so nothing carries over from one call to the next
// except the row's block, the frame and the procedure's globals. Each call also checks that the
// procedure reports its live block and the block's size, whatever the message.
int Zq3dTest::send(int32_t msg, uint8_t row, const char* line, input_record* in) {
  source_ctx ctx{};
  ctx.row = row;
  ctx.name = "zq-3d";
  ctx.params = &params[row & 3];
  ctx.line = line;
  ctx.input = in;
  // The callback captures nothing, so it reaches its store through a static member.
  ctx.write_line = [](const char* l) { Zq3dTest::lines().emplace_back(l); };
  uint32_t* f = frame.data();
  ctx.frame = &f;
  const int r = zq3d_proc(msg, &ctx);
  EXPECT_EQ(ctx.live_block, zq3d_live_block());
  EXPECT_EQ(ctx.block_size, static_cast<int32_t>(sizeof(zq3d_params)));
  // Copied out, since the context ends with this call.
  last_init_error = ctx.init_error;
  return r;
}

// The reset message fills the live block with the defaults; the row's own block has them only
// after this copy.
void Zq3dTest::reset(uint8_t row) {
  send(SRC_MSG_RESET, row);
  params[row & 3] = *zq3d_live_block();
}

// One store serves all tests, so save empties it before use and returns a copy that a later save
// cannot change.
std::vector<std::string>& Zq3dTest::lines() {
  static std::vector<std::string> l;
  return l;
}

std::vector<std::string> Zq3dTest::save(uint8_t row) {
  lines().clear();
  send(SRC_MSG_SAVE, row);
  return lines();
}

void Zq3dTest::load(const char* line, uint8_t row) { send(SRC_MSG_LOAD_LINE, row, line); }

// ---- parameter lines ------------------------------------------------------------------------

TEST_F(Zq3dTest, ResetSavesTheDocumentedLines) {
  write_models("a.3d\nb.3d\nc.3d\nd.3d\ncube.3d\n");
  reset();
  const std::vector<std::string> l = save();
  // Fatal on a wrong count, as the checks below index up to 151. Adding or moving a saved line
  // shifts these positions.
  ASSERT_EQ(l.size(), 152u);
  EXPECT_EQ(l[0], "keep_bg,0");
  EXPECT_EQ(l[1], "clear_bg,1");
  EXPECT_EQ(l[2], "levels,255");
  EXPECT_EQ(l[3], "overlay,0");
  EXPECT_EQ(l[4], "model,3dview/a.3d");
  EXPECT_EQ(l[148], "render_effect,0");
  EXPECT_EQ(l[149], "render2_effect,0");
  EXPECT_EQ(l[150], "render_effect_level,0");
  EXPECT_EQ(l[151], "render2_effect_level,0");
}

TEST_F(Zq3dTest, LinesClampAndKeepTheirLowBits) {
  write_models("a.3d\nb.3d\nc.3d\nd.3d\ncube.3d\n");
  reset();
  struct line_case {
    const char* line;
    const char* key;
    const char* saved;
  };
  // Some values are limited to their range (300 becomes 255), while others keep only their low
  // byte: 256 becomes 0, -1 becomes 255 and 257 becomes 1. Text that is no number reads as 0,
  // anything after a second comma is dropped, and case and spaces around the key do not matter.
  // Models count from 0, so 3 is d.3d.
  const line_case cases[] = {
      {"levels,300", "levels", "levels,255"},
      {"levels,abc", "levels", "levels,0"},
      {"model_on,256", "model_on", "model_on,0"},
      {"model_on,-1", "model_on", "model_on,255"},
      {"obj_morph_speed,0", "obj_morph_speed", "obj_morph_speed,1"},
      {"levels,10,20", "levels", "levels,10"},
      {" LEVELS ,  77", "levels", "levels,77"},
      {"model_txt,-1", "model_txt", "model_txt,-1"},
      {"model2,3", "model2", "model2,3dview/d.3d"},
      {"dot1_col,20000", "dot1_col", "dot1_col,10000"},
      {"dot2_size_wrap,257", "dot2_size_wrap", "dot2_size_wrap,1"},
  };
  for (const line_case& c : cases) {
    load(c.line);
    bool found = false;
    // The comma is part of the match, so that model does not also find model2 or model_txt.
    for (const std::string& s : save())
      if (s.rfind(std::string(c.key) + ",", 0) == 0) {
        EXPECT_EQ(s, c.saved) << c.line;
        found = true;
      }
    // A key missing from the saved lines would otherwise skip its comparison and pass unnoticed.
    EXPECT_TRUE(found) << c.key;
  }
  load("master_morph_time,-5");
  EXPECT_EQ(params[0].master_morph_time, 0);
  // An overlong key and an unknown one have no expected value; the calls must return and satisfy
  // the checks in send.
  load("a_key_longer_than_thirty_one_chars_x,5");
  load("unknown,5");
}

TEST_F(Zq3dTest, ModelValuesResolveByNameOrNumber) {
  write_models("a.3d\nb.3d\nc.3d\nd.3d\ncube.3d\n");
  reset();
  int mark = log_count();
  // The list has entries 0 to 4. Number 7 falls back to 0 with a log line for the first model, but
  // without one for the second.
  load("model,7");
  EXPECT_TRUE(testsup::log_has_since(mark, "3dview: model 7 not found"));
  EXPECT_EQ(params[0].l1.model, 0);
  mark = log_count();
  load("model2,7");
  EXPECT_TRUE(testsup::log_lines_since(mark).empty());
  load("model,3DVIEW/C.3D");
  EXPECT_EQ(params[0].l1.model, 2);
  // The model is 2 at this point, so the fall back to 0 on an empty value can be seen.
  load("model,");
  EXPECT_EQ(params[0].l1.model, 0);
  mark = log_count();
  load("model_txt,nothing.tga");
  EXPECT_TRUE(testsup::log_has_since(mark, "3dview: texture image nothing.tga not found"));
}

TEST_F(Zq3dTest, SavedLinesLoadIntoAnotherRowAndDotsAreShared) {
  write_models("a.3d\nb.3d\nc.3d\nd.3d\ncube.3d\n");
  reset(0);
  reset(1);
  for (const char* l : {"model,2", "pos_x,-300", "rot_yadd,4000", "merge_on,1", "col3_g,12",
                        "distort2_style,3", "obj_morph,1", "render2_effect,4", "keep_bg,1"})
    load(l, 0);
  const std::vector<std::string> first = save(0);
  // Loading what row 0 saved must rebuild the same lines in row 1, so each saved line has to be
  // readable by the loader.
  for (const std::string& l : first) load(l.c_str(), 1);
  EXPECT_EQ(save(1), first);
  // The dots are not part of a row's block: a line loaded through row 1 changes the common set and
  // turns up in what row 0 saves.
  load("dot1_sin,1234", 1);
  EXPECT_EQ(dot_set[0].sin, 1234);
  bool seen = false;
  for (const std::string& l : save(0)) seen |= l == "dot1_sin,1234";
  EXPECT_TRUE(seen);
}

TEST_F(Zq3dTest, ActionLinesStampAndStore) {
  write_models("a.3d,is,100\nb.3d,if\n");
  reset();
  eng_time_ms = 777;
  load("master_morph");
  EXPECT_EQ(params[0].master_morph_stamp, 777);
  load("pos_x,55");
  load("master_morph_store", 2);
  params[2] = params[0];
  // The second store must replace the first and take the block as it is now, with the 55 copied
  // from row 0. Stores are kept per row, hence index 2.
  load("master_morph_store", 2);
  EXPECT_EQ(zq3d_master_store[2][0].pos_x, 55);
  zq3d_sequences[0].start_ms = 5;
  load("new_interpol");
  // A start of -1 marks a sequence as not started; the next step then takes its own time as the
  // start.
  EXPECT_EQ(zq3d_sequences[0].start_ms.load(), -1);
}

// ---- list and sequences ---------------------------------------------------------------------

TEST_F(Zq3dTest, ListEntriesCommentsAndSequences) {
  // The line with the semicolon takes no entry, so c.3ds becomes entry 1. It keeps its place and
  // name although only a c.3d was written.
  write_models("a.3d\n;b.3d\nc.3ds\n");
  EXPECT_EQ(zq3d_model_count, 2);
  EXPECT_STREQ(zq3d_base1[1][3].name, "3dview/c.3ds");
  EXPECT_EQ(zq3d_sequence_of[0], -1);
  EXPECT_EQ(zq3d_sequence_of[1], -1);
  // Every record of an entry owns its vertices.
  ASSERT_EQ(zq3d_base1[0][0].mesh_count, 1);
  EXPECT_NE(zq3d_base1[0][0].meshes[0].vertices, zq3d_working[0][0].meshes[0].vertices);
  EXPECT_NE(zq3d_base1[0][0].meshes[0].vertices, zq3d_base1[0][1].meshes[0].vertices);
  // A face points into its mesh's vertices, so each copy's faces must point into the copy's own
  // array. Equal offsets show that they were moved over correctly.
  EXPECT_EQ(zq3d_base1[0][2].meshes[0].faces[0].a - zq3d_base1[0][2].meshes[0].vertices,
            zq3d_base1[0][0].meshes[0].faces[0].a - zq3d_base1[0][0].meshes[0].vertices);
}

// A name too long for its path is not cut into another file's name: its entry stays empty.
TEST_F(Zq3dTest, ListNameTooLongForItsPathLoadsNothing) {
  const std::string stem(117, 'x');  // "3dview/" + stem + ".3d": 127 characters, the most a path holds
  testsup::write_file("dat/3dview/" + stem + ".3d", grid_model(10));
  const int mark = log_count();
  // The second path would be 129 characters. Cut at 127 it would end in .3d and name the first
  // file exactly, so a loader that truncates would load the wrong model here.
  write_models(stem + ".3d\n" + stem + ".3dzz\n");
  ASSERT_EQ(zq3d_model_count, 2);
  EXPECT_EQ(zq3d_base1[0][0].mesh_count, 1);
  EXPECT_EQ(zq3d_base1[1][0].mesh_count, 0);
  EXPECT_STREQ(zq3d_base1[1][0].name, "");
  EXPECT_TRUE(testsup::log_has_since(mark, "is too long a name"));
}

TEST_F(Zq3dTest, OnceSequenceAndMismatchedMembers) {
  const int mark = log_count();
  // Names and keywords are accepted in capitals. The refused cube does not end the sequence: b.3d
  // after it still joins.
  write_models("A.3D,IS,1500,ONCE\ncube.3d,if,100\nb.3d,if\n");
  EXPECT_STREQ(zq3d_base1[0][0].name, "3dview/a.3d");
  EXPECT_EQ(zq3d_sequences[0].repeat, 0);
  EXPECT_EQ(zq3d_sequences[0].durations[0], 1500);
  EXPECT_EQ(zq3d_sequence_of[1], -1);  // the cube has other vertices
  EXPECT_EQ(zq3d_sequence_of[2], 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "joins no sequence"));
}

namespace {
// x of vertex 1 (model x = scale / 3) of a grid model as the working copy holds it.
float working_x(int entry, int row) { return zq3d_working[entry][row].meshes[0].vertices[1].x; }
}  // namespace

TEST_F(Zq3dTest, SequenceStepsThroughTheEntries) {
  write_models("a.3d,is,2000\nb.3d,if,500\nc.3d,if\n");
  ASSERT_EQ(zq3d_sequences[0].count, 3);
  const float a = 10.0f / 3, b = 20.0f / 3, c = 30.0f / 3;
  struct step_case {
    int32_t elapsed;
    float x;
  };
  // The steps last 2000 and 500 ms, so the round is 2500 ms long. At 2250 the x is halfway from b
  // to c, at 2500 it is back at a, and 3000 equals 500 in the next round.
  const step_case cases[] = {{500, a + (b - a) * 500 / 2000}, {2000, b}, {2250, b + (c - b) * 250 / 500},
                             {2500, a}, {3000, a + (b - a) * 500 / 2000}};
  EXPECT_EQ(zq3d_sequence_step(1, 2, 1000), 1);  // the first frame that meets it starts it
  EXPECT_EQ(zq3d_sequences[0].start_ms.load(), 1000);
  for (const step_case& s : cases) {
    // The arguments are row, entry and clock time. Entry 2 is the last member, yet its working
    // copy shows the whole sequence from a onwards.
    EXPECT_EQ(zq3d_sequence_step(1, 2, 1000 + s.elapsed), 1);
    EXPECT_FLOAT_EQ(working_x(2, 1), s.x) << s.elapsed;
  }
  zq3d_sequences[0].repeat = 0;
  // Without repeat the time is held at the last millisecond, 2499, so the vertex stops at 499/500
  // of the last step and never quite reaches c.
  zq3d_sequence_step(1, 2, 1000 + 99999);
  EXPECT_FLOAT_EQ(working_x(2, 1), b + (c - b) * 499 / 500);
}

TEST_F(Zq3dTest, TwoEntriesOnceAndLongSteps) {
  // Each "is" opens a new sequence: entries 0 and 1 form the first, 2 to 4 the second, and 5
  // stands alone.
  write_models("a.3d,is,2000,once\nb.3d,if\nc.3d,is,1000\nd.3d,if,500\nb.3d,if,700\na.3d,is\n");
  const float a = 10.0f / 3, b = 20.0f / 3, c = 30.0f / 3, d = 40.0f / 3;
  zq3d_sequence_step(0, 0, 2000);
  EXPECT_FLOAT_EQ(working_x(0, 0), a);
  // The first call started the sequence at 2000, so this is exactly its end, 2000 ms later, and is
  // held at 1999.
  zq3d_sequence_step(0, 0, 4000);
  EXPECT_FLOAT_EQ(working_x(0, 0), a + (b - a) * 1999 / 2000);
  // Steps 1000, 500, 700: at 1200 ms the second step, 40 % of the way.
  zq3d_sequence_step(0, 3, 0);
  zq3d_sequence_step(0, 3, 1200);
  EXPECT_FLOAT_EQ(working_x(3, 0), d + (b - d) * 200 / 500);
  (void)c;
  // A one-entry sequence stands still.
  const float before = working_x(5, 0);
  EXPECT_EQ(zq3d_sequence_step(0, 5, 5000), 1);
  EXPECT_FLOAT_EQ(working_x(5, 0), before);
}

// ---- keys and knobs -------------------------------------------------------------------------

namespace {
// Kind 2 marks a key record. The ctrl argument sets the left key and the combined flag together,
// and alt is set when either Alt key is down.
input_record key(uint8_t k, uint8_t ctrl = 0, uint8_t left_alt = 0, uint8_t right_alt = 0) {
  input_record in{};
  in.kind = 2;
  in.key = k;
  in.ctrl = ctrl;
  in.left_ctrl = ctrl;
  in.left_alt = left_alt;
  in.right_alt = right_alt;
  in.alt = left_alt | right_alt;
  return in;
}
}  // namespace

TEST_F(Zq3dTest, KeysWrapModelsAndTextures) {
  write_models("a.3d\nb.3d\nc.3d\n");
  reset();
  params[0].l1.model = 2;
  // W and R step up, Q and E step down. Models wrap at both ends of the three entries, 2 to 0 and
  // back.
  input_record w = key('W');
  send(SRC_MSG_INPUT, 0, nullptr, &w);
  EXPECT_EQ(params[0].l1.model, 0);
  input_record q = key('Q');
  send(SRC_MSG_INPUT, 0, nullptr, &q);
  EXPECT_EQ(params[0].l1.model, 2);
  params[0].l1.txt = -3;
  input_record r = key('R');
  send(SRC_MSG_INPUT, 0, nullptr, &r);
  EXPECT_EQ(params[0].l1.txt, -2);
  input_record e = key('E');
  params[0].l1.txt = 0;
  send(SRC_MSG_INPUT, 0, nullptr, &e);
  EXPECT_EQ(params[0].l1.txt, -1);  // no textures
  int mark = log_count();
  // Ctrl with D is a toggle, so sending the same record twice must log 1 and then 0.
  input_record cd = key('D', 1);
  send(SRC_MSG_INPUT, 0, nullptr, &cd);
  send(SRC_MSG_INPUT, 0, nullptr, &cd);
  const std::vector<std::string> l = testsup::log_lines_since(mark);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_NE(l[0].find("fft distort: 1"), std::string::npos);
  EXPECT_NE(l[1].find("fft distort: 0"), std::string::npos);
  // With Ctrl and the right Alt the key sets the first distortion's level; with the left Alt it
  // sets the second's. The combined alt flag is 1 in both records, so it cannot decide between
  // them.
  input_record c5 = key('5', 1, 0, 1);
  send(SRC_MSG_INPUT, 0, nullptr, &c5);
  EXPECT_EQ(params[0].d1.level, 16);
  EXPECT_EQ(params[0].d2.level, 128);
  input_record ca5 = key('5', 1, 1);
  send(SRC_MSG_INPUT, 0, nullptr, &ca5);
  EXPECT_EQ(params[0].d2.level, 16);
}

TEST_F(Zq3dTest, EmptyListKeysDoNothing) {
  write_models("");
  reset();
  // With no entries, stepping back from 0 has nothing to wrap to, and the index must stay 0.
  input_record q = key('Q');
  send(SRC_MSG_INPUT, 0, nullptr, &q);
  EXPECT_EQ(params[0].l1.model, 0);
}

TEST_F(Zq3dTest, KnobsAddScaledDeltasWithinRange) {
  write_models("a.3d\n");
  reset(2);
  input_record in{};
  in.kind = 4;
  in.left_ctrl = 1;
  in.ctrl = 1;
  // A knob is indexed by row and then by number, and its delta comes with a changed flag. With
  // Ctrl, 3 steps add 3000: 38000 would become 41000 and is held at 40000.
  in.knob_changed[2][0] = 1;
  in.knob_delta[2][0] = 3;
  params[2].t1.rot_xadd = 38000;
  send(SRC_MSG_INPUT, 2, nullptr, &in);
  EXPECT_EQ(params[2].t1.rot_xadd, 40000);
  params[2].t1.rot_xadd = 0;
  send(SRC_MSG_INPUT, 2, nullptr, &in);
  EXPECT_EQ(params[2].t1.rot_xadd, 3000);
  input_record alt{};
  alt.kind = 4;
  alt.left_alt = 1;
  alt.knob_changed[2][1] = 1;
  alt.knob_delta[2][1] = 5;
  alt.knob_changed[2][2] = 1;
  alt.knob_delta[2][2] = -5;
  // Both values start at or near a limit: 5 steps up leave the bins at 1024, and 5 steps down take
  // the floor from 2 to 0, not below.
  params[2].fft_bins = 1024;
  params[2].fft_floor = 2;
  send(SRC_MSG_INPUT, 2, nullptr, &alt);
  EXPECT_EQ(params[2].fft_bins, 1024);
  EXPECT_EQ(params[2].fft_floor, 0);
}

TEST_F(Zq3dTest, CloseClearsOnlyTheRowsRequests) {
  write_models("a.3d\n");
  // The fill writes 1 into every byte, which reads back as 1 only while an element is a single
  // byte.
  std::memset(&mix_state.mix_input_requests, 1, sizeof mix_state.mix_input_requests);
  send(SRC_MSG_CLOSE, 2);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(mix_state.mix_input_requests[r][k], r == 2 ? 0 : 1);
}

TEST_F(Zq3dTest, TexturesAreTheFirst32BitCacheEntries) {
  write_models("a.3d\n");
  std::vector<image> pics(3);
  std::vector<std::vector<uint8_t>> px(3, std::vector<uint8_t>(16, 0));
  for (int i = 0; i < 3; ++i) {
    // The middle image is of the other kind and must be skipped, so t2.tga becomes texture 1
    // although it is third in the cache. Both kinds take 16 bytes here: 4 x 4 x 1 and 2 x 2 x 4.
    pics[i].kind = i == 1 ? 1 : 2;
    pics[i].width = pics[i].height = i == 1 ? 4 : 2;
    pics[i].pixels = px[i].data();
    imgcache_add(&pics[i], ("t" + std::to_string(i) + ".tga").c_str(), "test");
  }
  // The textures are gathered on this message, so the cache has to be filled before it.
  send(SRC_MSG_POOL_READY);
  EXPECT_EQ(zq3d_texture_count, 2);
  reset();
  load("model_txt,t2.tga");
  EXPECT_EQ(params[0].l1.txt, 1);
  bool seen = false;
  for (const std::string& l : save()) seen |= l == "model_txt,t2.tga";
  EXPECT_TRUE(seen);
  // The images live in this test's vectors, which are gone by the time TearDown runs, so the cache
  // is emptied here. The count is zeroed with it, as other tests expect to start without textures.
  imgcache_clear();
  zq3d_texture_count = 0;
}
