// The built-in show: its replay script, the timeline of state cues, the states themselves and
// the plan of solo stretches, all following the section table of gen_show_plan.h.
#pragma once
#include <string>

// The script's text (lines end in "\r\n", the last line is "EOF").
std::string gen_timeline_text();
// "timeline-marvolen.ctd": one cue a mixing section, each a state with a scene fade.
std::string gen_timeline_cues_text();
// A state's text by its name (without folder and ".crs"); empty for an unknown name.
std::string gen_show_state_text(const std::string& name);
// Writes "timeline_marvolen.ctl", "timeline-marvolen.ctd" and the states into the pack (their
// thumbnails: gen_show_thumbs.h), and "show_plan.txt" at the loose folder's root.
bool gen_timeline(const std::string& pack_dir, const std::string& loose_dir);
