// Sound slots: index checks, open failures, name lookup, playback through SDL's disk driver
// (the device writes what it plays into a file, at the pace of a real one), and the spectrum
// on the slots' own clocks against ffmpeg's decode.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/eng_run.h"
#include "control/control.h"
#include "control/evt_script.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/sound.h"
#include "core/spectrum.h"
#include "platform/plat_audio.h"
#include "tests/core/pack_fixture.h"
#include "tests/test_support.h"

using testsup::build_dir;
using testsup::log_has_since;
using testsup::run_command;
using testsup::ScratchDir;

namespace {
constexpr double pi = 3.14159265358979323846;

// A 16-bit stereo WAV holding a sine (amplitude 0 gives silence).
std::string wav_sine(int rate, double hz, double seconds, double amplitude) {
  const uint32_t frames = static_cast<uint32_t>(rate * seconds);
  std::string w;
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w.push_back(static_cast<char>(v >> (8 * i))); };
  auto u16 = [&](uint32_t v) { for (int i = 0; i < 2; ++i) w.push_back(static_cast<char>(v >> (8 * i))); };
  w += "RIFF";
  u32(36 + frames * 4);
  w += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(2);
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate) * 4);
  u16(4);
  u16(16);
  w += "data";
  u32(frames * 4);
  for (uint32_t i = 0; i < frames; ++i) {
    const int v = static_cast<int>(std::lround(amplitude * 32767.0 * std::sin(2.0 * pi * hz * i / rate)));
    u16(static_cast<uint32_t>(v));
    u16(static_cast<uint32_t>(v));
  }
  return w;
}

// A WAV whose tone changes every second: tones[k] Hz during second k.
std::string wav_steps(int rate, const std::vector<double>& tones) {
  std::string w;
  for (size_t k = 0; k < tones.size(); ++k) {
    const std::string part = wav_sine(rate, tones[k], 1.0, 0.5);
    w += k == 0 ? part : part.substr(44);
  }
  const uint32_t data = static_cast<uint32_t>(w.size() - 44);
  for (int i = 0; i < 4; ++i) {
    w[4 + i] = static_cast<char>((36 + data) >> (8 * i));
    w[40 + i] = static_cast<char>(data >> (8 * i));
  }
  return w;
}

int peak_bin() {
  int peak = 0;
  for (int k = 1; k < sound_spectrum_size; ++k)
    if (sound_spectrum[k] > sound_spectrum[peak]) peak = k;
  return peak;
}

