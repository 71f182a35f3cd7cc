// The clipboard in an engine run: a copy of the mixer state, the rows and the stages pasted
// back byte for byte, slots moved between rows, and the request served by the frame update.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/eng_run.h"
#include "app/engine.h"
#include "core/eng_settings.h"
#include "core/mem.h"
#include "core/pack.h"
#include "gui/gui.h"
#include "mixer/mixer_state.h"
#include "sources/host/source_host.h"
#include "sources/media/picblur.h"
#include "sources/media/slider.h"
#include "tests/test_support.h"
#include "tools/clipboard.h"

namespace {

struct test_block {
  uint8_t bytes[40];
};
test_block live_a{}, live_b{};
std::vector<int32_t> restored_rows, closed_rows;

// A source whose block is its bytes, written and read as one line of hex digits.
int block_source(int32_t msg, source_ctx* ctx, test_block* live, uint8_t mark) {
  if (msg == SRC_MSG_RESET) std::memset(live, mark, sizeof(test_block));
  if (msg == SRC_MSG_RENDER && ctx->frame && *ctx->frame)
    std::memset(*ctx->frame, mark, size_t(screen_width) * screen_height * 4);
  auto* bytes = static_cast<uint8_t*>(ctx->params);
  if (msg == SRC_MSG_SAVE && bytes && ctx->write_line) {
    std::string line = "bytes,";
    char hex[3];
    for (size_t i = 0; i < sizeof(test_block); ++i) {
      std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
      line += hex;
    }
    ctx->write_line(line.c_str());
  }
  if (msg == SRC_MSG_LOAD_LINE && bytes && ctx->line && std::strncmp(ctx->line, "bytes,", 6) == 0 &&
      std::strlen(ctx->line) == 6 + 2 * sizeof(test_block))
    for (size_t i = 0; i < sizeof(test_block); ++i)
      bytes[i] = static_cast<uint8_t>(std::stoul(std::string(ctx->line + 6 + 2 * i, 2), nullptr, 16));
  if (msg == SRC_MSG_PARAMS_RESTORED) restored_rows.push_back(ctx->row);
  if (msg == SRC_MSG_CLOSE) closed_rows.push_back(ctx->row);
  ctx->live_block = live;
  ctx->block_size = sizeof(test_block);
  return 0;
}
int source_a(int32_t msg, source_ctx* ctx) { return block_source(msg, ctx, &live_a, 0xA0); }
int source_b(int32_t msg, source_ctx* ctx) { return block_source(msg, ctx, &live_b, 0xB0); }

// Places of the table the test sources borrow (place 0's and 2's own entries are not needed).
constexpr int32_t place_b = 2;

class Clipboard : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  source_entry saved[2];
  int32_t tool = -1;
  struct picture {
    std::vector<uint8_t> mixer;
    int32_t source[4];
    std::vector<uint8_t> params[4];
    std::vector<uint8_t> stages[4];
  };

