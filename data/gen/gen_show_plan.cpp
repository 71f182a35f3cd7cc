/*
 * Holds the show's running order as one table and turns it into times and text. The lookup by bar
 * walks the table from the top, so sections must stay in ascending order without gaps; together
 * they cover bars 0 to 115. Bar times are derived from beat times at show_bpm, and the text export
 * uses the same conversion for the solo sections.
 */
#include "data/gen/gen_show_plan.h"

// Solo sections of four bars (7.3 s) alternate with mixing sections; a mix section holds the
// source of the solo before it and, already loaded, the one after it. asd stays in row 0.
const show_section show_sections[] = {
    // bar bars kick bass hats arp  solo         row state        fade
    {0, 4, false, false, true, false, nullptr, -1, nullptr, nullptr},  // intro
    {4, 4, false, true, true, false, "asd", 0, nullptr, nullptr},
    {8, 4, true, true, true, false, nullptr, -1, "rise", "cross"},
    {12, 4, true, true, true, false, "picblur", 1, nullptr, nullptr},
    {16, 4, true, true, true, false, nullptr, -1, "cubes", "adds"},
    {20, 4, true, true, true, false, "zq-3d", 2, nullptr, nullptr},
    {24, 4, true, true, true, false, nullptr, -1, "static", "blow"},
    {28, 4, true, true, true, false, "noise", 0, nullptr, nullptr},
    {32, 4, true, true, true, true, nullptr, -1, "plasma_field", "stripe_shift"},
    {36, 4, true, true, true, true, "picplasma", 1, nullptr, nullptr},
    {40, 4, false, true, false, true, nullptr, -1, "waves", "block_move"},  // break
    {44, 4, false, true, false, true, "picwave", 2, nullptr, nullptr},
    {48, 4, true, true, true, true, nullptr, -1, "maze", "motion"},
    {52, 4, true, true, true, true, "picmaze", 3, nullptr, nullptr},
    {56, 4, true, true, true, true, nullptr, -1, "blocks", "adds_blur"},
    {60, 4, true, true, true, true, "picblock", 0, nullptr, nullptr},
    {64, 4, true, true, true, true, nullptr, -1, "echo", "cross"},
    {68, 4, true, true, true, false, "render", 1, nullptr, nullptr},
    {72, 4, true, true, true, false, nullptr, -1, "distort", "adds"},
    {76, 4, true, true, true, false, "mtadist", 2, nullptr, nullptr},
    {80, 4, true, true, true, true, nullptr, -1, "scheme", "blow"},
    {84, 4, true, true, true, true, "zq-schm", 3, nullptr, nullptr},
    {88, 4, false, true, false, true, nullptr, -1, "genes", "stripe_shift"},  // second break
    {92, 4, true, true, true, true, "genetron", 0, nullptr, nullptr},
    {96, 4, true, true, true, true, nullptr, -1, "all_rows", "block_move"},
    {100, 4, true, true, true, true, nullptr, -1, "finale", "motion"},
    {104, 4, true, true, true, false, "tolvek", -1, nullptr, nullptr},  // the logo screen
    {108, 4, true, true, true, false, nullptr, -1, "last_light", "adds_blur"},
    {112, 4, false, true, true, false, nullptr, -1, nullptr, nullptr},  // outro
};
// The header's extern declaration gives this const external linkage. Other files see the array
// without its size, so they need this count to loop over it.
const int show_section_count = static_cast<int>(sizeof show_sections / sizeof show_sections[0]);
// Adding or dropping a section stops the build until this number is changed too.
static_assert(sizeof show_sections / sizeof show_sections[0] == 29);

// Compares section ends only, which is why the table order matters: bar 9 passes the ends 4 and 8
// and stops at 12, the "rise" section. A negative bar gets the intro.
const show_section& show_section_at(int bar) {
  for (int i = 0; i < show_section_count; ++i) {
    const show_section& s = show_sections[i];
    if (bar < s.first_bar + s.bars) return s;
  }
  return show_sections[show_section_count - 1];
}

// Adding 0.5 before the cast rounds to the nearest ms for beats from 0 up. Times are counted from
// beat 0, so rounding errors don't add up: bar 4 is beat 16, 7272.7 ms, which gives 7273.
int show_beat_ms(double beat) { return static_cast<int>(beat * 60000.0 / show_bpm + 0.5); }
int show_bar_ms(int bar) { return show_beat_ms(bar * show_beats_per_bar); }

std::string show_plan_text() {
  std::string t = "# the built-in show's solo stretches: source,row,start_ms,end_ms\n"
                  "# row -1: the maker-logo screen, shown over the rows\n";
  for (int i = 0; i < show_section_count; ++i) {
    const show_section& s = show_sections[i];
    // Mix sections have a null solo, and a std::string must not be built from null.
    if (!s.solo) continue;
    // The end is the start of the section that follows, rounded the same way; the first line is
    // "asd,0,7273,14545".
    t += std::string(s.solo) + "," + std::to_string(s.row) + "," + std::to_string(show_bar_ms(s.first_bar)) + "," +
         std::to_string(show_bar_ms(s.first_bar + s.bars)) + "\n";
  }
  return t;
}
