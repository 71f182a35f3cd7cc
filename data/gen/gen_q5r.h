// The q5r source's event table: a show of about three minutes of our own making.
#pragma once
#include <string>

#include "data/gen/gen_writers.h"

// 11,677 records of six little-endian 32-bit fields (time, slot, launch, active, param, size)
// in ascending time; the show is padded with far-future records on slot 0.
bytes gen_q5r_table();
bool gen_q5r(const std::string& pack_dir);
