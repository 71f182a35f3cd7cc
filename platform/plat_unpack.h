// How far a compressed Flash movie ("CWS": zlib, "ZWS": LZMA) really unpacks, counted without
// keeping what it unpacks to: its header's length is a claim the stream need not keep.
#pragma once
#include <cstddef>
#include <cstdint>

// The whole movie's length once unpacked (the 8 bytes of its header and the unpacked body),
// counted only up to `limit`: a stream that goes on gives limit + 1. A stream that breaks off
// counts what came before. -1: not a compressed movie, or its coder can't start (an LZMA
// dictionary larger than the unpacking may use, for one).
int64_t plat_swf_unpacked_length(const uint8_t* file, size_t n, int64_t limit);
