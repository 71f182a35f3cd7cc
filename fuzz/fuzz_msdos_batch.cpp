// Batches of the emulated PC over random memory: our BIOS's tables stay in force while the
// input sets the registers and flags and fills the code and data around CS:IP, the stack and
// the interrupt vectors.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "sources/generative/msdos/msdos_machine.h"

namespace {
std::vector<uint8_t> bios;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  log_failed.store(1);
  const std::string path = std::string(SORM_BUILD_DIR) + "/bios";
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    bios.resize(msdos_bios_max);
    bios.resize(std::fread(bios.data(), 1, bios.size(), f));
    std::fclose(f);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  msdos_state& m = msdos_machine;
  if (bios.empty() || size < 32) return 0;
  std::memset(&m, 0, sizeof m);
  std::memcpy(&m.mem[msdos_bios_load], bios.data(), bios.size());
  if (!msdos_tables_load()) return 0;
  // Registers, the nine flags and the prefix counters from the first 32 bytes.
  for (int i = 0; i < 12; ++i) msdos_set_reg16(i, static_cast<uint16_t>(data[2 * i] | data[2 * i + 1] << 8));
  for (int f = 0; f < 9; ++f) msdos_flag_ref(MSDOS_CF + f) = (data[24] >> f) & 1;
  msdos_flag_ref(MSDOS_OF) = data[25] & 1;
  m.ip = static_cast<uint16_t>(data[26] | data[27] << 8);
  m.seg_count = data[28] % 3;
  m.rep_count = data[29] % 3;
  m.counter = static_cast<uint16_t>(0xFFFF - (data[30] << 8));  // short batches keep it quick
  m.key_pending = data[31] & 1;
  // The rest repeated over the code, the stack, the vectors and the text page.
  const uint8_t* rest = data + 32;
  const size_t n = size - 32;
  if (n == 0) return 0;
  const uint32_t places[4] = {16u * msdos_reg16(MSDOS_CS) + m.ip, 16u * msdos_reg16(MSDOS_SS),
                              0, 0xB8000};
  for (uint32_t base : places)
    for (uint32_t i = 0; i < 4096; ++i) {
      const uint32_t a = base + i;
      if (a >= msdos_regs && a < msdos_bios_load + static_cast<uint32_t>(bios.size())) continue;
      if (a < msdos_mem_size) m.mem[a] = rest[i % n];
    }
  msdos_run();
  msdos_run();
  return 0;
}
