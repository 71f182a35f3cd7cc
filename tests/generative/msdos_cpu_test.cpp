// The 8086 interpreter on our BIOS's tables: the documented edge cases of the instruction
// classes, ports, host services and the video hook, one instruction at a time; batches,
// ticks, the trap and the restart; the keyboard hand-over; the page's colours.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "core/log.h"
#include "gui/gui_window.h"
#include "sources/generative/generative.h"
#include "tests/generative/gen_test_frame.h"
#include "tests/generative/msdos_rig.h"

namespace {
// Exercises one global machine, reached through m, by planting code bytes and registers in its
// memory, stepping or running a batch, and then reading registers, flags and memory back. A rig is
// built before a test touches the machine. prepare() comes next where code is to run, and since it
// zeroes the registers, a test's own register values must follow it. The short instruction cases
// sit in a table walked by a single test; the batch, key, page, reset, table and panel tests stand
// on their own. Registers are part of m.mem, so byte and word accessors see the same storage.
msdos_state& m = msdos_machine;
// 16 * 1000h + 0100h. prepare() copies code here and must set CS and IP to the same place.
constexpr uint32_t code_at = 0x10100;  // 1000:0100

uint16_t R(int i) { return msdos_reg16(i); }
void set(int i, uint16_t v) { msdos_set_reg16(i, v); }
uint8_t F(int f) { return msdos_flag_ref(f); }
// Byte registers are views into the little-endian register words: AX at +0, CX at +2, DX at +4, BX
// at +6, with the low half first. Writing one changes the word that R() returns.
uint8_t& al() { return m.mem[msdos_regs]; }
uint8_t& ah() { return m.mem[msdos_regs + 1]; }
uint8_t& bl() { return m.mem[msdos_regs + 6]; }
uint8_t& cl() { return m.mem[msdos_regs + 2]; }

// Fresh registers around code at 1000:0100; interrupt vectors point at 0n00:0000 for n < 10.
void prepare(const std::vector<uint8_t>& code) {
  // This also has to clear the flags: cases that expect a packed value of F002h run straight after
  // others that leave flags set.
  std::memset(&m.mem[msdos_regs], 0, 64);
  // A segment or repeat prefix, or a trap, left over from an earlier case would otherwise act on
  // the first instruction of the next.
  m.seg_count = m.rep_count = m.trap = 0;
  // Starts at the beginning of a batch, so a following msdos_run() has the full 65,536
  // instructions ahead of it.
  m.counter = 0;
  set(MSDOS_CS, 0x1000);
  set(MSDOS_DS, 0x2000);
  set(MSDOS_ES, 0x3000);
  set(MSDOS_SS, 0x4000);
  set(MSDOS_SP, 0x1000);
  m.ip = 0x0100;
  // Vector n takes four bytes at 4 * n, offset first. Vector 0 leads to 0100:0000 and vector 9 to
  // 0A00:0000, so CS alone tells which interrupt was taken.
  for (uint32_t n = 0; n < 10; ++n) {
    msdos_wr16(4 * n, 0);
    msdos_wr16(4 * n + 2, static_cast<uint16_t>(0x0100 * n + 0x0100));
  }
  // An empty vector may have a null data(), which memcpy must not be given. The bytes already at
  // code_at then stay.
  if (!code.empty()) std::memcpy(&m.mem[code_at], code.data(), code.size());
}

// A step is not always a whole instruction: a prefix takes one of its own, and so does each
// repetition of a string instruction.
void steps(int n) {
  for (int i = 0; i < n; ++i) msdos_step();
}

// setup runs after prepare() and before the steps, so it may override any default register.
struct edge_case {
  const char* name;
  std::vector<uint8_t> code;
  int steps;
  std::function<void()> setup;
  std::function<void()> check;
};

// Interrupt n was entered from the instruction at 1000:ip.
void expect_interrupt(uint8_t n, uint16_t ip) {
  EXPECT_EQ(R(MSDOS_CS), 0x0100 * n + 0x0100);
  EXPECT_EQ(m.ip, 0);
  // An interrupt pushes flags, CS and IP in that order, which leaves IP on top and CS two bytes
  // above it. The divide cases expect the address of the divide itself, 0100h; the trap test
  // expects the next instruction.
  const uint32_t sp = 16u * R(MSDOS_SS) + R(MSDOS_SP);
  EXPECT_EQ(msdos_rd16(sp), ip);
  EXPECT_EQ(msdos_rd16(sp + 2), 0x1000);
}

const std::vector<edge_case>& cases() {
  static const std::vector<edge_case> list = {
      {"add al 1 over ff", {0x04, 0x01}, 1, [] { al() = 0xFF; },
       [] {
         // FFh + 1 = 100h: carries leave bit 3 and bit 7, but as signed numbers -1 + 1 = 0 fits,
         // so there is no overflow.
         EXPECT_EQ(al(), 0);
         EXPECT_EQ(F(MSDOS_CF), 1);
         EXPECT_EQ(F(MSDOS_AF), 1);
         EXPECT_EQ(F(MSDOS_OF), 0);
         EXPECT_EQ(F(MSDOS_ZF), 1);
         EXPECT_EQ(m.ip, 0x102);
       }},
      {"adc carry with ff", {0x12, 0xC3}, 1,
       [] {
         // 12h + FFh + 1 = 112h, so AL ends where it began and CF is set. Deciding the carry by
         // whether the result is below the old AL would miss this one.
         al() = 0x12;
         bl() = 0xFF;
         msdos_flag_ref(MSDOS_CF) = 1;
       },
       [] {
         EXPECT_EQ(al(), 0x12);
         EXPECT_EQ(F(MSDOS_CF), 1);
       }},
      {"inc 7f", {0xFE, 0xC0}, 1,
       [] {
         al() = 0x7F;
         // INC must leave the carry alone, so it is set beforehand and has to survive.
         msdos_flag_ref(MSDOS_CF) = 1;
       },
       [] {
         EXPECT_EQ(al(), 0x80);
         EXPECT_EQ(F(MSDOS_OF), 1);
         EXPECT_EQ(F(MSDOS_AF), 1);
         EXPECT_EQ(F(MSDOS_CF), 1);
         EXPECT_EQ(F(MSDOS_SF), 1);
       }},
      {"dec 80", {0xFE, 0xC8}, 1, [] { al() = 0x80; },
       [] {
         // -128 - 1 does not fit in a signed byte, hence the overflow.
         EXPECT_EQ(al(), 0x7F);
         EXPECT_EQ(F(MSDOS_OF), 1);
       }},
      {"inc r16 length one", {0x41}, 1, [] { set(MSDOS_CX, 0x7FFF); },
       [] {
         EXPECT_EQ(R(MSDOS_CX), 0x8000);
         EXPECT_EQ(F(MSDOS_OF), 1);
         EXPECT_EQ(m.ip, 0x101);
       }},
      {"neg 0", {0xF6, 0xD8}, 1, [] { al() = 0; },
       [] {
         EXPECT_EQ(al(), 0);
         EXPECT_EQ(F(MSDOS_CF), 0);
       }},
      {"neg 1", {0xF6, 0xD8}, 1, [] { al() = 1; },
       [] {
         // NEG sets the carry for any operand but 0, which is why 0 and 1 are both tried.
         EXPECT_EQ(al(), 0xFF);
         EXPECT_EQ(F(MSDOS_CF), 1);
       }},
      {"mul 10 by 10", {0xF6, 0xE3}, 1,
       [] {
         al() = 0x10;
         bl() = 0x10;
       },
       [] {
         // The product spills into AH, and MUL reports that in both CF and OF.
         EXPECT_EQ(R(MSDOS_AX), 0x0100);
         EXPECT_EQ(F(MSDOS_CF), 1);
         EXPECT_EQ(F(MSDOS_OF), 1);
       }},
      {"div by 0", {0xF6, 0xF3}, 1, [] { set(MSDOS_AX, 0x1234); }, [] { expect_interrupt(0, 0x100); }},
      {"div quotient too large", {0xF6, 0xF3}, 1,
       [] {
         set(MSDOS_AX, 0x1000);
         // 1000h / 2 = 800h does not fit in AL, which raises the same interrupt 0 as a zero
         // divisor.
         bl() = 2;
       },
       [] { expect_interrupt(0, 0x100); }},
      {"idiv -32768 by -1", {0xF7, 0xFB}, 1,
       [] {
         set(MSDOS_DX, 0xFFFF);
         set(MSDOS_AX, 0x8000);
         set(MSDOS_BX, 0xFFFF);
       },
       [] { expect_interrupt(0, 0x100); }},
      {"idiv signed remainder", {0xF7, 0xFB}, 1,
       [] {
         set(MSDOS_DX, 0xFFFF);
         set(MSDOS_AX, 0xFFF9);  // -7
         set(MSDOS_BX, 2);
       },
       [] {
         // Division truncates toward zero and the remainder takes the sign of the dividend: -7 = 2
         // * -3 - 1. Rounding down would give -4 and +1.
         EXPECT_EQ(R(MSDOS_AX), 0xFFFD);  // -3
         EXPECT_EQ(R(MSDOS_DX), 0xFFFF);  // -1
       }},
      {"aam 0 faults", {0xD4, 0x00}, 1, [] {}, [] { expect_interrupt(0, 0x100); }},
      {"shl 81 by 1", {0xD0, 0xE0}, 1, [] { al() = 0x81; },
       [] {
         // 81h doubled is 102h. The 1 leaving at the top becomes CF, and OF is CF xor the new top
         // bit, 1 xor 0.
         EXPECT_EQ(al(), 0x02);
         EXPECT_EQ(F(MSDOS_CF), 1);
         EXPECT_EQ(F(MSDOS_OF), 1);
       }},
      {"sar 80 by 3", {0xD2, 0xF8}, 1,
       [] {
         // -128 / 8 = -16, which is F0h: the sign bit fills in from the left.
         al() = 0x80;
         cl() = 3;
       },
       [] { EXPECT_EQ(al(), 0xF0); }},
      {"sar 80 by 9", {0xD2, 0xF8}, 1,
       [] {
         // A count beyond the operand's eight bits must still leave nothing but sign bits, with
         // the last bit shifted out, also a sign bit, in CF.
         al() = 0x80;
         cl() = 9;
       },
       [] {
         EXPECT_EQ(al(), 0xFF);
         EXPECT_EQ(F(MSDOS_CF), 1);
       }},
      {"rol 81 by 1", {0xD0, 0xC0}, 1, [] { al() = 0x81; },
       [] {
         EXPECT_EQ(al(), 0x03);
         EXPECT_EQ(F(MSDOS_CF), 1);
         EXPECT_EQ(F(MSDOS_OF), 1);
       }},
      {"rcr 01 by 1", {0xD0, 0xD8}, 1, [] { al() = 0x01; },
       [] {
         // The carry enters at the top. It is 0 after prepare(), so the result is 0 and its two
         // top bits are equal, which gives OF 0.
         EXPECT_EQ(al(), 0x00);
         EXPECT_EQ(F(MSDOS_CF), 1);
         EXPECT_EQ(F(MSDOS_OF), 0);
       }},
      {"shift by cl 0 changes nothing", {0xD2, 0xE0}, 1,
       [] {
         al() = 0x81;
         cl() = 0;
         // 0FD5h holds the nine flags. The trap flag, 100h, is left out so that the step does not
         // end in interrupt 1.
         msdos_flags_unpack(0x0FD5 & ~0x100);
       },
       [] {
         EXPECT_EQ(al(), 0x81);
         // Packing adds the bits that always read as one, 1 and 12 to 15: F002h | 0ED5h = FED7h.
         EXPECT_EQ(msdos_flags_pack(), 0xF002 | (0x0FD5 & ~0x100));
         EXPECT_EQ(m.ip, 0x102);
       }},
      {"shift by cl 20 changes nothing", {0xD2, 0xE0}, 1,
       [] {
         al() = 0x81;
         // 32 has to act as a count of 0, as when only the low five bits are used. Shifting 32
         // times for real would clear AL.
         cl() = 0x20;
       },
       [] {
         EXPECT_EQ(al(), 0x81);
         EXPECT_EQ(msdos_flags_pack(), 0xF002);
       }},
      {"rep movsb with cx 0", {0xF3, 0xA4}, 2,
       [] {
         set(MSDOS_SI, 0x10);
         set(MSDOS_DI, 0x20);
         // A marker at the source, 2000:0010. Had a single byte been copied, it would show at
         // 3000:0020, linear 30020h.
         m.mem[0x20010] = 0x77;
       },
       [] {
         EXPECT_EQ(R(MSDOS_SI), 0x10);
         EXPECT_EQ(R(MSDOS_DI), 0x20);
         EXPECT_EQ(m.mem[0x30020], 0);
         EXPECT_EQ(m.ip, 0x102);
       }},
      {"rep movsb copies", {0xF3, 0xA4}, 4,
       [] {
         set(MSDOS_CX, 3);
         // CX is 3, so the fourth byte, '!', must stay behind; the check compares four bytes to
         // see that. The four steps are the prefix and three copies.
         std::memcpy(&m.mem[0x20000], "xyz!", 4);
       },
       [] {
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m.mem[0x30000]), 4), std::string("xyz\0", 4));
         EXPECT_EQ(R(MSDOS_CX), 0);
         EXPECT_EQ(m.ip, 0x102);
       }},
      {"repz cmpsb stops at the difference", {0xF3, 0xA6}, 5,
       [] {
         set(MSDOS_CX, 10);
         std::memcpy(&m.mem[0x20000], "abcx", 4);
         std::memcpy(&m.mem[0x30000], "abcy", 4);
       },
       [] {
         // The differing fourth pair is counted as well: 10 - 4 = 6, and SI and DI point just past
         // it.
         EXPECT_EQ(R(MSDOS_CX), 6);
         EXPECT_EQ(R(MSDOS_SI), 4);
         EXPECT_EQ(R(MSDOS_DI), 4);
         EXPECT_EQ(F(MSDOS_ZF), 0);
         EXPECT_EQ(m.ip, 0x102);
       }},
      {"repnz scasb stops at the match", {0xF2, 0xAE}, 5,
       [] {
         set(MSDOS_CX, 10);
         al() = 'A';
         std::memcpy(&m.mem[0x30000], "xyzA", 4);
       },
       [] {
         // The match itself uses up a count and moves DI, so CX is 10 - 4 and DI is one past the
         // 'A'.
         EXPECT_EQ(R(MSDOS_CX), 6);
         EXPECT_EQ(R(MSDOS_DI), 4);
         EXPECT_EQ(F(MSDOS_ZF), 1);
         EXPECT_EQ(m.ip, 0x102);
       }},
      {"lea without segment after override", {0x26, 0x8D, 0x5A, 0x04}, 2,
       [] {
         set(MSDOS_BP, 0x1000);
         set(MSDOS_SI, 0x0234);
       },
       [] {
         // BP + SI + 4 = 1000h + 0234h + 4. The ES prefix takes the first step and must not add
         // its segment to the result.
         EXPECT_EQ(R(MSDOS_BX), 0x1238);
         EXPECT_EQ(m.ip, 0x104);
       }},
      {"xchg ax ax", {0x90}, 1, [] { set(MSDOS_AX, 0x1234); },
       [] {
         EXPECT_EQ(R(MSDOS_AX), 0x1234);
         EXPECT_EQ(m.ip, 0x101);
       }},
      {"push sp", {0x54}, 1, [] { set(MSDOS_SP, 0x0100); },
       [] {
         // The 8086 stores SP after the decrement, so the word pushed is 00FEh and not 0100h, as
         // on later processors.
         EXPECT_EQ(R(MSDOS_SP), 0x00FE);
         EXPECT_EQ(msdos_rd16(0x400FE), 0x00FE);
       }},
      {"call far", {0x9A, 0x34, 0x12, 0x00, 0x20}, 1, [] {},
       [] {
         EXPECT_EQ(R(MSDOS_CS), 0x2000);
         EXPECT_EQ(m.ip, 0x1234);
         // The instruction is five bytes long, so the return address is 0105h. It lies below the
         // saved CS, as the far return pops IP first.
         EXPECT_EQ(msdos_rd16(0x40FFC), 0x0105);
         EXPECT_EQ(msdos_rd16(0x40FFE), 0x1000);
       }},
      {"iret restores nine flags", {0xCF}, 1,
       [] {
         // SS:SP is 4000:1000, linear 41000h. The frame holds IP, CS and flags, which IRET pops in
         // that order, adding 6 to SP.
         msdos_wr16(0x41000, 0x0300);
         msdos_wr16(0x41002, 0x1000);
         msdos_wr16(0x41004, 0x0FD5);
       },
       [] {
         for (int f = MSDOS_CF; f <= MSDOS_OF; ++f) EXPECT_EQ(F(f), 1) << f;
         EXPECT_EQ(m.ip, 0x300);
         EXPECT_EQ(R(MSDOS_SP), 0x1006);
       }},
      {"bp with byte displacement fe", {0x8A, 0x46, 0xFE}, 1,
       [] {
         set(MSDOS_BP, 0x0100);
         // The displacement FEh is sign-extended to -2, and addressing through BP uses SS by
         // default: 4000:00FE.
         m.mem[0x400FE] = 0x5A;
       },
       [] {
         EXPECT_EQ(al(), 0x5A);
         EXPECT_EQ(m.ip, 0x103);
       }},
      {"daa", {0x27}, 1, [] { al() = 0x9A; },
       [] {
         // The low digit Ah is above 9, so 6 is added, giving A0h; the high digit then needs 60h
         // more, which wraps to 00h with a carry.
         EXPECT_EQ(al(), 0x00);
         EXPECT_EQ(F(MSDOS_CF), 1);
         EXPECT_EQ(F(MSDOS_AF), 1);
         EXPECT_EQ(F(MSDOS_ZF), 1);
       }},
      {"das", {0x2F}, 1, [] { al() = 0x0F; },
       [] {
         // Only the low digit is out of range: 0Fh - 6 = 09h, with no borrow from the high digit.
         EXPECT_EQ(al(), 0x09);
         EXPECT_EQ(F(MSDOS_AF), 1);
         EXPECT_EQ(F(MSDOS_CF), 0);
       }},
      {"in flips the status port", {0xEC, 0xE4, 0x10, 0xEC}, 3, [] { set(MSDOS_DX, 0x3DA); },
       [] {
         // Three IN instructions run but only two read port 3DAh. Starting from 0, the value goes
         // 9, 0, 9, so the read of port 10h must flip it too.
         EXPECT_EQ(al(), 0x09);
         EXPECT_EQ(m.ports[0x3DA], 0x09);
       }},
      {"crtc reads the cursor", {0xEC}, 1,
       [] {
         // Column 5 of row 2 is cell 80 * 2 + 5 = 165 = A5h. Index 0Fh in port 3D4h selects the
         // low byte of that number.
         m.mem[0x49D] = 5;
         m.mem[0x49E] = 2;
         m.ports[0x3D4] = 0x0F;
         set(MSDOS_DX, 0x3D5);
       },
       [] { EXPECT_EQ(al(), 0xA5); }},
      {"crtc high byte 0 keeps the cursor", {0xEE}, 1,
       [] {
         // Cell 165 has a high byte of 0 already. AL is 0 after prepare(), so writing it must
         // leave column and row as they are.
         m.mem[0x49D] = 5;
         m.mem[0x49E] = 2;
         m.ports[0x3D4] = 0x0E;
         set(MSDOS_DX, 0x3D5);
       },
       [] {
         EXPECT_EQ(m.mem[0x49D], 5);
         EXPECT_EQ(m.mem[0x49E], 2);
       }},
      {"crtc low byte 50 moves to row 1", {0xEE}, 1,
       [] {
         m.mem[0x49D] = 0;
         m.mem[0x49E] = 0;
         m.ports[0x3D4] = 0x0F;
         // 50h is 80, exactly one row of cells: 80 / 80 = row 1, column 0.
         al() = 0x50;
         set(MSDOS_DX, 0x3D5);
       },
       [] {
         EXPECT_EQ(m.mem[0x49D], 0);
         EXPECT_EQ(m.mem[0x49E], 1);
       }},
      {"call near through memory", {0xFF, 0x17}, 1,
       [] {
         set(MSDOS_BX, 0x10);
         // BX addresses through DS, so the target is read at 2000:0010. A near call pushes IP
         // alone.
         msdos_wr16(0x20010, 0x4321);
       },
       [] {
         EXPECT_EQ(m.ip, 0x4321);
         EXPECT_EQ(R(MSDOS_CS), 0x1000);
         EXPECT_EQ(msdos_rd16(0x40FFE), 0x0102);
       }},
      {"call far through memory", {0xFF, 0x1F}, 1,
       [] {
         set(MSDOS_BX, 0x10);
         // A far pointer in memory has its offset first and its segment in the next word.
         msdos_wr16(0x20010, 0x1111);
         msdos_wr16(0x20012, 0x2222);
       },
       [] {
         EXPECT_EQ(m.ip, 0x1111);
         EXPECT_EQ(R(MSDOS_CS), 0x2222);
         EXPECT_EQ(msdos_rd16(0x40FFC), 0x0102);
         EXPECT_EQ(msdos_rd16(0x40FFE), 0x1000);
       }},
      {"jmp far through memory with displacement", {0xFF, 0x6F, 0x02}, 1,
       [] {
         set(MSDOS_BX, 0x10);
         // BX + 2 = 0012h, so the pointer starts at 20012h. A jump pushes nothing, hence the
         // unchanged SP below.
         msdos_wr16(0x20012, 0x3333);
         msdos_wr16(0x20014, 0x4444);
       },
       [] {
         EXPECT_EQ(m.ip, 0x3333);
         EXPECT_EQ(R(MSDOS_CS), 0x4444);
         EXPECT_EQ(R(MSDOS_SP), 0x1000);
       }},
      {"call sp goes where sp pointed", {0xFF, 0xD4}, 1, [] {},
       [] {
         // The target must be read before the push changes SP; reading it afterwards would jump to
         // 0FFEh.
         EXPECT_EQ(m.ip, 0x1000);
         EXPECT_EQ(R(MSDOS_SP), 0x0FFE);
       }},
      {"disk services transfer nothing", {0x0F, 0x02, 0x0F, 0x03}, 2, [] { set(MSDOS_AX, 0x0255); },
       [] {
         // AL went in as 55h, so a 0 here has to come from the services.
         EXPECT_EQ(al(), 0);
         EXPECT_EQ(m.ip, 0x104);
       }},
  };
  return list;
}

