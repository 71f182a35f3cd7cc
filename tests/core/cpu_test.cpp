/*
 * Checks how a vendor string and a packed signature become a printable CPU name, and how a tick
 * count becomes a clock figure. Made-up inputs keep the results independent of the machine.
 * Signatures are packed by sig() and passed to app_cpu_name_from, and both its answer and its log
 * output are compared: a match is silent, while a miss returns "unknown" and logs the decoded
 * fields. The log keeps growing from row to row, so each row takes its own mark before the call.
 * One test does ask the real processor.
 */
#include "core/cpu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/log.h"
#include "tests/test_support.h"

using testsup::log_lines_since;

namespace {
// Signature with family f, model m and extra bits.
constexpr uint32_t sig(uint32_t f, uint32_t m, uint32_t extra = 0) { return extra | f << 8 | m << 4; }
}  // namespace

TEST(Cpu, NamesFromTheTable) {
  struct name_case {
    const char* vendor;
    uint32_t signature;
    const char* name;
  };
  // The fallback names such as "INTEL 486 Unknown" and "INTEL unknown fam=6" count as matches, so
  // they must log nothing either. sig(6, 8, 3) is 0x683, and its low four bits do not keep it from
  // the Coppermine name.
  const name_case cases[] = {
      {"GenuineIntel", sig(4, 0), "INTEL 486 DX-25/33"},
      {"GenuineIntel", sig(4, 9), "INTEL 486 DX4-WB"},
      {"GenuineIntel", sig(4, 6), "INTEL 486 Unknown"},
      {"GenuineIntel", sig(5, 8), "INTEL Mobile Pentium MMX"},
      {"GenuineIntel", sig(5, 5), "INTEL Unknown fam=5"},
      {"GenuineIntel", sig(6, 4), "INTEL unknown fam=6"},
      {"GenuineIntel", sig(6, 8, 3), "INTEL Pentium III Coppermine"},
      {"GenuineIntel", sig(6, 15), "INTEL Core 2 Duo"},
      {"GenuineIntel", sig(7, 10), "INTEL Itanium"},
      // Model field not 15: the whole signature is compared, so only the plain name fits.
      {"GenuineIntel", sig(15, 2, 4), "INTEL Pentium IV"},
      {"GenuineIntel", sig(15, 0), "INTEL Pentium IV"},
      // Model field 15: bits 12..15 pick the process.
      {"GenuineIntel", sig(15, 15), "INTEL Pentium IV (0.18 um)"},
      {"GenuineIntel", sig(15, 15, 0x1000), "INTEL Pentium IV (0.18 um)"},
      {"GenuineIntel", sig(15, 15, 0x2000), "INTEL Pentium IV (0.13 um)"},
      {"GenuineIntel", sig(15, 15, 0x3000), "INTEL Pentium IV (0.09 um)"},
      {"GenuineIntel", sig(15, 15, 0x4000), "INTEL Pentium IV"},
      {"AuthenticAMD", sig(4, 14), "AMD Am5x86-WT"},
      {"AuthenticAMD", sig(4, 15), "AMD Am5x86-WB"},
      {"AuthenticAMD", sig(5, 0), "AMD K5 SSA5"},
      {"AuthenticAMD", sig(5, 2), "AMD K5"},
      {"AuthenticAMD", sig(5, 7), "AMD K6"},
      {"AuthenticAMD", sig(5, 13), "AMD K6-3+"},
      {"AuthenticAMD", sig(6, 1), "AMD Athlon (25um)"},
      {"AuthenticAMD", sig(6, 6), "AMD Athlon Palamino"},
      {"AuthenticAMD", sig(6, 10), "AMD Athlon Barton"},
      {"AuthenticAMD", sig(15, 3, 0x800000), "AMD Athlon 64x2 dual"},  // extended family ignored
      {"AuthenticAMD", sig(15, 4), "AMD Turion 64"},
      {"AuthenticAMD", sig(15, 12), "AMD Athlon 64"},
      {"AuthenticAMD", sig(15, 15, 0x4000), "AMD Athlon 64"},
      {"AuthenticAMD", sig(15, 15, 0x5000), "AMD Athlon 64FX Operon"},
      {"CyrixInstead", sig(5, 4), "Cyrix"},
      {"CentaurHauls", sig(6, 9), "Centaur"},
  };
  for (const auto& c : cases) {
    const int mark = log_count();
    EXPECT_STREQ(app_cpu_name_from(c.vendor, c.signature), c.name)
        << c.vendor << " " << std::hex << c.signature;
    EXPECT_EQ(log_count(), mark);
  }
}

