/*
 * Names the processor from its CPUID vendor text and signature, and estimates its clock by
 * counting time-stamp ticks over one second. app_cpu_name gathers the raw registers and hands them
 * to app_cpu_name_from, which splits the signature into fields and picks a lookup by vendor.
 * app_cpu_clock likewise measures and leaves the scaling to app_cpu_clock_from. The two "_from"
 * functions take plain values, so they can be run with data from another processor.
 */
#include "core/cpu.h"

#include <cstring>

#include "core/log.h"
#include "platform/plat_file.h"

namespace {
// Names by model; null where a model has none.
const char* const intel_fam4[16] = {
    "INTEL 486 DX-25/33", "INTEL 486 DX-50", "INTEL 486 SX",    "INTEL 486 DX2",
    "INTEL 486 SL",       "INTEL 486 SX2",   nullptr,           "INTEL 486 DX2-WB",
    "INTEL 486 DX4",      "INTEL 486 DX4-WB"};
const char* const intel_fam5[16] = {
    "INTEL Pentium 60/66 A-step", "INTEL Pentium 60/66", "INTEL Pentium 75-200",
    "INTEL OverDrive PODP5V83",   "INTEL Pentium MMX",   nullptr,
    nullptr,                      "INTEL Mobile Pentium 75-200",
    "INTEL Mobile Pentium MMX"};
const char* const intel_fam6[16] = {
    nullptr,
    "INTEL Pentium Pro A-Step",
    "INTEL Pentium Pro",
    "INTEL Pentium II Klamath",
    nullptr,
    "INTEL Pentium II Deschutes",
    "INTEL Celeron Mendocino",
    "INTEL Pentium III Katmai",
    "INTEL Pentium III Coppermine",
    "INTEL Mobile Pentium III",
    "INTEL Pentium III (0.18um)",
    "INTEL Pentium III (0.13um)",
    nullptr,
    nullptr,
    nullptr,
    "INTEL Core 2 Duo"};
const char* const amd_fam4[16] = {nullptr,        nullptr,         nullptr,
                                  "AMD 486 DX2",  nullptr,         nullptr,
                                  nullptr,        "AMD 486 DX2-WB", "AMD 486 DX4",
                                  "AMD 486 DX4-WB", nullptr,       nullptr,
                                  nullptr,        nullptr,         "AMD Am5x86-WT",
                                  "AMD Am5x86-WB"};
const char* const amd_fam5[16] = {"AMD K5 SSA5", "AMD K5",   "AMD K5",   "AMD K5",
                                  nullptr,       nullptr,    "AMD K6",   "AMD K6",
                                  "AMD K6-2",    "AMD K6-3", nullptr,    nullptr,
                                  nullptr,       "AMD K6-3+"};
const char* const amd_fam6[16] = {"AMD Athlon (25um)",      "AMD Athlon (25um)",
                                  "AMD Athlon (18um)",      "AMD Duron",
                                  "AMD Athlon Thunderbird", nullptr,
                                  "AMD Athlon Palamino",    "AMD Duron Morgan",
                                  "AMD Athlon Thoroughbred", nullptr,
                                  "AMD Athlon Barton"};

// The model comes from a 4-bit field, so it stays within the 16 table entries; entries missing
// from an initialiser are null. Families 4 to 6 replace a null entry with a generic text, so they
// do not reach the caller's "unknown" log line. A null return does.
const char* intel_name(uint32_t f, uint32_t m, uint32_t x, uint32_t a) {
  switch (f) {
    case 4: return intel_fam4[m] ? intel_fam4[m] : "INTEL 486 Unknown";
    case 5: return intel_fam5[m] ? intel_fam5[m] : "INTEL Unknown fam=5";
    case 6: return intel_fam6[m] ? intel_fam6[m] : "INTEL unknown fam=6";
    case 7: return "INTEL Itanium";
    case 15:
      if (x == 0) {
        if (a <= 1) return "INTEL Pentium IV (0.18 um)";
        if (a == 2) return "INTEL Pentium IV (0.13 um)";
        if (a == 3) return "INTEL Pentium IV (0.09 um)";
        return "INTEL Pentium IV";
      }
      if (x == 1) return "INTEL Itanium 2 (IA-64)";
      return nullptr;
    default: return nullptr;
  }
}

// Unlike intel_name, passes a null table entry straight back, which makes the caller log the
// signature and answer "unknown".
const char* amd_name(uint32_t f, uint32_t m, uint32_t x, uint32_t a) {
  switch (f) {
    case 4: return amd_fam4[m];
    case 5: return amd_fam5[m];
    case 6: return amd_fam6[m];
    case 15:
      // For family 15 these three models are settled first, before the extended fields are looked
      // at.
      if (m == 3) return "AMD Athlon 64x2 dual";
      if (m == 4) return "AMD Turion 64";
      if (m == 12) return "AMD Athlon 64";
      if (x == 0 && a == 4) return "AMD Athlon 64";
      if (x == 0 && a == 5) return "AMD Athlon 64FX Operon";
      return nullptr;
    default: return nullptr;
  }
}
}  // namespace

