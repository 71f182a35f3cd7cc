// The application object, its clock and frame, and the demo part's creation and release.
#include <GL/glew.h>

#include <chrono>
#include <cstdio>

#include "core/globals.h"
#include "core/log.h"
#include "glout/gl_thread.h"
#include "glout/glout.h"
#include "platform/plat_gl.h"
#include "scene/scene.h"
#include "scene/scene_part.h"

scene_app scene_app_main;
int scene_fail_next = 0;
Prototype_Part* (*scene_part_maker)() = nullptr;

namespace {
Prototype_Part* installed_part = nullptr;
// The GL thread's job of the last frame: its drawing and the read-back of its pixels.
uint64_t frame_ticket = 0;
int64_t clock_previous = 0;
double clock_seconds = 0;

// The entry points the part calls beyond OpenGL 1.1.
bool entry_points() {
  const void* needed[] = {
      reinterpret_cast<const void*>(glGenFramebuffers),
      reinterpret_cast<const void*>(glBlitFramebuffer),
      reinterpret_cast<const void*>(glRenderbufferStorageMultisample),
      reinterpret_cast<const void*>(glFramebufferTexture2D),
      reinterpret_cast<const void*>(glCheckFramebufferStatus),
      reinterpret_cast<const void*>(glDrawBuffers),
      reinterpret_cast<const void*>(glActiveTexture),
      reinterpret_cast<const void*>(glCreateShader),
      reinterpret_cast<const void*>(glUniform1f),
      reinterpret_cast<const void*>(glGetUniformLocation)};
  for (const void* f : needed)
    if (!f) return false;
  return true;
}
}  // namespace

double scene_app_clock() {
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  clock_seconds += static_cast<double>(now - clock_previous) * 1e-9;
  clock_previous = now;
  return clock_seconds;
}

void scene_app_set_resolution(int32_t w, int32_t h) {
  scene_app_main.width = w;
  scene_app_main.height = h;
}

void scene_app_frame(int32_t fx, float t, float te, float s1, float s2, float s3) {
  scene_app& a = scene_app_main;
  // No window is read here (there is none without a display): the pointer stays where it is.
  if (a.keys[27]) {
    eng_state.store(2);
    return;
  }
  ++a.frame_count;
  const double now = scene_app_clock();
  a.time += static_cast<float>(now - a.last_frame);
  a.last_frame = scene_app_clock();
  if (a.part) a.part->render(fx, t, te, s1, s2, s3);
  glout_swap();
}

int scene_app_start() {
  scene_app_main.time = 0;
  if (!scene_app_main.part) {
    std::printf("PROTOTYPE NOT SET!!\n");
    std::fflush(stdout);
    return 0;
  }
  return scene_app_main.part->init(&scene_app_main);
}

void scene_install_part(Prototype_Part* part) {
  if (installed_part && installed_part != part) delete installed_part;
  installed_part = part;
  clock_seconds = 0;
  clock_previous = std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count();
  scene_app_main = scene_app{};
  scene_app_main.part = part;
  scene_app_main.last_frame = scene_app_clock();
  scene_beat_sum = 0;
  scene_stored_s3 = 0;
  scene_preview_beat = 0;
  scene_rand_state = 0;
}

int scene_create_part(int32_t a, int32_t b) {
  if (gl_thread_elsewhere()) {
    int made = 0;
    gl_call([&] { made = scene_create_part(a, b); });
    return made;
  }
  scene_release_part();
  if (scene_part_maker) {
    scene_install_part(scene_part_maker());
    return scene_part_ready();
  }
  const bool fail = scene_fail_next != 0;
  scene_fail_next = 0;
  if (fail || !plat_gl_ready() || !entry_points()) {
    log_msg("!! scene: no OpenGL context - the demo part is not made !!");
    return 0;
  }
  scene_install_part(new Prototype_Part_main());
  scene_app_set_resolution(1280, 720);
  if (!scene_app_start()) {
    scene_release_part();
    return 0;
  }
  return 1;
}

void scene_release_part() {
  if (gl_thread_elsewhere()) {
    gl_call([] { scene_release_part(); });
    frame_ticket = 0;
    return;
  }
  delete installed_part;
  installed_part = nullptr;
  scene_install_part(nullptr);
}

int scene_part_ready() { return scene_app_main.part ? 1 : 0; }

void scene_frame(int32_t fx, float t, float te, float s1, float s2, float s3) {
  if (!gl_thread_elsewhere()) {
    scene_app_frame(fx, t, te, s1, s2, s3);
    return;
  }
  // The frame draws on the GL thread and its pixels are read back there at once; the engine
  // thread waits for them only where it takes them.
  frame_ticket = gl_post([=] {
    scene_app_frame(fx, t, te, s1, s2, s3);
    if (installed_part) installed_part->scene_target_collect();
  });
}

void scene_collect() {
  // On the GL thread the frame's own job has read its pixels back.
  if (gl_thread_elsewhere()) return;
  if (installed_part && plat_gl_current()) installed_part->scene_target_collect();
}

const uint8_t* scene_pixels() {
  if (gl_thread_elsewhere()) gl_wait(frame_ticket);
  if (!installed_part) return nullptr;
  scene_collect();
  return installed_part->pixels[0];
}
int32_t scene_pixels_width() { return installed_part ? installed_part->width : 0; }
int32_t scene_pixels_height() { return installed_part ? installed_part->height : 0; }
int32_t scene_frame_count() {
  if (gl_thread_elsewhere()) gl_wait(frame_ticket);
  return scene_app_main.frame_count;
}
