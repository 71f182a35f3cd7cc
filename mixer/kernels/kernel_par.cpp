#include "mixer/kernels/kernel_par.h"

#include <thread>

int32_t mix_kernel_threads = [] {
  const unsigned n = std::thread::hardware_concurrency();
  return static_cast<int32_t>(n == 0 ? 1 : n < 4 ? n : 4);
}();