TEST(MsdosCpu, EdgeCases) {
  // One rig serves the whole list. prepare() clears neither data memory nor ports, so what a case
  // writes there is still present for those after it.
  msdostest::Rig rig;
  ASSERT_TRUE(m.tables_ok);
  for (const edge_case& c : cases()) {
    SCOPED_TRACE(c.name);
    prepare(c.code);
    c.setup();
    steps(c.steps);
    c.check();
  }
}

TEST(MsdosCpu, FlagsPack) {
  msdostest::Rig rig;
  prepare({});
  EXPECT_EQ(msdos_flags_pack(), 0xF002);
  msdos_flags_unpack(0xFFFF);
  for (int f = MSDOS_CF; f <= MSDOS_OF; ++f) EXPECT_EQ(F(f), 1);
  // Bits 3 and 5 have no flag behind them and are dropped: F002h | 0FD5h = FFD7h.
  EXPECT_EQ(msdos_flags_pack(), 0xFFD7);
}

TEST(MsdosCpu, TimeServiceAtTheTopOfMemory) {
  msdostest::Rig rig;
  prepare({0x0F, 0x01});
  set(MSDOS_ES, 0xFFFF);
  set(MSDOS_BX, 0xFFF0);
  // The second may change during the step, so any time between the two clock readings is accepted.
  const std::time_t before = std::time(nullptr);
  steps(1);
  const std::time_t after = std::time(nullptr);
  bool matched = false;
  for (std::time_t t = before; t <= after; ++t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    const int32_t v[9] = {tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon,
                          tm.tm_year, tm.tm_wday, tm.tm_yday, tm.tm_isdst};
    bool all = true;
    for (int i = 0; i < 9; ++i) {
      int32_t got;
      // FFFF:FFF0 is FFFF0h + FFF0h = 10FFE0h, above the first megabyte, so the address must not
      // wrap. The nine 32-bit fields take 36 bytes and end at 110003h, past the last address a
      // segment can reach.
      std::memcpy(&got, &m.mem[0x10FFE0 + 4 * i], 4);
      all = all && got == v[i];
    }
    matched = matched || all;
  }
  EXPECT_TRUE(matched);
}