  void SetUp() override {
    saved[0] = source_registry[0];
    saved[1] = source_registry[place_b];
    source_registry[0] = {source_a, "cliptesta", "cliptsa", src_kind_source};
    source_registry[place_b] = {source_b, "cliptestb", "cliptsb", src_kind_source};
    testsup::write_file("sormandelix.ini", "nosound\nfps25\nfps_nolimit\nres_x=160\nres_y=120\n"
                                           "render_mth=0\nsource_cliptesta\nsource_cliptestb\n"
                                           "tool_clipboard\n");
    const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
    ASSERT_EQ(pack_open(pack.c_str()), 0);
    ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
    tool = src_registry_find("clipboard");
    ASSERT_GE(tool, 0);
    ASSERT_EQ(source_registry[tool].load_state, 1);
    ASSERT_EQ(src_row_load(0, 0), 1);
    ASSERT_EQ(src_row_load(1, place_b), 1);
    ASSERT_EQ(src_row_load(2, place_b), 1);
    src_row_close(3);
    std::memset(source_rows[2].params, 0xC2, sizeof(test_block));
    ASSERT_EQ(eng_run_frames(2), 2);
    restored_rows.clear();
    closed_rows.clear();
  }
  void TearDown() override {
    eng_shutdown();
    pack_close();
    clipboard_release();
    source_registry[0] = saved[0];
    source_registry[place_b] = saved[1];
  }
  static picture take() {
    picture p;
    const auto* m = reinterpret_cast<const uint8_t*>(&mix_state);
    p.mixer.assign(m, m + sizeof(mixer_state));
    for (int r = 0; r < 4; ++r) {
      p.source[r] = source_rows[r].source;
      p.params[r].assign(source_rows[r].params, source_rows[r].params + eng_max_block);
      p.stages[r].assign(stage_blocks[r], stage_blocks[r] + stage_block_size);
    }
    return p;
  }
  static void all_switches(uint8_t on) {
    clipboard_defaults(&clipboard_live);
    clipboard_live.mixer_on = on;
    for (int k = 0; k < 4; ++k) clipboard_live.src_on[k] = clipboard_live.pfx_on[k] = on;
  }
  // Everything the clipboard holds changed: the mixer, the rows and the stages.
  static void change_everything() {
    mix_state.cross_fade += 77;
    mix_state.brightness = 3;
    src_row_close(0);
    ASSERT_EQ(src_row_load(3, 0), 1);
    std::memset(source_rows[1].params, 0x5A, sizeof(test_block));
    for (int k = 0; k < 4; ++k) stage_blocks[k][k + 1] ^= 0xFF;
  }
};

