// The 8086 interpreter: table-driven decode, the 49 instruction classes, the shared
// end-of-instruction step (length and flags by opcode id), interrupts and the batch loop.
#include <cstring>

#include "core/log.h"
#include "sources/generative/msdos/msdos_machine.h"

// The register file, the flag bytes and the RAM share the mem array, so one address type reaches
// registers and memory alike.
msdos_state msdos_machine{};

namespace {
msdos_state& m = msdos_machine;

// The index is cut to 8 bits, and msdos_tables_load accepts a table only if 256 bytes fit behind
// its address, so the read stays inside memory.
inline uint8_t tab(int32_t t, uint32_t i) { return m.mem[m.tables[t] + (i & 255)]; }
// C++ leaves shifts by a negative count or by 32 and more undefined; these helpers give 0, and the
// rotate formulas rely on that.
inline uint32_t bit(uint32_t v, int32_t n) { return n < 0 || n >= 32 ? 0 : (v >> n) & 1; }
inline uint32_t shl(uint32_t v, int32_t n) { return n < 0 || n >= 32 ? 0 : v << n; }
inline uint32_t shr(uint32_t v, int32_t n) { return n < 0 || n >= 32 ? 0 : v >> n; }
inline uint8_t& flag(int32_t f) { return msdos_flag_ref(f); }
inline uint16_t reg16(int32_t i) { return msdos_reg16(i); }
inline void set_reg16(int32_t i, uint16_t v) { msdos_set_reg16(i, v); }
inline uint32_t word_addr(uint32_t r) { return msdos_regs + 2 * r; }
// 8086 byte-register code (AL CL DL BL AH CH DH BH) to its register-file byte.
inline uint32_t byte_addr(uint32_t r) { return msdos_regs + (((r >> 2) + 2 * r) & 7); }
// Byte code 4 (AH) maps to ((4 >> 2) + 8) & 7 = 1, the high byte of AX.
inline uint32_t reg_addr(uint32_t r, uint8_t w) { return w ? word_addr(r) : byte_addr(r); }
inline uint32_t rd(uint32_t a, uint8_t w) { return w ? msdos_rd16(a) : m.mem[a]; }
inline void wr(uint32_t a, uint8_t w, uint32_t v) {
  if (w)
    msdos_wr16(a, static_cast<uint16_t>(v));
  else
    m.mem[a] = static_cast<uint8_t>(v);
}
inline uint32_t mask(uint8_t w) { return w ? 0xFFFFu : 0xFFu; }
inline int32_t top(uint8_t w) { return 8 * w + 7; }
// The sum is not wrapped at 1 MB: F000:0100 is 0xF0100, but FFFF:FFFF is 0x10FFEF.
inline uint32_t lin(uint16_t seg, uint16_t off) { return 16u * seg + off; }

uint32_t effective_address() {
  // Tables t and t + 1 name the two registers to add, t + 2 the factor for the displacement and t
  // + 3 the default segment. Mode 0 has its own set of four.
  const int32_t t = m.mod == 0 ? 4 : 0;
  // The offset wraps at 16 bits before the segment is added, so an access stays within its
  // segment's 64 KB.
  const uint32_t off = (static_cast<uint32_t>(tab(t + 2, m.rm)) * static_cast<uint32_t>(m.data1) +
                        reg16(tab(t + 1, m.rm)) + reg16(tab(t, m.rm))) & 0xFFFF;
  const uint16_t seg = m.seg_count ? reg16(m.seg_index) : reg16(tab(t + 3, m.rm));
  return lin(seg, static_cast<uint16_t>(off));
}

void decode_operands() {
  // Mode 3 names a register instead of memory; both end up as plain addresses, so the later code
  // need not tell them apart.
  m.rm_addr = m.mod < 3 ? effective_address() : reg_addr(m.rm, m.w);
  const uint32_t r = reg_addr(m.reg, m.w);
  m.dst_addr = m.d ? r : m.rm_addr;
  m.src_addr = m.d ? m.rm_addr : r;
}

// end_step derives the flags from these three values, so an instruction that changes flags must
// leave them behind.
void set_last(uint32_t dst, uint32_t src, uint32_t res) {
  m.dst_v = dst;
  m.src_v = src;
  m.res_v = res;
}

// ADC and SBB set AF and OF themselves, as the end step does for ADD and SUB.
void carry_flags_af_of() {
  // The exclusive or shows the carry into each bit. For 0x7F + 0x01 = 0x80 it is 0xFE: bit 4 sets
  // AF, and bit 7 differs from CF = 0, so OF is set. CF must therefore be final before this runs.
  const uint32_t s = m.dst_v ^ m.res_v ^ m.src_v;
  m.src_v = s;
  flag(MSDOS_AF) = static_cast<uint8_t>(bit(s, 4));
  flag(MSDOS_OF) = m.res_v == m.dst_v ? 0 : static_cast<uint8_t>(flag(MSDOS_CF) ^ bit(s, top(m.w)));
}

// Works on addresses from decode_operands or run_class, with the operation number in m.extra.
// Operands are widened to 32 bits and the result is masked to the operand width.
void alu() {
  const uint32_t mk = mask(m.w);
  const uint32_t dv = rd(m.dst_addr, m.w), sv = rd(m.src_addr, m.w);
  const uint8_t cf = flag(MSDOS_CF);
  uint32_t r = 0;
  bool store = true;
  switch (m.extra) {
    // A wrapped sum is smaller than its operand: 0xF0 + 0x20 gives 0x10, so CF is set.
    case 0: r = (dv + sv) & mk; flag(MSDOS_CF) = r < dv; break;
    case 1: r = dv | sv; break;
    case 2: r = (dv + sv + cf) & mk; break;
    case 3: r = (dv - cf - sv) & mk; break;
    case 4: r = dv & sv; break;
    // A borrow makes the result larger than the operand: 0x10 - 0x20 gives 0xF0.
    case 5: r = (dv - sv) & mk; flag(MSDOS_CF) = dv < r; break;
    case 6: r = dv ^ sv; break;
    // The compare computes like the subtraction but leaves the destination alone.
    case 7: r = (dv - sv) & mk; flag(MSDOS_CF) = dv < r; store = false; break;
    case 8: r = sv; break;
    default: return;
  }
  set_last(dv, sv, r);
  if (m.extra == 2) {
    // With a carry coming in, a full wrap returns the operand itself: 0x10 + 0xFF + 1 = 0x10. The
    // plain comparison misses that, hence the equality test.
    flag(MSDOS_CF) = (cf && r == dv) || r < dv;
    carry_flags_af_of();
  } else if (m.extra == 3) {
    flag(MSDOS_CF) = (cf && r == dv) || dv < r;
    carry_flags_af_of();
  }
  if (store) wr(m.dst_addr, m.w, r);
}

void inc_dec() {
  const uint32_t x = rd(m.rm_addr, m.w);
  // m.reg is 0 for INC and 1 for DEC, which makes the change +1 or -1.
  const uint32_t r = (x + 1 - 2u * m.reg) & mask(m.w);
  wr(m.rm_addr, m.w, r);
  set_last(x, 0, r);
  m.src_v = x ^ r ^ 1;
  flag(MSDOS_AF) = static_cast<uint8_t>(bit(m.src_v, 4));
  // Overflow happens at one value in each direction: for bytes, INC of 0x7F and DEC of 0x80 both
  // make this sum 0x80. CF is left as it was.
  flag(MSDOS_OF) = x + 1 - m.reg == (1u << (8 * (m.w + 1) - 1));
  // The id is replaced so that end_step takes its length and flag entries from another table row;
  // other cases use the same method.
  m.id = (m.id & 4) ? 19 : 57;
}

void group5() {  // FE, FF and the INC/DEC r16 that continue here
  if (m.reg < 2) {
    inc_dec();
    return;
  }
  if (m.reg == 6) {
    m.w = 1;
    const uint16_t sp = reg16(MSDOS_SP);
    // PUSH SP stores the already lowered value, as the 8086 does.
    const uint16_t v = m.rm_addr == word_addr(MSDOS_SP) ? static_cast<uint16_t>(sp - 2) : msdos_rd16(m.rm_addr);
    msdos_push(v);
    return;
  }
  if (m.reg == 7) return;
  // Moves past opcode, mode byte and displacement before anything is pushed, so the return address
  // is the next instruction. Mode 1 adds 1 byte, mode 2 adds 2, mode 3 none, and a direct address
  // 2.
  m.ip = static_cast<uint16_t>(m.ip + m.mod % 3 + 2 + (m.mod == 0 && m.rm == 6 ? 2 : 0));
  // The target is read before the return address goes on the stack, as the processor does.
  // The calls read words; the jumps read bytes when the opcode's w is 0 (FE).
  const uint8_t w = (m.reg == 2 || m.reg == 3) ? 1 : m.w;
  const uint16_t target = w ? msdos_rd16(m.rm_addr) : m.mem[m.rm_addr];
  const uint16_t word = msdos_rd16(m.rm_addr);
  const uint16_t seg = w ? msdos_rd16(m.rm_addr + 2) : m.mem[m.rm_addr + 2];
  // A far call pushes CS before IP, so the return can pop IP first.
  if (m.reg == 3) {
    m.w = 1;
    msdos_push(reg16(MSDOS_CS));
  }
  if (m.reg == 2 || m.reg == 3) {
    m.w = 1;
    msdos_push(m.ip);
  }
  if (m.reg == 3 || m.reg == 5) {
    set_reg16(MSDOS_CS, seg);
    m.ip = word;
  } else {
    m.ip = target;
  }
  m.id = 67;
}

void group6() {  // F6, F7
  const uint32_t x = rd(m.rm_addr, m.w), mk = mask(m.w);
  switch (m.reg) {
    case 0:
      // TEST is the one form in this group with an immediate, whose 1 or 2 bytes are added here.
      m.ip = static_cast<uint16_t>(m.ip + 1 + m.w);
      m.id = m.extra;
      set_last(x, static_cast<uint16_t>(m.data2) & mk, x & static_cast<uint16_t>(m.data2) & mk);
      break;
    case 2:
      wr(m.rm_addr, m.w, ~x & mk);
      set_last(x, x, ~x & mk);
      break;
    case 3: {
      const uint32_t r = (0 - x) & mk;
      wr(m.rm_addr, m.w, r);
      set_last(0, x, r);
      // Negating anything but 0 borrows, which matches 0 - x.
      flag(MSDOS_CF) = r != 0;
      m.id = 22;
      break;
    }
    case 4: {
      m.id = 19;
      uint32_t p;
      if (!m.w) {
        p = static_cast<uint32_t>(m.mem[msdos_regs]) * x;
        set_reg16(MSDOS_AX, static_cast<uint16_t>(p));
        // CF and OF report a product that needs the upper half: 20 x 12 = 240 leaves them clear,
        // 20 x 13 = 260 sets them.
        flag(MSDOS_CF) = flag(MSDOS_OF) = p > 0xFF;
      } else {
        p = static_cast<uint32_t>(reg16(MSDOS_AX)) * x;
        set_reg16(MSDOS_DX, static_cast<uint16_t>(p >> 16));
        set_reg16(MSDOS_AX, static_cast<uint16_t>(p));
        flag(MSDOS_CF) = flag(MSDOS_OF) = p > 0xFFFF;
      }
      set_last(x, x, p);
      break;
    }
    case 5: {
      m.id = 19;
      int32_t p;
      if (!m.w) {
        p = static_cast<int8_t>(m.mem[msdos_regs]) * static_cast<int8_t>(x);
        set_reg16(MSDOS_AX, static_cast<uint16_t>(p));
        // The signed form asks whether the low half alone holds the product: 100 x 2 = 200 does
        // not fit -128..127, so both flags are set.
        flag(MSDOS_CF) = flag(MSDOS_OF) = p != static_cast<int8_t>(p);
      } else {
        p = static_cast<int16_t>(reg16(MSDOS_AX)) * static_cast<int16_t>(x);
        set_reg16(MSDOS_DX, static_cast<uint16_t>(static_cast<uint32_t>(p) >> 16));
        set_reg16(MSDOS_AX, static_cast<uint16_t>(p));
        flag(MSDOS_CF) = flag(MSDOS_OF) = p != static_cast<int16_t>(p);
      }
      set_last(x, x, static_cast<uint32_t>(p));
      break;
    }
    case 6: {
      if (!m.w) {
        const uint32_t a = reg16(MSDOS_AX);
        // Zero is tested first, so the division on the right never sees it. A quotient that is too
        // large also raises interrupt 0: 1000 / 3 = 333 does not fit AL. AX stays unchanged then.
        if (x == 0 || a / x > 0xFF) {
          msdos_interrupt(0);
          return;
        }
        m.mem[msdos_regs] = static_cast<uint8_t>(a / x);
        m.mem[msdos_regs + 1] = static_cast<uint8_t>(a % x);
      } else {
        const uint32_t a = (static_cast<uint32_t>(reg16(MSDOS_DX)) << 16) | reg16(MSDOS_AX);
        if (x == 0 || a / x > 0xFFFF) {
          msdos_interrupt(0);
          return;
        }
        set_reg16(MSDOS_AX, static_cast<uint16_t>(a / x));
        set_reg16(MSDOS_DX, static_cast<uint16_t>(a % x));
      }
      break;
    }
    case 7: {
      if (!m.w) {
        const int32_t a = static_cast<int16_t>(reg16(MSDOS_AX)), v = static_cast<int8_t>(x);
        if (v == 0 || a / v > 127 || a / v < -128) {
          msdos_interrupt(0);
          return;
        }
        m.mem[msdos_regs] = static_cast<uint8_t>(a / v);
        // The remainder takes the sign of the dividend: -7 / 2 leaves -3 in AL and -1 in AH.
        m.mem[msdos_regs + 1] = static_cast<uint8_t>(a - v * (a / v));
      } else {
        // 64 bits are needed because -2147483648 / -1 overflows a 32-bit division.
        const int64_t a = static_cast<int32_t>((static_cast<uint32_t>(reg16(MSDOS_DX)) << 16) | reg16(MSDOS_AX));
        const int64_t v = static_cast<int16_t>(x);
        if (v == 0 || a / v > 32767 || a / v < -32768) {
          msdos_interrupt(0);
          return;
        }
        set_reg16(MSDOS_AX, static_cast<uint16_t>(a / v));
        set_reg16(MSDOS_DX, static_cast<uint16_t>(a - v * (a / v)));
      }
      break;
    }
    default: break;
  }
}

// The count comes from an immediate byte, from CL or is 1. m.reg picks the operation: 0 to 3
// rotate, the last two of them through CF, and the higher ones shift.
void shift_rotate() {
  int32_t count;
  if (m.extra) {
    m.ip = static_cast<uint16_t>(m.ip + 1);
    count = static_cast<uint8_t>(m.data1) & 31;  // sign-extended count, taken modulo 32
  } else if (m.d) {
    count = m.mem[byte_addr(1)] & 0x1F;
  } else {
    count = 1;
  }
  if (count == 0) return;
  const int32_t W = 8 * (m.w + 1);
  // A rotate repeats after W steps, or after W + 1 when CF is part of the ring: a byte RCL by 10
  // equals one by 1.
  if (m.reg < 4) count %= W + (m.reg >> 1);
  const uint32_t x = rd(m.rm_addr, m.w), mk = mask(m.w);
  const uint32_t s = bit(x, W - 1);
  const uint32_t cf = flag(MSDOS_CF);
  uint32_t r = (m.reg & 1) ? shr(x, count) : shl(x, count);
  switch (m.reg) {
    // The bits pushed out at the top come back at the bottom: 0x81 rotated left by 1 is 0x102 + 1,
    // masked to 0x03.
    case 0: r += shr(x, W - count); break;
    case 1: r += shl(x & (shl(1, count) - 1), W - count); break;
    case 2: r += shr(x, W + 1 - count) + shl(cf, count - 1); break;
    case 3: r += shl(x, W + 1 - count) + shl(cf, W - count); break;
    case 7:
      // Copies the sign into the vacated bits: a negative byte shifted by 3 gets 7 << 5 = 0xE0.
      // Counts of W and above fill the whole operand.
      if (s) r |= count >= W ? mk : shl(shl(1, count) - 1, W - count);
      break;
    default: break;
  }
  r &= mk;
  wr(m.rm_addr, m.w, r);
  set_last(x, static_cast<uint32_t>(count), r);
  if (m.reg >= 4) {
    m.id = 19;
    // The last bit shifted out to the right: 0x06 by 2 leaves bit 1, so CF = 1.
    if (m.reg >= 5) flag(MSDOS_CF) = static_cast<uint8_t>(bit(x, count - 1));
  }
  uint8_t& c = flag(MSDOS_CF);
  uint8_t& o = flag(MSDOS_OF);
  switch (m.reg) {
    case 0: c = static_cast<uint8_t>(bit(r, 0)); o = static_cast<uint8_t>(c ^ bit(r, W - 1)); break;
    case 1: c = static_cast<uint8_t>(bit(r, W - 1)); o = static_cast<uint8_t>(bit(r, W - 1) ^ bit(r, W - 2)); break;
    case 2: c = static_cast<uint8_t>(bit(x, W - count)); o = static_cast<uint8_t>(c ^ bit(r, W - 1)); break;
    case 3: c = static_cast<uint8_t>(bit(x, count - 1)); o = static_cast<uint8_t>(bit(r, W - 1) ^ bit(r, W - 2)); break;
    case 4: c = count > W ? 0 : static_cast<uint8_t>(bit(x, W - count)); o = static_cast<uint8_t>(c ^ bit(r, W - 1)); break;
    case 5: o = static_cast<uint8_t>(s); break;
    case 7:
      o = 0;
      // Past the operand width the last bit out is a copy of the sign.
      if (count >= W) c = static_cast<uint8_t>(s);
      break;
    default: break;
  }
}

// A repeated string instruction runs again from its own byte with its prefixes in force.
void string_repeat(bool again) {
  // One repetition runs per msdos_step. Stepping ip back offsets the length that end_step adds,
  // and raising the prefix counters offsets the decrement at the next step.
  set_reg16(MSDOS_CX, static_cast<uint16_t>(reg16(MSDOS_CX) - 1));
  if (reg16(MSDOS_CX) != 0 && again) {
    ++m.rep_count;
    if (m.seg_count) ++m.seg_count;
    m.ip = static_cast<uint16_t>(m.ip - 1);
  }
}

void strings_move() {
  if (m.rep_count && reg16(MSDOS_CX) == 0) return;
  const uint16_t seg = m.seg_count ? reg16(m.seg_index) : reg16(MSDOS_DS);
  const uint32_t src = lin(seg, reg16(MSDOS_SI)), dst = lin(reg16(MSDOS_ES), reg16(MSDOS_DI));
  // With DF set the step is -1 or -2 as a 16-bit value, so the index additions wrap as intended.
  const uint16_t step = static_cast<uint16_t>(flag(MSDOS_DF) ? -(m.w + 1) : m.w + 1);
  // The accumulator replaces one side: extra 0 copies memory to memory, 1 stores from AL or AX, 2
  // loads into it. SI and DI move only where their side is memory.
  const uint32_t to = m.extra < 2 ? dst : msdos_regs, from = (m.extra & 1) == 0 ? src : msdos_regs;
  const uint32_t v = rd(from, m.w);
  set_last(rd(to, m.w), v, v);
  wr(to, m.w, v);
  if ((m.extra & 1) == 0) set_reg16(MSDOS_SI, static_cast<uint16_t>(reg16(MSDOS_SI) + step));
  if ((m.extra & 2) == 0) set_reg16(MSDOS_DI, static_cast<uint16_t>(reg16(MSDOS_DI) + step));
  if (m.rep_count) string_repeat(true);
}

void strings_compare() {
  if (m.rep_count && reg16(MSDOS_CX) == 0) return;
  const uint16_t seg = m.seg_count ? reg16(m.seg_index) : reg16(MSDOS_DS);
  const uint32_t src = lin(seg, reg16(MSDOS_SI)), dst = lin(reg16(MSDOS_ES), reg16(MSDOS_DI));
  const uint16_t step = static_cast<uint16_t>(flag(MSDOS_DF) ? -(m.w + 1) : m.w + 1);
  const uint32_t a = rd(m.extra == 0 ? src : msdos_regs, m.w), b = rd(dst, m.w);
  // The difference is kept in 32 bits, so a borrow shows as a huge value: 5 - 7 is 0xFFFFFFFE,
  // above 5, and CF is set.
  set_last(a, b, a - b);
  flag(MSDOS_ZF) = m.res_v == 0;
  flag(MSDOS_CF) = m.dst_v < m.res_v;
  m.id = 92;
  if (m.extra == 0) set_reg16(MSDOS_SI, static_cast<uint16_t>(reg16(MSDOS_SI) + step));
  set_reg16(MSDOS_DI, static_cast<uint16_t>(reg16(MSDOS_DI) + step));
  // Repeats while the operands are equal if rep_mode is nonzero, and while they differ if it is 0.
  if (m.rep_count) string_repeat((m.res_v == 0) == (m.rep_mode != 0));
}

void decimal_adjust() {
  m.w = 0;
  // AF and CF choose one of four groups of three tables. Within a group, indexed by the old AL,
  // come the new AL, CF and AF, at k - 1, k and k + 1.
  const int32_t k = m.extra + 3 * flag(MSDOS_AF) + 6 * flag(MSDOS_CF);
  if (k < 1 || k + 1 >= msdos_table_count) return;  // a table the directory does not hold
  const uint8_t al = m.mem[msdos_regs];
  flag(MSDOS_CF) = tab(k, al) != 0;
  flag(MSDOS_AF) = tab(k + 1, al) != 0;
  m.mem[msdos_regs] = tab(k - 1, al);
  set_last(al, 0, m.mem[msdos_regs]);
}

// Operands are already decoded when this runs. Many cases force m.w to 1 because end_step uses it
// again for the length and for the sign bit.
void run_class() {
  const uint8_t b0 = m.opcode;
  switch (m.cls) {
    case 0: {  // Jcc
      const uint32_t c = (b0 >> 1) & 7;
      const uint8_t* f = &m.mem[msdos_regs];
      // Tables 21 to 24 name four flag bytes for the condition: two are ORed and two compared by
      // exclusive or. The opcode's low bit, held in m.w, inverts the outcome.
      const uint32_t j = (f[tab(21, c)] | f[tab(22, c)] | (f[tab(23, c)] ^ f[tab(24, c)])) ^ m.w;
      m.ip = static_cast<uint16_t>(m.ip + (j & 1) * static_cast<int8_t>(m.data0));
      break;
    }
    case 1:
      // This opcode group keeps its width in bit 3, not in bit 0.
      m.w = (b0 >> 3) & 1;
      wr(reg_addr(m.reg4, m.w), m.w, static_cast<uint16_t>(m.data0));
      break;
    case 2:
      m.w = 1;
      m.d = 0;
      m.rm_addr = word_addr(m.reg4);
      m.reg = m.extra;
      group5();
      break;
    case 3: {
      m.w = 1;
      const uint16_t v = m.reg4 == MSDOS_SP ? static_cast<uint16_t>(reg16(MSDOS_SP) - 2) : reg16(m.reg4);
      msdos_push(v);
      break;
    }
    case 4: {
      m.w = 1;
      // SP is advanced before the register is written, so POP SP ends with the popped value.
      const uint16_t v = msdos_pop();
      set_reg16(m.reg4, v);
      break;
    }
    case 5: group5(); break;
    case 6: group6(); break;
    case 7:
      // The accumulator form is recast as the general immediate form below. It has no mode byte,
      // so the immediate sits right after the opcode, ip goes back by one and mode 3 rules out a
      // displacement.
      m.data2 = m.data0;
      m.rm_addr = msdos_regs;
      m.mod = 3;
      m.reg = m.extra;
      m.ip = static_cast<uint16_t>(m.ip - 1);
      [[fallthrough]];
    case 8: {
      if (m.w == 0) m.d = 1;
      // With d set the immediate is one byte, sign-extended: 0xFF becomes 0xFFFF. Otherwise it is
      // a word and ip moves one byte further.
      const uint16_t imm = m.d ? static_cast<uint16_t>(static_cast<int8_t>(m.data2)) : static_cast<uint16_t>(m.data2);
      // The immediate is parked in a scratch register so that alu can read it by address like any
      // other operand.
      set_reg16(MSDOS_SCRATCH, imm);
      m.dst_addr = m.rm_addr;
      m.src_addr = word_addr(MSDOS_SCRATCH);
      m.ip = static_cast<uint16_t>(m.ip + 1 + (1 - m.d));
      m.extra = m.reg;
      m.id = static_cast<uint8_t>(17 + m.reg);
      alu();
      break;
    }
    case 9: alu(); break;
    case 10:
      if (m.w == 0) {
        m.reg = static_cast<uint8_t>(m.reg + 8);
        m.w = 1;
        decode_operands();
        wr(m.dst_addr, 1, rd(m.src_addr, 1));
      } else if (m.d == 0) {
        // LEA wants the bare offset, so the segment is swapped for the register MSDOS_ZERO. A
        // count of 1 runs out at the start of the next step.
        m.seg_index = MSDOS_ZERO;
        m.seg_count = 1;
        set_reg16(m.reg, static_cast<uint16_t>(effective_address()));
      } else {
        const uint16_t v = msdos_pop();
        msdos_wr16(m.rm_addr, v);
      }
      break;
    case 11:
      // The address follows the opcode directly, so the fields are set to mode 0, rm 6 to reuse
      // the direct-address path.
      m.reg = 0;
      m.mod = 0;
      m.rm = 6;
      m.data1 = m.data0;
      m.rm_addr = effective_address();
      if (m.d == 0)
        wr(msdos_regs, m.w, rd(m.rm_addr, m.w));
      else
        wr(m.rm_addr, m.w, rd(msdos_regs, m.w));
      break;
    case 12: shift_rotate(); break;
    case 13: {
      const uint16_t old = reg16(MSDOS_CX);
      const uint16_t cx = static_cast<uint16_t>(old - 1);
      set_reg16(MSDOS_CX, cx);
      bool j = cx != 0;
      // Codes 0 and 1 add a test of ZF to the countdown. Code 3 jumps on CX = 0 without counting,
      // so CX is put back.
      if (m.reg4 == 0) j = j && !flag(MSDOS_ZF);
      if (m.reg4 == 1) j = j && flag(MSDOS_ZF);
      if (m.reg4 == 3) {
        j = old == 0;
        set_reg16(MSDOS_CX, old);
      }
      if (j) m.ip = static_cast<uint16_t>(m.ip + static_cast<int8_t>(m.data0));
      break;
    }
    case 14:
      // Near forms are 3 bytes long and the short jump 2. The call pushes this address before the
      // displacement is added; the far jump zeroes ip so that the sum below is the plain offset.
      m.ip = static_cast<uint16_t>(m.ip + 3 - m.d);
      if (m.w == 0 && m.d == 0) {
        m.w = 1;
        msdos_push(m.ip);
      }
      if (m.w == 0 && m.d == 1) {
        m.ip = 0;
        set_reg16(MSDOS_CS, static_cast<uint16_t>(m.far_seg));
      }
      m.ip = static_cast<uint16_t>(m.ip + (m.d && m.w ? static_cast<int8_t>(m.data0) : m.data0));
      break;
    case 15: {
      const uint32_t a = rd(m.dst_addr, m.w), b = rd(m.src_addr, m.w);
      set_last(a, b, a & b);
      break;
    }
    case 16:
      m.w = 1;
      m.dst_addr = msdos_regs;
      m.src_addr = word_addr(m.reg4);
      [[fallthrough]];
    case 24:
      // Both values are read before either is written. Exchanging a register with itself, as NOP
      // does, is skipped.
      if (m.dst_addr != m.src_addr) {
        const uint32_t a = rd(m.dst_addr, m.w), b = rd(m.src_addr, m.w);
        wr(m.dst_addr, m.w, b);
        wr(m.src_addr, m.w, a);
      }
      break;
    case 17: strings_move(); break;
    case 18: strings_compare(); break;
    case 19:
      // Pops in the reverse order of msdos_interrupt: IP, then CS, then flags if bit 1 of extra is
      // set. The w = 0 form also drops data0 bytes of arguments.
      m.ip = msdos_pop();
      if (m.extra) set_reg16(MSDOS_CS, msdos_pop());
      if ((m.extra & 2) == 0) {
        const uint8_t w = m.w;
        m.w = 1;
        if (w == 0) set_reg16(MSDOS_SP, static_cast<uint16_t>(reg16(MSDOS_SP) + m.data0));
      } else {
        m.w = 1;
        msdos_flags_unpack(msdos_pop());
      }
      break;
    case 20: wr(m.rm_addr, m.w, static_cast<uint16_t>(m.data2)); break;
    case 21: msdos_port_in(); break;
    case 22: msdos_port_out(); break;
    case 23:
      m.rep_mode = m.w;
      // The next step lowers this to 1, still active for the instruction after the prefix, and the
      // one after that ends it. Each prefix extends the other, so they may come in either order.
      m.rep_count = 2;
      if (m.seg_count) ++m.seg_count;
      break;
    case 25:
      m.w = 1;
      msdos_push(reg16(m.extra));
      break;
    case 26: {
      m.w = 1;
      const uint16_t v = msdos_pop();
      set_reg16(m.extra, v);
      break;
    }
    case 27:
      m.seg_index = m.extra;
      m.seg_count = 2;
      if (m.rep_count) ++m.rep_count;
      break;
    case 28: decimal_adjust(); break;
    case 29: {
      const bool f = (m.mem[msdos_regs] & 0x0F) > 9 || flag(MSDOS_AF);
      flag(MSDOS_AF) = flag(MSDOS_CF) = f;
      // 262 is 0x106, which changes AL by 6 and AH by 1 together. With extra = 2, AX = 0x000B
      // becomes 0x0111, and the mask leaves AH = 1, AL = 1 for decimal 11.
      if (f) set_reg16(MSDOS_AX, static_cast<uint16_t>(reg16(MSDOS_AX) + 262 * (m.extra - 1)));
      m.mem[msdos_regs] &= 0x0F;
      set_last(0, 0, m.mem[msdos_regs]);
      break;
    }
    case 30: m.mem[msdos_regs + 1] = bit(rd(msdos_regs, m.w), top(m.w)) ? 0xFF : 0; break;
    case 31: set_reg16(MSDOS_DX, bit(rd(msdos_regs, m.w), top(m.w)) ? 0xFFFF : 0); break;
    case 32:
      m.w = 1;
      msdos_push(reg16(MSDOS_CS));
      // The instruction is 5 bytes long, so this is the address to return to.
      msdos_push(static_cast<uint16_t>(m.ip + 5));
      set_reg16(MSDOS_CS, static_cast<uint16_t>(m.far_seg));
      m.ip = static_cast<uint16_t>(m.data0);
      break;
    case 33:
      m.w = 1;
      msdos_push(msdos_flags_pack());
      break;
    case 34: msdos_flags_unpack(msdos_pop()); break;
    case 35:
      // Replaces the low flag byte with AH and keeps the upper flags.
      msdos_flags_unpack(static_cast<uint16_t>((msdos_flags_pack() & 0xFF00) + m.mem[msdos_regs + 1]));
      break;
    case 36: m.mem[msdos_regs + 1] = static_cast<uint8_t>(msdos_flags_pack()); break;
    case 37:
      m.w = 1;
      m.d = 1;
      decode_operands();
      // rm_addr was fixed beforehand, so loading a register that took part in the address does not
      // disturb the second read.
      set_reg16(m.reg, msdos_rd16(m.rm_addr));
      set_reg16(m.extra, msdos_rd16(m.rm_addr + 2));
      break;
    case 38:
      // ip moves past the instruction first, since msdos_interrupt pushes it as the return
      // address.
      m.ip = static_cast<uint16_t>(m.ip + 1);
      msdos_interrupt(3);
      break;
    case 39:
      m.ip = static_cast<uint16_t>(m.ip + 2);
      msdos_interrupt(static_cast<uint8_t>(m.data0));
      break;
    case 40:
      m.ip = static_cast<uint16_t>(m.ip + 1);
      if (flag(MSDOS_OF)) msdos_interrupt(4);
      break;
    case 41: {
      const uint8_t base = static_cast<uint8_t>(m.data0);
      if (base == 0) {
        msdos_interrupt(0);
        break;
      }
      const uint8_t al = m.mem[msdos_regs];
      // With base 10, AL = 37 splits into AH = 3 and AL = 7; case 42 joins them again and clears
      // AH.
      m.mem[msdos_regs + 1] = static_cast<uint8_t>(al / base);
      m.mem[msdos_regs] = static_cast<uint8_t>(al % base);
      set_last(al, base, m.mem[msdos_regs]);
      break;
    }
    case 42: {
      m.w = 0;
      const uint32_t r = (m.mem[msdos_regs] + m.mem[msdos_regs + 1] * static_cast<uint8_t>(m.data0)) & 0xFF;
      set_reg16(MSDOS_AX, static_cast<uint16_t>(r));
      set_last(0, 0, r);
      break;
    }
    case 43: m.mem[msdos_regs] = flag(MSDOS_CF) ? 0xFF : 0; break;
    case 44: {
      const uint16_t seg = m.seg_count ? reg16(m.seg_index) : reg16(MSDOS_DS);
      m.mem[msdos_regs] = m.mem[lin(seg, static_cast<uint16_t>(reg16(MSDOS_BX) + m.mem[msdos_regs]))];
      break;
    }
    case 45: flag(MSDOS_CF) = static_cast<uint8_t>(1 - flag(MSDOS_CF)); break;
    // extra packs a byte offset in the register file with the value for it in the lowest bit.
    case 46: m.mem[msdos_regs + (m.extra >> 1)] = m.extra & 1; break;
    case 47: {
      const uint32_t a = rd(msdos_regs, m.w), b = static_cast<uint16_t>(m.data0) & mask(m.w);
      set_last(a, b, a & b);
      break;
    }
    case 48: msdos_host_service(); break;
    default: break;  // no class: only the end step
  }
}

// Length, flags, counter, trap, timer tick and key delivery; 1 when the batch ends.
int end_step() {
  const uint8_t id = m.id;
  const uint32_t n = m.mod % 3 + (m.mod == 0 && m.rm == 6 ? 2 : 0);
  // The length is a fixed part, a part that scales with operand size and, where a mode byte
  // exists, the displacement. Jumps have already set ip, so their entries must add up to what
  // remains.
  m.ip = static_cast<uint16_t>(m.ip + tab(18, id) + (m.w + 1) * tab(19, id) + tab(20, id) * n);
  // Table 16 marks arithmetic, whose AF and OF come from the carries, and table 17 marks logic,
  // which clears CF and OF.
  if (tab(16, id)) {
    const uint32_t s = m.dst_v ^ m.res_v ^ m.src_v;
    m.src_v = s;
    flag(MSDOS_AF) = static_cast<uint8_t>(bit(s, 4));
    flag(MSDOS_OF) = m.res_v == m.dst_v ? 0 : static_cast<uint8_t>(flag(MSDOS_CF) ^ bit(s, top(m.w)));
  } else if (tab(17, id)) {
    flag(MSDOS_CF) = 0;
    flag(MSDOS_OF) = 0;
  }
  if (tab(15, id)) {
    flag(MSDOS_SF) = static_cast<uint8_t>(bit(m.res_v, top(m.w)));
    flag(MSDOS_ZF) = m.res_v == 0;
    // Parity covers the low byte alone, even for words, because tab masks the index.
    flag(MSDOS_PF) = tab(50, m.res_v);
  }
  // A batch ends when the counter wraps to 0.
  if (++m.counter == 0) {
    if (m.ports[0x3B8] & 2) log_msg("mem update");
    return 1;
  }
  // The trap uses TF as it stood after the previous instruction, so the one that sets TF finishes
  // untrapped. The interrupt clears TF, so the handler is not traced.
  if (m.trap) msdos_interrupt(1);
  m.trap = flag(MSDOS_TF);
  // The tick waits until no prefix is in force, so a prefixed or repeated instruction is not split
  // from its prefix.
  if (m.seg_count == 0 && m.rep_count == 0 && m.counter % msdos_tick_period == 0 && flag(MSDOS_IF) &&
      !flag(MSDOS_TF)) {
    msdos_interrupt(8);
    if (m.key_pending) {
      // 0x4A5 tells whether 0x4A6 holds a scan code (1) or a character (0).
      m.mem[0x4A5] = m.key_ascii == 0;
      m.mem[0x4A6] = m.key_ascii ? m.key_ascii : m.key_scan;
      log_msg("%d : %d", m.key_ascii, m.key_scan);
      m.key_pending = 0;
      // Raised after interrupt 8 has redirected CS:IP, so the key handler runs first and returns
      // into the tick handler.
      msdos_interrupt(7);
    }
  }
  m.op_ptr = lin(reg16(MSDOS_CS), m.ip);
  // Reaching address 0 ends the batch as well; the next msdos_run then restarts at F000:0100.
  return m.op_ptr == 0;
}
}  // namespace

