// Fuzzes the launcher list reader: the input becomes "sormandelix/launcher/list.txt" under
// dat/, beside a few source and record files it may name, and the Launchpad start-up reads it
// (sections, "$line" rows, pad entries across page seams, the record count's page changes).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "control/lp_grid.h"
#include "fuzz/fuzz_tempdir.h"

namespace {
void put(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_temp_dir("sorm_fuzz_lplist_");
  put("dat/sormandelix/launcher/sources/a.txt", "source,%source%,a\r\n");
  put("dat/sormandelix/launcher/records/r.crs", "log,r\r\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  put("dat/sormandelix/launcher/list.txt", std::string(reinterpret_cast<const char*>(data), size));
  lp_startup();
  for (int i = 0; i < lp_target_count; ++i)
    if (lp_grid.lp_target[i] && !lp_grid.lp_target[i][0]) __builtin_trap();
  if (lp_grid.lp_record_count < 0 || lp_grid.lp_record_count > 192) __builtin_trap();
  lp_grid_free();
  return 0;
}
