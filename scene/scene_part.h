// The demo part: its application object, render target, program slots and the part interface
// with its one implementation. Everything here runs on the engine thread, where the context is.
#pragma once
#include <cstdint>

#include "scene/toolkit/body.h"
#include "scene/toolkit/scene_mesh.h"

// Per slot a program built from two files; 0 is "no program" (the fixed-function pipeline).
struct scene_shader_set {
  uint32_t fragment[128] = {};
  uint32_t vertex[128] = {};
  uint32_t program[128] = {};
  uint8_t use_arb = 0;
};
// Builds slot `slot` from the two files, printing each path (a run of slashes as one) and its
// compile log. A slot whose
// compile, link or file fails is logged once as "!! ... !!" and left empty.
void scene_shader_build(scene_shader_set* s, const char* vertex_path, const char* fragment_path,
                        int32_t slot);
// The whole file as a zero-terminated buffer (caller frees with delete[]); null when missing,
// after printing "Cannot open shader source file.". Paths beginning "dat//" are data lookups.
char* scene_shader_read_source(const char* path, int32_t* size = nullptr);
void scene_shader_use(const scene_shader_set* s, int32_t slot);
void scene_shader_off(const scene_shader_set* s);
void scene_shader_set_float(const scene_shader_set* s, int32_t slot, const char* name, float v);
void scene_shader_release(scene_shader_set* s);

struct scene_app;

class Prototype_Part {
 public:
  // Render target: pixel buffers of the frame, resolve texture, three renderbuffers and two
  // framebuffers.
  uint8_t* pixels[2] = {nullptr, nullptr};
  uint32_t texture = 0;
  uint32_t renderbuffer[3] = {0, 0, 0};
  uint32_t fb_render = 0;
  uint32_t fb_resolve = 0;
  // Read-backs the last frame still owes the pixel buffers: 0 none, 1 the first, 2 both.
  int32_t read_owed = 0;
  scene_shader_set shaders;
  int32_t width = 0, height = 0;

  virtual void render(int32_t fx, float t, float te, float s1, float s2, float s3) = 0;
  virtual void preview(double* step, scene_app* app) = 0;
  virtual ~Prototype_Part();
  // 1 when the part is usable.
  virtual int init(scene_app* app) = 0;

  // Target operations. create: 1 when the framebuffer is complete.
  int scene_target_create();
  void scene_target_begin();
  // Ends the frame; its pixels are read back by scene_target_collect, so the driver's threads
  // draw it while the engine goes on.
  void scene_target_end(bool read_second);
  // Reads the owed pixels back (waiting for the drawing); the context's bindings stay as they
  // were.
  void scene_target_collect();
  void scene_target_show(scene_app* app, int32_t which);
  // Pixel buffers alone (cleared), for parts that draw without GL.
  void alloc_pixels();
};

class Prototype_Part_main : public Prototype_Part {
 public:
  int32_t preview_frames = 0;
  body* figure_a = nullptr;
  body* figure_b = nullptr;
  scene_mesh mesh[13];

  void render(int32_t fx, float t, float te, float s1, float s2, float s3) override;
  void preview(double* step, scene_app* app) override;
  ~Prototype_Part_main() override;
  int init(scene_app* app) override;

  // The eight scenes (record, s1, s2, s3, t, te).
  void scene_figure_row(const scene_app* in, float s1, float s2, float s3, float t, float te);
  void scene_figure_topview(const scene_app* in, float s1, float s2, float s3, float t, float te);
  void scene_figure_tracking(const scene_app* in, float s1, float s2, float s3, float t, float te);
  void scene_mesh_ring_topview(const scene_app* in, float s1, float s2, float s3, float t, float te);
  void scene_figure_wide(const scene_app* in, float s1, float s2, float s3, float t, float te);
  void scene_mesh_outline(const scene_app* in, float s1, float s2, float s3, float t, float te);
  void scene_spikes_field(const scene_app* in, float s1, float s2, float s3, float t, float te);
  void scene_plek_spin(const scene_app* in, float s1, float s2, float s3, float t, float te);
  // Steps 1 to 5 and 7 of every scene's frame; step 10 is scene_shader_off.
  void scene_begin(int32_t index);
};

// The application object: the scenes' input record first, then the clock and the part.
struct scene_app {
  double pointer_x = 0, pointer_y = 0, pointer_z = 0;
  float mouse_x = 0, mouse_y = 0;
  int32_t width = 0, height = 0;
  uint8_t pointer_time = 0;
  int32_t keys[256] = {};
  float time = 0;
  Prototype_Part* part = nullptr;
  int32_t frame_count = 0;
  double last_frame = 0;
};
extern scene_app scene_app_main;

// Process-wide values of the frame driver: the beat sum, the s3 of the last render, the
// preview's beat time, and the scenes' own random generator state (the common frame's).
extern float scene_beat_sum;
extern float scene_stored_s3;
extern float scene_preview_beat;
extern uint32_t scene_rand_state;

double scene_app_clock();
void scene_app_frame(int32_t fx, float t, float te, float s1, float s2, float s3);
void scene_app_set_resolution(int32_t w, int32_t h);
// 1 when the part was started; 0 (after "PROTOTYPE NOT SET!!") without one.
int scene_app_start();
// The beat pulse of engine time te (seconds): q^5 with q = sin(te * 534.0703 / 60) in [0, 1].
float scene_beat_pulse(float te);

// Tests: installs a part made elsewhere (a GL-less one) as the current part; null removes it.
// The framework owns it from then on.
void scene_install_part(Prototype_Part* part);
// Test hook: the next scene_create_part finds no GL entry points.
extern int scene_fail_next;
// Test hook: when set, scene_create_part installs the part this makes (drawn without GL,
// already sized, pixel buffers allocated) in place of the demo's.
extern Prototype_Part* (*scene_part_maker)();
