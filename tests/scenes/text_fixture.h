// The text sources on a small frame with a fresh scratch data folder: the fonts of the system's
// font package copied under dat/fonts/, the data pack closed so that dat/ holds every file.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/mem.h"
#include "core/pack.h"
#include "gfx/coltab.h"
#include "gfx/ttf.h"
#include "sources/scenes/text/banner.h"
#include "sources/scenes/text/poemviz.h"
#include "sources/scenes/typer/typer.h"
#include "tests/test_support.h"

class TextScene : public ::testing::Test {
 public:
  static constexpr int32_t kW = 64, kH = 48;

 protected:
  testsup::ScratchDir dir;
  int32_t old_w = screen_width, old_h = screen_height, old_t = eng_time_ms;
  std::vector<uint32_t> frame = std::vector<uint32_t>(size_t(kW) * kH, 0);
  static std::vector<std::string> saved;

  void SetUp() override {
    screen_width = kW;
    screen_height = kH;
    eng_time_ms = 0;
    if (!coltab) gfx_init();
    pack_close();
    gfx_ttf_done();
    gfx_ttf_init();
    const std::string sans = testsup::read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_FALSE(sans.empty());
    testsup::write_file("dat/fonts/default.ttf", sans);
    testsup::write_file("dat/fonts/arial.ttf", sans);
    saved.clear();
  }
  void TearDown() override {
    banner_entries_free();
    poemviz_entries_free();
    typer_free();
    gfx_ttf_done();
    screen_width = old_w;
    screen_height = old_h;
    eng_time_ms = old_t;
  }
  static void collect(const char* line) { saved.emplace_back(line); }
  // One message to a source with a row block, the frame and a line.
  template <typename Block>
  source_ctx send(source_proc proc, int32_t msg, Block* block, const char* line = nullptr,
                  input_record* in = nullptr, uint8_t row = 0, int32_t step = 0) {
    source_ctx ctx{};
    ctx.row = row;
    ctx.params = block;
    ctx.line = line;
    ctx.input = in;
    ctx.time_step = step;
    ctx.write_line = collect;
    uint32_t* f = frame.data();
    ctx.frame = &f;
    proc(msg, &ctx);
    EXPECT_EQ(ctx.block_size, static_cast<int32_t>(sizeof(Block)));
    return ctx;
  }
  static input_record key(uint8_t k, uint8_t ctrl = 0, uint8_t left_alt = 0) {
    input_record in{};
    in.kind = 2;
    in.key = k;
    in.ctrl = ctrl;
    in.left_ctrl = ctrl;
    in.left_alt = left_alt;
    in.alt = left_alt;
    return in;
  }
  uint32_t px(int x, int y) const { return frame[size_t(y) * kW + x] & 0xFFFFFFu; }
  // The lit box of the frame: x0, y0, x1, y1 inclusive, or all -1.
  std::vector<int> lit_box() const {
    int x0 = kW, y0 = kH, x1 = -1, y1 = -1;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (px(x, y)) {
          x0 = std::min(x0, x);
          y0 = std::min(y0, y);
          x1 = std::max(x1, x);
          y1 = std::max(y1, y);
        }
    if (x1 < 0) return {-1, -1, -1, -1};
    return {x0, y0, x1, y1};
  }
  bool black() const {
    for (uint32_t p : frame)
      if (p & 0xFFFFFFu) return false;
    return true;
  }
  // UTF-16LE behind a BOM.
  static std::string utf16(const std::string& s) {
    std::string b = "\xFF\xFE";
    for (char c : s) {
      b += c;
      b += '\0';
    }
    return b;
  }
};
inline std::vector<std::string> TextScene::saved;
