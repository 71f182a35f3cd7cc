// The demo part's slots: init (programs, target, meshes), render (the frame driver) and the
// preview, which nothing calls.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "scene/scene_part.h"

// Running total of the pulses, one added per frame, so it depends on how many frames were drawn,
// not on te alone. Installing a part resets it.
float scene_beat_sum = 0;
float scene_stored_s3 = 0;
float scene_preview_beat = 0;

namespace {
using scene_op = void (Prototype_Part_main::*)(const scene_app*, float, float, float, float, float);
// Indexed by fx, so the order is part of the interface; preview cycles through the first six only.
const scene_op scene_ops[8] = {
    &Prototype_Part_main::scene_figure_row,      &Prototype_Part_main::scene_figure_topview,
    &Prototype_Part_main::scene_figure_tracking, &Prototype_Part_main::scene_mesh_ring_topview,
    &Prototype_Part_main::scene_figure_wide,     &Prototype_Part_main::scene_mesh_outline,
    &Prototype_Part_main::scene_spikes_field,    &Prototype_Part_main::scene_plek_spin,
};

// The clamp drops the negative half of the sine and the fifth power narrows what is left to a
// short peak: a sine of 0.5 gives 0.03125.
float pulse(double phase) {
  float q = static_cast<float>(std::sin(phase));
  q = std::clamp(q, 0.0f, 1.0f);
  return static_cast<float>(std::pow(static_cast<double>(q), 5.0));
}
}  // namespace

// 534.0703 is 6.28318 * 85, the rate preview spells out: 85 pulses per 60 units of te.
float scene_beat_pulse(float te) { return pulse(static_cast<double>(te) * 534.0703 / 60); }

// The stored slider must be set before the scene runs, since figure drawing reads it. An fx
// outside 0 to 7 skips only the scene call; the pulse is still added and the target is still
// opened and closed.
void Prototype_Part_main::render(int32_t fx, float t, float te, float s1, float s2, float s3) {
  scene_target_begin();
  scene_stored_s3 = s3;
  const scene_app record{};
  scene_beat_sum += scene_beat_pulse(te);
  if (fx >= 0 && fx < 8) (this->*scene_ops[fx])(&record, s1, s2, s3, t, te);
  scene_shader_off(&shaders);
  scene_target_end(false);
}

// Draws with the app's pointer in place of sliders. The beat is taken from pointer_x first,
// because the loop below overwrites the pointer with a tenth of itself, held to 0 to 1. A null
// step counts as 0.
void Prototype_Part_main::preview(double* step, scene_app* app) {
  scene_stored_s3 = 0;
  ++preview_frames;
  if (app->pointer_time)
    scene_preview_beat = std::max(0.0f, 4.0f * static_cast<float>(app->pointer_x));
  else
    scene_preview_beat = static_cast<float>(scene_preview_beat + (step ? *step : 0.0));
  for (double* v : {&app->pointer_x, &app->pointer_y, &app->pointer_z})
    *v = std::clamp(0.1 * *v, 0.0, 1.0);
  scene_target_begin();
  scene_beat_sum += pulse(static_cast<double>(scene_preview_beat) * 6.28318 * 85 / 60);
  // Each scene lasts 20 frames: frame 119 gives 5, and frame 120 wraps to 0.
  const int32_t index = (preview_frames / 20) % 6;
  (this->*scene_ops[index])(app, static_cast<float>(app->pointer_x), static_cast<float>(app->pointer_y),
                            static_cast<float>(app->pointer_z), scene_preview_beat, scene_preview_beat);
  scene_shader_off(&shaders);
  scene_target_end(false);
  scene_target_show(app, 0);
}

// The app's resolution must be set beforehand, as the size is copied from it before the target is
// made. The return value is the target's result alone.
int Prototype_Part_main::init(scene_app* app) {
  scene_shader_build(&shaders, "dat//demos//marvolen//v_marvolen.cpp", "dat//demos//marvolen//f_marvolen.cpp", 7);
  scene_shader_build(&shaders, "dat//demos//marvolen//v_marvolen2.cpp", "dat//demos//marvolen//f_marvolen2.cpp", 8);
  width = app->width;
  height = app->height;
  const int target = scene_target_create();
  preview_frames = 0;
  scene_preview_beat = 0;
  scene_mesh_load(&mesh[9], "dat//demos//marvolen//spikes.obj", 0);
  scene_mesh_load(&mesh[10], "dat//demos//marvolen//plek.obj", 0);
  return target;
}

// The part owns both figures; deleting a null one does nothing, so either may be absent.
Prototype_Part_main::~Prototype_Part_main() {
  delete figure_a;
  delete figure_b;
}
