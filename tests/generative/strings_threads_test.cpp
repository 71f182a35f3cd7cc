// The strings source in two rows on the render workers (ThreadSanitizer), with a spectrum of
// the test's own through the run entry's hook: five strings in one row, one string in the other.
#include <gtest/gtest.h>

#include <atomic>

#include "app/eng_run.h"
#include "core/clock.h"
#include "core/eng_settings.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
std::atomic<int64_t> hook_frames{0};

void rising_spectrum(float* bins, int32_t count, int64_t frame) {
  for (int32_t k = 0; k < count && k < 32; ++k) bins[k] = static_cast<float>((frame + k) % 10) / 10.0f;
  hook_frames.store(frame + 1);
}

TEST(StringsThreads, TwoRowsOnTheRenderWorkers) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini",
                      "nosound\nfps25\nres_x=160\nres_y=120\nrender_mth=4\nsource_strings\n");
  struct end_run {
    ~end_run() { eng_shutdown(); }
  } ender;
  eng_run_options o;
  o.spectrum = rising_spectrum;
  o.light = 1;
  ASSERT_EQ(eng_run_start(o), 1);
  const int32_t strings = src_registry_find("strings");
  ASSERT_EQ(src_row_load(1, strings), 1);
  ASSERT_EQ(src_row_load(2, strings), 1);
  source_ctx c{};
  c.line = "type,1";
  src_row_send(2, SRC_MSG_LOAD_LINE, &c);
  EXPECT_EQ(eng_run_frames(30), 30);
  EXPECT_EQ(hook_frames.load(), 30);
  EXPECT_FLOAT_EQ(sound_spectrum[3], static_cast<float>((29 + 3) % 10) / 10.0f);
}
}  // namespace
