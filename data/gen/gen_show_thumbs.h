// The thumbnails of the built-in show's states: each state played in one headless engine run
// over the generated files and saved by the engine's own state writer.
#pragma once
#include <string>

// Runs after every other part: the engine reads the pack folder as its "dat/". Replaces
// "sormandelix/states/<name>.tga" for each state the timeline's cues name; false on failure.
bool gen_show_thumbnails(const std::string& pack_dir);
