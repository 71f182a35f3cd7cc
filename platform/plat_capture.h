// Live video capture: one device at a time, streamed on a thread of the layer's own. The
// engine sees the negotiated frame format and gets every frame through a callback; a machine
// without a capture device says so at open. Tests can put a synthetic device in its place.
#pragma once
#include <cstdint>

// Pixel formats the engine converts; anything else is reported with its four-character code.
constexpr int32_t plat_cap_rgb = 0;   // 16 (5-5-5, blue low), 24 (B, G, R) or 32 (B, G, R, X)
constexpr int32_t plat_cap_yuy2 = 1;  // Y0 U Y1 V
constexpr int32_t plat_cap_i420 = 2;  // Y plane, U plane, V plane
constexpr int32_t plat_cap_uyvy = 3;  // U Y0 V Y1
constexpr int32_t plat_cap_unknown = -1;

struct plat_capture_format {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits = 0;        // bits per pixel
  int32_t kind = plat_cap_unknown;
  uint32_t fourcc = 0;     // the device's own code (0 for the RGB kinds)
  int32_t frame_bytes = 0; // bytes of one packed frame
};

// Runs on the capture thread for every frame; `length` is the number of valid bytes.
using plat_capture_frame_fn = void (*)(const uint8_t* data, int64_t length);

// Device `index` (0..15). 1: connected, `out` holds the frame format; 0: no such device.
int plat_capture_connect(int32_t index, plat_capture_format* out);
// Starts streaming to fn; 1 when frames will flow, 0 on failure (the device stays connected).
int plat_capture_start(plat_capture_frame_fn fn);
// Stops the stream (no callback runs after it returns) and releases the device. Safe to call
// when nothing is open.
void plat_capture_close();
int plat_capture_connected();

// Test interface: while set, connect opens this synthetic device instead of a real one. It
// draws a moving pattern; with interval_ms 0 it sends frames only when asked.
struct plat_capture_test_device {
  int32_t width = 320;
  int32_t height = 240;
  int32_t bits = 16;
  int32_t kind = plat_cap_yuy2;
  int32_t interval_ms = 0;
  int32_t short_frames = 0;  // deliver frames this many bytes shorter than the format says
};
void plat_capture_set_test_device(const plat_capture_test_device* dev);  // null: real devices
// Makes the synthetic device send n frames and waits until the callback has returned for
// each; 0 when no synthetic stream runs.
int plat_capture_test_emit(int32_t n);
// Frames the synthetic device has sent since it was connected.
int64_t plat_capture_test_sent();
// Fills one synthetic frame (what the device sends for frame number n) into data, which holds
// fmt.frame_bytes bytes.
void plat_capture_test_pattern(const plat_capture_format& fmt, int64_t n, uint8_t* data);
