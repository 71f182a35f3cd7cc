// The built-in show, 116 bars at 132 bpm. Solo sections hold one source alone on the faders;
// mixing sections start with a timeline cue that inserts a state (the four rows, the fader
// modes and positions, the master blur, combos), and the script moves the faders, the
// overlays, the combos and the output shaders on top from the section's second bar on, so no
// script line sets at a cue's time what the cue's state sets.
#include "data/gen/gen_timeline.h"

#include <cstdio>
#include <string>

#include "data/gen/gen_show_plan.h"
#include "data/gen/gen_writers.h"

namespace {
constexpr int bpb = show_beats_per_bar;
// The spectrum overlays come in from the second minute on; the first minute's frames stay
// the same from run to run whatever the sound device played.
constexpr int spectrum_bar = 34;

struct script {
  std::string text;
  void line(double beat, const std::string& event) {
    const int32_t ms = show_beat_ms(beat);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d", ms / 3600000, ms / 60000 % 60,
                  ms / 1000 % 60, ms % 1000);
    text += stamp;
    text += ',';
    text += event;
    text += "\r\n";
  }
  void bar(int n, const std::string& event) { line(n * bpb, event); }
};

const char* const row_words[4] = {"down", "up", "right", "master"};

// A mixing section's state: what each row holds, the faders and the master stage. `sweep`
// is the fader (1..3) the script swings across the section.
struct show_state {
  const char* name;
  const char* rows[4];
  const char* modes[3];
  int fades[3];
  int sweep;
  const char* map;  // fader 1's map, by name
  const char* blur;
  int blur_level;
  int combos[4];  // combo row per stage, -1 none
  const char* picture;  // picblur's picture, when a row holds it
};

const show_state kStates[] = {
    {"rise", {"asd", "picblur", "render", "picwave"}, {"cross", "add", "cross"}, {60, 40, 0}, 1,
     "radial.tga", "luma", 6, {-1, 5, -1, -1}, "rings.tga"},
    {"cubes", {"picplasma", "picblur", "zq-3d", "render"}, {"map", "cross", "cross"}, {255, 90, 0}, 2,
     "diamond.tga", "gausian", 10, {-1, 6, -1, -1}, "waves.png"},
    {"static", {"noise", "picwave", "zq-3d", "render"}, {"hstripes", "addsatur", "cross"}, {0, 160, 0}, 2,
     "blinds_h.tga", "lumasatur", 8, {4, -1, -1, -1}, nullptr},
    {"plasma_field", {"noise", "picplasma", "render", "zq-schm"}, {"dif", "cross", "cross"}, {80, 30, 0}, 1,
     "spiral.tga", "horizontal", 12, {-1, 7, -1, -1}, nullptr},
    {"waves", {"genetron", "picplasma", "picwave", "mtadist"}, {"vstripes", "map", "cross"}, {255, 100, 0}, 2,
     "waves.tga", "vertical", 10, {-1, -1, 5, -1}, nullptr},
    {"maze", {"picblur", "noise", "picwave", "picmaze"}, {"add", "cross", "lumakey"}, {100, 255, 60}, 3,
     "clock.tga", "luma", 8, {-1, -1, 11, -1}, "mist.jpg"},
    {"blocks", {"picblock", "render", "zq-3d", "picmaze"}, {"cross", "dif", "map"}, {0, 0, 90}, 3,
     "blocks.tga", "gausian", 14, {3, -1, -1, -1}, nullptr},
    {"echo", {"picblock", "render", "noise", "picplasma"}, {"addsatur", "cross", "cross"}, {120, 40, 0}, 1,
     "box.tga", "lumasatur", 6, {-1, 5, -1, -1}, nullptr},
    {"distort", {"picwave", "render", "mtadist", "genetron"}, {"cross", "lumakey", "cross"}, {255, 120, 0}, 2,
     "checker.tga", "horizontal", 8, {-1, 18, -1, -1}, nullptr},
    {"scheme", {"picmaze", "picblur", "mtadist", "zq-schm"}, {"map", "cross", "add"}, {140, 255, 70}, 3,
     "rings.tga", "vertical", 10, {-1, -1, 6, -1}, "plasma.jpg"},
    {"genes", {"genetron", "picblock", "render", "zq-schm"}, {"cross", "cross", "dif"}, {0, 0, 110}, 3,
     "wipe_diagonal.tga", "luma", 12, {7, -1, -1, -1}, nullptr},
    {"all_rows", {"genetron", "zq-3d", "picplasma", "noise"}, {"add", "hstripes", "addsatur"}, {128, 90, 60}, 1,
     "dissolve.tga", "gausian", 8, {-1, 4, -1, -1}, nullptr},
    {"finale", {"picblock", "picblur", "mtadist", "picwave"}, {"map", "cross", "cross"}, {90, 30, 0}, 1,
     "radial.tga", "lumasatur", 10, {6, -1, -1, -1}, "rings.tga"},
    {"last_light", {"picblur", "picplasma", "zq-3d", "picmaze"}, {"dif", "add", "cross"}, {70, 60, 0}, 1,
     "wipe_right.tga", "luma", 14, {5, 6, 21, -1}, "wide.jpg"},
};

