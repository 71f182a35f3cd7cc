// "sormandelix/launcher/list.txt" with its "sources", "records" and "records2" sections,
// the files they name, five states in "sormandelix/states/" (one answers MIDI note 60) and
// "timeline-marvolen.ctd", twenty cues at 132 beats a minute that step through the states once
// the show's script has ended.
#include "data/gen/gen_launcher.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "data/gen/gen_writers.h"

namespace {
bool put_text(const std::string& pack, const std::string& name, const std::string& text) {
  return gen_write_file(pack + "/" + name, bytes(text.begin(), text.end()));
}

struct state_def {
  const char* name;
  const char* down;
  const char* up;
  const char* fader;
  const char* blur;
  int hue;  // thumbnail colour, 0..5
  bool note;
};
const state_def kStates[] = {
    {"drift", "picblur", "render", "add", "luma", 0, true},
    {"pulse", "render", "picblur", "cross", "gausian", 1, false},
    {"stripes", "picblur", "picblur", "hstripes", "horizontal", 2, false},
    {"glow", "render", "render", "addsatur", "lumasatur", 3, false},
    {"split", "picblur", "<none>", "vstripes", "vertical", 4, false},
};

std::string state_text(const state_def& s) {
  std::string t;
  auto line = [&t](const std::string& l) { t += l + "\r\n"; };
  line(std::string("source,down,") + s.down);
  if (std::string(s.down) == "picblur") line("state,down,rot_speed,60");
  line(std::string("source,up,") + s.up);
  line("source,right,<none>");
  line("source,master,<none>");
  line(std::string("fader,") + s.fader);
  line("fader_param,");
  line(std::string("blur,") + s.blur);
  line("value,cross_fade,128");
  line("engine,master_last,0");
  line("engine,master_with_fx,1");
  if (s.note) line("x,midi_note,60");
  return t;
}

// A 40 x 40 picture: the state's colour darkening downwards.
bytes thumbnail(int hue) {
  static const uint8_t colours[6][3] = {{230, 80, 40}, {40, 200, 90}, {60, 90, 230},
                                        {230, 200, 40}, {180, 60, 200}, {40, 200, 210}};
  std::vector<uint8_t> px(40 * 40 * 3);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      for (int c = 0; c < 3; ++c)
        px[(y * 40 + x) * 3 + c] = static_cast<uint8_t>(colours[hue % 6][c] * (80 - y) / 80 + x);
  return gen_tga(px.data(), 40, 40, 3);
}
}  // namespace

std::string gen_launcher_timeline_text() {
  static const char* const types[] = {"cross", "adds", "blow", "motion"};
  const double beat_ms = 60000.0 / 132.0;
  std::string t;
  // The built-in show's script plays its 118 bars first (it sets every row itself); the state
  // cues take over from there instead of fighting it.
  const double start_ms = 118 * 4 * beat_ms;
  for (int i = 0; i < 20; ++i) {
    // A new state every four bars; every other cue fades in over one bar.
    const int time = static_cast<int>(start_ms + i * 16 * beat_ms + 0.5);
    const int xfade = i % 2;
    const int xfade_time = xfade ? static_cast<int>(4 * beat_ms + 0.5) : 0;
    char line[160];
    std::snprintf(line, sizeof line, "sormandelix/states/%s.crs %d %d %d %s 1\r\n",
                  kStates[i % 5].name, time, xfade, xfade_time, types[(i / 2) % 4]);
    t += line;
  }
  return t;
}

bool gen_launcher(const std::string& pack) {
  bool ok = true;
  std::string list = "# the Launchpad's pages: sources on page 0, records on pages 4 and 5\r\n";
  list += "$scene,sources\r\n";
  const char* const sources[] = {"picblur", "render", "picblur_spin", "render_fade"};
  for (const char* s : sources) {
    list += std::string("_ ") + s + ".txt\r\n";
    const std::string base = std::string(s).substr(0, std::string(s).find('_'));
    std::string text = "source,%source%," + base + "\r\n";
    if (std::string(s) == "picblur_spin") text += "state,%source%,rot_speed,150\r\n";
    if (std::string(s) == "render_fade") text += "mixer,cross_fade,{for,0,255,8,2000}\r\n";
    ok &= put_text(pack, std::string("sormandelix/launcher/sources/") + s + ".txt", text);
  }
  list += "$scene,records\r\n";
  for (int i = 0; i < 3; ++i) {
    const std::string name = "rec" + std::to_string(i) + ".crs";
    list += "_ " + name + "\r\n";
    ok &= put_text(pack, "sormandelix/launcher/records/" + name, state_text(kStates[i]));
  }
  list += "$scene,records2\r\n";
  for (int i = 3; i < 5; ++i) {
    const std::string name = "rec" + std::to_string(i) + ".crs";
    list += "_ " + name + "\r\n";
    ok &= put_text(pack, "sormandelix/launcher/records/" + name, state_text(kStates[i]));
  }
  ok &= put_text(pack, "sormandelix/launcher/list.txt", list);
  for (const state_def& s : kStates) {
    const std::string base = std::string("sormandelix/states/") + s.name;
    ok &= put_text(pack, base + ".crs", state_text(s));
    ok &= gen_write_file(pack + "/" + base + ".tga", thumbnail(s.hue));
  }
  ok &= put_text(pack, "timeline-marvolen.ctd", gen_launcher_timeline_text());
  return ok;
}
