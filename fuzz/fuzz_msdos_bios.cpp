// A BIOS image for the emulated PC: the bytes are loaded at F000:0100 as the reset loads the
// "bios" file, the table directory is checked, and a valid one runs 100,000 instructions.
#include <cstdint>
#include <cstring>

#include "core/log.h"
#include "sources/generative/msdos/msdos_machine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  log_failed.store(1);  // the log only grows; keys and "mem update" lines would fill memory
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  msdos_state& m = msdos_machine;
  std::memset(&m, 0, sizeof m);
  std::memcpy(&m.mem[msdos_bios_load], data, size < msdos_bios_max ? size : msdos_bios_max);
  msdos_set_reg16(MSDOS_CS, 0xF000);
  m.ip = 0x0100;
  if (!msdos_tables_load()) return 0;
  for (int i = 0; i < 100000; ++i) {
    if (msdos_step() && msdos_reg16(MSDOS_CS) == 0 && m.ip == 0) {
      msdos_set_reg16(MSDOS_CS, 0xF000);
      m.ip = 0x0100;
    }
  }
  return 0;
}
