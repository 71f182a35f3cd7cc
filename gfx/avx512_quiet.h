// gcc 12's AVX-512 headers start each unmasked operation from a vector left undefined on purpose
// (`__Y = __Y`) whose every lane the full mask then replaces, and report that vector as used
// uninitialised wherever such an intrinsic is inlined. No value is used (gcc 13 no longer says
// so): code built of AVX-512 intrinsics goes between these two lines.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#define SORM_AVX512_QUIET_BEGIN                                   \
  _Pragma("GCC diagnostic push")                                  \
  _Pragma("GCC diagnostic ignored \"-Wuninitialized\"")           \
  _Pragma("GCC diagnostic ignored \"-Wmaybe-uninitialized\"")
#define SORM_AVX512_QUIET_END _Pragma("GCC diagnostic pop")
#else
#define SORM_AVX512_QUIET_BEGIN
#define SORM_AVX512_QUIET_END
#endif
