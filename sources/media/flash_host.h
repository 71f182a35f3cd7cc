// The Flash control host: four off-screen control instances, one per mixer row 0..3, each
// drawing into a bottom-up 32-bit pixel block of the output size. The control itself is an
// outside component reached through a back-end table: by default the platform's player (Ruffle
// in a headless browser); without one, set-up fails as it does for a control that is not
// installed.
#pragma once
#include <cstdint>

// What the host needs of a control. Every function takes the instance index 0..3.
struct flash_backend {
  int32_t (*version)();  // installed version (major << 16 | minor), negative when none
  int32_t (*create)(int32_t i, int32_t width, int32_t height);  // 1 ready
  void (*destroy)(int32_t i);
  void (*load_movie)(int32_t i, const char* url);
  void (*play)(int32_t i);
  void (*stop)(int32_t i);
  int32_t (*current_frame)(int32_t i);
  void (*goto_frame)(int32_t i, int32_t frame);
  int32_t (*total_frames)(int32_t i);
  void (*zoom)(int32_t i, int32_t factor);
  void (*pan)(int32_t i, int32_t dx, int32_t dy);
  void (*bgcolor)(int32_t i, int32_t rgb);
  void (*mouse)(int32_t i, int32_t x, int32_t y, int32_t buttons);
  // Draws the current picture into the bottom-up block (the host cleared it first).
  void (*draw)(int32_t i, uint32_t* bits, int32_t width, int32_t height);
  // The Flash Player version whose movies the control plays (major << 16 | minor), compared
  // with the minimum; null: version() is that version.
  int32_t (*flash_version)();
  // Moves the control's clock by ms (> 0); its picture of that moment is the one the next
  // current_frame and draw give. ms <= 0 gives it the wall clock again. Null: the control keeps
  // the wall clock.
  void (*advance)(int32_t i, int32_t ms);
};
// Null: no control is installed.
void flash_set_backend(const flash_backend* backend);
// The platform's player, the back end the host starts with.
const flash_backend* flash_platform_backend();

constexpr int32_t flash_instance_count = 4;

// 1 when all four instances are ready, else 0.
int32_t flash_host_init(int32_t min_version, int32_t width, int32_t height, int32_t* version_out);
void flash_host_shutdown();
int32_t flash_load(int32_t i, const char* path);
void flash_unload(int32_t i);
void flash_render(int32_t i);
uint32_t* flash_bits(int32_t i);
void flash_mouse(int32_t i, int32_t x, int32_t y, int32_t buttons);
void flash_zoom(int32_t i, int32_t factor);
void flash_pan(int32_t i, int32_t dx, int32_t dy);
void flash_bgcolor(int32_t i, int32_t rgb);
int32_t flash_total_frames(int32_t i);
// 0 play, 1 stop, 2 previous frame, 3 next frame; anything else does nothing.
void flash_control(int32_t i, int32_t command);
int32_t flash_pump();
// The control's clock follows the engine's (an export): ms > 0 moves it by ms, and the next
// render draws its picture of that moment; ms <= 0 hands it back to the wall clock.
void flash_advance(int32_t i, int32_t ms);
// Size of instance i's block (0 when it has none).
int32_t flash_width(int32_t i);
int32_t flash_height(int32_t i);
