// What every scene's frame shares: clear, blending of the two mesh scenes, projection,
// texture matrix, depth test, and programs off at the end. Each scene's drawing is in its own
// file.
#include <GL/glew.h>
#include <GL/glu.h>

#include "scene/scene_part.h"

uint32_t scene_rand_state = 0;

namespace {
struct scene_setup {
  double fov;
  float r, g, b;
};
const scene_setup setups[8] = {{15, 0.2f, 0, 0.2f}, {35, 0, 0, 0}, {15, 0, 0, 0}, {35, 0, 0, 0},
                               {65, 0, 0, 0},       {45, 0, 0, 0}, {45, 0, 0, 0}, {45, 0, 0, 0}};
}  // namespace

void Prototype_Part_main::scene_begin(int32_t index) {
  const scene_setup& s = setups[index];
  glDisable(GL_CULL_FACE);
  scene_shader_off(&shaders);
  glClearColor(s.r, s.g, s.b, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (index == 6 || index == 7) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(s.fov, 1.7777777777777777, 0.1, 150);
  glMatrixMode(GL_TEXTURE);
  glActiveTexture(GL_TEXTURE0);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
}

