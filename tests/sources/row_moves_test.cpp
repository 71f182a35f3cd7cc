// Rows that move while they hold pictures and clips: rotations, exchanges, copies and a row
// refilled between its render and the end of the pass give back every byte when closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/eng_run.h"
#include "app/engine.h"
#include "core/mem.h"
#include "core/pack.h"
#include "sources/media/aviplay.h"
#include "sources/media/picblur.h"
#include "sources/media/slider.h"
#include "tests/jpeg_encode.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {
// The clip player, asking once to leave its row when armed.
bool close_armed = false;
// The real player runs first, so the request comes from a clip that has just rendered. The flag
// clears itself, and later renders don't ask again.
int closing_clip_proc(int32_t msg, source_ctx* ctx) {
  const int r = aviplay_proc(msg, ctx);
  if ((msg & 0xFF) == SRC_MSG_RENDER && close_armed) {
    ctx->close_request = 1;
    close_armed = false;
  }
  return r;
}

class RowMoves : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  uint8_t with_fx = eng_master_with_fx;
  int32_t slider = -1, picblur = -1, clip = -1, big = -1, gif = -1;

  void SetUp() override {
    fs::create_directories("dat/aviplay");
    fs::create_symlink(testsup::build_dir() + "/dat/aviplay/clip_raw_160.avi",
                       "dat/aviplay/clip_raw_160.avi");
    fs::create_symlink(testsup::build_dir() + "/dat/aviplay/clip_mjpeg_320.avi",
                       "dat/aviplay/clip_mjpeg_320.avi");
    // The names r and m are what fill() later asks for with its "file," lines.
    testsup::write_file("dat/aviplay/test.txt",
                        "0 q clip_raw_160.avi name=r\n0 w clip_mjpeg_320.avi name=m\n");
    fs::create_directories("dat/pictures/t/n");
    fs::copy_file(testsup::build_dir() + "/dat/pictures/marvolen/anim.gif", "dat/pictures/t/anim.gif");
    // The n bank is listed with noload, which is how the test gets a deferred picture, while a.jpg
    // sits in the main list.
    testsup::write_file("dat/pictures/t/list.txt", "a a.jpg\ng anim.gif\nbank,0,n,noload\n");
    testsup::write_file("dat/pictures/t/a.jpg", testsup::jpeg_encode_flat_grey(40, 30, 200));
    testsup::write_file("dat/pictures/t/n/list.txt", "b big.jpg\n");
    testsup::write_file("dat/pictures/t/n/big.jpg", testsup::jpeg_encode_flat_grey(200, 150, 250));
    testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nfps25\nfps_nolimit\n"
                                           "res_x=160\nres_y=120\nrender_mth=0\n"
                                           "source_slider\nsource_picblur\npicblur_dir=t\n"
                                           "source_aviplay\naviplay_list=test.txt\n");
    const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
    ASSERT_EQ(pack_open(pack.c_str()), 0);
    ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
    slider = src_registry_find("slider");
    picblur = src_registry_find("picblur");
    clip = src_registry_find("aviplay");
    ASSERT_GE(slider, 0);
    ASSERT_GE(picblur, 0);
    ASSERT_GE(clip, 0);
    // Indices are looked up by property, not by list order; if several pictures match, the last
    // one wins.
    for (int32_t i = 0; i < picblur_count; ++i) {
      if (picblur_pics[i].is_gif) gif = i;
      if (picblur_pics[i].deferred && !picblur_pics[i].is_gif) big = i;
    }
    ASSERT_GE(gif, 0);
    ASSERT_GE(big, 0);
    ASSERT_GE(avi_clip_count, 2);
  }
  void TearDown() override {
    // A failed assertion can end the test while the closing version is still installed, so the
    // player goes back before the shutdown. clip is still -1 if SetUp stopped before finding it.
    if (clip >= 0) source_registry[clip].proc = aviplay_proc;
    eng_shutdown();
    pack_close();
    eng_master_with_fx = with_fx;
  }
  void line(int32_t row, const char* text) {
    source_ctx c{};
    c.line = text;
    src_row_send(row, SRC_MSG_LOAD_LINE, &c);
  }
  // 0 slide show, 1 deferred picture, 2 GIF, 3 clip.
  void fill(int32_t row, int what) {
    // A failed ASSERT leaves only this helper, not the test that called it.
    switch (what) {
      case 0:
        ASSERT_EQ(src_row_load(row, slider), 1);
        line(row, "bank,0");
        break;
      case 1:
      case 2:
        ASSERT_EQ(src_row_load(row, picblur), 1);
        picblur_pic_select(reinterpret_cast<picblur_params*>(source_rows[row].params), row,
                           what == 1 ? big : gif);
        break;
      default:
        ASSERT_EQ(src_row_load(row, clip), 1);
        // Odd rows play the MJPEG clip and even rows the raw one, so both kinds take part in the
        // moves.
        line(row, row % 2 ? "file,m" : "file,r");
        break;
    }
  }
  void frames(int n = 3) { ASSERT_EQ(eng_run_frames(n), n); }
  void close_all() {
    for (int32_t r = 0; r < 4; ++r) src_row_close(r);
  }
  // Adds up the users of every clip, so a reader left behind shows whichever clip it belongs to.
  int32_t clip_users() const {
    int32_t n = 0;
    for (int32_t i = 0; i < avi_clip_count; ++i) n += avi_clips[i].users;
    return n;
  }
  int32_t picture_users() const {
    int32_t n = 0;
    for (int32_t i = 0; i < picblur_count; ++i) n += picblur_pics[i].users.load();
    return n;
  }
};

