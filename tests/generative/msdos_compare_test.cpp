// The interpreter against independent programs: single instructions of the documented 8086
// forms run on Unicorn (registers, the flags the processor defines, memory, IP), and the
// instruction lengths objdump gives for 10,000 generated instructions.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/generative/msdos_rig.h"

namespace {
msdos_state& m = msdos_machine;
// Comparison covers lo up to hi. The data, extra and stack segments set in run_ours span 0x20000
// to 0x4FFFF, inside that window, while the code at 0x1000:0x0100 (0x10100) lies below it and
// never shows up as changed memory.
constexpr uint32_t lo = 0x20000, hi = 0x60000, code_at = 0x10100;
constexpr uint16_t CF = 0x1, PF = 0x4, AF = 0x10, ZF = 0x40, SF = 0x80, IF = 0x200, DF = 0x400, OF = 0x800;
constexpr uint16_t all = CF | PF | AF | ZF | SF | OF;

// The next address adds 7 to the byte and the next 256-byte page adds 13, modulo 256: 0x20000
// holds 0x01, 0x20001 holds 0x08 and 0x20100 holds 0x0E. The bytes repeat every 64 KB.
uint8_t pattern_at(uint32_t a) { return static_cast<uint8_t>(a * 7 + (a >> 8) * 13 + 1); }
// Built once on the first call, then copied into the machine for each run that needs fresh memory.
const std::vector<uint8_t>& pattern() {
  static std::vector<uint8_t> p = [] {
    std::vector<uint8_t> v(hi - lo);
    for (uint32_t a = lo; a < hi; ++a) v[a - lo] = pattern_at(a);
    return v;
  }();
  return p;
}

// A linear congruential generator with a fixed seed, so the same cases come back on every run. The
// low 8 bits are dropped because they repeat with short periods. Adding or moving a draw in
// generate changes all the cases after it.
struct rng {
  uint32_t s;
  uint32_t next() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  }
  uint32_t below(uint32_t n) { return next() % n; }
};

struct gen_case {
  std::vector<uint8_t> code;
  uint16_t regs[8];  // ax cx dx bx sp bp si di
  uint16_t flags;
  // A flag outside this mask is ignored in the comparison, since processors may differ on it.
  uint16_t defined;  // flags the processor defines after it
};

// Appends the ModRM byte and the displacement it calls for. Mode 1, reg 3, rm 6 gives 0x5E and one
// displacement byte; mode 2 takes two bytes, and so does mode 0 with rm 6, the direct address.
// Immediates must be appended after this call.
void modrm(rng& r, std::vector<uint8_t>& c, int reg, bool memory_only = false, bool no_sp_reg = false) {
  int mod = static_cast<int>(r.below(4)), rm = static_cast<int>(r.below(8));
  if (memory_only && mod == 3) mod = static_cast<int>(r.below(3));
  // Register form with SP becomes BX. PUSH SP stores a different value on the 8086 than on later
  // processors.
  if (no_sp_reg && mod == 3 && rm == 4) rm = 3;
  c.push_back(static_cast<uint8_t>(mod << 6 | reg << 3 | rm));
  if (mod == 1) c.push_back(static_cast<uint8_t>(r.next()));
  if (mod == 2 || (mod == 0 && rm == 6)) {
    c.push_back(static_cast<uint8_t>(r.next()));
    c.push_back(static_cast<uint8_t>(r.next()));
  }
}

void imm(rng& r, std::vector<uint8_t>& c, int bytes) {
  for (int i = 0; i < bytes; ++i) c.push_back(static_cast<uint8_t>(r.next()));
}