TEST_F(Clipboard, PasteWithEverySwitchOnGivesBackTheCopy) {
  all_switches(1);
  clipboard_button(0);
  const picture copied = take();
  change_everything();
  closed_rows.clear();
  tool_clipboard_paste();
  const picture now = take();
  EXPECT_EQ(now.mixer, copied.mixer);
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(now.source[r], copied.source[r]) << r;
    if (copied.source[r] != -1) {
      EXPECT_TRUE(std::equal(copied.params[r].begin(), copied.params[r].begin() + sizeof(test_block),
                             now.params[r].begin())) << r;
    }
    EXPECT_EQ(now.stages[r], copied.stages[r]) << r;
  }
  EXPECT_EQ(restored_rows, (std::vector<int32_t>{0, 1, 2}));
  // Every occupant the paste replaced was closed first (row 0 was empty, row 3 gets emptied).
  EXPECT_EQ(closed_rows, (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(Clipboard, AnOutputTakesTheSlotItNames) {
  all_switches(0);
  clipboard_button(0);
  const picture copied = take();
  src_row_close(0);
  clipboard_live.src_slot[0] = 2;  // output 1 from src3
  clipboard_live.src_on[0] = 1;
  clipboard_live.src_slot[1] = 2;  // two outputs may name one slot
  clipboard_live.src_on[1] = 1;
  tool_clipboard_paste();
  EXPECT_EQ(source_rows[0].source, copied.source[2]);
  EXPECT_EQ(source_rows[1].source, copied.source[2]);
  for (int r = 0; r < 2; ++r)
    for (size_t i = 0; i < sizeof(test_block); ++i) ASSERT_EQ(source_rows[r].params[i], 0xC2) << r << " " << i;
  // The other switches were off: the rows and stages they cover are as they were.
  EXPECT_EQ(source_rows[2].source, copied.source[2]);
  EXPECT_EQ(take().stages[0], copied.stages[0]);
}

TEST_F(Clipboard, AnEmptySlotClosesTheRowAndKeepsItsParameters) {
  all_switches(0);
  clipboard_button(0);
  clipboard_live.src_slot[0] = 3;  // row 3 was empty at the copy
  clipboard_live.src_on[0] = 1;
  const std::vector<uint8_t> before(source_rows[0].params, source_rows[0].params + eng_max_block);
  tool_clipboard_paste();
  EXPECT_EQ(source_rows[0].source, -1);
  EXPECT_EQ(closed_rows, std::vector<int32_t>{0});
  EXPECT_EQ(std::vector<uint8_t>(source_rows[0].params, source_rows[0].params + eng_max_block), before);
}

TEST_F(Clipboard, NothingHappensWithoutACopyOrWithEverySwitchOff) {
  for (int with_copy = 0; with_copy < 2; ++with_copy) {
    all_switches(with_copy ? 0 : 1);
    if (with_copy) clipboard_button(0);
    change_everything();
    const picture changed = take();
    clipboard_button(1);
    EXPECT_EQ(tool_paste_request, with_copy) << with_copy;
    tool_clipboard_paste();
    tool_paste_request = 0;
    const picture now = take();
    EXPECT_EQ(now.mixer, changed.mixer) << with_copy;
    for (int r = 0; r < 4; ++r) {
      EXPECT_EQ(now.source[r], changed.source[r]);
      EXPECT_EQ(now.params[r], changed.params[r]);
      EXPECT_EQ(now.stages[r], changed.stages[r]);
    }
    EXPECT_TRUE(restored_rows.empty());
  }
}

TEST_F(Clipboard, ThePasteRequestIsServedAtTheEndOfTheFrame) {
  all_switches(0);
  clipboard_live.src_on[3] = 1;  // output 4 (Source M) from src4: row 3 empty at the copy
  clipboard_live.src_slot[3] = 0;
  clipboard_button(0);
  const int32_t row0 = source_rows[0].source;
  clipboard_button(1);
  ASSERT_EQ(tool_paste_request, 1);
  ASSERT_EQ(eng_run_frames(1), 1);
  EXPECT_EQ(tool_paste_request, 0);
  EXPECT_EQ(source_rows[3].source, row0);
  EXPECT_EQ(restored_rows, std::vector<int32_t>{3});
}

}  // namespace

namespace {
// The clipboard over sources whose blocks own pictures and holds: the slide show (its two
// decoded slides) and the picture bank (a row's reference on a deferred picture, a GIF).
class ClipboardRealSources : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  int32_t slider = -1, picblur = -1, deferred = -1, gif = -1;
  uint8_t keep_master_with_fx = eng_master_with_fx;

  void SetUp() override {
    std::filesystem::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
    std::filesystem::create_directory_symlink(testsup::build_dir() + "/dat", "dat");
    testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nfps25\nfps_nolimit\nres_x=160\n"
                                           "res_y=120\nrender_mth=4\nsource_slider\nsource_picblur\n"
                                           "picblur_dir=marvolen\ntool_clipboard\n");
    const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
    ASSERT_EQ(pack_open(pack.c_str()), 0);
    ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
    slider = src_registry_find("slider");
    picblur = src_registry_find("picblur");
    ASSERT_GE(slider, 0);
    ASSERT_GE(picblur, 0);
    for (int32_t i = 0; i < picblur_count; ++i) {
      if (picblur_pics[i].deferred && !picblur_pics[i].is_gif && deferred < 0) deferred = i;
      if (picblur_pics[i].is_gif && gif < 0) gif = i;
    }
    ASSERT_GE(deferred, 0);
    ASSERT_GE(gif, 0);
  }
  void TearDown() override {
    eng_shutdown();
    pack_close();
    clipboard_release();
    eng_master_with_fx = keep_master_with_fx;
  }
  // Row r gets `what`: 's' a slide show of bank b, 'd' the deferred picture, 'g' the GIF.
  void fill(const char* what) {
    for (int32_t r = 0; r < 4; ++r) {
      if (what[r] == 's') {
        ASSERT_EQ(src_row_load(r, slider), 1);
        source_ctx c{};
        c.line = r < 2 ? "bank,0" : "bank,1";
        src_row_send(r, SRC_MSG_LOAD_LINE, &c);
      } else {
        ASSERT_EQ(src_row_load(r, picblur), 1);
        picblur_pic_select(reinterpret_cast<picblur_params*>(source_rows[r].params), r,
                           what[r] == 'd' ? deferred : gif);
      }
    }
  }
  static void close_all() {
    for (int32_t r = 0; r < 4; ++r) src_row_close(r);
  }
  std::vector<int32_t> users() const {
    std::vector<int32_t> u;
    for (int32_t i = 0; i < picblur_count; ++i) u.push_back(picblur_pics[i].users.load());
    return u;
  }
  // What each row shows: the source, and the slide show's bank or the picture's index.
  std::vector<std::pair<int32_t, int32_t>> rows() const {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t r = 0; r < 4; ++r) {
      const int32_t s = source_rows[r].source;
      int32_t which = -1;
      if (s == slider) which = reinterpret_cast<const slider_params*>(source_rows[r].params)->bank;
      if (s == picblur) which = reinterpret_cast<const picblur_params*>(source_rows[r].params)->index;
      out.emplace_back(s, which);
    }
    return out;
  }
};