TEST(MsdosCpu, VideoHook) {
  msdostest::Rig rig;
  prepare({});
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      // Each row gets its own letter, 'a' to 'y', so a scroll shows up as row 0 turning from 'a'
      // to 'b'.
      m.mem[0xB8000 + 2 * (80 * r + c)] = static_cast<uint8_t>('a' + r);
      m.mem[0xB8000 + 2 * (80 * r + c) + 1] = 0x1E;
    }
  m.cur_x = 79;
  m.cur_y = 24;
  ah() = 0x0E;
  al() = 'A';
  msdos_video_hook();
  // The character goes into the last cell, the cursor wraps and the page scrolls by one. The 'A'
  // is thus found a row higher, above a fresh blank row with attribute 07h.
  EXPECT_EQ(m.mem[0xB8000 + 2 * (80 * 23 + 79)], 'A');
  EXPECT_EQ(m.mem[0xB8000], 'b');
  for (int c = 0; c < 80; ++c) {
    EXPECT_EQ(m.mem[0xB8000 + 2 * (80 * 24 + c)], 0x20);
    EXPECT_EQ(m.mem[0xB8000 + 2 * (80 * 24 + c) + 1], 0x07);
  }
  EXPECT_EQ(m.cur_x, 0);
  EXPECT_EQ(m.cur_y, 24);

  m.cur_x = 0;
  m.cur_y = 3;
  // AH still holds 0Eh from above. A backspace in column 0 stays in its row, and blanks the cell
  // while keeping its attribute.
  al() = 0x08;
  msdos_video_hook();
  EXPECT_EQ(m.mem[0xB8000 + 2 * 80 * 3], 0x20);
  EXPECT_EQ(m.mem[0xB8000 + 2 * 80 * 3 + 1], 0x1E);
  EXPECT_EQ(m.cur_x, 0);

  m.cur_x = 7;
  al() = 0x07;
  msdos_video_hook();
  EXPECT_EQ(m.cur_x, 7);
  EXPECT_EQ(m.cur_y, 3);

  const int mark = log_count();
  ah() = 0;
  al() = 3;
  msdos_video_hook();
  EXPECT_TRUE(testsup::log_has_since(mark, "mode: 3"));

  ah() = 0x02;
  m.mem[msdos_regs + 4] = 12;
  m.mem[msdos_regs + 5] = 7;
  prepare({0xCD, 0x10});
  // DL, at +4, is the column and DH, at +5, the row. They are set after prepare() has zeroed the
  // registers.
  ah() = 0x02;
  m.mem[msdos_regs + 4] = 12;
  m.mem[msdos_regs + 5] = 7;
  steps(1);
  // Checked after the INT alone, so the cursor has moved before any handler instruction runs.
  EXPECT_EQ(m.cur_x, 12);
  EXPECT_EQ(m.cur_y, 7);
}

