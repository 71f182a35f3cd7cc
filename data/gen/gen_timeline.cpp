// "timeline_marvolen.ctl": three and a half minutes of the show, written beat by beat. Every
// section keeps something moving (a cross-fade sweep, a turning picture, the feedback of the
// render row), so no stretch of the show stands still.
#include "data/gen/gen_timeline.h"

#include <cstdio>
#include <string>

#include "data/gen/gen_writers.h"

namespace {
constexpr double beat_ms = 60000.0 / 132.0;
constexpr int beats_per_bar = 4;
constexpr int bars = 116;  // 3:31 at 132 bpm

int32_t at_beat(double beat) { return static_cast<int32_t>(beat * beat_ms + 0.5); }

struct script {
  std::string text;
  void line(double beat, const std::string& event) {
    const int32_t ms = at_beat(beat);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d", ms / 3600000, ms / 60000 % 60,
                  ms / 1000 % 60, ms % 1000);
    text += stamp;
    text += ',';
    text += event;
    text += "\r\n";
  }
  void bar(int n, const std::string& event) { line(n * beats_per_bar, event); }
};

const char* const fader_modes[] = {"add", "cross", "dif", "hstripes", "addsatur", "vstripes", "lumakey", "cross"};
const char* const transitions[] = {"cross", "adds", "blow", "stripe_shift", "block_move", "motion", "adds_blur"};
const char* const pictures[] = {"rings.tga", "waves.png", "mist.jpg", "wide.jpg", "checker.png", "plasma.jpg"};
// Not "motion": its feedback at a high level settles into a frame that no longer changes.
const char* const blurs[] = {"luma", "gausian", "lumasatur", "horizontal", "vertical", "luma"};
}  // namespace

std::string gen_timeline_text() {
  script s;
  const auto ms = [](int beats) { return std::to_string(at_beat(beats)); };
  // Set-up: two picture rows and the render row, a fade from black.
  s.line(0, "log,timeline marvolen: start");
  s.line(0, "engine,master_with_fx,1");
  s.line(0, "source,down,picblur");
  s.line(0, "source,up,render");
  s.line(0, "source,right,picblur");
  s.line(0, "state,down,rot_speed,40");
  s.line(0, "state,right,rot_speed,90");
  s.line(0, "state,right,scale_anim,1");
  s.line(0, "mixer,brightness,72");
  s.line(0, "mixer,cross_fade,0");
  s.line(0, "mixer,cross_fade2,60");
  s.line(0, "fader,add");
  s.line(0, "fader2,cross");
  s.line(0, "fx_overlay,0-0-" + ms(8) + ",0-100,fade,0");
  // A time trigger armed at the start fires a flash at the first drop.
  s.line(1, "trigger,time,00:00:29.000,fx_overlay,0-100-600,0-90,flash,0");

  // Row 0 shows the demo scene "asd" from the end of the opening fade for three bars: the
  // spikes field, then the plek, 20 s into the demo's time, slider 3 at a quarter (the plek seen
  // from 10 units, the spikes swinging); the faders hold row 0 alone
  // meanwhile. Then the row's picblur comes back.
  constexpr int asd_bar = 2, asd_end_bar = 5;
  s.bar(asd_bar, "mixer,cross_fade,0");
  s.bar(asd_bar, "mixer,cross_fade2,0");
  s.bar(asd_bar, "fader,cross");
  s.bar(asd_bar, "source,down,asd");
  s.bar(asd_bar, "state,down,time_shift,20000");
  s.bar(asd_bar, "state,down,slider3,256");
  s.bar(asd_bar, "state,down,fx,6");
  s.line(asd_bar * beats_per_bar + 6, "state,down,fx,7");
  s.bar(asd_end_bar, "source,down,picblur");
  s.bar(asd_end_bar, "state,down,rot_speed,40");
  s.bar(asd_end_bar, "mixer,cross_fade2,60");

  for (int b = 2; b < bars; ++b) {
    const int section = b / 16;
    if (b >= asd_bar && b < asd_end_bar) continue;
    // The first fader sweeps over in one bar and back in the next, a step every 28 ms: each
    // exported frame shows a new position.
    if (b % 2 == 0) s.bar(b, "mixer,cross_fade,{for,0,255,4," + ms(beats_per_bar) + "}");
    else s.bar(b, "mixer,cross_fade,{for,255,0,4," + ms(beats_per_bar) + "}");
    // A new picture turn every bar.
    s.bar(b, "state,down,rot_speed,{rnd,10,160}");
    if (b % 4 == 0) {
      s.bar(b, std::string("fader,") + fader_modes[(b / 4) % 8]);
      s.bar(b, "mixer,cross_fade2,{rnd,40,200}");
      s.bar(b, "state,right,rot_speed,{rnd,20,200}");
    }
    if (b % 8 == 0) s.bar(b, std::string("state,right,pic,") + pictures[(b / 8) % 6]);
    if (b % 8 == 6) {
      s.bar(b, std::string("blur,") + blurs[(b / 8) % 6]);
      s.bar(b, "mixer,blur,{rnd,4,24}");
      s.bar(b, std::string("value,fader_rotate_dir,") + ((b / 8) % 2 ? "down" : "up"));
    }
    if (b % 16 == 15) {
      s.bar(b, "fx_scene_fade," + ms(beats_per_bar) + "," + transitions[section % 7] + ",0");
      s.bar(b, "log,timeline marvolen: section " + std::to_string(section + 1));
    }
    // Sections: flashes on the beat, an RGB split, a picture overlay, bright plain mixing.
    switch (section % 4) {
      case 1:
        for (int k = 0; k < beats_per_bar; k += 2)
          s.line(b * beats_per_bar + k, "fx_overlay,0-60-250,0-45,flash,0");
        break;
      case 2:
        if (b % 4 == 0) s.bar(b, "fx_overlay,300-" + ms(3 * beats_per_bar) + "-300,0-80,rgb_split,rnd");
        break;
      case 3:
        if (b % 8 == 0) s.bar(b, "fx_overlay,500-" + ms(6 * beats_per_bar) + "-500,0-60,pic,plasma.jpg");
        break;
      default:
        break;
    }
  }
  s.bar(bars, "fx_overlay,0-" + ms(2 * beats_per_bar) + "-0,0-100,fade,0");
  s.bar(bars, "log,timeline marvolen: end");
  s.text += "EOF\r\n";
  return s.text;
}

bool gen_timeline(const std::string& pack_dir) {
  const std::string t = gen_timeline_text();
  return gen_write_file(pack_dir + "/timeline_marvolen.ctl", bytes(t.begin(), t.end()));
}