const show_state* state_named(const std::string& name) {
  for (const show_state& s : kStates)
    if (name == s.name) return &s;
  return nullptr;
}

const char* const fader_names[3] = {"fader", "fader2", "fader3"};
const char* const fade_values[3] = {"cross_fade", "cross_fade2", "cross_fade3"};

// Fader positions that show one row alone.
void solo_faders(script& s, int bar, int row) {
  const int cf = row == 1 ? 255 : 0, cf2 = row == 2 ? 255 : 0, cf3 = row == 3 ? 255 : 0;
  for (int f = 0; f < 3; ++f) s.bar(bar, std::string(fader_names[f]) + ",cross");
  s.bar(bar, "mixer,cross_fade," + std::to_string(cf));
  s.bar(bar, "mixer,cross_fade2," + std::to_string(cf2));
  s.bar(bar, "mixer,cross_fade3," + std::to_string(cf3));
}

std::string ms_text(double beats) { return std::to_string(show_beat_ms(beats)); }

// A swing of one fader over the bar, a step every 28 ms.
std::string swing(int bar) {
  // It ends a sixteenth before the next bar, where a cue or a solo sets the faders.
  const std::string time = ms_text(bpb - 0.25);
  return bar % 2 == 0 ? "{for,0,255,4," + time + "}" : "{for,255,0,4," + time + "}";
}

const char* const mix_modes[] = {"add", "cross", "dif", "hstripes", "addsatur", "vstripes", "lumakey", "map",
                                 "strobo", "shift1", "lumacut", "offset"};
const char* const mix_maps[] = {"wipe_right.tga", "wipe_down.tga", "radial.tga", "diamond.tga", "spiral.tga",
                                "noise.tga", "blinds_v.tga", "rings.tga"};
const char* const shaders[] = {"kaleidoscope.glsl", "colour_shift.glsl", "wave.glsl", "edge.glsl",
                               "invert.glsl", "pixelate.glsl"};
const char* const blurs[] = {"luma", "gausian", "lumasatur", "horizontal", "vertical"};
// Combo rows that turn or set colours: hue turn, show glow, threshold, show fold, vivid, crt
// copper, split.
const int colour_combos[] = {5, 21, 8, 22, 6, 16, 18};

// The solo sections: the row's own motion and a few overlays; the faders stay put. The maker
// logo is no row's source: its screen covers the mix for the section.
void solo_section(script& s, const show_section& sec, int index) {
  const int b0 = sec.first_bar;
  if (sec.row < 0) {
    s.bar(b0, "log,timeline marvolen: " + std::string(sec.solo));
    s.bar(b0, "tolvek");
    s.bar(b0 + sec.bars, "tolvek");
    return;
  }
  solo_faders(s, b0, sec.row);
  s.bar(b0, "log,timeline marvolen: " + std::string(sec.solo) + " alone");
  const std::string row = row_words[sec.row];
  const std::string name = sec.solo;
  if (name == "asd") {
    // The demo's sixth effect, 20 s in: "fx" restarts the demo's time, so the shift follows
    // it. (The seventh at this point is a dark field.)
    s.bar(b0, "source,down,asd");
    s.bar(b0, "state,down,fx,6");
    s.bar(b0, "state,down,time_shift,20000");
    s.bar(b0, "state,down,slider3,256");
  } else if (name == "picblur") {
    s.bar(b0, "state,up,rot_speed,120");
    s.bar(b0, "state,up,scale_anim,1");
    s.bar(b0 + 2, "state,up,pic,plasma.jpg");
    s.bar(b0 + 2, "state,up,rot_speed,200");
  } else if (name == "zq-3d") {
    // Filled, mapped faces rather than the lines alone, on a torus set back from the camera
    // (the viewer's default place is inside the model) and turning once in 8 and 11 s: the
    // "add" keys are periods in ms.
    for (const char* key : {"model,3dview/torus.3d", "model_flat,1", "model_flat_level,255", "model_tmap,1",
                            "rot_yadd,8000", "rot_xadd,11000", "hor_s,10", "hor_e,100000", "pos_z,25000",
                            "scale,2048"})
      s.bar(b0, std::string("state,right,") + key);
  } else if (name == "genetron") {
    // Screen-size pictures only: the last frames of rows 1 and 3, always the frame's size.
    s.bar(b0, "state,down,pic1,-2");
    s.bar(b0, "state,down,pic2,-4");
  } else if (name == "render") {
    // The row feeds the engine's picture back: a colour turn each pass keeps it changing.
    s.bar(b0, "combo,up,apply,5");
  } else if (name == "picmaze" || name == "zq-schm") {
    // The master stage's combo: seen only now, while fader 3 shows row 3.
    s.bar(b0, std::string("combo,master,apply,") + (name == "picmaze" ? "7" : "22"));
  }
  if (name == "asd" || name == "zq-3d") {
    // The dark 3D scenes: the master's brighter tone curve while they show alone.
    s.bar(b0, "mixer,brightness,124");
    s.bar(b0 + sec.bars, "mixer,brightness,72");
  }
  if (b0 >= 36 && name != "render" && name != "picmaze" && name != "zq-schm") {
    // Later solos turn their colours halfway.
    s.bar(b0 + 2, "combo," + row + ",apply," + std::to_string(colour_combos[(index / 2 + 3) % 7]));
  }
  // Beat flashes in the first half, a spectrum overlay in the second.
  for (int k = 0; k < 2 * bpb; k += 2) s.line(b0 * bpb + k, "fx_overlay,0-40-200,0-35,flash,0");
  const int k = index / 2;
  const char* fft = k % 3 == 0 ? "fft_lines" : k % 3 == 1 ? "fft_osci" : "fft_hex";
  if (b0 >= spectrum_bar)
    s.bar(b0 + 2, std::string("fx_overlay,200-") + ms_text(1.5 * bpb) + "-200,0-90," + fft + ",0-0");
  s.bar(b0 + 3, "mixer,blur,{rnd,2,10}");
}