// A batch on `JMP $` with a timer handler that counts its calls at 0000:0500.
struct TickRig {
  // As a member it is built before the constructor body, which already writes to the machine.
  msdostest::Rig rig;
  TickRig() {
    prepare({0xEB, 0xFE});
    set(MSDOS_DS, 0);
    // Vector 8 is the timer's. 0600:0000 is linear 6000h, and the handler addresses its counter
    // through DS, which is why DS is 0.
    msdos_wr16(4 * 8, 0);
    msdos_wr16(4 * 8 + 2, 0x0600);
    const uint8_t handler[] = {0xFF, 0x06, 0x00, 0x05, 0xCF};  // INC word [0500]; IRET
    std::memcpy(&m.mem[0x6000], handler, sizeof handler);
    msdos_wr16(0x500, 0);
  }
  int ticks() const { return msdos_rd16(0x500); }
};

TEST(MsdosBatch, SixteenTicksPerBatch) {
  TickRig t;
  // prepare() leaves interrupts off, and ticks need them on. The handler's IRET restores the flag
  // for the next tick.
  msdos_flag_ref(MSDOS_IF) = 1;
  int n = 0;
  m.op_ptr = code_at;
  while (!msdos_step()) ++n;
  // The step that ends the batch returns nonzero and is not counted by the loop, hence the + 1.
  // The handler's own instructions are part of the 65,536.
  EXPECT_EQ(n + 1, 65536);
  EXPECT_EQ(t.ticks(), 16);
  EXPECT_EQ(m.counter, 0);
  msdos_run();
  EXPECT_EQ(t.ticks(), 32);
}

