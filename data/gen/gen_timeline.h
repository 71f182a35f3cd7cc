// The built-in show's replay script: event lines at 132 beats a minute on the sources,
// faders, master stage, transitions and overlays of the built-in configuration.
#pragma once
#include <string>

// The script's text (lines end in "\r\n", the last line is "EOF").
std::string gen_timeline_text();
// Writes it as "timeline_marvolen.ctl" at the pack's root.
bool gen_timeline(const std::string& pack_dir);
