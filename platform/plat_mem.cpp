#include "platform/plat_mem.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SORM_SANITIZER_HEAP 1
#endif
#if __has_feature(thread_sanitizer)
#define SORM_THREAD_SANITIZER_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SORM_SANITIZER_HEAP 1
#endif
#if defined(__SANITIZE_THREAD__)
#define SORM_THREAD_SANITIZER_HEAP 1
#endif
#ifdef SORM_SANITIZER_HEAP
#include <sanitizer/allocator_interface.h>
#endif

void* plat_mem_map(size_t n) {
  if (n == 0 || n % plat_mem_large_page) return nullptr;
  // One large page more than asked, then the parts before and after the aligned block go.
  const size_t span = n + plat_mem_large_page;
  void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t a = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t begin = (a + plat_mem_large_page - 1) & ~uintptr_t{plat_mem_large_page - 1};
  if (begin > a) ::munmap(raw, begin - a);
  const uintptr_t end = begin + n;
  if (a + span > end) ::munmap(reinterpret_cast<void*>(end), a + span - end);
  return reinterpret_cast<void*>(begin);
}

void plat_mem_unmap(void* p, size_t n) {
  if (p && n) ::munmap(p, n);
}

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

void plat_mem_trim() {
#ifdef SORM_SANITIZER_HEAP
  // The sanitizers' heap keeps freed blocks aside for a while; it lets them go here.
  __sanitizer_purge_allocator();
#elif defined(SORM_THREAD_SANITIZER_HEAP)
  // ThreadSanitizer's heap has no call to give memory back; it keeps it.
#else
  ::malloc_trim(0);
#endif
}