TEST(MsdosBatch, NoTickWithInterruptsOff) {
  TickRig t;
  msdos_key_inject('k', 0, 0, 0);
  msdos_run();
  EXPECT_EQ(t.ticks(), 0);
  // A key is handed over at a tick, so without one it keeps waiting.
  EXPECT_EQ(m.key_pending, 1);
}

TEST(MsdosBatch, NoTickInsideRep) {
  TickRig t;
  // prepare() runs again over the rig's setup and zeroes the registers, so DS, CX and the
  // interrupt flag have to be set after it.
  prepare({0xF3, 0xAA});
  set(MSDOS_DS, 0);
  set(MSDOS_CX, 0xFFFF);
  msdos_flag_ref(MSDOS_IF) = 1;
  msdos_run();
  EXPECT_EQ(t.ticks(), 0);
  EXPECT_EQ(R(MSDOS_CX), 0);  // the prefix and 65,535 repetitions fill the batch
}

TEST(MsdosBatch, KeyDeliveredAtTheTick) {
  TickRig t;
  msdos_flag_ref(MSDOS_IF) = 1;
  // Vector 7 is the one a key arrives on; 0650:0000 is linear 6500h, where a lone IRET waits.
  msdos_wr16(4 * 7, 0);
  msdos_wr16(4 * 7 + 2, 0x0650);
  m.mem[0x6500] = 0xCF;  // IRET
  msdos_key_inject('a', 0x1E, 0, 0);
  msdos_key_inject('b', 0x30, 0, 0);  // the second overwrites the first
  const int mark = log_count();
  msdos_run();
  EXPECT_EQ(m.key_pending, 0);
  EXPECT_EQ(m.mem[0x4A5], 0);
  EXPECT_EQ(m.mem[0x4A6], 'b');
  // The log writes character and scan code in decimal: 98 is 'b' and 48 is 30h. The 'a', 97 and
  // 30, was replaced before any tick and must not show.
  EXPECT_TRUE(testsup::log_has_since(mark, "98 : 48"));
  EXPECT_FALSE(testsup::log_has_since(mark, "97 : 30"));
  msdos_key_inject(0, 0x48, 0, 0);
  msdos_run();
  // A key without a character is passed on by its scan code, with the byte before it set to 1 to
  // tell the two kinds apart.
  EXPECT_EQ(m.mem[0x4A5], 1);
  EXPECT_EQ(m.mem[0x4A6], 0x48);
}