// One instruction of the documented forms: no prefixes, control transfers or interrupts.
gen_case generate(rng& r) {
  gen_case g{};
  for (uint16_t& v : g.regs) v = static_cast<uint16_t>(r.next());
  // The range is 0x0100 to 0xFEFE and always even, so one push or pop stays clear of both ends of
  // the segment.
  g.regs[4] = static_cast<uint16_t>(0x0100 + 2 * r.below(0x7F00));  // SP inside SS
  // The trap flag is not in the mask, so no single-step interrupt can follow the instruction.
  g.flags = static_cast<uint16_t>(r.next() & (all | IF | DF));
  // Each case starts with all six status flags compared and narrows the mask where the instruction
  // leaves some undefined.
  g.defined = all;
  std::vector<uint8_t>& c = g.code;
  static const int kinds = 30;
  switch (r.below(kinds)) {
    case 0:
    case 1:
    case 2: {  // ALU r/m, r and r, r/m
      const int op = static_cast<int>(r.below(8));
      // The operation sits in bits 3 to 5, direction and width in the low two: op 5 with 3 gives
      // 0x2B, SUB r16, r/m16. Operations 1, 4 and 6 are OR, AND and XOR, which leave AF undefined.
      c.push_back(static_cast<uint8_t>(op * 8 + r.below(4)));
      modrm(r, c, static_cast<int>(r.below(8)));
      if (op == 1 || op == 4 || op == 6) g.defined = all & ~AF;
      break;
    }
    case 3: {  // ALU AL/AX, imm
      const int op = static_cast<int>(r.below(8)), w = static_cast<int>(r.below(2));
      c.push_back(static_cast<uint8_t>(op * 8 + 4 + w));
      imm(r, c, 1 + w);
      if (op == 1 || op == 4 || op == 6) g.defined = all & ~AF;
      break;
    }
    case 4:
    case 5: {  // ALU r/m, imm
      const int op = 0x80 + static_cast<int>(r.below(4)), reg = static_cast<int>(r.below(8));
      c.push_back(static_cast<uint8_t>(op));
      modrm(r, c, reg);
      // Only 0x81 carries a word; 0x83 works on words too but sign-extends a single byte.
      imm(r, c, op == 0x81 ? 2 : 1);
      if (reg == 1 || reg == 4 || reg == 6) g.defined = all & ~AF;
      break;
    }
    case 6: {  // decimal adjust
      const uint8_t ops[4] = {0x27, 0x2F, 0x37, 0x3F};
      const int k = static_cast<int>(r.below(4));
      c.push_back(ops[k]);
      // DAA and DAS leave OF undefined, while AAA and AAS define only AF and CF.
      g.defined = k < 2 ? static_cast<uint16_t>(all & ~OF) : static_cast<uint16_t>(AF | CF);
      break;
    }
    case 7: c.push_back(static_cast<uint8_t>(0x40 + r.below(16))); break;
    case 8: {  // PUSH r16 but SP, POP r16
      uint8_t op = static_cast<uint8_t>(0x50 + r.below(16));
      if (op == 0x54) op = 0x53;
      c.push_back(op);
      break;
    }
    case 9: {
      const uint8_t ops[6] = {0x06, 0x0E, 0x16, 0x1E, 0x07, 0x1F};
      c.push_back(ops[r.below(6)]);
      break;
    }
    case 10: {  // TEST, XCHG, MOV r/m
      c.push_back(static_cast<uint8_t>(0x84 + r.below(8)));
      modrm(r, c, static_cast<int>(r.below(8)));
      // Opcodes 0x84 and 0x85 are TEST, a logical operation with AF undefined; the XCHG and MOV
      // forms above them change no flags.
      if (c[0] < 0x86) g.defined = all & ~AF;
      break;
    }
    case 11: {  // MOV with segment registers, LEA, POP r/m
      const int k = static_cast<int>(r.below(4));
      if (k == 0) {
        c.push_back(0x8C);
        modrm(r, c, static_cast<int>(r.below(4)));
      } else if (k == 1) {
        c.push_back(0x8D);
        // LEA has no valid register form, so a memory operand is forced.
        modrm(r, c, static_cast<int>(r.below(8)), true);
      } else if (k == 2) {
        c.push_back(0x8E);
        // Only ES and DS are loaded here. A load of CS would move the instruction stream.
        modrm(r, c, r.below(2) ? 0 : 3);
      } else {
        c.push_back(0x8F);
        modrm(r, c, 0, false, true);
      }
      break;
    }
    case 12: c.push_back(static_cast<uint8_t>(0x90 + r.below(10))); break;
    case 13: c.push_back(r.below(2) ? 0x9E : 0x9F); break;
    case 14:
      c.push_back(static_cast<uint8_t>(0xA0 + r.below(4)));
      imm(r, c, 2);
      break;
    case 15: {  // string instructions, once
      // 0xA8 and 0xA9 are TEST with an immediate, not string instructions, which is why they get
      // operand bytes and a narrower mask below.
      const uint8_t ops[12] = {0xA4, 0xA5, 0xA6, 0xA7, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xA8, 0xA9};
      const uint8_t op = ops[r.below(12)];
      c.push_back(op);
      if (op == 0xA8) imm(r, c, 1);
      if (op == 0xA9) imm(r, c, 2);
      if (op >= 0xA8 && op <= 0xA9) g.defined = all & ~AF;
      break;
    }
    case 16: {
      const uint8_t op = static_cast<uint8_t>(0xB0 + r.below(16));
      c.push_back(op);
      imm(r, c, op >= 0xB8 ? 2 : 1);
      break;
    }
    case 17: {  // LES, LDS, MOV r/m, imm
      const int k = static_cast<int>(r.below(3));
      if (k < 2) {
        c.push_back(static_cast<uint8_t>(0xC4 + k));
        modrm(r, c, static_cast<int>(r.below(8)), true);
      } else {
        const int w = static_cast<int>(r.below(2));
        c.push_back(static_cast<uint8_t>(0xC6 + w));
        modrm(r, c, 0);
        imm(r, c, 1 + w);
      }
      break;
    }
    case 18:
    case 19: {  // shifts and rotates (the undocumented /6 left out)
      const uint8_t op = static_cast<uint8_t>(0xD0 + r.below(4));
      int reg = static_cast<int>(r.below(7));
      if (reg == 6) reg = 7;
      c.push_back(op);
      modrm(r, c, reg);
      const int width = (op & 1) ? 16 : 8;
      int count = 1;
      if (op >= 0xD2) {
        // The 8086 uses the whole of CL while later processors mask it to five bits; below 32 both
        // agree. For RCL and RCR, counts that are multiples of 9 or 17 turn the operand and carry
        // full circle, and these are drawn again.
        count = static_cast<int>(r.below(32));
        if (reg == 2 || reg == 3)
          while (count % (width + 1) == 0) count = static_cast<int>(r.below(32));
        g.regs[1] = static_cast<uint16_t>((g.regs[1] & 0xFF00) | count);
      }
      // A zero count changes no flags, so the full mask stays and checks that they were kept.
      if (count == 0) break;
      // OF is defined only for a count of 1, and CF of a shift only below the operand width. SHL
      // of a byte by 9 thus leaves SF, ZF and PF to compare.
      g.defined = reg < 4 ? static_cast<uint16_t>(CF | OF) : static_cast<uint16_t>(CF | SF | ZF | PF | OF);
      if (count != 1) g.defined &= static_cast<uint16_t>(~OF);
      if (reg >= 4 && count >= width) g.defined &= static_cast<uint16_t>(~CF);
      break;
    }
    case 20: {  // AAM (no zero base), AAD, XLAT
      const int k = static_cast<int>(r.below(3));
      if (k == 2) {
        c.push_back(0xD7);
        break;
      }
      c.push_back(static_cast<uint8_t>(0xD4 + k));
      // The base runs from 1 to 255, as AAM divides by it.
      c.push_back(static_cast<uint8_t>(1 + r.below(255)));
      g.defined = SF | ZF | PF;
      break;
    }
    case 21: {
      const uint8_t ops[7] = {0xF5, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD};
      c.push_back(ops[r.below(7)]);
      break;
    }
    case 22:
    case 23:
    case 24: {  // F6, F7
      int reg = static_cast<int>(r.below(8));
      // The undocumented /1 is replaced by /0, TEST, the one form of this group with an immediate.
      // Multiplication defines only CF and OF, division none of the status flags.
      if (reg == 1) reg = 0;
      const int w = static_cast<int>(r.below(2));
      c.push_back(static_cast<uint8_t>(0xF6 + w));
      modrm(r, c, reg);
      if (reg == 0) imm(r, c, 1 + w);
      if (reg == 0) g.defined = all & ~AF;
      if (reg == 4 || reg == 5) g.defined = CF | OF;
      if (reg >= 6) g.defined = 0;
      break;
    }
    case 25:
    case 26: {  // INC, DEC, PUSH r/m
      const int w = static_cast<int>(r.below(2));
      // The byte form has only INC and DEC. In the word form a draw of 2 becomes /6, PUSH, which
      // skips the calls and jumps between them.
      int reg = static_cast<int>(r.below(w ? 3 : 2));
      if (reg == 2) reg = 6;
      c.push_back(static_cast<uint8_t>(0xFE + w));
      modrm(r, c, reg, false, reg == 6);
      break;
    }
    case 27: c.push_back(0x98 + static_cast<uint8_t>(r.below(2))); break;
    default: {
      c.push_back(static_cast<uint8_t>(0x88 + r.below(4)));
      modrm(r, c, static_cast<int>(r.below(8)));
      break;
    }
  }
  return g;
}