uint16_t msdos_flags_pack() {
  uint32_t v = 0xF002;
  // Table 25 gives the bit position of each of the nine flag bytes. They are added, not ORed, so
  // they have to be 0 or 1.
  for (int32_t i = 8; i >= 0; --i) v += shl(m.mem[msdos_regs + 40 + i], tab(25, static_cast<uint32_t>(i)) & 31);
  return static_cast<uint16_t>(v);
}

void msdos_flags_unpack(uint16_t v) {
  for (int32_t i = 8; i >= 0; --i) m.mem[msdos_regs + 40 + i] = static_cast<uint8_t>(bit(v, tab(25, static_cast<uint32_t>(i)) & 31));
}

void msdos_push(uint16_t v) {
  const uint16_t sp = static_cast<uint16_t>(reg16(MSDOS_SP) - 2);
  set_reg16(MSDOS_SP, sp);
  msdos_wr16(lin(reg16(MSDOS_SS), sp), v);
}

uint16_t msdos_pop() {
  const uint16_t sp = reg16(MSDOS_SP);
  set_reg16(MSDOS_SP, static_cast<uint16_t>(sp + 2));
  return msdos_rd16(lin(reg16(MSDOS_SS), sp));
}

void msdos_interrupt(uint8_t n) {
  if (n == 0x10) msdos_video_hook();
  m.id = 76;
  // The flags are saved before IF and TF are cleared, so returning from the handler restores them.
  msdos_push(msdos_flags_pack());
  msdos_push(reg16(MSDOS_CS));
  msdos_push(m.ip);
  // A vector is four bytes, offset first: interrupt 8 reads ip at 0x20 and CS at 0x22.
  set_reg16(MSDOS_CS, msdos_rd16(4u * n + 2));
  m.ip = msdos_rd16(4u * n);
  flag(MSDOS_IF) = 0;
  flag(MSDOS_TF) = 0;
}

