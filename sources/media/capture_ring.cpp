/*
 * Keeps a history of converted capture frames in a circular set of slots. Set-up allocates the
 * slots and publishes the ring through the initialised flag; after that capture_on_frame converts
 * each accepted frame into the slot after the newest, overwriting the oldest once the ring is
 * full. Slots, sizes and the newest index change under one lock, while the user count and the
 * flags are atomics.
 */
#include "sources/media/capture_ring.h"

#include "core/mem.h"
#include "sources/media/capture_kernels.h"

capture_ring_t capture_ring;

namespace {
// One row of the device frame into slot row `row`; packed kinds only.
void convert_row(const uint8_t* src, uint32_t* dst, int32_t w, int32_t format, int32_t bits) {
  switch (format) {
    case CAP_FMT_YUY2: cap_yuv422_to_rgb32(src, dst, w, 1, 0); break;
    case CAP_FMT_UYVY: cap_yuv422_to_rgb32(src, dst, w, 1, 1); break;
    case CAP_FMT_RGB:
      if (bits == 32) cap_rgb32_copy(src, dst, w);
      else if (bits == 24) cap_rgb24_to_rgb32(src, dst, w);
      else if (bits == 16) cap_rgb16_to_rgb32(src, dst, w);
      break;
    default: break;
  }
}
}  // namespace

void capture_on_frame(const uint8_t* data, int64_t length) {
  capture_ring_t& r = capture_ring;
  // Turns unwanted frames away before the lock is taken, so they never wait for a reader.
  if (r.frozen.load(std::memory_order_relaxed) || !r.initialised.load(std::memory_order_acquire) ||
      r.users.load(std::memory_order_relaxed) <= 0)
    return;
  std::lock_guard<std::mutex> l(r.lock);
  // Set-up and release change the sizes under the lock.
  if (r.size <= 0 || !r.initialised.load(std::memory_order_acquire)) return;
  const int32_t w = r.width, h = r.height;
  const int64_t need = cap_frame_bytes(r.format, r.bits, w, h);
  // A short or missing buffer would be read past its end.
  if (!data || need <= 0 || length < need) {
    r.dropped_short.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // Wraps at the slots in use: with size 4, newest 3 is followed by 0. Set-up leaves newest at 0,
  // so the first frame goes to slot 1 unless there is only one slot.
  const int32_t next = (r.newest.load(std::memory_order_relaxed) + 1) % r.size;
  r.newest.store(next, std::memory_order_relaxed);
  uint32_t* slot = r.frames[next];
  // The I420 converter flips the picture itself, so top_down is not consulted here.
  if (r.format == CAP_FMT_I420) {
    cap_i420_to_rgb32(data, slot, w, h);
    return;
  }
  // Exact for the packed kinds, whose size is a whole number of bytes per row: 640 pixels of YUY2
  // make 1280.
  const int64_t row_bytes = need / h;
  if (r.top_down) {
    // Slot row 0 is the bottom of the picture: a top-first frame goes in upside down.
    for (int32_t y = 0; y < h; ++y)
      convert_row(data + y * row_bytes, slot + static_cast<int64_t>(h - 1 - y) * w, w, r.format,
                  r.bits);
  } else if (r.format == CAP_FMT_RGB) {
    convert_row(data, slot, w * h, r.format, r.bits);
  } else {
    cap_yuv422_to_rgb32(data, slot, w, h, r.format == CAP_FMT_UYVY);
  }
}

int capture_ring_setup(int32_t width, int32_t height, int32_t bits, int32_t format,
                       int32_t size) {
  // Must come before the lock below, because release takes the same non-recursive mutex. It also
  // zeroes the user count, so users have to be added after set-up.
  capture_ring_release();
  capture_ring_t& r = capture_ring;
  if (width <= 0 || height <= 0) return 0;
  std::lock_guard<std::mutex> l(r.lock);
  if (size < 1) size = 1;
  if (size > capture_ring_max) size = capture_ring_max;
  const int64_t bytes = static_cast<int64_t>(width) * height * 4;
  for (int32_t i = 0; i < size; ++i) {
    if (!mem_alloc(&r.frames[i], bytes, 1)) {
      // One failed slot gives back all the others. Release has already zeroed the sizes, so the
      // ring stays empty.
      for (auto& f : r.frames) {
        if (f) mem_free(f, bytes);
        f = nullptr;
      }
      return 0;
    }
  }
  r.width = width;
  r.height = height;
  r.bits = bits;
  r.format = format;
  r.pixels = width * height;
  r.size = size;
  r.newest = 0;
  // Stored last, so a thread that sees the flag set also sees the sizes and slots written before
  // it.
  r.initialised.store(1, std::memory_order_release);
  return 1;
}

void capture_ring_release() {
  capture_ring_t& r = capture_ring;
  // Cleared before waiting for the lock: later frames turn back at once, and one being converted
  // finishes before its slot is freed.
  r.initialised.store(0, std::memory_order_release);
  std::lock_guard<std::mutex> l(r.lock);
  // Taken from the old sizes, which are zeroed only after the slots are freed.
  const int64_t bytes = static_cast<int64_t>(r.width) * r.height * 4;
  for (auto& f : r.frames) {
    if (f) mem_free(f, bytes);
    f = nullptr;
  }
  r.width = r.height = r.bits = r.pixels = r.format = r.size = 0;
  r.newest.store(0);
  r.users.store(0);
  r.frozen.store(0);
  r.top_down = 1;
  r.dropped_short.store(0);
}

void capture_ring_user_add() { capture_ring.users.fetch_add(1); }

void capture_ring_user_remove() {
  int32_t v = capture_ring.users.load();
  // A failed exchange reloads v, so the zero test is repeated on the current count and two
  // removals cannot take it below 0.
  while (v > 0 && !capture_ring.users.compare_exchange_weak(v, v - 1)) {
  }
}
