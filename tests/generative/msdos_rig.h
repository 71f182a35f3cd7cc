// The emulated PC on our BIOS in a scratch folder: the build's "bios", "hd.img" and
// "Dos6.22.img" linked in, the machine cleared and reset.
#pragma once
#include <unistd.h>

#include <cstring>
#include <string>

#include "sources/generative/msdos/msdos.h"
#include "sources/generative/msdos/msdos_machine.h"
#include "tests/test_support.h"

namespace msdostest {
inline void link_files(bool with_bios = true) {
  const char* names[] = {"bios", "hd.img", "Dos6.22.img"};
  for (const char* n : names) {
    if (!with_bios && std::string(n) == "bios") continue;
    const std::string from = testsup::build_dir() + "/" + n;
    if (::symlink(from.c_str(), n) != 0) {
    }
  }
}

struct Rig {
  testsup::ScratchDir dir;
  explicit Rig(bool with_bios = true) {
    link_files(with_bios);
    std::memset(&msdos_machine, 0, sizeof msdos_machine);
    msdos_reset();
  }
};

// Text of row r of the page, trailing blanks and zero bytes dropped.
inline std::string page_row(int r) {
  std::string s;
  for (int c = 0; c < 80; ++c) {
    const uint8_t ch = msdos_machine.mem[0xB8000 + 2 * (80 * r + c)];
    s.push_back(ch ? static_cast<char>(ch) : ' ');
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
inline std::string page_text() {
  std::string s;
  for (int r = 0; r < 25; ++r) s += page_row(r) + "\n";
  return s;
}
}  // namespace msdostest