// The mixing sections: the cue's state sets the rows at the first bar; from the second bar
// on the script swings the state's fader and turns modes, maps, combos and shaders.
void mix_section(script& s, const show_section& sec, int index) {
  const show_state* st = sec.state ? state_named(sec.state) : nullptr;
  const int b0 = sec.first_bar;
  const int sweep = st ? st->sweep : 1;
  const std::string fade = fade_values[sweep - 1];
  for (int b = b0 + (st ? 1 : 0); b < b0 + sec.bars; ++b) {
    s.bar(b, "mixer," + fade + "," + swing(b));
    if (b % 2 == 1) {
      const int other = sweep == 1 ? 2 : 1;
      s.bar(b, std::string("mixer,") + fade_values[other - 1] + ",{rnd,40,200}");
      s.bar(b, std::string(fader_names[sweep - 1]) + "," + mix_modes[(b / 2 + index) % 12]);
      s.bar(b, std::string("value,fader_map,") + mix_maps[(b + index) % 8]);
    }
  }
  if (!st) {
    // The outro: turned colours on the two rows the first fader swings between.
    if (b0 > 0) {
      s.bar(b0, "combo,down,apply,22");
      s.bar(b0, "combo,up,apply,5");
    }
    return;
  }
  s.bar(b0 + 1, "log,timeline marvolen: " + std::string(st->name));
  // A combo on a row's stage that the state left without one, taken off again at the end.
  const int stage = (index / 2) % 3;
  s.bar(b0 + 1, std::string("combo,") + row_words[stage] + ",apply," + std::to_string(colour_combos[(index / 2) % 7]));
  s.bar(b0 + 3, std::string("combo,") + row_words[stage] + ",apply,def");
  s.bar(b0 + 2, std::string("blur,") + blurs[index % 5]);
  s.bar(b0 + 2, "mixer,blur,{rnd,4,20}");
  s.bar(b0 + 2, std::string("value,fader_rotate_dir,") + ((index / 2) % 2 ? "down" : "up"));
  // The output shaders: every other mix section one for two bars, then hidden again.
  const int k = index / 2;
  if (k % 2 == 1) {
    s.bar(b0 + 1, std::string("shader,name,") + shaders[(k / 2) % 6]);
    s.bar(b0 + 1, "shader,mix_level,255");
    s.bar(b0 + 3, "shader,mix_level,0");
  }
  // Overlays: a picture, an RGB split, flashes and the spectrum.
  switch (b0 >= spectrum_bar ? k % 4 : k % 3) {
    case 0:
      s.bar(b0 + 1, "fx_overlay,500-" + ms_text(2 * bpb) + "-500,0-60,pic,plasma.jpg");
      break;
    case 1:
      s.bar(b0 + 1, "fx_overlay,300-" + ms_text(2 * bpb) + "-300,0-80,rgb_split,rnd");
      break;
    case 2:
      for (int k = bpb; k < 4 * bpb; k += 2) s.line(b0 * bpb + k, "fx_overlay,0-60-250,0-45,flash,0");
      break;
    default:
      s.bar(b0 + 1, "fx_overlay,200-" + ms_text(2 * bpb) + "-200,0-100,fft_osci,0");
      s.bar(b0 + 2, "fx_overlay,200-" + ms_text(bpb) + "-200,0-100,fft_hex,0-0");
      break;
  }
}