std::string hex(const std::vector<uint8_t>& c) {
  std::string s;
  char b[4];
  for (uint8_t v : c) {
    std::snprintf(b, sizeof b, "%02x", v);
    s += b;
  }
  return s;
}

// Our machine on the same start: the pattern, the registers, one instruction.
void run_ours(const gen_case& g, bool fresh_pattern = true) {
  // Restoring the window keeps writes of an earlier case out of this one's changes. Callers that
  // look only at IP pass false and save the copy.
  if (fresh_pattern) std::memcpy(&m.mem[lo], pattern().data(), hi - lo);
  // The register file lives in emulated memory, so it has to be cleared before the registers are
  // set.
  std::memset(&m.mem[msdos_regs], 0, 64);
  m.seg_count = m.rep_count = m.trap = 0;
  for (int i = 0; i < 8; ++i) msdos_set_reg16(i, g.regs[i]);
  msdos_set_reg16(MSDOS_CS, 0x1000);
  msdos_set_reg16(MSDOS_DS, 0x2000);
  msdos_set_reg16(MSDOS_ES, 0x3000);
  msdos_set_reg16(MSDOS_SS, 0x4000);
  msdos_flags_unpack(g.flags);
  m.ip = 0x0100;
  // NOPs wipe the rest of a longer instruction left by the previous case.
  std::memset(&m.mem[code_at], 0x90, 16);
  std::memcpy(&m.mem[code_at], g.code.data(), g.code.size());
  msdos_step();
}

