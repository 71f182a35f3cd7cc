// The emulated 8086 real-mode PC behind the "ms-dos" source: memory with the register file
// inside it, a decoder driven by the BIOS image's tables, the instruction classes, the ports
// that react, the host services and the text-mode hook.
#pragma once
#include <cstdint>

constexpr uint32_t msdos_mem_size = 0x10FFF0;  // segment x 16 + offset, no wrap at 1 MB
// Word reads past an operand, far pointers (EA + 2) and the 36 bytes of the time service at
// the last address stay inside the block.
constexpr uint32_t msdos_mem_slack = 64;
constexpr uint32_t msdos_regs = 0xF0000;       // register file at F000:0000
constexpr uint32_t msdos_bios_load = 0xF0100;  // BIOS image at F000:0100
constexpr uint32_t msdos_bios_max = 0xFF00;
constexpr int32_t msdos_table_count = 52;
constexpr int32_t msdos_tick_period = 4095;

// Register indices of the 16-bit register file.
enum msdos_reg : uint8_t {
  MSDOS_AX, MSDOS_CX, MSDOS_DX, MSDOS_BX, MSDOS_SP, MSDOS_BP, MSDOS_SI, MSDOS_DI,
  MSDOS_ES, MSDOS_CS, MSDOS_SS, MSDOS_DS, MSDOS_ZERO, MSDOS_SCRATCH
};
// Flag bytes at register-file bytes 40..48.
enum msdos_flag : uint8_t {
  MSDOS_CF = 40, MSDOS_PF, MSDOS_AF, MSDOS_ZF, MSDOS_SF, MSDOS_TF, MSDOS_IF, MSDOS_DF, MSDOS_OF
};

struct msdos_state {
  uint8_t mem[msdos_mem_size + msdos_mem_slack];
  uint8_t ports[65536 + 2];
  uint16_t ip;
  // Decode fields of the current instruction.
  uint8_t opcode, w, d, reg4, mod, reg, rm;
  int16_t data0, data1, data2, far_seg;
  uint8_t id, cls, extra;
  uint32_t rm_addr, dst_addr, src_addr;
  // Last operation, read by the end-of-instruction step.
  uint32_t dst_v, src_v, res_v;
  uint8_t seg_index, seg_count, rep_count, rep_mode;
  uint16_t counter;
  uint8_t trap;
  uint32_t op_ptr;
  // Table addresses from the BIOS directory, checked at reset.
  uint32_t tables[msdos_table_count];
  uint8_t tables_ok;
  // Host side: the cursor the video hook moves and the key slot the timer tick empties.
  uint8_t cur_x, cur_y;
  uint8_t key_ascii, key_scan, key_pending;
};

extern msdos_state msdos_machine;

// Checks the BIOS table directory and takes the table addresses; logs and refuses a table
// that would reach outside memory. Returns 1 when the machine may run.
int msdos_tables_load();
// One batch: instructions until the counter wraps or CS:IP reaches 0000:0000; then the host's
// output goes out.
void msdos_run();
// One instruction with its end step; returns 1 when the batch ends after it.
int msdos_step();
void msdos_interrupt(uint8_t n);
uint16_t msdos_flags_pack();
void msdos_flags_unpack(uint16_t v);
void msdos_push(uint16_t v);
uint16_t msdos_pop();

// Ports, host services and the interrupt 10h hook.
void msdos_port_in();
void msdos_port_out();
void msdos_host_service();
// Writes what host function 0 gathered to the standard output; the batch's end calls it.
void msdos_host_flush();
void msdos_video_hook();

inline uint16_t msdos_rd16(uint32_t a) {
  return static_cast<uint16_t>(msdos_machine.mem[a] | (msdos_machine.mem[a + 1] << 8));
}
inline void msdos_wr16(uint32_t a, uint16_t v) {
  msdos_machine.mem[a] = static_cast<uint8_t>(v);
  msdos_machine.mem[a + 1] = static_cast<uint8_t>(v >> 8);
}
inline uint16_t msdos_reg16(int32_t i) { return msdos_rd16(msdos_regs + 2 * static_cast<uint32_t>(i)); }
inline void msdos_set_reg16(int32_t i, uint16_t v) { msdos_wr16(msdos_regs + 2 * static_cast<uint32_t>(i), v); }
inline uint8_t& msdos_flag_ref(int32_t f) { return msdos_machine.mem[msdos_regs + static_cast<uint32_t>(f)]; }
