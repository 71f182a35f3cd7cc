// Fuzzes the configuration store: every line of the input goes through
// cfg_add_line, then the lookups run on the keys the input named. Inputs whose first byte is
// odd also go the start-up road: written as "sormandelix.ini" into a private temp folder and
// read by cfg_fill. Checks the store's invariants after each input: keys lower case and
// trimmed, values too unless the key they were added under keeps case (a removed record keeps
// its value under an empty key).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cfg.h"
#include "core/log.h"
#include "core/str.h"
#include "fuzz/fuzz_tempdir.h"

namespace {
void check(bool ok) {
  if (!ok) __builtin_trap();
}

template <size_t N>
void check_field(const char (&s)[N], bool keeps_case) {
  size_t n = strnlen(s, N);
  check(n <= N - 1);
  if (!keeps_case)
    for (size_t i = 0; i < n; ++i) check(!(s[i] >= 'A' && s[i] <= 'Z'));
  if (n) check(s[0] != ' ' && s[n - 1] != ' ');
}

// Whether each record's value may keep capitals, by the key it was added under: a removed
// record keeps its place and its value, only its key becomes empty.
std::vector<bool> keeps_case_of_records() {
  std::vector<bool> keeps;
  for (int32_t i = 0; i < cfg_count; ++i) keeps.push_back(cfg_key_keeps_case(cfg_table[i].key));
  return keeps;
}

void check_store(const std::vector<bool>& keeps) {
  check(cfg_count >= 0 && cfg_count <= cfg_capacity);
  check(static_cast<size_t>(cfg_count) == keeps.size());
  for (int32_t i = 0; i < cfg_count; ++i) {
    check_field(cfg_table[i].key, false);
    check_field(cfg_table[i].value, keeps[static_cast<size_t>(i)]);
  }
}

void check_store() { check_store(keeps_case_of_records()); }

std::vector<std::string> split_lines(const uint8_t* data, size_t size) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') lines.emplace_back();
    else lines.back().push_back(static_cast<char>(data[i]));
  }
  return lines;
}

void lookups(const std::string& line) {
  char key[64];
  str_field(line.c_str(), key, 0, '=', 1);
  (void)cfg_has(key);
  const char* v = cfg_get(key);
  check(v != nullptr);
  (void)cfg_get_int(key);
  int32_t c = cfg_get_int_clamped(key, -5, 5);
  check(c == -1 || (c >= -5 && c <= 5));
  (void)cfg_has_value(key);
  (void)cfg_value_equals(key, v);
  (void)cfg_value_is_digits(key);
}

}  // namespace

// Works in a private temp folder, removed at exit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_temp_dir("fuzz_cfg_");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16 * 1024) return 0;
  std::vector<std::string> lines = split_lines(data, size);

  cfg_reset();
  for (const auto& l : lines) cfg_add_line(l.c_str());
  const std::vector<bool> keeps = keeps_case_of_records();
  check_store(keeps);
  for (size_t i = 0; i < lines.size() && i < 32; ++i) lookups(lines[i]);
  for (size_t i = 0; i < lines.size() && i < 8; ++i) {
    char key[64];
    str_field(lines[i].c_str(), key, 0, '=', 1);
    const int32_t before = cfg_count;
    cfg_remove(key);
    check(cfg_count == before);  // the record keeps its place
  }
  check_store(keeps);

  if (size > 0 && (data[0] & 1)) {
    FILE* f = std::fopen("sormandelix.ini", "wb");
    if (f) {
      std::fwrite(data, 1, size, f);
      std::fclose(f);
    }
    cfg_reset();
    app_windowed = data[0] & 2;
    app_output_secondary = data[0] & 4;
    cfg_fill("sormandelix.ini");
    log_set_stderr(false);
    check_store();
    check(cfg_count >= 31);
    check(std::strcmp(cfg_table[cfg_count - 1].key, "%config") == 0);
    check(std::strcmp(cfg_table[cfg_count - 2].key, "timeline") == 0);
    check(cfg_count <= cfg_capacity);
    for (size_t i = 0; i < lines.size() && i < 32; ++i) lookups(lines[i]);
  }
  return 0;
}
