// The launcher's content: the list that fills the Launchpad grid's source and record pages,
// the source texts and record files it names, a few saved states with their thumbnails and a
// first preset timeline naming those states.
#pragma once
#include <string>

// The timeline's text: one cue a line ("preset time xfade xfade_time type active", CR LF).
std::string gen_launcher_timeline_text();
bool gen_launcher(const std::string& pack_dir);
