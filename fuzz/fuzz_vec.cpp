// Arbitrary bytes as a vector-video file through both readers and the line walk.
#include <cstdint>

#include "sources/media/vec_file.h"

// Splits the input into frames, as triangles and then as lines, and reads bytes back at the
// offsets each frame gives, so a frame reaching outside the input becomes a bad read a sanitizer
// can catch. The volatile sum keeps those reads from being optimised away.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vec_frame frames[vec_max_frames];
  const auto n = static_cast<int64_t>(size);
  volatile uint32_t sum = 0;
  int32_t count = vec_split_triangles(data, n, frames, vec_max_frames);
  for (int32_t i = 0; i < count; ++i) {
    const vec_frame& f = frames[i];
    for (int32_t t = 0; t < f.items; ++t) sum = sum + data[f.start + t * vec_triangle_size + 6];
    if (f.thumb >= 0 && f.thumb_w && f.thumb_h)
      sum = sum + data[f.thumb + 3 * f.thumb_w * f.thumb_h - 1];
  }
  // Both readers share the static frame array, so the triangle frames must be finished with by
  // now.
  count = vec_split_lines(data, n, frames, vec_max_frames);
  for (int32_t i = 0; i < count; ++i) {
    vec_walk_lines(data, frames[i], nullptr, [](void*, const vec_line& l) {
      volatile uint8_t x = l.x2;
      (void)x;
    });
    const vec_frame& f = frames[i];
    if (f.thumb_w && f.thumb_h) sum = sum + data[f.thumb + 3 * f.thumb_w * f.thumb_h - 1];
  }
  return 0;
}
