/*
 * Synthesises the whole piece sample by sample into one in-memory WAV image, then hands it to
 * gen_write_file. For each frame the time gives the beat, bar and chord, and the bar picks the
 * show section whose flags switch the parts on. The parts add into left and right, which are
 * faded, limited and stored as 16-bit samples. Oscillator phases, filter states and the noise
 * value carry over from one frame to the next, so frames must be computed in order.
 */
#include "data/gen/gen_music.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "data/gen/gen_show_plan.h"
#include "data/gen/gen_writers.h"

namespace {
constexpr double bpm = show_bpm;
constexpr double pi = 3.14159265358979323846;
constexpr double beat_s = 60.0 / bpm;

// Equal-tempered pitches worked out once: note 69 is 440 Hz and 12 steps double it, so note 57 is
// 220 Hz.
struct note_table {
  double hz[128];
  note_table() {
    for (int m = 0; m < 128; ++m) hz[m] = 440.0 * std::pow(2.0, (m - 69) / 12.0);
  }
};
const note_table notes;
// The mask keeps the index inside the table by wrapping it to 0..127.
double note_hz(int midi) { return notes.hz[midi & 127]; }

// Four chords, two bars each: A minor, F, C, G.
constexpr int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62}};
constexpr int roots[4] = {45, 41, 48, 43};

// Moves y towards the input by the fraction a on each sample: with a = 0.5 a step from 0 to 1
// gives 0.5, then 0.75. The state belongs to one signal, so each filtered signal needs its own
// instance.
struct one_pole {
  double y = 0.0;
  double run(double x, double a) { return y += a * (x - y); }
};

double saw(double phase) { return 2.0 * (phase - std::floor(phase)) - 1.0; }

// Low byte first; a negative sample keeps its two's complement form, so -2 becomes FE FF.
void put16(bytes& out, int v) {
  out.push_back(static_cast<uint8_t>(v & 0xff));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}
void put32(bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
}  // namespace

