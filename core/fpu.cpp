#include "core/eng_settings.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

void eng_fp_setup() {
#if defined(__SSE__) || defined(__x86_64__)
  // Flush-to-zero (bit 15); denormals-are-zero keeps its value. The flag is per thread.
  _mm_setcsr(_mm_getcsr() | 0x8000u);
#endif
}