TEST_F(RowMoves, EveryByteComesBackAfterRotationsSwapsCopiesAndARefill) {
  // Every content once in every row first, so the rows' lasting work buffers have grown.
  for (int k = 0; k < 4; ++k) {
    // The shift by k gives each row a different content every round: row 3 gets 3, 0, 1 and then
    // 2.
    for (int32_t r = 0; r < 4; ++r) fill(r, (r + k) % 4);
    frames();
    close_all();
  }
  frames(1);
  ASSERT_EQ(clip_users(), 0);
  ASSERT_EQ(picture_users(), 0);
  // The starting total is taken with all rows closed and one empty frame run, the same state as at
  // the final comparison.
  const int64_t start = mem_total.load();

  for (int32_t r = 0; r < 4; ++r) fill(r, r);
  frames();
  src_rows_rotate(1, 0);  // four rows
  frames();
  src_rows_rotate(0, 0);  // three rows
  frames();
  src_row_swap(0, 3, 0);
  frames();
  src_row_swap(1, 2, 0);
  frames();
  // The deferred picture and the GIF make two users; the slide show isn't counted here. Moves must
  // leave both sums unchanged, since nothing was opened or closed.
  EXPECT_EQ(picture_users(), 2);
  EXPECT_EQ(clip_users(), 1);
  // Copies: each row of a source then holds its own pictures and reader.
  int32_t clip_row = -1, slide_row = -1, pic_row = -1;
  // The rows are searched for by source, so the steps below don't depend on where the rotations
  // and swaps left them.
  for (int32_t r = 0; r < 4; ++r) {
    if (source_rows[r].source == clip) clip_row = r;
    if (source_rows[r].source == slider) slide_row = r;
    if (source_rows[r].source == picblur) pic_row = r;
  }
  ASSERT_GE(clip_row, 0);
  ASSERT_GE(slide_row, 0);
  ASSERT_GE(pic_row, 0);
  // The clip replaces the slide show, so two rows now play it. The next copy puts the picture over
  // the first of them, leaving the clip only in slide_row.
  src_row_copy(clip_row, slide_row, 0);
  frames();
  EXPECT_EQ(clip_users(), 2);
  src_row_copy(pic_row, clip_row, 0);
  frames();
  EXPECT_EQ(clip_users(), 1);
  // The clip row asks to leave during its render and is refilled before the pass ends.
  source_registry[clip].proc = closing_clip_proc;
  close_armed = true;
  // Rendering the row directly, outside eng_run_frames, leaves a gap before the end of the pass in
  // which the row can be refilled.
  src_row_render(slide_row, nullptr);
  ASSERT_EQ(source_rows[slide_row].source, -1);
  // The row now holds a slide show while the clip that left it may still await its release. After
  // the pass ends, the clip count must have gone from 1 to 0.
  fill(slide_row, 0);
  src_render_pass_end();
  source_registry[clip].proc = aviplay_proc;
  EXPECT_EQ(clip_users(), 0);
  frames();
  src_rows_rotate(1, 0);
  frames();
  close_all();
  frames(1);
  EXPECT_EQ(clip_users(), 0);
  EXPECT_EQ(picture_users(), 0);
  // The total must match to the byte, so even a small block kept by one move, copy or refill fails
  // the test.
  EXPECT_EQ(mem_total.load(), start);
}
}  // namespace
