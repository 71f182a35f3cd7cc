// The emulated PC: one batch (65,536 instructions) on an idle loop, a byte-copy loop, a loop
// that sets the text mode (a log line a call) and one that writes bytes through the host's
// output (to /dev/null here), and the whole render of the "ms-dos" source (batch, raw copy, 2,000 cells, cursor) at
// 1280x720 on our booted BIOS.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "sources/generative/msdos/msdos.h"
#include "sources/generative/msdos/msdos_machine.h"

namespace {
// Our BIOS's tables (and code) in a cleared machine; false when the build made no "bios".
bool load_bios() {
  std::memset(&msdos_machine, 0, sizeof msdos_machine);
  const std::string path = std::string(SORM_BUILD_DIR) + "/bios";
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  const size_t n = std::fread(&msdos_machine.mem[msdos_bios_load], 1, msdos_bios_max, f);
  std::fclose(f);
  return n > 0 && msdos_tables_load();
}

void run_code(benchmark::State& state, const std::vector<uint8_t>& code, void (*setup)() = nullptr) {
  if (!load_bios()) {
    state.SkipWithError("no bios in the build folder");
    return;
  }
  if (setup) setup();
  std::memcpy(&msdos_machine.mem[0x10100], code.data(), code.size());
  msdos_set_reg16(MSDOS_CS, 0x1000);
  msdos_set_reg16(MSDOS_DS, 0x2000);
  msdos_set_reg16(MSDOS_ES, 0x3000);
  msdos_machine.ip = 0x0100;
  for (auto _ : state) {
    msdos_machine.counter = 0;
    msdos_run();
    benchmark::ClobberMemory();
  }
  state.counters["instructions/s"] =
      benchmark::Counter(65536.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
}  // namespace

static void BM_msdos_batch_idle(benchmark::State& state) { run_code(state, {0xEB, 0xFE}); }
BENCHMARK(BM_msdos_batch_idle)->Unit(benchmark::kMillisecond);

// SI, DI := 0; CX := 0x4000; LODSB; STOSB; LOOP; JMP to the start.
static void BM_msdos_batch_copy(benchmark::State& state) {
  run_code(state, {0xBE, 0x00, 0x00, 0xBF, 0x00, 0x00, 0xB9, 0x00, 0x40, 0xAC, 0xAA, 0xE2, 0xFC, 0xEB, 0xF1});
}
BENCHMARK(BM_msdos_batch_copy)->Unit(benchmark::kMillisecond);

// MOV AX,3; INT 10h; JMP back, with an IRET at the vector and port 3B8h's bit 1 set: 16,384
// "mode: 3" lines and one "mem update" a batch.
static void BM_msdos_batch_mode_loop(benchmark::State& state) {
  run_code(state, {0xB8, 0x03, 0x00, 0xCD, 0x10, 0xEB, 0xF9}, [] {
    msdos_wr16(4 * 0x10, 0);
    msdos_wr16(4 * 0x10 + 2, 0x0650);
    msdos_machine.mem[0x6500] = 0xCF;
    msdos_machine.ports[0x3B8] = 0x02;
  });
}
BENCHMARK(BM_msdos_batch_mode_loop)->Unit(benchmark::kMillisecond);

// Host function 0; INC AL; JMP back: 21,846 bytes a batch, the standard output on /dev/null.
static void BM_msdos_batch_host_output(benchmark::State& state) {
  std::fflush(stdout);
  const int saved = ::dup(1);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved < 0 || null < 0 || ::dup2(null, 1) != 1) {
    state.SkipWithError("no /dev/null");
  } else {
    run_code(state, {0x0F, 0x00, 0xFE, 0xC0, 0xEB, 0xFA});
    ::dup2(saved, 1);
  }
  if (null >= 0) ::close(null);
  if (saved >= 0) ::close(saved);
}
BENCHMARK(BM_msdos_batch_host_output)->Unit(benchmark::kMillisecond);

static void BM_msdos_render_1280x720(benchmark::State& state) {
  BenchScreen screen;
  if (!load_bios()) {
    state.SkipWithError("no bios in the build folder");
    return;
  }
  msdos_set_reg16(MSDOS_CS, 0xF000);
  msdos_machine.ip = 0x0100;
  std::vector<uint32_t> frame(static_cast<size_t>(kBenchW) * kBenchH);
  for (int i = 0; i < 4; ++i) msdos_run();  // past the banner, waiting at the prompt
  for (auto _ : state) {
    msdos_render(frame.data());
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}
BENCHMARK(BM_msdos_render_1280x720)->Unit(benchmark::kMillisecond);