TEST(Cpu, NoMatchLogsAndSaysUnknown) {
  struct unknown_case {
    const char* vendor;
    uint32_t signature;
    const char* line;
  };
  // model_ex is the whole signature unless the model field is 15: sig(6, 1, 2) is 0x612 and logs
  // 1554, while 0x806FF0 logs just bits 12..15, which are 6. family_ex is the value from bit 20
  // up, times 16, so 8 there prints as 128.
  const unknown_case cases[] = {
      {"SomeVendorXY", sig(6, 1, 2),
       "unknown cpu - vendor: SomeVendorXY family: 6 model: 1 family_ex: 0 model_ex: 1554"},
      {"genuineintel", sig(6, 4), "unknown cpu - vendor: genuineintel family: 6 model: 4 family_ex: 0 model_ex: 1600"},
      {"GenuineIntel", sig(3, 0), "unknown cpu - vendor: GenuineIntel family: 3 model: 0 family_ex: 0 model_ex: 768"},
      // Extended family 1 gives family_ex 16, which the table does not list.
      {"GenuineIntel", sig(15, 0, 0x100000),
       "unknown cpu - vendor: GenuineIntel family: 15 model: 0 family_ex: 16 model_ex: 1052416"},
      {"AuthenticAMD", sig(4, 0), "unknown cpu - vendor: AuthenticAMD family: 4 model: 0 family_ex: 0 model_ex: 1024"},
      {"AuthenticAMD", sig(6, 5), "unknown cpu - vendor: AuthenticAMD family: 6 model: 5 family_ex: 0 model_ex: 1616"},
      {"AuthenticAMD", sig(15, 15, 0x806000),
       "unknown cpu - vendor: AuthenticAMD family: 15 model: 15 family_ex: 128 model_ex: 6"},
      {"", 0, "unknown cpu - vendor:  family: 0 model: 0 family_ex: 0 model_ex: 0"},
  };
  for (const auto& c : cases) {
    const int mark = log_count();
    EXPECT_STREQ(app_cpu_name_from(c.vendor, c.signature), "unknown");
    // Comparing the whole list also fails on a second line, not just on a wrong one.
    EXPECT_EQ(log_lines_since(mark), std::vector<std::string>{c.line});
  }
}

TEST(Cpu, ThisMachineHasAName) {
  // The name depends on the host, so the test asks for no particular text; even "unknown" would
  // pass.
  const char* name = app_cpu_name();
  ASSERT_NE(name, nullptr);
  EXPECT_GT(std::string(name).size(), 0u);
}

TEST(Cpu, ClockArithmetic) {
  struct clock_case {
    uint64_t ticks;
    uint32_t result;
  };
  // The result is ticks / 2^20, rounded down: 3000000000 / 1048576 is about 2861.02 and gives
  // 2861, and one tick short of 2^20 gives 0. In the last row the quotient is 2^32 + 5, of which
  // 32 bits keep the 5.
  const clock_case cases[] = {
      {3000000000ull, 2861},          {1ull << 20, 1}, {(1ull << 20) - 1, 0}, {0, 0},
      {(1ull << 52) + (5ull << 20), 5},  // only the low 32 bits are kept
  };
  for (const auto& c : cases) EXPECT_EQ(app_cpu_clock_from(c.ticks), c.result) << c.ticks;
}
