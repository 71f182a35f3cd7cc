// The demo soundtrack: a 132 BPM piece of 3:31 (116 bars, as long as the show's script), the
// same bytes on every run, and the build's mp3 of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/test_support.h"

using testsup::build_dir;
using testsup::read_file;
using testsup::run_command;
using testsup::ScratchDir;

namespace {
uint32_t u32(const std::string& d, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(d[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(d[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(d[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(d[at + 3])) << 24;
}
int16_t sample(const std::string& d, size_t frame, int ch) {
  const size_t at = 44 + frame * 4 + static_cast<size_t>(ch) * 2;
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint8_t>(d[at]) |
                                                    static_cast<uint8_t>(d[at + 1]) << 8));
}
}  // namespace

TEST(MusicGen, ShowLengthAt132BeatsPerMinuteSameEveryRun) {
  ScratchDir dir;
  int st = -1;
  // Only the soundtrack: the other parts are not looked at here.
  const std::string gen = "'" + build_dir() + "/data/sorm_datagen' --only music --pack-dir pack --loose-dir ";
  run_command(gen + "a", &st);
  ASSERT_EQ(st, 0);
  const std::string wav = read_file("a/marvolen.wav");
  // This run and the build's run made the same bytes.
  ASSERT_EQ(wav, read_file(build_dir() + "/data_gen/marvolen.wav"));
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(u32(wav, 24), 44100u);
  EXPECT_EQ(u32(wav, 40), wav.size() - 44);
  const double seconds = (wav.size() - 44) / 4.0 / 44100.0;
  EXPECT_NEAR(seconds, 116 * 4 * 60.0 / 132.0 + 1.0, 0.01);  // 116 bars and a second of tail

  // In the groove the kick lands on every beat: the 40 ms after a beat are louder than the
  // 40 ms before it.
  const double beat = 60.0 / 132.0;
  int louder = 0, beats = 0;
  for (int b = 40; b < 150; ++b) {
    const size_t at = static_cast<size_t>(b * beat * 44100.0);
    double after = 0, before = 0;
    for (size_t i = 0; i < 1764; ++i) {
      after += std::abs(sample(wav, at + i, 0));
      before += std::abs(sample(wav, at - 1764 + i, 0));
    }
    ++beats;
    if (after > before * 1.5) ++louder;
  }
  EXPECT_EQ(louder, beats);

  int peak = 0;
  for (size_t f = 0; f < (wav.size() - 44) / 4; f += 7) peak = std::max(peak, std::abs(int{sample(wav, f, 1)}));
  EXPECT_GT(peak, 8000);   // not silent
  EXPECT_LT(peak, 32767);  // never clipped
}

TEST(MusicGen, TheBuildEncodedItToMp3) {
  const std::string mp3 = build_dir() + "/dat/marvolen.mp3";
  int st = -1;
  const std::string out = run_command(
      "ffprobe -v error -show_entries stream=codec_name,sample_rate,channels:format=duration "
      "-of default=nw=1 '" + mp3 + "'", &st);
  ASSERT_EQ(st, 0) << out;
  EXPECT_NE(out.find("codec_name=mp3"), std::string::npos) << out;
  EXPECT_NE(out.find("sample_rate=44100"), std::string::npos) << out;
  EXPECT_NE(out.find("channels=2"), std::string::npos) << out;
  const size_t d = out.find("duration=");
  ASSERT_NE(d, std::string::npos);
  EXPECT_NEAR(std::atof(out.c_str() + d + 9), 211.9, 0.2);
}
