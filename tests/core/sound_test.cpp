// Sound slots: index checks, open failures, name lookup, and playback through SDL's disk driver
// (the device writes what it plays into a file, at the pace of a real one).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/sound.h"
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

// Every test plays into a file through SDL's disk driver: no sound card needed, none used.
class Sound : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = dir_.path() + "/played.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", out_.c_str(), 1);
    plat_audio_quit();
    snd_init();
  }
  void TearDown() override {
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
      if (first >= 0 && static_cast<int64_t>(s.size() / 2) - first >= frames) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Waits until the device has written `frames` more frames (sound or not) from now.
  bool wait_for_more(int64_t frames) {
    const int64_t before = file_bytes(out_);
    for (int i = 0; i < 1500; ++i) {
      if (file_bytes(out_) - before >= frames * 8) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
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
    EXPECT_NEAR(peak_bin(), 1500.0 * 2048.0 / rate, 1.0);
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
  const double want = 1500.0 * 2048.0 / rate;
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
  EXPECT_NEAR(peak_bin(), 500.0 * 2048.0 / rate, 1.0);
  snd_seek(3, 7.1);
  ASSERT_TRUE(wait_for_more(rate / 3));
  snd_spectrum_update();
  EXPECT_NEAR(peak_bin(), 3000.0 * 2048.0 / rate, 1.0);
  // Seeking a stopped slot and playing starts there (the documents' 12.5 s case, in small).
  snd_stop(3);
  snd_seek(3, 4.2);
  snd_play(3);
  ASSERT_TRUE(wait_for_more(rate / 3));
  snd_spectrum_update();
  EXPECT_NEAR(peak_bin(), 2000.0 * 2048.0 / rate, 1.0);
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
