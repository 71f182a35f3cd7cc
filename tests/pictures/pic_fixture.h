// Picture-source tests: a source driven through its procedure on a small or 1280 x 720 screen,
// its own parameter block as the row's copy, the four stage work frames and pictures written
// as TGA files under a scratch dat/ folder.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/mem.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "gfx/coltab.h"
#include "gfx/imgcache.h"
#include "gfx/pe_kernels.h"
#include "sources/pictures/pictures.h"
#include "tests/test_support.h"

namespace pictest {
// An uncompressed TGA, top row first: 32-bit from pixels, or 8-bit grey from bytes.
inline std::string tga32(int w, int h, const std::vector<uint32_t>& px) {
  std::string s(18, '\0');
  s[2] = 2;
  s[12] = char(w & 255); s[13] = char(w >> 8);
  s[14] = char(h & 255); s[15] = char(h >> 8);
  s[16] = 32;
  s[17] = 0x28;
  s.append(reinterpret_cast<const char*>(px.data()), px.size() * 4);
  return s;
}
inline std::string tga8(int w, int h, const std::vector<uint8_t>& px) {
  std::string s(18, '\0');
  s[2] = 3;
  s[12] = char(w & 255); s[13] = char(w >> 8);
  s[14] = char(h & 255); s[15] = char(h >> 8);
  s[16] = 8;
  s[17] = 0x20;
  s.append(reinterpret_cast<const char*>(px.data()), px.size());
  return s;
}
// Distinct colours: pixel i of a picture, fourth byte 0.
inline uint32_t pixel_of(int64_t i) { return static_cast<uint32_t>((i * 2654435761u) & 0xFFFFFFu); }
inline std::vector<uint32_t> numbered(int w, int h) {
  std::vector<uint32_t> v(size_t(w) * h);
  for (size_t i = 0; i < v.size(); ++i) v[i] = pixel_of(int64_t(i));
  return v;
}

inline std::vector<std::string>& lines() {
  static std::vector<std::string> l;
  return l;
}
inline void collect(const char* line) { lines().emplace_back(line); }

class Pictures : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  int32_t old_w = screen_width, old_h = screen_height, old_time = eng_time_ms;
  uint32_t* old_stage[4];
  uint32_t* old_chan[4];
  std::vector<std::vector<uint32_t>> work, keep;
  std::vector<uint32_t> frame;

  void screen(int w, int h) {
    screen_width = w;
    screen_height = h;
    work.assign(4, std::vector<uint32_t>(size_t(w) * (h + 1), 0));
    keep.assign(4, std::vector<uint32_t>(size_t(w) * (h + 1), 0));
    for (int r = 0; r < 4; ++r) pe_work_frame(r) = work[r].data();
    for (int r = 0; r < 4; ++r) frame_pool.frame_chan[r] = keep[r].data();
    frame.assign(size_t(w) * (h + 1), 0);
  }
  void SetUp() override {
    pack_close();
    imgcache_clear();
    release_pools();
    if (!coltab) gfx_init();
    for (int r = 0; r < 4; ++r) old_stage[r] = pe_work_frame(r);
    std::memcpy(old_chan, frame_pool.frame_chan, sizeof old_chan);
    screen(64, 48);
  }
  void TearDown() override {
    for (int r = 0; r < 4; ++r) pe_work_frame(r) = old_stage[r];
    std::memcpy(frame_pool.frame_chan, old_chan, sizeof old_chan);
    release_pools();
    imgcache_clear();
    screen_width = old_w;
    screen_height = old_h;
    eng_time_ms = old_time;
  }
  static void release_pools() {
    noise_pool_release();
    picplasma_pool_release();
    picblock_pool_release();
    zqscheme_pool_release();
    picmaze_pool_release();
    picwave_pool_release();
    genetron_pool_release();
  }
};

// One source's row: its procedure and a parameter block of the live block's size.
struct Row {
  source_proc proc;
  uint8_t row = 0;
  const char* name;
  std::vector<uint8_t> params;
  std::vector<uint32_t>* frame = nullptr;

  Row(source_proc p, const char* n, std::vector<uint32_t>* f) : proc(p), name(n), frame(f) {}
  source_ctx send(int32_t msg, const char* line = nullptr, input_record* in = nullptr,
                  int32_t step = 0) {
    source_ctx ctx{};
    ctx.row = row;
    ctx.name = name;
    ctx.params = params.empty() ? nullptr : params.data();
    ctx.line = line;
    ctx.input = in;
    ctx.time_step = step;
    ctx.write_line = collect;
    uint32_t* f = frame ? frame->data() : nullptr;
    ctx.frame = &f;
    proc(msg, &ctx);
    return ctx;
  }
  // Reset, then the live block becomes this row's copy.
  void reset() {
    params.clear();
    source_ctx c = send(SRC_MSG_RESET);
    const auto* live = static_cast<const uint8_t*>(c.live_block);
    params.assign(live, live + c.block_size);
  }
  template <class T> T& as() { return *reinterpret_cast<T*>(params.data()); }
  std::vector<std::string> save() {
    lines().clear();
    send(SRC_MSG_SAVE);
    return lines();
  }
  void load(const std::string& line) { send(SRC_MSG_LOAD_LINE, line.c_str()); }
  void key(uint8_t k, uint8_t ctrl = 0) {
    input_record in{};
    in.kind = 2;
    in.key = k;
    in.ctrl = ctrl;
    send(SRC_MSG_INPUT, nullptr, &in);
  }
  void render() { send(SRC_MSG_RENDER); }
};
}  // namespace pictest