// MOV AX,3; INT 10h; JMP back, with an IRET at the vector and port 3B8h's bit 1 set: 4
// instructions a call, so each batch of 65,536 sets the mode 16,384 times. The log keeps one
// folded line a batch for them beside the batch's "mem update", and counts every call.
TEST(MsdosBatch, ModeLoopFoldsItsLogLines) {
  msdostest::Rig rig;
  // The jump ends at 0107h and its displacement F9h is -7, which leads back to 0100h.
  prepare({0xB8, 0x03, 0x00, 0xCD, 0x10, 0xEB, 0xF9});
  msdos_wr16(4 * 0x10, 0);
  msdos_wr16(4 * 0x10 + 2, 0x0650);
  m.mem[0x6500] = 0xCF;  // IRET
  m.ports[0x3B8] = 0x02;
  const int mark = log_count();
  for (int b = 0; b < 3; ++b) msdos_run();
  // 16,384 mode calls and one "mem update" make 16,385 for each batch.
  EXPECT_EQ(log_count(), mark + 3 * 16385);
  EXPECT_EQ(testsup::log_lines_since(mark).size(), 3u * 16385);
  char lines[6][log_line_max];
  ASSERT_EQ(log_copy_newest(0, 6, lines), 6);
  // The "mem update" line separates the runs, so repeats fold within a batch and not across
  // batches.
  for (int i = 0; i < 6; ++i) EXPECT_STREQ(lines[i], i % 2 ? "mode: 3 (repeated 16384 times)" : "mem update") << i;
}

