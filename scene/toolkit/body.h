// The animated figure as the scenes see it. Nothing creates figures yet; the scenes draw one
// only when it exists.
#pragma once

struct scene_mesh;

struct body {
  float frame = 0;  // whole part: motion frame; fraction: blend towards the next
  void draw(scene_mesh* parts, float a, float b, float c);
};