int64_t file_bytes(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

std::vector<float> read_floats(const std::string& path) {
  const std::string raw = testsup::read_file(path);
  std::vector<float> f(raw.size() / sizeof(float));
  if (!f.empty()) std::memcpy(f.data(), raw.data(), f.size() * sizeof(float));
  return f;
}

// First stereo frame holding sound, or -1.
int64_t first_sound(const std::vector<float>& s) {
  for (size_t i = 0; i < s.size(); ++i)
    if (std::fabs(s[i]) > 1e-4f) return static_cast<int64_t>(i / 2);
  return -1;
}

// The slots' clocks in the playback tests: the waits below move it on by the device output
// they waited for, so the spectrum is taken where the device has got to, however late a busy
// machine lets the test look (on the wall clock a short file could be over by then).
uint32_t heard_ms = 0;
uint32_t heard_timer() { return heard_ms; }

// Every test plays into a file through SDL's disk driver: no sound card needed, none used.
class Sound : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = dir_.path() + "/played.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", out_.c_str(), 1);
    plat_audio_quit();
    snd_init();
    heard_ms = 1000;
    clock_set_timer(heard_timer);
  }
  void TearDown() override {
    clock_set_timer(nullptr);
    snd_release_all();
    plat_audio_quit();
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
  }
  // Waits (a bounded number of device buffers) until the file holds `frames` frames of sound.
  bool wait_for_sound(int64_t frames) {
    for (int i = 0; i < 1500; ++i) {
      const std::vector<float> s = read_floats(out_);
      const int64_t first = first_sound(s);
      if (first >= 0 && static_cast<int64_t>(s.size() / 2) - first >= frames) return heard(frames);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Waits until the device has written `frames` more frames (sound or not) from now.
  bool wait_for_more(int64_t frames) {
    const int64_t before = file_bytes(out_);
    for (int i = 0; i < 1500; ++i) {
      if (file_bytes(out_) - before >= frames * 8) return heard(frames);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  bool heard(int64_t frames) {
    heard_ms += static_cast<uint32_t>(frames * 1000 / plat_audio_rate());
    return true;
  }
  ScratchDir dir_;
  std::string out_;
};
}  // namespace

TEST_F(Sound, SlotIndexesOutsideTheTableAreRefused) {
  testsup::write_file("tone.wav", wav_sine(44100, 440.0, 0.2, 0.5));
  for (int32_t slot : {-1, 68, 69, 1000, INT32_MIN, INT32_MAX}) {
    const int mark = log_count();
    EXPECT_EQ(snd_open(slot, "tone.wav"), 1) << slot;
    EXPECT_TRUE(log_has_since(mark, "> sound < slot")) << slot;
    snd_play(slot);
    snd_seek(slot, 1.0);
    snd_stop(slot);
    EXPECT_FALSE(snd_playing(slot));
  }
  // The table's own ends work.
  for (int32_t slot : {0, 67}) {
    EXPECT_EQ(snd_open(slot, "tone.wav"), 0) << slot;
    snd_play(slot);
    EXPECT_TRUE(snd_playing(slot));
  }
}

TEST_F(Sound, OperationsOnClosedSlotsDoNothing) {
  for (int32_t slot : {0, 7, 33}) {
    snd_play(slot);
    snd_seek(slot, 12.5);
    snd_stop(slot);
    EXPECT_FALSE(snd_playing(slot));
    EXPECT_EQ(snd_slots[slot].open, 0);
  }
}

TEST_F(Sound, OpenFailuresReturnOneWithALogLine) {
  testsup::write_file("damaged.mp3", std::string(4000, '\x5a'));
  testsup::write_file("empty.mp3", "");
  struct fail_case {
    std::string name;
    std::string logged;  // a piece of the log line
  } cases[] = {
      {"missing.mp3", "missing.mp3"},
      {"damaged.mp3", "damaged.mp3"},
      {"empty.mp3", "empty.mp3"},
      {std::string(260, 'a'), "bad file name"},  // 261 with its terminator: too long
      {"", "bad file name"},
  };
  for (const fail_case& c : cases) {
    const int mark = log_count();
    EXPECT_EQ(snd_open(7, c.name.c_str()), 1) << c.name.size();
    EXPECT_TRUE(log_has_since(mark, c.logged)) << c.logged;
    EXPECT_EQ(snd_slots[7].open, 0);
    snd_play(7);  // nothing happens on the failed slot
    EXPECT_FALSE(snd_playing(7));
  }
  EXPECT_EQ(snd_open(7, nullptr), 1);
}

TEST_F(Sound, RelativeNamesAreFoundInDatThenAsGiven) {
  testsup::write_file("here.wav", wav_sine(22050, 300.0, 0.2, 0.5));
  ASSERT_EQ(::mkdir("dat", 0755), 0);
  testsup::write_file("dat/tone.wav", wav_sine(22050, 300.0, 0.2, 0.5));
  EXPECT_EQ(snd_open(1, "tone.wav"), 0);
  EXPECT_EQ(snd_open(2, "TONE.WAV"), 0);  // data names are folded to lower case
  EXPECT_EQ(snd_open(3, "here.wav"), 0);
  EXPECT_EQ(snd_open(4, (dir_.path() + "/here.wav").c_str()), 0);
  EXPECT_EQ(snd_open(5, "nowhere.wav"), 1);
}

// A file in the data pack is played from the pack, before a loose file of the same name.
TEST_F(Sound, PackEntriesPlayBeforeLooseFiles) {
  const std::string tone = wav_sine(44100, 1500.0, 3.0, 0.5);
  for (pack_store store : {pack_store_compressed, pack_store_plain}) {
    pack_close();
    packfix::write_bytes("sormandelix.dat",
                         packfix::build({packfix::source("music/tone.wav",
                                                         std::vector<uint8_t>(tone.begin(), tone.end()), store)}));
    ASSERT_EQ(pack_open(nullptr), 0);
    ASSERT_NE(pack_entry_offset("music/tone.wav"), 0);
    ::mkdir("dat", 0755);
    ::mkdir("dat/music", 0755);
    testsup::write_file("dat/music/tone.wav", "not a sound file at all");
    const int mark = log_count();
    ASSERT_EQ(snd_open(2, "Music/Tone.wav"), 0)
        << (testsup::log_lines_since(mark).empty() ? "" : testsup::log_lines_since(mark).back());
    const int rate = plat_audio_rate();
    snd_play(2);
    ASSERT_TRUE(wait_for_more(rate / 2));
    snd_spectrum_update();
    EXPECT_NEAR(peak_bin(), 1500.0 * 2048.0 / plat_audio_follow_rate, 1.0);
    snd_release_all();
  }
  pack_close();
}

TEST_F(Sound, ReopeningAPlayingSlotReplacesIt) {
  testsup::write_file("a.wav", wav_sine(44100, 440.0, 2.0, 0.5));
  testsup::write_file("b.wav", wav_sine(44100, 880.0, 2.0, 0.5));
  ASSERT_EQ(snd_open(7, "a.wav"), 0);
  snd_play(7);
  ASSERT_EQ(snd_open(7, "b.wav"), 0);
  EXPECT_EQ(snd_slots[7].open, 1);
  EXPECT_FALSE(snd_playing(7));  // the new file is left stopped
  EXPECT_NE(snd_slots[7].stream, nullptr);
  // A failed reopen leaves the slot closed.
  EXPECT_EQ(snd_open(7, "gone.wav"), 1);
  EXPECT_EQ(snd_slots[7].open, 0);
  EXPECT_EQ(snd_slots[7].stream, nullptr);
}

TEST_F(Sound, SpectrumOfAPlayingSinePeaksOnItsFrequency) {
  testsup::write_file("tone.wav", wav_sine(44100, 1500.0, 4.0, 0.5));
  ASSERT_EQ(snd_open(0, "tone.wav"), 0);
  const int rate = plat_audio_rate();
  ASSERT_GT(rate, 0);
  snd_play(0);
  ASSERT_TRUE(wait_for_sound(rate / 2));
  snd_spectrum_update();
  const int peak = peak_bin();
  const double want = 1500.0 * 2048.0 / plat_audio_follow_rate;
  EXPECT_NEAR(peak, want, 1.0);
  EXPECT_GT(sound_spectrum[peak], 0.3f);
  EXPECT_LT(sound_spectrum[peak], 0.55f);
  snd_stop(0);
  snd_spectrum_update();
  for (int k = 0; k < sound_spectrum_size; ++k) ASSERT_EQ(sound_spectrum[k], 0.0f) << k;
}

// A seek while playing drops what was decoded ahead: the new place is heard at once.
TEST_F(Sound, SeekWhilePlayingMovesAtOnce) {
  // Phase jumps at the second boundaries are fine: the tone of the second is what counts.
  // Long steps, so a loaded machine that is late to look still hears the tone it seeked to.
  testsup::write_file("steps.wav", wav_steps(44100, {500.0, 500.0, 500.0, 1000.0, 2000.0, 2000.0,
                                                     2000.0, 3000.0, 3000.0, 3000.0, 500.0}));
  ASSERT_EQ(snd_open(3, "steps.wav"), 0);
  const int rate = plat_audio_rate();
  ASSERT_GT(rate, 0);
  snd_play(3);
  ASSERT_TRUE(wait_for_sound(rate / 4));
  snd_spectrum_update();
  EXPECT_NEAR(peak_bin(), 500.0 * 2048.0 / plat_audio_follow_rate, 1.0);
  snd_seek(3, 7.1);
  ASSERT_TRUE(wait_for_more(rate / 3));
  snd_spectrum_update();
  EXPECT_NEAR(peak_bin(), 3000.0 * 2048.0 / plat_audio_follow_rate, 1.0);
  // Seeking a stopped slot and playing starts there (a 12.5 s seek, in small).
  snd_stop(3);
  snd_seek(3, 4.2);
  snd_play(3);
  ASSERT_TRUE(wait_for_more(rate / 3));
  snd_spectrum_update();
  EXPECT_NEAR(peak_bin(), 2000.0 * 2048.0 / plat_audio_follow_rate, 1.0);
}

// A cut and scribbled-over copy of the music opens and plays what it can; seeking past its end
// gives silence. Nothing crashes.
TEST_F(Sound, DamagedMusicPlaysWhatItCan) {
  std::string mp3 = testsup::read_file(build_dir() + "/dat/marvolen.mp3");
  ASSERT_GT(mp3.size(), 200000u);
  mp3.resize(160000);  // about 8 seconds
  for (size_t i = 60000; i < 70000; ++i) mp3[i] = static_cast<char>(i * 7 + 0xa5);
  testsup::write_file("cut.mp3", mp3);
  ASSERT_EQ(snd_open(7, "cut.mp3"), 0);
  const int rate = plat_audio_rate();
  snd_seek(7, 2.0);
  snd_play(7);
  ASSERT_TRUE(wait_for_sound(rate / 2));
  snd_spectrum_update();
  float sum = 0.0f;
  for (int k = 0; k < sound_spectrum_size; ++k) sum += sound_spectrum[k];
  EXPECT_GT(sum, 0.0f);
  snd_seek(7, 1000.0);  // far past the end
  ASSERT_TRUE(wait_for_more(rate / 2));
  snd_spectrum_update();
  for (int k = 0; k < sound_spectrum_size; ++k) ASSERT_EQ(sound_spectrum[k], 0.0f) << k;
  EXPECT_TRUE(snd_playing(7));  // still running, like a player at its end
}

TEST_F(Sound, SilentFileGivesAZeroSpectrum) {
  testsup::write_file("quiet.wav", wav_sine(44100, 1500.0, 3.0, 0.0));
  ASSERT_EQ(snd_open(0, "quiet.wav"), 0);
  snd_play(0);
  ASSERT_TRUE(snd_playing(0));
  // Half a second of device output after the start: the history holds only what played.
  ASSERT_TRUE(wait_for_more(plat_audio_rate() / 2));
  snd_spectrum_update();
  for (int k = 0; k < sound_spectrum_size; ++k) ASSERT_EQ(sound_spectrum[k], 0.0f) << k;
}

// The demo's music from 12.5 s matches an independent decoder's output from the same place.
TEST_F(Sound, MusicPlaysFromASeekLikeFfmpegDecodesIt) {
  const std::string mp3 = build_dir() + "/dat/marvolen.mp3";
  ASSERT_GT(file_bytes(mp3), 100000) << mp3;
  ASSERT_EQ(snd_open(7, mp3.c_str()), 0);
  const int rate = plat_audio_rate();
  ASSERT_GT(rate, 0);
  snd_seek(7, 12.5);
  snd_play(7);
  ASSERT_TRUE(wait_for_sound(rate + rate / 4));

  snd_spectrum_update();
  float sum = 0.0f;
  for (int k = 0; k < 256; ++k) sum += sound_spectrum[k];
  EXPECT_GT(sum, 0.01f);
  snd_stop(7);
  snd_spectrum_update();
  for (int k = 0; k < sound_spectrum_size; ++k) ASSERT_EQ(sound_spectrum[k], 0.0f) << k;
  const std::string driver = plat_audio_driver();
  snd_release_all();
  plat_audio_quit();  // closes the disk file

  const std::vector<float> played = read_floats(out_);
  const int64_t start = first_sound(played);
  ASSERT_GE(start, 0);

  int st = -1;
  const std::string raw = run_command("ffmpeg -nostdin -loglevel error -ss 12.5 -i '" + mp3 +
                                          "' -t 1 -f f32le -ac 2 -ar " + std::to_string(rate) + " -",
                                      &st);
  ASSERT_EQ(st, 0);
  std::vector<float> ref(raw.size() / sizeof(float));
  std::memcpy(ref.data(), raw.data(), ref.size() * sizeof(float));
  const int64_t n = static_cast<int64_t>(ref.size() / 2);
  ASSERT_GE(n, rate - 2);

  // An mp3 decoder starting mid-file gives a little silence first (its bit reservoir is
  // empty); both decoders do, so the played sound is lined up by the reference's own start.
  const int64_t ref_start = first_sound(ref);
  ASSERT_GE(ref_start, 0);
  const int64_t base = start - ref_start;
  // Normalised cross-correlation over the first `len` frames at a lag (in frames).
  auto ncc_at = [&](int64_t lag, int64_t len) {
    double xy = 0, xx = 0, yy = 0;
    for (int64_t i = 0; i < len; ++i) {
      const int64_t j = base + lag + i;
      for (int c = 0; c < 2; ++c) {
        const int64_t k = 2 * j + c;
        const double x = (j >= 0 && k < static_cast<int64_t>(played.size())) ? played[static_cast<size_t>(k)] : 0.0;
        const double y = ref[static_cast<size_t>(2 * i + c)];
        xy += x * y;
        xx += x * x;
        yy += y * y;
      }
    }
    return (xx > 0 && yy > 0) ? xy / std::sqrt(xx * yy) : 0.0;
  };
  // The lag: best match of the first quarter second within 100 ms each way.
  const int64_t max_lag = rate / 10;
  double best_part = -2.0;
  int64_t best_lag = 0;
  for (int64_t lag = -max_lag; lag <= max_lag; ++lag) {
    const double v = ncc_at(lag, n / 4);
    if (v > best_part) {
      best_part = v;
      best_lag = lag;
    }
  }
  const double best = ncc_at(best_lag, n);  // the whole second at that lag
  const double lag_ms = 1000.0 * static_cast<double>(best_lag) / rate;
  RecordProperty("lag_ms", std::to_string(lag_ms));
  RecordProperty("ncc", std::to_string(best));
  std::printf("music from 12.5 s: lag %.2f ms, correlation %.4f, rate %d, driver %s\n", lag_ms, best,
              rate, driver.c_str());
  EXPECT_LT(std::fabs(lag_ms), 30.0);
  EXPECT_GE(best, 0.9);
}

// ---- The spectrum on the slots' own clocks ----
namespace {
constexpr int follow_rate = plat_audio_follow_rate;

uint32_t slot_test_ms = 0;
uint32_t slot_test_timer() { return slot_test_ms; }

// Fixed steps of 25 a second (as "fps25" or an export gives them) or real time on a timer the
// test moves; the clock's globals are put back afterwards.
class SoundClock : public Sound {
 protected:
  void SetUp() override {
    Sound::SetUp();
    keep_fps25_ = eng_fps25;
    keep_export_ = eng_video_export;
    keep_fps_ = eng_fps_video;
    eng_fps25 = 1;
    eng_video_export = 0;
    eng_fps_video = 25;
    slot_test_ms = 1000;
    clock_set_timer(slot_test_timer);
  }
  void TearDown() override {
    clock_set_timer(nullptr);
    eng_fps25 = keep_fps25_;
    eng_video_export = keep_export_;
    eng_fps_video = keep_fps_;
    Sound::TearDown();
  }
  uint8_t keep_fps25_ = 0, keep_export_ = 0;
  int32_t keep_fps_ = 25;
};

// Stereo floats that ffmpeg decodes from the start of a file (the first `seconds`), 44.1 kHz.
std::vector<float> ffmpeg_decode(const std::string& path, double seconds) {
  int st = -1;
  const std::string raw =
      run_command("ffmpeg -nostdin -loglevel error -i '" + path + "' -t " + std::to_string(seconds) +
                      " -f f32le -ac 2 -ar " + std::to_string(follow_rate) + " -",
                  &st);
  EXPECT_EQ(st, 0) << path;
  std::vector<float> f(raw.size() / sizeof(float));
  if (!f.empty()) std::memcpy(f.data(), raw.data(), f.size() * sizeof(float));
  return f;
}

struct playing_file {
  const std::vector<float>* frames;  // stereo
  int64_t end;                       // the 2,048 frames end here
};

// The analyser's answer for the 2,048 frames ending at each file's position, the files summed,
// then clipped and halved as the output device mixes its streams.
std::vector<float> expected_spectrum(const std::vector<playing_file>& files) {
  std::vector<float> mono(spectrum_fft_size), out(spectrum_bins);
  for (int i = 0; i < spectrum_fft_size; ++i) {
    float l = 0.0f, r = 0.0f;
    for (const playing_file& p : files) {
      const int64_t k = p.end - spectrum_fft_size + i;
      const std::vector<float>& f = *p.frames;
      if (k < 0 || 2 * k + 1 >= static_cast<int64_t>(f.size())) continue;
      l += f[static_cast<size_t>(2 * k)];
      r += f[static_cast<size_t>(2 * k + 1)];
    }
    mono[static_cast<size_t>(i)] = 0.5f * (std::clamp(l, -1.0f, 1.0f) + std::clamp(r, -1.0f, 1.0f));
  }
  spectrum_compute(mono.data(), out.data());
  return out;
}

// Largest difference between the spectrum now and `want` over the analyser's bins.
float spectrum_gap(const std::vector<float>& want) {
  float gap = 0.0f;
  for (int k = 0; k < spectrum_bins; ++k) gap = std::max(gap, std::fabs(sound_spectrum[k] - want[static_cast<size_t>(k)]));
  return gap;
}

bool spectrum_is_zero() {
  for (int k = 0; k < sound_spectrum_size; ++k)
    if (sound_spectrum[k] != 0.0f) return false;
  return true;
}

std::vector<float> spectrum_copy() { return std::vector<float>(sound_spectrum, sound_spectrum + sound_spectrum_size); }
}  // namespace

// From a seek to 12.5 s, each frame's spectrum is the analyser's answer for what ffmpeg decodes
// there, and so after jumps back (near the start too) and forward.
TEST_F(SoundClock, SpectrumEqualsFfmpegDecodeAtTheSlotPosition) {
  const std::string mp3 = build_dir() + "/dat/marvolen.mp3";
  ASSERT_GT(file_bytes(mp3), 100000) << mp3;
  const std::vector<float> ref = ffmpeg_decode(mp3, 26.0);
  ASSERT_GT(ref.size(), static_cast<size_t>(25 * follow_rate * 2));
  ASSERT_EQ(snd_open(7, mp3.c_str()), 0);
  snd_seek(7, 12.5);
  snd_play(7);
  struct leg {
    double seek;  // < 0: go on from where the last leg ended
    int frames;
  } legs[] = {{12.5, 6}, {-1, 3}, {0.0, 3}, {0.15, 2}, {5.0, 3}, {24.0, 2}, {12.5, 2}};
  for (const leg& l : legs) {
    if (l.seek >= 0) snd_seek(7, l.seek);
    const double from = snd_position(7);
    for (int f = 1; f <= l.frames; ++f) {
      snd_spectrum_update();
      const int64_t end = snd_position_frame(7);
      ASSERT_EQ(end, std::llround((from + f * 0.04) * follow_rate)) << l.seek << " frame " << f;
      const std::vector<float> want = expected_spectrum({{&ref, end}});
      float sum = 0.0f;
      for (float v : want) sum += v;
      EXPECT_GT(sum, 0.0f) << "music at " << end;
      EXPECT_LE(spectrum_gap(want), 1e-6f) << "seek " << l.seek << " frame " << f;
    }
  }
}

// Two files playing in two slots, each at its own position, make the spectrum of their clipped
// sum, as the device mixes them.
TEST_F(SoundClock, PlayingSlotsAreMixedAsTheDeviceMixesThem) {
  testsup::write_file("a.wav", wav_sine(44100, 440.0, 2.0, 0.8));
  testsup::write_file("b.wav", wav_steps(44100, {1200.0, 2500.0}));
  const std::vector<float> a = ffmpeg_decode("a.wav", 2.0), b = ffmpeg_decode("b.wav", 2.0);
  ASSERT_EQ(snd_open(2, "a.wav"), 0);
  ASSERT_EQ(snd_open(5, "b.wav"), 0);
  snd_seek(2, 0.5);
  snd_seek(5, 0.9);
  snd_play(2);
  snd_play(5);
  for (int f = 1; f <= 4; ++f) {
    snd_spectrum_update();
    EXPECT_EQ(snd_position_frame(2), std::llround((0.5 + f * 0.04) * follow_rate));
    EXPECT_EQ(snd_position_frame(5), std::llround((0.9 + f * 0.04) * follow_rate));
    EXPECT_LE(spectrum_gap(expected_spectrum({{&a, snd_position_frame(2)}, {&b, snd_position_frame(5)}})),
              1e-6f)
        << "frame " << f;
  }
  snd_stop(5);
  snd_spectrum_update();
  EXPECT_LE(spectrum_gap(expected_spectrum({{&a, snd_position_frame(2)}})), 1e-6f);
}

// The slot's clock: fixed steps, the timer's progress in real time, held while stopped; seeks
// of the engine clock and "goto" leave it.
TEST_F(SoundClock, SlotClockFollowsStepsAndTimerNotTheEngineClock) {
  testsup::write_file("tone.wav", wav_sine(44100, 1000.0, 30.0, 0.5));
  ASSERT_EQ(snd_open(1, "tone.wav"), 0);
  EXPECT_EQ(snd_position(1), 0.0);
  snd_spectrum_update();  // stopped: nothing moves, nothing sounds
  EXPECT_EQ(snd_position(1), 0.0);
  EXPECT_TRUE(spectrum_is_zero());

  // Real time: the timer's progress since the start, then since each frame.
  eng_fps25 = 0;
  snd_play(1);
  slot_test_ms += 250;
  snd_spectrum_update();
  EXPECT_DOUBLE_EQ(snd_position(1), 0.25);
  EXPECT_FALSE(spectrum_is_zero());
  slot_test_ms += 40;
  snd_spectrum_update();
  EXPECT_DOUBLE_EQ(snd_position(1), 0.29);

  // The engine clock's seek and "goto" move the engine time only.
  clock_seek(90000);
  char name[] = "goto", value[] = "60000";
  rec_event ev{};
  ev.name = name;
  ev.value = value;
  evt_goto(&ev);
  EXPECT_EQ(eng_time_ms, 60000);
  slot_test_ms += 10;
  snd_spectrum_update();
  EXPECT_DOUBLE_EQ(snd_position(1), 0.30);

  // Stopped: what ran up to the stop counts, then the position holds.
  slot_test_ms += 100;
  snd_stop(1);
  EXPECT_DOUBLE_EQ(snd_position(1), 0.40);
  slot_test_ms += 5000;
  snd_spectrum_update();
  EXPECT_DOUBLE_EQ(snd_position(1), 0.40);
  EXPECT_TRUE(spectrum_is_zero());
  // A seek of the stopped slot sets it; playing again counts from the start, not the seek.
  snd_seek(1, 12.5);
  slot_test_ms += 700;
  snd_spectrum_update();
  EXPECT_DOUBLE_EQ(snd_position(1), 12.5);
  snd_play(1);
  slot_test_ms += 20;
  snd_spectrum_update();
  EXPECT_DOUBLE_EQ(snd_position(1), 12.52);

  // Fixed steps ("fps25", export): one step a frame whatever the timer says.
  eng_fps25 = 1;
  slot_test_ms += 3000;
  snd_spectrum_update();
  EXPECT_DOUBLE_EQ(snd_position(1), 12.56);
  eng_fps25 = 0;
  eng_video_export = 1;
  eng_fps_video = 50;
  snd_spectrum_update();
  EXPECT_DOUBLE_EQ(snd_position(1), 12.58);
  snd_stop(1);  // a stop under fixed steps adds nothing
  EXPECT_DOUBLE_EQ(snd_position(1), 12.58);

  // Reopening starts the clock again; closed slots have none.
  ASSERT_EQ(snd_open(1, "tone.wav"), 0);
  EXPECT_EQ(snd_position(1), 0.0);
  EXPECT_EQ(snd_position(40), 0.0);
  EXPECT_EQ(snd_position(-3), 0.0);
}

// Past the end, a silent file and a slot whose window holds only the time before the start give
// zeros; a window reaching over the end holds the file's last sound.
TEST_F(SoundClock, PastTheEndAndSilenceGiveZeros) {
  testsup::write_file("short.wav", wav_sine(44100, 1000.0, 1.0, 0.5));
  testsup::write_file("quiet.wav", wav_sine(44100, 1000.0, 3.0, 0.0));
  struct zero_case {
    const char* file;
    double seek;
    bool zero;  // after one step of 40 ms
  } cases[] = {
      {"short.wav", 1.5, true},     {"short.wav", 1000.0, true}, {"short.wav", 0.98, false},
      {"short.wav", 0.0, false},    {"quiet.wav", 1.0, true},    {"quiet.wav", 0.0, true},
  };
  for (const zero_case& c : cases) {
    ASSERT_EQ(snd_open(3, c.file), 0);
    snd_seek(3, c.seek);
    snd_play(3);
    snd_spectrum_update();
    EXPECT_EQ(spectrum_is_zero(), c.zero) << c.file << " at " << c.seek;
  }
  // Nothing open, or everything stopped: zeros.
  snd_release_all();
  for (float& v : sound_spectrum) v = 0.5f;
  snd_spectrum_update();
  EXPECT_TRUE(spectrum_is_zero());
}

// Two runs on fixed steps, with the same seeks, give the same spectrum bytes every frame.
TEST_F(SoundClock, TwoFixedStepRunsGiveEqualSpectra) {
  const std::string mp3 = build_dir() + "/dat/marvolen.mp3";
  auto run = [&] {
    std::vector<float> all;
    EXPECT_EQ(snd_open(7, mp3.c_str()), 0);
    snd_seek(7, 12.5);
    snd_play(7);
    for (int f = 0; f < 12; ++f) {
      if (f == 6) snd_seek(7, 40.0);
      snd_spectrum_update();
      const std::vector<float> one = spectrum_copy();
      all.insert(all.end(), one.begin(), one.end());
    }
    snd_release_all();
    return all;
  };
  const std::vector<float> first = run();
  const std::vector<float> second = run();
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
  float sum = 0.0f;
  for (float v : first) sum += v;
  EXPECT_GT(sum, 0.0f);
}

// With "nosound" the timeline's slot still opens and plays on its clock, so a run with no
// sound output (CI, an export) has a spectrum.
TEST(SoundRun, NosoundRunPlaysTheTimelineSlotOnItsClock) {
  testsup::ScratchDir dir;
  ASSERT_EQ(::symlink((build_dir() + "/sormandelix.dat").c_str(), "sormandelix.dat"), 0);
  ASSERT_EQ(::symlink((build_dir() + "/dat").c_str(), "dat"), 0);
  testsup::write_file("sormandelix.ini",
                      "nosound\nfps25\nfps_video=25\ntimeline_play\nres_x=320\nres_y=180\nrender_mth=0\n");
  eng_run_options opt;
  opt.builtin_show = 1;  // the built-in lines name the soundtrack
  ASSERT_EQ(eng_run_start(opt), 1);
  ASSERT_EQ(eng_run_frames(5), 5);
  EXPECT_EQ(snd_slots[7].open, 1);
  EXPECT_TRUE(snd_playing(7));
  EXPECT_EQ(snd_position_frame(7), std::llround(0.2 * plat_audio_follow_rate));
  eng_shutdown();
}