// Host function 0 in a loop of 300 calls, then a far jump to 0000:0000 ends the batch. The
// standard output is a packet socket here, so each write arrives as one packet: the batch's
// bytes come in one.
TEST(MsdosBatch, HostOutputGoesOutOnceABatch) {
  msdostest::Rig rig;
  // 012Ch is 300. The loop instruction ends at 0109h, and FAh, -6, leads back to the host call at
  // 0103h.
  prepare({0xB9, 0x2C, 0x01,                   // MOV CX, 300
           0x0F, 0x00,                         // host 0: AL out
           0xFE, 0xC0,                         // INC AL
           0xE2, 0xFA,                         // LOOP back to the host call
           0xEA, 0x00, 0x00, 0x00, 0x00});     // JMP 0000:0000
  int sv[2];
  // This socket type keeps the boundaries between writes, which a pipe would lose. Non-blocking
  // ends keep the test from hanging.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, sv), 0);
  // Text still buffered by the test program must go to the real output before descriptor 1 is
  // replaced.
  std::fflush(stdout);
  const int saved = ::dup(1);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(::dup2(sv[0], 1), 1);
  msdos_run();
  ::dup2(saved, 1);
  ::close(saved);
  ::close(sv[0]);
  std::vector<int> packets;
  std::string bytes;
  char buf[65536];
  // Stops at the first result that is not positive: an empty queue, an error or a closed peer.
  for (ssize_t n; (n = ::recv(sv[1], buf, sizeof buf, MSG_DONTWAIT)) > 0;) {
    packets.push_back(static_cast<int>(n));
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(sv[1]);
  EXPECT_EQ(R(MSDOS_CS), 0);
  EXPECT_EQ(packets, std::vector<int>{300});
  ASSERT_EQ(bytes.size(), 300u);
  // AL is a byte and wraps, so byte 256 is 0 again.
  for (int i = 0; i < 300; ++i) ASSERT_EQ(static_cast<uint8_t>(bytes[i]), i & 255) << i;
}

TEST(MsdosBatch, TrapOneInstructionAfterPopf) {
  msdostest::Rig rig;
  prepare({0x9D, 0x90, 0x90});
  // The word POPF will take from 4000:1000, with the trap flag alone set. The trap must wait until
  // the NOP at 0101h has run, so 0102h is pushed.
  msdos_wr16(0x41000, 0x0100);
  steps(1);
  EXPECT_EQ(R(MSDOS_CS), 0x1000);
  EXPECT_EQ(F(MSDOS_TF), 1);
  steps(1);
  expect_interrupt(1, 0x102);
}

TEST(MsdosBatch, FarJumpToZeroRestartsTheBios) {
  msdostest::Rig rig;
  prepare({0xEA, 0x00, 0x00, 0x00, 0x00});
  m.counter = 100;
  msdos_run();
  // The jump counts as one instruction and ends the batch at once. The restart itself shows only
  // in the runs that follow.
  EXPECT_EQ(m.counter, 101);
  EXPECT_EQ(R(MSDOS_CS), 0);
  EXPECT_EQ(m.ip, 0);
  msdos_run();
  EXPECT_EQ(m.counter, 0);
  msdos_run();
  EXPECT_NE(msdostest::page_text().find("Sormandelix PC BIOS 1.0"), std::string::npos);
}

TEST(MsdosKeys, InjectRules) {
  msdostest::Rig rig;
  msdos_key_inject('c', 0x2E, 1, 0);
  // Control reduces a letter to its low five bits: 63h & 1Fh = 3. The scan code is dropped.
  EXPECT_EQ(m.key_ascii, 3);
  EXPECT_EQ(m.key_scan, 0);
  msdos_key_inject('1', 0x02, 1, 0);
  // With control held, the digit 31h turns into F1h, again without a scan code.
  EXPECT_EQ(m.key_ascii, 0xF1);
  EXPECT_EQ(m.key_scan, 0);
  msdos_key_inject('x', 0x2D, 0, 1);
  EXPECT_EQ(m.key_ascii, 'x');
  EXPECT_EQ(m.key_scan, 0x2D);
  // Alt keeps character and scan code and is reported in the BIOS keyboard flag bytes: bit 3 at
  // 417h, and bit 1 at 418h for the left key.
  EXPECT_EQ(m.mem[0x417], 0x08);
  EXPECT_EQ(m.mem[0x418], 0x02);
  EXPECT_EQ(m.key_pending, 1);
}

TEST(MsdosKeys, QueueHandsOneKeyPerCall) {
  msdostest::Rig rig;
  msdos_key_queue_clear();
  // Five keys more than the queue holds. The first ones must survive and the surplus is dropped,
  // as the 'a' and 'b' below show.
  for (int i = 0; i < msdos_key_queue_max + 5; ++i) msdos_key_queue(static_cast<uint8_t>('a' + i % 26), 0, 0, 0);
  EXPECT_EQ(msdos_key_queued(), msdos_key_queue_max);
  msdos_key_hand_over();
  EXPECT_EQ(m.key_ascii, 'a');
  msdos_key_hand_over();
  EXPECT_EQ(m.key_ascii, 'b');
  EXPECT_EQ(msdos_key_queued(), msdos_key_queue_max - 2);
  msdos_key_queue_clear();
  EXPECT_EQ(msdos_key_queued(), 0);
}

TEST(MsdosPage, CellColoursAndCursor) {
  msdostest::Rig rig;
  gentest::SmallScreen sc(200, 80);
  // The two attributes differ in bit 7 alone and must paint the same colours: blue for background
  // 1 and yellow for foreground 14.
  const uint8_t attrs[2] = {0x1E, 0x9E};
  for (uint8_t a : attrs) {
    SCOPED_TRACE(a);
    std::memset(&m.mem[0xB8000], 0, 4000);
    m.mem[0xB8000] = 'A';
    m.mem[0xB8001] = a;
    m.mem[0xB8002] = ' ';
    m.mem[0xB8003] = a;
    m.cur_x = 3;
    m.cur_y = 1;
    msdos_paint(sc.frame.data());
    EXPECT_EQ(sc.at(16 + 8, 14), 0x0000AAu);  // the blank's background
    int lit = 0;
    for (int y = 0; y < 28; ++y)
      for (int x = 0; x < 16; ++x) {
        const uint32_t p = sc.at(x, y);
        // Only the two colours of the cell may appear, so glyph edges are not blended.
        EXPECT_TRUE(p == 0x0000AAu || p == 0xFFFF55u) << x << "," << y;
        lit += p == 0xFFFF55u;
      }
    EXPECT_GT(lit, 0);
    // The cursor bar: columns 16 x + 2 .. 16 x + 14 of rows 28 y + 26 .. 28 y + 28, no more.
    struct bar_pixel {
      int x, y;
      uint32_t want;
    };
    // The cursor is at column 3, row 1, so the bar covers x 50 to 62 and y 54 to 56, both ends
    // included. Its last row already belongs to the cell below.
    for (const bar_pixel& b : {bar_pixel{16 * 3 + 2, 28 + 26, 0xC0C0C0u}, bar_pixel{16 * 3 + 14, 28 + 28, 0xC0C0C0u},
                               bar_pixel{16 * 3 + 8, 28 + 27, 0xC0C0C0u}, bar_pixel{16 * 3 + 15, 28 + 27, 0u},
                               bar_pixel{16 * 3 + 1, 28 + 27, 0u}, bar_pixel{16 * 3 + 2, 28 + 25, 0u},
                               bar_pixel{16 * 3 + 14, 28 + 25, 0u}, bar_pixel{16 * 3 + 8, 28 + 29, 0u}})
      EXPECT_EQ(sc.at(b.x, b.y), b.want) << b.x << "," << b.y;
  }
  // A cursor far outside the page stays out of the frame.
  m.cur_x = 250;
  m.cur_y = 250;
  msdos_paint(sc.frame.data());
  // The frame's last word holds a marker, which an unclipped write over it would destroy.
  EXPECT_EQ(sc.frame.back(), 0xDEADBEEFu);
}

TEST(MsdosReset, MissingBiosRunsNothing) {
  msdostest::Rig rig(false);
  gentest::SmallScreen sc(64, 40);
  int32_t disk, floppy, bios;
  msdos_handles(&disk, &floppy, &bios);
  EXPECT_EQ(bios, -1);
  EXPECT_GE(disk, 0);
  EXPECT_GE(floppy, 0);
  msdos_render(sc.frame.data());
  // With no BIOS loaded the page is still painted: blank, with the cursor bar of cell 0,0 at x 2
  // to 14 and y 26 to 28.
  EXPECT_EQ(sc.at(2 + 0, 26), 0xC0C0C0u);
  EXPECT_EQ(sc.at(14, 28), 0xC0C0C0u);
  EXPECT_EQ(sc.at(1, 26), 0u);
  EXPECT_EQ(sc.at(20, 5), 0u);
}

TEST(MsdosReset, TableOutsideMemoryIsRefused) {
  msdostest::Rig rig;
  const int mark = log_count();
  // The directory follows the three-byte jump, four bytes per table, low word first. Entry 9
  // becomes 0010FFF0h, too near the top for its table to fit.
  msdos_wr16(msdos_bios_load + 3 + 4 * 9, 0xFFF0);
  msdos_wr16(msdos_bios_load + 5 + 4 * 9, 0x0010);
  EXPECT_EQ(msdos_tables_load(), 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "MS-DOS: bios table 9 outside memory"));
  set(MSDOS_CS, 0x1000);
  // With a nonzero CS:IP in place, the refused tables are what keeps the run from executing, so
  // the counter stands still.
  m.ip = 0x100;
  const uint16_t before = m.counter;
  msdos_run();
  EXPECT_EQ(m.counter, before);
}

