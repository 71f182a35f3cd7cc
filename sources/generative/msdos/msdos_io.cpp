// The emulated PC's peripherals: a flat port space with the few ports that react, the host
// services the BIOS reaches through opcode 0F, and the interrupt 10h hook that mirrors the
// BIOS's text output into the page the source draws.
#include <ctime>
#include <cstring>

#include "core/log.h"
#include "platform/plat_file.h"
#include "sources/generative/msdos/msdos_machine.h"

namespace {
msdos_state& m = msdos_machine;
constexpr uint32_t cursor_col = 0x49D, cursor_row = 0x49E;  // 0040:009D, 0040:009E
constexpr uint32_t page = 0xB8000;

// Host function 0's bytes wait here until the batch ends or the buffer fills: one write a
// byte would make a BIOS that prints in a loop cost a system call per instruction or two.
uint8_t out_bytes[4096];
uint32_t out_count = 0;

uint16_t io_port() { return m.extra == 0 ? static_cast<uint8_t>(m.data0) : msdos_reg16(MSDOS_DX); }
uint32_t bios_cursor() { return 80u * m.mem[cursor_row] + m.mem[cursor_col]; }
}  // namespace

void msdos_port_in() {
  m.ports[0x3DA] ^= 0x09;
  const uint16_t p = io_port();
  if (p == 0x3D5) {
    if (m.ports[0x3D4] == 0x0F) m.ports[0x3D5] = static_cast<uint8_t>(bios_cursor() & 0xFF);
    if (m.ports[0x3D4] == 0x0E) m.ports[0x3D5] = static_cast<uint8_t>(bios_cursor() >> 8);
  }
  const uint32_t old = m.w ? msdos_reg16(MSDOS_AX) : m.mem[msdos_regs];
  const uint32_t v = m.w ? m.ports[p] + 256u * m.ports[p + 1] : m.ports[p];
  if (m.w)
    msdos_set_reg16(MSDOS_AX, static_cast<uint16_t>(v));
  else
    m.mem[msdos_regs] = static_cast<uint8_t>(v);
  m.dst_v = old;
  m.src_v = m.res_v = v;
}

void msdos_port_out() {
  const uint16_t p = io_port();
  const uint8_t al = m.mem[msdos_regs], ah = m.mem[msdos_regs + 1];
  m.dst_v = m.w ? m.ports[p] + 256u * m.ports[p + 1] : m.ports[p];
  m.ports[p] = al;
  if (m.w) m.ports[p + 1] = ah;
  m.src_v = m.res_v = m.w ? al + 256u * ah : al;
  if (p == 0x3D5) {
    uint32_t q;
    if (m.ports[0x3D4] == 0x0F)
      q = (bios_cursor() & 0xFF00) + al;
    else if (m.ports[0x3D4] == 0x0E)
      q = (bios_cursor() & 0x00FF) + 256u * al;
    else
      return;
    const uint32_t row = (q / 80) % 256;
    m.mem[cursor_row] = static_cast<uint8_t>(row);
    m.mem[cursor_col] = static_cast<uint8_t>((q - 80 * row) % 256);
  }
}

void msdos_host_service() {
  switch (static_cast<uint8_t>(m.data0)) {
    case 0:
      out_bytes[out_count++] = m.mem[msdos_regs];
      if (out_count == sizeof out_bytes) msdos_host_flush();
      break;
    case 1: {
      const std::time_t now = std::time(nullptr);
      std::tm t{};
      localtime_r(&now, &t);
      const int32_t v[9] = {t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon,
                            t.tm_year, t.tm_wday, t.tm_yday, t.tm_isdst};
      const uint32_t a = 16u * msdos_reg16(MSDOS_ES) + msdos_reg16(MSDOS_BX);
      for (int32_t i = 0; i < 9; ++i)
        for (int32_t k = 0; k < 4; ++k)
          m.mem[a + 4 * i + k] = static_cast<uint8_t>(static_cast<uint32_t>(v[i]) >> (8 * k));
      break;
    }
    case 2:
    case 3: m.mem[msdos_regs] = 0; break;
    default: break;
  }
}

void msdos_host_flush() {
  // Nobody may read the standard output: what it refuses is dropped, as before.
  if (out_count) plat_write(1, out_bytes, out_count);
  out_count = 0;
}

void msdos_video_hook() {
  const uint8_t ah = m.mem[msdos_regs + 1], al = m.mem[msdos_regs];
  if (ah == 0x00) {
    log_msg("mode: %x", al);
  } else if (ah == 0x02) {
    m.cur_x = m.mem[msdos_regs + 4];  // DL
    m.cur_y = m.mem[msdos_regs + 5];  // DH
  } else if (ah == 0x0E) {
    uint8_t& x = m.cur_x;
    uint8_t& y = m.cur_y;
    if (al == 0x0D) x = 0;
    if (al == 0x0A) ++y;
    if (al == 0x08) {
      if (x > 0) --x;
      m.mem[page + 2 * (80u * y + x)] = 0x20;
    }
    if (al == 0x09) x = static_cast<uint8_t>(x + 4);
    if (al >= 0x1F) {
      m.mem[page + 2 * (80u * y + x)] = al;
      x = static_cast<uint8_t>((x + 1) % 80);
      if (x == 0) ++y;
    }
    if (y == 25) {
      std::memmove(&m.mem[page], &m.mem[page + 160], 25 * 160);
      for (uint32_t i = 0; i < 80; ++i) {
        m.mem[page + 24 * 160 + 2 * i] = 0x20;
        m.mem[page + 24 * 160 + 2 * i + 1] = 0x07;
      }
      y = 24;
    }
  }
}
