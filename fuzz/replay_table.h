// The harnesses linked into the replay program, by name.
#pragma once
#include <cstddef>
#include <cstdint>

struct fuzz_harness {
  const char* name;
  int (*one)(const uint8_t* data, size_t size);
  int (*init)(int* argc, char*** argv);
};
extern const fuzz_harness fuzz_harnesses[];