int msdos_tables_load() {
  m.tables_ok = 0;
  for (int32_t i = 0; i < msdos_table_count; ++i) {
    // The directory starts 3 bytes into the BIOS image and holds one 32-bit address per table,
    // read as two words.
    const uint32_t a = msdos_rd16(msdos_bios_load + 3 + 4 * static_cast<uint32_t>(i)) |
                       static_cast<uint32_t>(msdos_rd16(msdos_bios_load + 5 + 4 * static_cast<uint32_t>(i))) << 16;
    if (a > msdos_mem_size - 256) {
      log_msg("MS-DOS: bios table %d outside memory", i);
      // On failure all addresses are cleared and tables_ok stays 0, which makes msdos_run return
      // at once.
      std::memset(m.tables, 0, sizeof m.tables);
      return 0;
    }
    m.tables[i] = a;
  }
  m.tables_ok = 1;
  return 1;
}

int msdos_step() {
  m.op_ptr = lin(reg16(MSDOS_CS), m.ip);
  const uint8_t* b = &m.mem[m.op_ptr];
  m.ports[0x20] = 0;
  --m.ports[0x40];
  m.opcode = b[0];
  m.reg4 = b[0] & 7;
  m.w = b[0] & 1;
  m.d = (b[0] >> 1) & 1;
  // All possible operands are picked out before the instruction is known: data0 follows the
  // opcode, data1 the mode byte and data2 the displacement. In mode 1 the displacement is b[2], so
  // data2 starts at b[3].
  m.data0 = static_cast<int16_t>(b[1] | b[2] << 8);
  m.mod = b[1] >> 6;
  m.reg = (b[1] >> 3) & 7;
  m.rm = b[1] & 7;
  m.data1 = m.mod == 1 ? static_cast<int8_t>(b[2]) : static_cast<int16_t>(b[2] | b[3] << 8);
  m.far_seg = static_cast<int16_t>(b[3] | b[4] << 8);
  if (m.mod == 2 || (m.mod == 0 && m.rm == 6))
    m.data2 = static_cast<int16_t>(b[4] | b[5] << 8);
  else if (m.mod == 1)
    m.data2 = static_cast<int16_t>(b[3] | b[4] << 8);
  else
    m.data2 = static_cast<int16_t>(b[2] | b[3] << 8);
  // The counters drop before decode_operands, which checks seg_count for an override.
  if (m.seg_count) --m.seg_count;
  if (m.rep_count) --m.rep_count;
  decode_operands();
  // The opcode gives the id, and the id gives the class and its variant, so opcodes with the same
  // behaviour share a row.
  m.id = tab(51, m.opcode);
  m.cls = tab(8, m.id);
  m.extra = tab(14, m.id);
  run_class();
  return end_step();
}

void msdos_run() {
  if (!m.tables_ok) return;
  if (reg16(MSDOS_CS) == 0 && m.ip == 0) {
    set_reg16(MSDOS_CS, 0xF000);
    m.ip = 0x0100;
  }
  m.op_ptr = lin(reg16(MSDOS_CS), m.ip);
  if (m.op_ptr == 0) return;
  while (!msdos_step()) {
  }
  // Runs once after the batch, not per instruction.
  msdos_host_flush();
}