TEST_F(ClipboardRealSources, PasteBackAndAcrossKeepsPicturesAndMemory) {
  // Buffers the sources grow on first use stay: a first pass over both layouts makes them.
  for (const char* layout : {"sdsg", "dsgs"}) {
    fill(layout);
    ASSERT_EQ(eng_run_frames(3), 3);
    close_all();
  }
  ASSERT_EQ(eng_run_frames(1), 1);
  const int64_t mem_start = mem_total.load();
  const std::vector<int32_t> users_start = users();

  fill("sdsg");
  ASSERT_EQ(eng_run_frames(5), 5);
  EXPECT_EQ(picblur_pics[deferred].users.load(), 1);
  clipboard_defaults(&clipboard_live);
  for (int k = 0; k < 4; ++k) clipboard_live.src_on[k] = 1;
  clipboard_button(0);
  const auto copied = rows();
  ASSERT_EQ(copied[0], std::make_pair(slider, 0));
  ASSERT_EQ(copied[1], std::make_pair(picblur, deferred));
  ASSERT_EQ(copied[3], std::make_pair(picblur, gif));
  const auto* s0 = reinterpret_cast<const slider_params*>(source_rows[0].params);
  const int32_t copied_time = s0->time_ms, copied_slide = s0->cur_index;
  // The slides move on and the pictures change while the copy waits.
  ASSERT_EQ(eng_run_frames(50), 50);
  EXPECT_NE(s0->cur_index, copied_slide);
  auto* p1 = reinterpret_cast<picblur_params*>(source_rows[1].params);
  picblur_pic_select(p1, 1, gif);
  ASSERT_EQ(eng_run_frames(2), 2);

  tool_clipboard_paste();  // back: each row from its own slot
  EXPECT_EQ(rows(), copied);
  EXPECT_EQ(s0->time_ms, copied_time);
  ASSERT_EQ(eng_run_frames(10), 10);
  EXPECT_EQ(picblur_pics[deferred].users.load(), 1);

  const uint8_t across[4] = {1, 0, 3, 2};
  for (int k = 0; k < 4; ++k) clipboard_live.src_slot[k] = across[k];
  tool_clipboard_paste();
  const auto now = rows();
  for (int k = 0; k < 4; ++k) EXPECT_EQ(now[k], copied[across[k]]) << k;
  ASSERT_EQ(eng_run_frames(10), 10);
  EXPECT_EQ(picblur_pics[deferred].users.load(), 1);
  // Two outputs from one slot: two rows, each with its own pictures.
  clipboard_live.src_slot[2] = 0;
  tool_clipboard_paste();
  ASSERT_EQ(eng_run_frames(10), 10);

  close_all();
  clipboard_release();
  ASSERT_EQ(eng_run_frames(1), 1);
  EXPECT_EQ(users(), users_start);
  EXPECT_EQ(mem_total.load(), mem_start);
}
}  // namespace
