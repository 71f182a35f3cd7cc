// The demo scene framework as the engine shell sees it.
#pragma once
#include <cstdint>

// Creates the demo part once at start-up; 1 when it exists. The least version has no part
// to create and needs no OpenGL context.
int scene_create_part(int32_t a, int32_t b);
