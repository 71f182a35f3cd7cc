#include "sources/generative/generative.h"

#include <atomic>

namespace {
std::atomic<int32_t> keys{0};
}

void msdos_key_inject(uint8_t, uint8_t, uint8_t, uint8_t) { keys.fetch_add(1, std::memory_order_relaxed); }
int32_t msdos_key_count() { return keys.load(std::memory_order_relaxed); }
