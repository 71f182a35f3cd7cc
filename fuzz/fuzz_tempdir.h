// For harnesses that write files: run in a fresh folder under the temp folder, removed with
// everything in it when the process exits. Call once, from LLVMFuzzerInitialize.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline void fuzz_enter_temp_dir(const char* prefix) {
  static std::string dir;
  std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  if (!mkdtemp(tmpl.data()) || chdir(tmpl.c_str()) != 0) std::abort();
  dir = tmpl;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(dir, ec);
  });
}