// Returns the first interpreter that can import unicorn, judged by its exit status, or an empty
// string when none can.
std::string oracle_python() {
  for (const char* p : {"/usr/bin/python3", "python3"}) {
    int status = 0;
    testsup::run_command(std::string(p) + " -c 'import unicorn' 2>/dev/null", &status);
    if (status == 0) return p;
  }
  return "";
}

TEST(MsdosCompare, SingleInstructionsMatchUnicorn) {
  const std::string py = oracle_python();
  if (py.empty()) GTEST_SKIP() << "python3-unicorn is not installed: the comparison with Unicorn is skipped";
  msdostest::Rig rig;
  ASSERT_TRUE(m.tables_ok);
  rng r{12345};
  std::vector<gen_case> cases;
  for (int i = 0; i < 2000; ++i) cases.push_back(generate(r));
  {
    // One line per case, all in hex: the code bytes run together, the eight registers in the order
    // of regs, then the flags.
    std::ofstream f("cases.txt");
    for (const gen_case& g : cases) {
      f << hex(g.code);
      for (uint16_t v : g.regs) f << ' ' << std::hex << v;
      f << ' ' << std::hex << g.flags << '\n';
    }
  }
  int status = 0;
  const std::string out = testsup::run_command(
      py + " " + testsup::source_dir() + "/tests/generative/msdos_oracle.py < cases.txt", &status);
  ASSERT_EQ(status, 0) << out.substr(0, 400);
  std::istringstream lines(out);
  std::string line;
  int compared = 0, mismatched = 0;
  for (const gen_case& g : cases) {
    // Answers are matched to cases by order alone, so a line is read for each case, even a skipped
    // one.
    ASSERT_TRUE(std::getline(lines, line));
    if (line == "skip") continue;
    std::istringstream in(line);
    std::string ok;
    in >> ok;
    // Slots 0 to 11 follow the index order of msdos_reg16, 12 is IP and 13 the flags. The rest of
    // the line is address:byte pairs for changed memory.
    uint32_t v[14];
    for (uint32_t& x : v) in >> std::hex >> x;
    std::map<uint32_t, uint32_t> theirs;
    std::string d;
    while (in >> d) {
      const size_t colon = d.find(':');
      theirs[std::stoul(d.substr(0, colon), nullptr, 16)] = std::stoul(d.substr(colon + 1), nullptr, 16);
    }
    run_ours(g);
    std::ostringstream why;
    for (int i = 0; i < 12; ++i)
      if (msdos_reg16(i) != v[i]) why << " reg" << i << " " << std::hex << msdos_reg16(i) << "!=" << v[i];
    if (m.ip != v[12]) why << " ip " << std::hex << m.ip << "!=" << v[12];
    // IF and DF are compared for every case, even where the mask of status flags is empty.
    const uint16_t mask = g.defined | IF | DF;
    if ((msdos_flags_pack() & mask) != (v[13] & mask))
      why << " flags " << std::hex << (msdos_flags_pack() & mask) << "!=" << (v[13] & mask);
    std::map<uint32_t, uint32_t> ours;
    // Whole 4096-byte blocks are compared first and only differing ones byte by byte. A write that
    // stores the value already there leaves no entry.
    for (uint32_t a = lo; a < hi; a += 4096)
      if (std::memcmp(&m.mem[a], &pattern()[a - lo], 4096) != 0)
        for (uint32_t b = a; b < a + 4096; ++b)
          if (m.mem[b] != pattern_at(b)) ours[b] = m.mem[b];
    if (ours != theirs) why << " memory differs";
    ++compared;
    // Every mismatch is counted, but only the first 20 are printed.
    if (!why.str().empty() && ++mismatched <= 20) ADD_FAILURE() << hex(g.code) << ":" << why.str();
  }
  EXPECT_EQ(mismatched, 0);
  // Guards against a pass in which too many of the 2000 cases were skipped.
  EXPECT_GT(compared, 1800);
}

