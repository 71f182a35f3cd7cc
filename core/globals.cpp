/*
 * Holds the process-wide run flags, which start as running but not ready.
 */
#include "core/globals.h"

std::atomic<int32_t> eng_state{0};
std::atomic<uint8_t> eng_ready{0};
uint8_t gui_present = 0;
const char* const app_version = "0.1.0-linux";
