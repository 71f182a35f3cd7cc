// The splash: a 384 x 256 picture animated in a window of its own while the engine starts.
// The engine thread prepares and stops it; the loader thread composes the passes and hands
// them to the UI thread, which owns the window and presents them.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int splash_width = 384, splash_height = 256;
constexpr int splash_pixels = splash_width * splash_height;  // 98,304
constexpr int splash_strip_pixels = 24576;                   // the bottom 64 rows

extern std::atomic<uint8_t> splash_stop;
extern std::atomic<uint8_t> splash_stopped;
extern std::atomic<uint8_t> splash_running;
extern std::atomic<uint8_t> splash_clear;

// a + b, folded back down from 255 when larger (256 -> 255, 300 -> 211, 510 -> 1).
inline uint8_t splash_fold(int a, int b) {
  const int s = a + b;
  return static_cast<uint8_t>(s <= 255 ? s : 511 - s);
}

// One pass into `block` (B, G, R bytes, 384 x 256, rows top-down as the pictures are): the
// background, the splash folded over it, its bottom 64 rows (24,576 pixels) again through the
// mask, then the overlay (saturating over the bottom 65 rows, folded above them).
// splash: 98,304 pixels of B, G, R, x; mask and overlay: 98,304 bytes each.
void splash_compose(const uint8_t* background, const uint32_t* splash, const uint8_t* mask,
                    uint8_t* overlay, uint8_t* block);

// Pass delay in ms from "loader_priority" (25 x p + 1, p 0..20, 1 without the key).
int32_t splash_pass_delay();

// Engine thread: loads both pictures, opens the window, starts the loader thread. A picture
// that is missing or smaller than 384 x 256 (or not 32-bit / 8-bit) skips the splash, as
// "noloader" does. 1 started.
int app_splash_start();
// Asks the stop, waits for the acknowledgement (20 ms polls), closes the window, frees all.
void app_splash_stop();

// The loader thread's body.
int app_loader_thread(void*);

// Test hooks: called on the loader thread after every pass with the window id and the pass
// number (from 1); a stop waits (up to 2 s) until this many passes were made.
extern std::atomic<void (*)(int window, int pass)> app_splash_pass_hook;
extern std::atomic<int> app_splash_min_passes;
extern std::atomic<int> app_splash_window;
