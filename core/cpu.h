// Processor diagnostics: a name from the CPUID vendor and signature, and a clock estimate.
#pragma once
#include <cstdint>

// Name from the vendor text (12 characters) and the leaf-1 signature; "unknown" (with a log
// line) when the table has no match.
const char* app_cpu_name_from(const char* vendor, uint32_t signature);
const char* app_cpu_name();

// Time-stamp-counter ticks in one second in units of 2^20 (the low 32 bits).
uint32_t app_cpu_clock_from(uint64_t ticks_per_second);
// Measures for one second with a busy loop.
uint32_t app_cpu_clock();
