#include "platform/plat_mem.h"

#include <sys/mman.h>

#include <cstdint>

void plat_mem_advise_large(void* p, size_t n) {
#ifdef MADV_HUGEPAGE
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  const uintptr_t begin = (a + plat_mem_large_page - 1) & ~uintptr_t{plat_mem_large_page - 1};
  const uintptr_t end = (a + n) & ~uintptr_t{plat_mem_large_page - 1};
  if (!p || end <= begin) return;
  ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)n;
#endif
}
