#include "scene/toolkit/body.h"

void body::draw(scene_mesh*, float, float, float) {}
