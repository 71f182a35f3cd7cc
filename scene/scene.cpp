/*
 * Answers each creation request with 1, ignoring both arguments and creating nothing.
 */
#include "scene/scene.h"

int scene_create_part(int32_t, int32_t) { return 1; }