TEST(MsdosReset, LogsAndReopens) {
  // Taken before the rig is built, since its construction writes the lines looked for below.
  const int mark = log_count();
  msdostest::Rig rig;
  EXPECT_TRUE(testsup::log_has_since(mark, "DL: 0 - hd.img"));
  int32_t disk, floppy, bios;
  msdos_handles(&disk, &floppy, &bios);
  EXPECT_GE(bios, 0);
  char line[96];
  std::snprintf(line, sizeof line, "bios: %d floppy: %d disk: %d (hd.img)", bios, floppy, disk);
  EXPECT_TRUE(testsup::log_has_since(mark, line));
  msdos_reset();
  int32_t d2, f2, b2;
  msdos_handles(&d2, &f2, &b2);
  // The last reset's handles were closed, so the numbers come back.
  EXPECT_EQ(d2, disk);
  // The system gives out the lowest free descriptor, so equal numbers mean that the old ones were
  // closed before the new were opened.
  EXPECT_EQ(b2, bios);
  EXPECT_EQ(R(MSDOS_AX), 20480);
  EXPECT_EQ(R(MSDOS_CX), 0);
}
}  // namespace

namespace {
// m.tables holds offsets into m.mem, so this reads what the loaded image has there. Table 51 is
// indexed by opcode, and its result in turn indexes tables 8, 14 and 18, hence the nested calls
// below.
uint8_t table(int t, int i) { return m.mem[m.tables[t] + static_cast<uint32_t>(i)]; }

TEST(MsdosTables, OurBiosLayout) {
  msdostest::Rig rig;
  ASSERT_TRUE(m.tables_ok);
  EXPECT_EQ(m.mem[msdos_bios_load], 0xE9);  // byte 0 jumps over the directory
  EXPECT_NE(table(51, 0xFE) & 4, 0);
  EXPECT_NE(table(51, 0xFF) & 4, 0);
  for (int op = 0x40; op < 0x50; ++op) EXPECT_EQ(table(51, op) & 4, 0) << op;
  EXPECT_EQ(table(14, table(51, 0xF6)), 21);
  EXPECT_EQ(table(14, table(51, 0xF7)), 21);
  EXPECT_EQ(table(14, table(51, 0x27)), 27);
  EXPECT_EQ(table(14, table(51, 0x2F)), 39);
  // The twelve decimal-adjust tables of each extra sit on their own addresses.
  for (int t = 26; t < 50; ++t)
    for (int u = 0; u < 52; ++u)
      if (u != t && m.tables[u] != 0) { EXPECT_NE(m.tables[t], m.tables[u]) << t << " " << u; }
  const int unserved[] = {0x60, 0x6F, 0x9B, 0xC0, 0xC1, 0xC8, 0xC9, 0xD8, 0xDF, 0xF0, 0xF1, 0xF4};
  for (int op : unserved) EXPECT_GT(table(8, table(51, op)), 48) << op;
  // Ids the interpreter sets itself.
  for (int id : {67, 76}) EXPECT_EQ(table(18, id), 0) << id;
  for (int id = 17; id <= 24; ++id) {
    EXPECT_EQ(table(18, id), 2);
    EXPECT_EQ(table(19, id), 0);
    EXPECT_EQ(table(20, id), 1);
  }
  // Jumps, calls, returns and interrupts: instructions that can load IP themselves.
  for (int op : {0xE8, 0xE9, 0xEA, 0xEB, 0xC2, 0xC3, 0xCA, 0xCB, 0xCF, 0x9A, 0xCC, 0xCD, 0xCE})
    EXPECT_EQ(table(18, table(51, op)), 0) << op;
  // Nothing of the image lies on the register words.
  for (int t = 0; t < msdos_table_count; ++t)
    if (m.tables[t]) { EXPECT_GE(m.tables[t], msdos_bios_load) << t; }
}

TEST(MsdosPanel, ResetButton) {
  msdostest::Rig rig;
  source_ctx c{};
  msdos_proc(SRC_MSG_BUILD_PANEL, &c);
  ASSERT_NE(c.panel1, nullptr);
  EXPECT_STREQ(c.panel1->title, "MS-DOS");
  EXPECT_EQ(c.panel2, nullptr);
  EXPECT_EQ(c.block_size, 1);
  EXPECT_NE(c.live_block, nullptr);
  // The button restarts the machine at F000:0100 over the memory it had.
  m.ip = 0x1234;
  m.mem[0xB8000] = 'x';
  m.mem[0x500] = 0x42;
  msdos_reset();
  EXPECT_EQ(m.ip, 0x0100);
  EXPECT_EQ(R(MSDOS_CS), 0xF000);
  // The reset clears the text page but leaves ordinary memory, such as the word at 0500h, alone.
  EXPECT_EQ(m.mem[0xB8000], 0);
  EXPECT_EQ(m.mem[0x500], 0x42);
  source_ctx h{};
  msdos_proc(SRC_MSG_RESET, &h);
  // The hold taken by the reset message must be given back by the close message, or it would
  // outlast its source.
  EXPECT_EQ(msdos_key_hold.load(), 1);
  msdos_proc(SRC_MSG_CLOSE, &h);
  EXPECT_EQ(msdos_key_hold.load(), 0);
  EXPECT_EQ(h.block_size, 1);
}
}  // namespace
