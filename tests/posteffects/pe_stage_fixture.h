// A started chain at a small frame size with one stage block, for effect tests: lines go into
// the block, renders run message 4 on the pool's main frame (so exchanged buffers stay owned).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/mem.h"
#include "gfx/coltab.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/posteffects.h"

class PeStage : public ::testing::Test {
 protected:
  void SetUp() override {
    w_ = screen_width;
    h_ = screen_height;
    if (!coltab) gfx_init();
  }
  void TearDown() override {
    if (started_) {
      pe_release();
      frame_free_all();
    }
    screen_width = w_;
    screen_height = h_;
  }
  void start(int32_t w, int32_t h, int32_t stage = 1) {
    screen_width = w;
    screen_height = h;
    stage_ = stage;
    frame_alloc_all();
    pe_proc(SRC_MSG_INIT, nullptr);
    source_ctx c{};
    c.row = static_cast<uint8_t>(stage);
    pe_proc(SRC_MSG_RESET, &c);
    std::memcpy(&b_, &pe_live_block, sizeof b_);
    started_ = true;
  }
  void line(const char* l) { pe_parse_line(l, &b_, stage_); }
  int64_t pixels() const { return static_cast<int64_t>(screen_width) * screen_height; }
  uint32_t* frame() { return frame_pool.frame_main; }
  void fill(uint32_t v) {
    for (int64_t i = 0; i < pixels(); ++i) frame()[i] = v;
  }
  void put(const std::vector<uint32_t>& px) { std::memcpy(frame(), px.data(), px.size() * 4); }
  std::vector<uint32_t> got() { return std::vector<uint32_t>(frame(), frame() + pixels()); }
  // One frame: message 2 (tick) only when asked, then message 4.
  std::vector<uint32_t> render() {
    source_ctx r{};
    r.row = static_cast<uint8_t>(stage_);
    r.params = &b_;
    r.frame = &frame_pool.frame_main;
    r.chain_next = -1;
    pe_proc(SRC_MSG_RENDER, &r);
    return got();
  }
  std::vector<uint32_t> render_solid(uint32_t v) {
    fill(v);
    return render();
  }
  static std::vector<uint32_t> solid(size_t n, uint32_t v) { return std::vector<uint32_t>(n, v); }

  pe_settings b_{};
  int32_t stage_ = 1;
  int32_t w_ = 0, h_ = 0;
  bool started_ = false;
};
