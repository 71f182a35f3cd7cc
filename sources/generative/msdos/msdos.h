// The "ms-dos" source: an emulated 8086 PC that boots our BIOS and shows its 80 x 25 colour
// text page; while a row holds it, it takes the keyboard.
#pragma once
#include <cstdint>

#include "sources/host/source_host.h"

constexpr int32_t msdos_cols = 80;
constexpr int32_t msdos_rows = 25;

int msdos_proc(int32_t msg, source_ctx* ctx);
// Opens the files (regular files only), loads the BIOS at F000:0100 and restarts the machine
// there.
void msdos_reset();
// One batch, then the page into the frame (screen_width x screen_height).
void msdos_render(uint32_t* frame);
// The page, cells and cursor bar without running the machine.
void msdos_paint(uint32_t* frame);
// Handles of the last reset (-1 when the open failed): hard disk, floppy, BIOS.
void msdos_handles(int32_t* disk, int32_t* floppy, int32_t* bios);
