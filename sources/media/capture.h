// The live capture source: plays the frames of the capture ring in a mixer row, newest,
// delayed, random or stepped, doubled, direct or scaled to the output, with flip, letterbox,
// wide fill and de-interlace.
#pragma once
#include <cstdint>
#include <vector>

#include "gfx/image.h"
#include "sources/host/source_host.h"

struct capture_params {
  int32_t display_320240;  // 0 norm, 1 smooth, 2 mesh 2x2, 3 mesh 4x4
  int32_t frame_delay;
  uint8_t random_frame;
  uint8_t step_back;
  uint8_t step_forward;
  uint8_t window_view;
  int32_t position;
  int32_t mouse_x, mouse_y;
};
static_assert(sizeof(capture_params) == 24);

constexpr int32_t capture_path_doubled = 0;
constexpr int32_t capture_path_direct = 1;
constexpr int32_t capture_path_scaled = 2;

struct capture_state_t {
  uint8_t flip = 0, wide16_9 = 0, wide_full = 0, deinterlace = 0;
  int32_t path = capture_path_scaled;
  std::vector<int32_t> scale_table;   // byte offset per output pixel
  std::vector<int32_t> window_table;  // empty unless the capture covers the output
  uint32_t* convert_frame = nullptr;  // capture-sized, for de-interlacing
  int64_t convert_bytes = 0;
  // "<live-capture>" in the image cache. Other rows read it while they render, so a render
  // writes the step's picture into `live_next` and the next tick, before any row renders,
  // copies it over: readers always see one whole frame. Both under the ring's lock.
  image live{};
  std::vector<uint32_t> live_next;
  bool live_next_fresh = false;
  int32_t live_time = -1;
};
extern capture_state_t capture_state;
extern capture_params capture_live;

int capture_proc(int32_t msg, source_ctx* ctx);
// Sets `frame` to zero over a width x height rectangle at x, y (rows of screen_width).
void capture_clear_rect(uint32_t* frame, int32_t x, int32_t y, int32_t width, int32_t height);
