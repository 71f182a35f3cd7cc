// The .cmb text: four header lines ("$combo_name", "$combo_desc", "$combo_pos",
// "$combo_icon"), then a stage's settings lines, each ended by CR LF.
#pragma once
#include <cstdint>
#include <string>

#include "posteffects/combo/combo.h"

constexpr int32_t combo_line_size = 128;  // lines of up to 127 characters; longer ones go on
constexpr int32_t combo_pos_free = -1;

struct combo_header {
  char name[combo_text_size];  // upper case
  char description[combo_text_size];
  char icon[combo_line_size];  // relative to the combos folder; empty: none
  int32_t pos;                 // requested row, or combo_pos_free
};

// Reads a whole file's text: header lines fill h, every settings line goes to `line` in file
// order. Comments ("#", ";") and empty lines are skipped; a byte 0x0F ends the text.
using combo_line_fn = void (*)(void* ctx, const char* line);
void combo_read_text(const char* text, int32_t size, combo_header* h, combo_line_fn line, void* ctx);

// The file's text for a header and a block (settings lines as the chain writes them).
std::string combo_write_text(const combo_header& h, const pe_settings& block);
