// The built-in show's sections, bar by bar: one table drives the soundtrack (which parts
// play), the replay script (which source each row holds and what the faders show) and the
// timeline's state cues (one at the start of each mixing section).
#pragma once
#include <string>

constexpr double show_bpm = 132.0;
constexpr int show_beats_per_bar = 4;
constexpr int show_bars = 116;  // 3:31 at 132 bpm

struct show_section {
  int first_bar, bars;
  // Soundtrack parts playing in the section.
  bool kick, bass, hats, arp;
  // A solo section: the source that the faders show alone, and its row (-1: the maker-logo
  // screen "tolvek", which covers the rows); null for a mix.
  const char* solo;
  int row;
  // A mix section that starts with a timeline cue: the state's name (in
  // "sormandelix/states/") and its scene fade; null for none.
  const char* state;
  const char* fade;
};

extern const show_section show_sections[];
extern const int show_section_count;

// The section a bar belongs to (the last one past the end).
const show_section& show_section_at(int bar);
// A bar's start in ms, rounded.
int show_bar_ms(int bar);
int show_beat_ms(double beat);

// "show_plan.txt": "name,row,start_ms,end_ms" for each solo section, '#' lines as comments.
std::string show_plan_text();
