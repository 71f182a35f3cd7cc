/*
 * Connects the emulated PC to its host: it opens the disk and BIOS images, sets up the start
 * state, draws text memory and turns keys into pending input. The host enters through msdos_proc,
 * where the init message resets the machine and a render message runs one batch and then paints
 * the result. All of it works on the shared msdos_machine, whose registers and text page lie in
 * the same memory array, while the three file handles are kept here. A reset has to load the BIOS
 * before it reads the decoding tables, since their addresses come from the loaded image.
 */
#include "sources/generative/msdos/msdos.h"

#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "core/mem.h"
#include "gfx/raster.h"
#include "gui/gui_font.h"
#include "gui/gui_widgets.h"
#include "gui/gui_window.h"
#include "platform/plat_file.h"
#include "sources/generative/generative.h"
#include "sources/generative/msdos/msdos_machine.h"

namespace {
// Eight entries suffice because the painter masks the background to three bits.
const uint8_t background[8][3] = {{0, 0, 0},     {0, 0, 170},   {0, 170, 0},  {0, 170, 170},
                                  {170, 0, 0},   {170, 0, 170}, {170, 85, 0}, {170, 170, 170}};
const uint32_t glyph_colour[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
const uint8_t cursor_colour[3] = {192, 192, 192};
constexpr uint32_t page = 0xB8000;

uint8_t block = 0;
int32_t disk_handle = -1, floppy_handle = -1, bios_handle = -1;
gui_window panel{};
gui_w_button reset_button{"reset", msdos_reset, ""};

// Read-only: the machine never writes its files, and no handle outlives the next reset.
// Regular files only: a FIFO would hold the engine thread in the open, and a folder has no
// bytes to give.
int32_t open_file(const char* name) {
  plat_file_kind kind = plat_kind_missing;
  return plat_open_read_regular(name, &kind);
}
// The handle is set to -1, so closing it again does nothing.
void close_file(int32_t* h) {
  if (*h >= 0) plat_close(*h);
  *h = -1;
}

// 512-byte sectors, held at the largest count the BIOS's 32-bit word pair takes.
uint32_t disk_sectors(int32_t h) {
  const int64_t len = h >= 0 ? plat_file_size_fd(h) : 0;
  // A partial last sector is dropped: 1,048,576 bytes give 2048 sectors, and 1,000 bytes give 1. A
  // missing file gives 0.
  return len > 0 ? static_cast<uint32_t>(std::min<int64_t>(len >> 9, UINT32_MAX)) : 0;
}
}  // namespace

void msdos_handles(int32_t* disk, int32_t* floppy, int32_t* bios) {
  *disk = disk_handle;
  *floppy = floppy_handle;
  *bios = bios_handle;
}

void msdos_reset() {
  msdos_state& m = msdos_machine;
  msdos_set_reg16(MSDOS_CS, 0xF000);
  m.mem[msdos_regs + 4] = 0;  // DL: boot from the first disk
  log_msg("DL: %x - %s", 0, "hd.img");
  close_file(&disk_handle);
  close_file(&floppy_handle);
  close_file(&bios_handle);
  disk_handle = open_file("hd.img");
  floppy_handle = open_file("Dos6.22.img");
  bios_handle = open_file("bios");
  log_msg("bios: %d floppy: %d disk: %d (%s)", bios_handle, floppy_handle, disk_handle, "hd.img");
  const uint32_t sectors = disk_sectors(disk_handle);
  // The count is split into AX (low) and CX (high) for the BIOS: 100,000 sectors is 0x186A0, so AX
  // = 0x86A0 and CX = 1.
  msdos_set_reg16(MSDOS_AX, static_cast<uint16_t>(sectors));
  msdos_set_reg16(MSDOS_CX, static_cast<uint16_t>(sectors >> 16));
  m.ip = 0x0100;
  // If the open failed, memory keeps its earlier contents and the table load below reads those.
  if (bios_handle >= 0) plat_read(bios_handle, &m.mem[msdos_bios_load], msdos_bios_max);
  std::memset(&m.mem[page], 0, msdos_cols * msdos_rows * 2);
  msdos_tables_load();
}

void msdos_paint(uint32_t* frame) {
  const msdos_state& m = msdos_machine;
  gfx_clear(frame);
  const size_t bytes = static_cast<size_t>(std::max(screen_width, 0)) * static_cast<size_t>(std::max(screen_height, 0)) * 4;
  // Machine memory is copied as raw pixels first, so on a screen larger than the 1280 x 700 text
  // area it shows around the text. The smaller of both sizes bounds the copy.
  std::memcpy(frame, m.mem, std::min<size_t>(bytes, msdos_mem_size));
  for (int32_t r = 0; r < msdos_rows; ++r)
    for (int32_t c = 0; c < msdos_cols; ++c) {
      // A cell is a character byte followed by its attribute. Attribute 0x1F means background 1
      // and glyph colour 15; bit 7 has no effect.
      const uint8_t ch = m.mem[page + 2 * (80 * r + c)], a = m.mem[page + 2 * (80 * r + c) + 1];
      gfx_fill_rect(frame, 16 * c, 28 * r, 16 * c + 16, 28 * r + 28, background[(a >> 4) & 7]);
      gui_glyph_2x(frame, static_cast<uint16_t>(16 * c), static_cast<uint16_t>(28 * r), 5, ch, glyph_colour[a & 15]);
    }
  const int32_t x = m.cur_x, y = m.cur_y;
  gfx_fill_rect(frame, 16 * x + 2, 28 * y + 26, 16 * x + 14, 28 * y + 28, cursor_colour);
}

void msdos_render(uint32_t* frame) {
  msdos_run();
  msdos_paint(frame);
}

// Holds one key, so a second one replaces a key that end_step has not delivered yet. Alt wins when
// both modifiers are set.
void msdos_key_inject(uint8_t ascii, uint8_t scan, uint8_t ctrl, uint8_t alt) {
  msdos_state& m = msdos_machine;
  if (alt) {
    m.mem[0x417] = 0x08;
    m.mem[0x418] = 0x02;
  } else if (ctrl) {
    // Both letter cases give the same control code: 99 - 96 and 67 - 64 are both 3.
    ascii = static_cast<uint8_t>(ascii >= 97 ? ascii - 96 : ascii - 64);
    scan = 0;
  }
  m.key_ascii = ascii;
  m.key_scan = scan;
  m.key_pending = 1;
}

int msdos_proc(int32_t msg, source_ctx* ctx) {
  // Just the low byte selects the message.
  switch (msg & 255) {
    case SRC_MSG_INIT: msdos_reset(); break;
    case SRC_MSG_RESET: msdos_key_hold.store(1); break;
    case SRC_MSG_RENDER:
      if (ctx && ctx->frame && *ctx->frame) {
        msdos_render(*ctx->frame);
      }
      break;
    case SRC_MSG_CLOSE:
      msdos_key_hold.store(0);
      msdos_key_queue_clear();
      break;
    case SRC_MSG_BUILD_PANEL:
      gui_window_create(&panel, "MS-DOS", 0, 0, 0, 0);
      gui_window_add(&panel, 0, 0, &reset_button, GUI_W_BUTTON);
      if (ctx) ctx->panel1 = &panel;
      gui_window_create_widgets(&panel);
      break;
    default: break;
  }
  // Done for each message, including those without a case above.
  if (ctx) {
    ctx->live_block = &block;
    ctx->block_size = 1;
  }
  return 0;
}