bool gen_music_wav(const std::string& path) {
  const double total_s = gen_music_bars * 4 * beat_s + 1.0;  // a second of ring-out
  const int64_t frames = static_cast<int64_t>(total_s * gen_music_rate);
  const double dt = 1.0 / gen_music_rate;

  bytes wav;
  // A frame is two channels of two bytes.
  const uint32_t data_bytes = static_cast<uint32_t>(frames * 4);
  wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8 is 36.
  put32(wav, 36 + data_bytes);
  wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(wav, 16);
  put16(wav, 1);  // PCM
  put16(wav, 2);
  put32(wav, gen_music_rate);
  put32(wav, gen_music_rate * 4);
  put16(wav, 4);
  put16(wav, 16);
  wav.insert(wav.end(), {'d', 'a', 't', 'a'});
  put32(wav, data_bytes);
  // The samples are stored by index below, so the buffer must reach its full size first.
  wav.resize(44 + static_cast<size_t>(data_bytes));

  uint32_t noise = 0x2545f491u;
  one_pole pad_lp[2], bass_lp, hat_hp;
  double pad_phase[2][6] = {};
  double bass_phase = 0.0, arp_phase = 0.0, kick_phase = 0.0;
  double hat_prev = 0.0;
  // -1 differs from beat 0, so the first beat also restarts the kick's phase.
  int last_kick_beat = -1;

  for (int64_t n = 0; n < frames; ++n) {
    const double t = static_cast<double>(n) * dt;
    const double beats = t / beat_s;
    const int beat = static_cast<int>(beats);
    const int bar = beat / 4;
    const bool playing = bar < gen_music_bars;
    const show_section& sec = show_section_at(bar);
    // Two bars a chord, repeating after eight: bar 5 gives 5 / 2 = 2, the third chord.
    const int chord = (bar / 2) % 4;
    const double in_beat = (beats - beat) * beat_s;  // seconds since the beat
    const double eighth = beats * 2.0;
    const double in_eighth = (eighth - std::floor(eighth)) * beat_s * 0.5;
    const double sixteenth = beats * 4.0;
    const double in_sixteenth = (sixteenth - std::floor(sixteenth)) * beat_s * 0.25;
    // The whole piece fades in over the first bar and out over the last four.
    double master = std::fmin(1.0, t / (4 * beat_s));
    const double end_s = gen_music_bars * 4 * beat_s;
    // The lower bound stops the factor from turning negative once t passes end_s.
    if (t > end_s - 16 * beat_s) master *= std::fmax(0.0, (end_s - t) / (16 * beat_s));

    double left = 0.0, right = 0.0;

    // Pad: two detuned saws per chord tone, one per side, softened by a low-pass.
    for (int side = 0; side < 2; ++side) {
      double sum = 0.0;
      for (int v = 0; v < 3; ++v) {
        for (int d = 0; d < 2; ++d) {
          const double detune = (d == 0 ? 1.0 : 1.004) * (side == 0 ? 0.998 : 1.002);
          // Each of the six saws on a side keeps its own phase, which runs on through chord
          // changes without a jump.
          double& ph = pad_phase[side][v * 2 + d];
          ph += note_hz(chords[chord][v]) * detune * dt;
          ph -= std::floor(ph);
          sum += saw(ph);
        }
      }
      const double swell = 0.75 + 0.25 * std::sin(2.0 * pi * t / (8 * beat_s));
      const double pad = pad_lp[side].run(sum, 0.05) * 0.05 * swell;
      (side == 0 ? left : right) += pad;
    }

    // Kick on every beat: a falling sine.
    if (sec.kick && playing) {
      if (beat != last_kick_beat) {
        last_kick_beat = beat;
        kick_phase = 0.0;
      }
      if (in_beat < 0.35) {
        // Starts at 158 Hz and drops towards 48 Hz.
        const double f = 48.0 + 110.0 * std::exp(-in_beat * 28.0);
        kick_phase += f * dt;
        const double k = std::sin(2.0 * pi * kick_phase) * std::exp(-in_beat * 7.0) * 0.75;
        left += k;
        right += k;
      }
    }

    // Bass: eighth notes on the chord's root, every other one an octave up.
    if (sec.bass && playing) {
      const int e = static_cast<int>(eighth);
      // For the first chord this alternates between notes 33 and 45, 55 and 110 Hz.
      const int midi = roots[chord] - 12 + ((e % 2) ? 12 : 0);
      bass_phase += note_hz(midi) * dt;
      bass_phase -= std::floor(bass_phase);
      const double env = std::exp(-in_eighth * 9.0);
      const double b = bass_lp.run(saw(bass_phase), 0.08) * env * 0.45;
      left += b;
      right += b;
    }

    // Hats: open on the off-beat eighths, quiet closed ones on the sixteenths.
    noise = noise * 1664525u + 1013904223u;
    // The top 24 bits scaled to -1 up to just below 1. The generator runs even while the hats are
    // silent, so its sequence depends on the frame number alone.
    const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
    // The difference between neighbouring samples takes out the low frequencies.
    const double hp = white - hat_prev;
    hat_prev = white;
    if (sec.hats && playing) {
      const bool off = (static_cast<int>(eighth) % 2) == 1;
      double h = hat_hp.run(hp, 0.6);
      h *= off ? std::exp(-in_eighth * 25.0) * 0.16 : std::exp(-in_sixteenth * 60.0) * 0.05;
      left += h * 0.8;
      right += h;
    }

    // Arpeggio: chord tones two octaves up, one per sixteenth, panned across.
    if (sec.arp && playing) {
      const int s = static_cast<int>(sixteenth);
      const int midi = chords[chord][s % 3] + 12;
      arp_phase += note_hz(midi) * dt;
      arp_phase -= std::floor(arp_phase);
      const double a = std::sin(2.0 * pi * arp_phase) * std::exp(-in_sixteenth * 14.0) * 0.12;
      // Swings between 0.1 and 0.9 every two beats, so neither side falls silent.
      const double pan = 0.5 + 0.4 * std::sin(2.0 * pi * t / (2 * beat_s));
      left += a * (1.0 - pan);
      right += a * pan;
    }

    uint8_t* out = wav.data() + 44 + n * 4;
    for (double x : {left, right}) {
      // tanh bends loud sums smoothly below 1, and the scale then holds samples within 30146
      // either way, inside the 16-bit range.
      const int v = static_cast<int>(std::lround(std::tanh(x * master) * 0.92 * 32767.0));
      *out++ = static_cast<uint8_t>(v & 0xff);
      *out++ = static_cast<uint8_t>((v >> 8) & 0xff);
    }
  }
  return gen_write_file(path, wav);
}