const char* app_cpu_name_from(const char* vendor, uint32_t s) {
  // A null vendor is treated as empty text: it matches no vendor below and can still be printed by
  // the log call.
  const char* v = vendor ? vendor : "";
  // Family is bits 8 to 11 and model bits 4 to 7: signature 0x6F6 gives family 6, model 15, which
  // for Intel is "INTEL Core 2 Duo".
  const uint32_t f = (s >> 8) & 0xF;
  const uint32_t m = (s >> 4) & 0xF;
  const uint32_t x = f == 15 ? (s >> 16) & 0xFF0 : 0;
  const uint32_t a = m == 15 ? (s >> 12) & 0xF : s;
  const bool intel = std::strcmp(v, "GenuineIntel") == 0;
  const char* name = nullptr;
  // The first two vendors are looked up by signature; the other two get one name whatever the
  // signature says.
  if (intel)
    name = intel_name(f, m, x, a);
  else if (std::strcmp(v, "AuthenticAMD") == 0)
    name = amd_name(f, m, x, a);
  else if (std::strcmp(v, "CyrixInstead") == 0)
    name = "Cyrix";
  else if (std::strcmp(v, "CentaurHauls") == 0)
    name = "Centaur";
  if (name) return name;
  const int model = static_cast<int>(m) - (intel && f == 6 ? 1 : 0);
  // Reached for a vendor not listed above, or when a lookup returned null: AMD signature 0x650 is
  // family 6, model 5, an empty entry.
  log_msg("unknown cpu - vendor: %s family: %d model: %d family_ex: %d model_ex: %d", v,
          static_cast<int>(f), model, static_cast<int>(x), static_cast<int>(a));
  return "unknown";
}

const char* app_cpu_name() {
  uint32_t r[4];
  plat_cpuid(0, r);
  // Twelve characters plus the terminator that strcmp needs. The text must be copied out before
  // the next CPUID call overwrites r.
  char vendor[13];
  std::memcpy(vendor + 0, &r[1], 4);  // EBX, EDX, ECX
  std::memcpy(vendor + 4, &r[3], 4);
  std::memcpy(vendor + 8, &r[2], 4);
  vendor[12] = 0;
  plat_cpuid(1, r);
  // Saved now because the extended queries below reuse r.
  const uint32_t signature = r[0];
  plat_cpuid(0x80000000u, r);
  if (r[0] >= 0x80000000u) plat_cpuid(0x80000001u, r);  // read but not used
  return app_cpu_name_from(vendor, signature);
}

uint32_t app_cpu_clock_from(uint64_t ticks_per_second) {
  // Dividing by 2^20 makes the figure smaller than decimal megahertz: 3,000,000,000 ticks give
  // 2861.
  return static_cast<uint32_t>(ticks_per_second >> 20);
}

// Holds the calling thread for a full second, so it does not belong in a frame.
uint32_t app_cpu_clock() {
  const uint64_t f = plat_perf_frequency();
  const uint64_t t0 = plat_time_stamp_counter();
  const uint64_t c0 = plat_perf_counter();
  // The frequency is the counter's ticks per second, so adding it to the start value marks the
  // point one second later. The time stamps are read outside this window, so their difference
  // covers slightly more than the second.
  while (plat_perf_counter() < c0 + f) {
  }
  const uint64_t t1 = plat_time_stamp_counter();
  return app_cpu_clock_from(t1 - t0);
}
