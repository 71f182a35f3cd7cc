// The GIF maker tool: records a rectangle of the finished output frame into a looping
// animated GIF, by click or automatically at a rate, and saves it under a time-stamped name
// in the snapshot folder. The tool row shows the output frame with the rectangle over it.
#pragma once
#include <cstdint>

struct source_ctx;

struct gifmaker_params {
  uint8_t add_request;
  uint8_t save_request;
  uint8_t erase_request;
  int32_t frame_count;  // frames of the current animation; 0 none begun
  int32_t sx, sy;       // first corner
  int32_t ex, ey;       // second corner
  uint8_t dragging;
  uint8_t auto_snap;
  int32_t snap_fps;     // 1..100
  int32_t frame_delay;  // hundredths of a second, 0..999
  uint8_t snap_delay;   // delay 100 / snap fps instead of frame delay
  uint8_t repeat;
  int32_t repeat_count;  // 0..65536
  uint8_t endless;
  int32_t cap_x, cap_y, cap_w, cap_h;  // fixed at an animation's first frame
  int32_t last_capture;                // clock_real_ms of the last capture
  uint8_t fix_dim;
  int32_t fix_w, fix_h;
};
extern gifmaker_params gifmaker_live;

int gifmaker_proc(int32_t msg, source_ctx* ctx);
void gifmaker_defaults(gifmaker_params* p);
void gifmaker_tick(gifmaker_params* p);
void gifmaker_input(gifmaker_params* p, int32_t x, int32_t y, int32_t left_held);
// 0 create, 1 add frame, 2 save, 3 erase: requests carried out at the next render, which the
// button asks for in whatever view the GUI shows.
void gifmaker_button(int32_t index);
// One capture of the rectangle of `output` (screen_width x screen_height) into the animation.
void gifmaker_capture_frame(gifmaker_params* p, const uint32_t* output);
// Message 4: requests, capture, save, then the view with the rectangle into `frame`.
void gifmaker_render(gifmaker_params* p, const uint32_t* output, uint32_t* frame);
// The loop count the GIF writer gets for the block's repeat settings.
int32_t gifmaker_loop_count(const gifmaker_params* p);
// Releases the capture buffer (end of a run; tests).
void gifmaker_release();