TEST(MsdosCompare, LengthsMatchObjdump) {
  int status = 0;
  testsup::run_command("objdump --version >/dev/null 2>&1", &status);
  if (status != 0) GTEST_SKIP() << "objdump is not installed";
  msdostest::Rig rig;
  rng r{777};
  std::vector<gen_case> cases;
  for (int i = 0; i < 10000; ++i) cases.push_back(generate(r));
  {
    std::ofstream f("code.bin", std::ios::binary);
    for (const gen_case& g : cases) {
      // The longest generated instruction is 6 bytes, so NOPs always follow it in the slot. They
      // bring the disassembler back in step, and case i starts at address 16 * i.
      std::vector<uint8_t> slot(16, 0x90);
      std::copy(g.code.begin(), g.code.end(), slot.begin());
      f.write(reinterpret_cast<const char*>(slot.data()), 16);
    }
  }
  const std::string out =
      testsup::run_command("objdump -D -b binary -m i8086 --insn-width=16 code.bin", &status);
  ASSERT_EQ(status, 0);
  std::map<uint32_t, int> length;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t colon = line.find(":\t");
    if (colon == std::string::npos) continue;
    const uint32_t at = static_cast<uint32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
    // Addresses inside a slot are the padding NOPs.
    if (at % 16) continue;
    const size_t tab = line.find('\t', colon + 2);
    const std::string bytes = line.substr(colon + 2, tab == std::string::npos ? std::string::npos : tab - colon - 2);
    // The length is the number of byte groups between the tabs: "81 c3 34 12" counts as 4.
    int n = 0;
    std::istringstream b(bytes);
    std::string x;
    while (b >> x) ++n;
    length[at / 16] = n;
  }
  int checked = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    gen_case g = cases[i];
    // Division and AAM operands that fault are left out: the interrupt places IP itself.
    run_ours(g, false);
    if (msdos_reg16(MSDOS_CS) != 0x1000) continue;
    ASSERT_TRUE(length.count(static_cast<uint32_t>(i)));
    // No generated instruction jumps, so the distance IP moved from 0x100 is the length our
    // decoder consumed.
    EXPECT_EQ(m.ip - 0x100, length[static_cast<uint32_t>(i)]) << hex(g.code);
    ++checked;
  }
  // Faulting cases may drop out, but more than 9500 of the 10,000 must be checked.
  EXPECT_GT(checked, 9500);
}
}  // namespace
