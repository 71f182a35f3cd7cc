// The demo scene framework as the engine sees it: one demo part, created on the engine
// thread's OpenGL context at start-up, renders one of its scenes per call of scene_frame into
// a 1280 x 720 off-screen target and reads it back (bytes B, G, R, A, bottom row first).
#pragma once
#include <cstdint>

// Creates the demo part once at start-up (engine thread, context current); 1 when it exists.
// Without a context or its entry points there is no part: one "!! ... !!" log line, 0.
int scene_create_part(int32_t a, int32_t b);
// Releases the part and its GL objects (before the context goes); the next run makes it anew.
void scene_release_part();
// 1 while a part exists.
int scene_part_ready();
// One frame of scene `fx` (0..7; other values draw nothing and repeat the last picture).
void scene_frame(int32_t fx, float t, float te, float s1, float s2, float s3);
// Reads the last frame back into the pixel buffer (waiting for its drawing, which runs on the
// driver's threads from scene_frame on); nothing on a thread without the context.
void scene_collect();
// The part's pixel buffer of the last frame read back, 1280 x 720; null without a part.
// Called where the context is current, it collects first.
const uint8_t* scene_pixels();
int32_t scene_pixels_width();
int32_t scene_pixels_height();
// Frames run since the part was made.
int32_t scene_frame_count();