std::string state_text(const show_state& st) {
  std::string t;
  auto line = [&t](const std::string& l) { t += l + "\r\n"; };
  for (int r = 0; r < 4; ++r) {
    line(std::string("source,") + row_words[r] + "," + st.rows[r]);
    if (std::string(st.rows[r]) == "picblur" && st.picture) {
      line(std::string("state,") + row_words[r] + ",pic," + st.picture);
      line(std::string("state,") + row_words[r] + ",rot_speed,60");
    }
  }
  for (int f = 0; f < 3; ++f) line(std::string(fader_names[f]) + "," + st.modes[f]);
  for (int f = 0; f < 3; ++f) line(std::string("value,") + fade_values[f] + "," + std::to_string(st.fades[f]));
  line(std::string("value,fader_map,") + st.map);
  line(std::string("blur,") + st.blur);
  line("value,blur," + std::to_string(st.blur_level));
  line("engine,master_last,0");
  line("engine,master_with_fx,1");
  for (int k = 0; k < 4; ++k)
    line(std::string("combo,") + row_words[k] + ",apply," + (st.combos[k] >= 0 ? std::to_string(st.combos[k]) : "def"));
  return t;
}

}  // namespace

std::string gen_show_state_text(const std::string& name) {
  const show_state* st = state_named(name);
  return st ? state_text(*st) : std::string();
}

std::string gen_timeline_text() {
  script s;
  // Set-up: three rows, a fade from black. asd comes into row 0 (its GL is the engine
  // thread's) at its solo.
  s.line(0, "log,timeline marvolen: start");
  s.line(0, "engine,master_with_fx,1");
  s.line(0, "source,down,picblur");
  s.line(0, "state,down,rot_speed,40");
  s.line(0, "source,up,picplasma");
  s.line(0, "source,right,render");
  s.line(0, "source,master,<none>");
  s.line(0, "mixer,brightness,72");
  s.line(0, "mixer,cross_fade,0");
  s.line(0, "mixer,cross_fade2,50");
  s.line(0, "mixer,cross_fade3,0");
  s.line(0, "fader,add");
  s.line(0, "fader2,cross");
  s.line(0, "fader3,cross");
  s.line(0, "fx_overlay,0-0-" + ms_text(2 * bpb) + ",0-100,fade,0");
  // What the show changes later set as a fresh engine has it (the post-effect chains, the
  // master blur, the fader map's turn), so a pass after a goto back to 0 starts as the first.
  for (const char* row : row_words) s.line(0, std::string("posteffect,") + row + ",init");
  s.line(0, "blur,motion");
  s.line(0, "mixer,blur,0");
  s.line(0, "value,fader_rotate_dir,up");
  for (int i = 0; i < show_section_count; ++i) {
    const show_section& sec = show_sections[i];
    if (sec.solo) solo_section(s, sec, i);
    else mix_section(s, sec, i);
  }
  // The outro fades to black over its last two bars; the show ends itself after the last bar.
  s.bar(show_bars - 2, "fx_overlay," + ms_text(2 * bpb) + "-" + ms_text(4 * bpb) + "-0,0-100,fade,0");
  s.bar(show_bars, "log,timeline marvolen: end");
  s.bar(show_bars, "end");
  s.text += "EOF\r\n";
  return s.text;
}

std::string gen_timeline_cues_text() {
  std::string t = "# the built-in show's cues: a state at the start of each mixing section\r\n";
  for (int i = 0; i < show_section_count; ++i) {
    const show_section& sec = show_sections[i];
    if (!sec.state) continue;
    // Fades of one bar; "motion" starts half of it before the cue.
    char line[200];
    std::snprintf(line, sizeof line, "sormandelix/states/%s.crs %d 1 %d %s 1\r\n", sec.state,
                  show_bar_ms(sec.first_bar), show_beat_ms(bpb), sec.fade);
    t += line;
  }
  return t;
}

bool gen_timeline(const std::string& pack_dir, const std::string& loose_dir) {
  const auto put = [](const std::string& path, const std::string& t) {
    return gen_write_file(path, bytes(t.begin(), t.end()));
  };
  bool ok = put(pack_dir + "/timeline_marvolen.ctl", gen_timeline_text());
  ok &= put(pack_dir + "/timeline-marvolen.ctd", gen_timeline_cues_text());
  // Their thumbnails come from the engine's state writer once every part is made.
  for (const show_state& st : kStates) ok &= put(pack_dir + "/sormandelix/states/" + st.name + ".crs", state_text(st));
  ok &= put(loose_dir + "/show_plan.txt", show_plan_text());
  return ok;
}
