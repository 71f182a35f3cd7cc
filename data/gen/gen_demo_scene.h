// The demo scene's files in the pack: the two programs of its mesh scenes under
// "demos/marvolen/" (GLSL 1.20; the fragment's alpha is the mask the scene source writes), and
// its two meshes "spikes.obj" and "plek.obj" (about one unit across).
#pragma once
#include <string>

bool gen_demo_scene(const std::string& pack_dir);
