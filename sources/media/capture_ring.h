// The capture frame ring: the device thread converts every frame into the next of 1..128
// whole 32-bit frames; renders pick one of them under the same lock. A history, not a queue.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

constexpr int32_t capture_ring_max = 128;

struct capture_ring_t {
  std::atomic<uint8_t> initialised{0};
  std::atomic<int32_t> users{0};   // rows running the source
  int32_t width = 0, height = 0;
  int32_t bits = 0;
  int32_t pixels = 0;
  int32_t format = 0;               // 0 RGB, 1 YUY2, 2 I420, 3 UYVY
  int32_t size = 0;                 // slots in use, 1..128
  std::atomic<uint8_t> frozen{0};
  uint32_t* frames[capture_ring_max] = {};
  std::atomic<int32_t> newest{0};   // written under the lock; the C key reads it without
  uint8_t top_down = 1;             // the device sends the top row first
  std::mutex lock;                  // guards the slots and newest
  std::atomic<int64_t> dropped_short{0};  // frames shorter than the format needs
};
extern capture_ring_t capture_ring;

// The device thread's frame handler: drops the frame while frozen, uninitialised, unused or
// shorter than the format needs; else converts it into the slot after `newest`.
void capture_on_frame(const uint8_t* data, int64_t length);
// Allocates `size` slots (clamped to 1..128) of width x height; 1 done. Drops any old slots.
int capture_ring_setup(int32_t width, int32_t height, int32_t bits, int32_t format, int32_t size);
// Releases the slots and clears the ring (end of a run, tests).
void capture_ring_release();
// The ring's users, never below 0.
void capture_ring_user_add();
void capture_ring_user_remove();
