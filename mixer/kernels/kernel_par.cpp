/*
 * Sets the starting thread limit: 2 usable cores give 2, 16 give 4.
 */
#include "mixer/kernels/kernel_par.h"

#include "platform/plat_process.h"

int32_t mix_kernel_threads_for_process() {
  const int n = plat_cpu_count();
  return static_cast<int32_t>(n < 4 ? n : 4);
}

int32_t mix_kernel_threads = mix_kernel_threads_for_process();
