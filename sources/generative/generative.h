// Generative sources as the engine shell sees them.
#pragma once
#include <cstdint>

// Hands one key press to the emulated keyboard (character 0 for keys without one).
void msdos_key_inject(uint8_t ch, uint8_t scan, uint8_t ctrl, uint8_t alt);
// Key presses handed over so far (the emulated keyboard's buffer fill), for tests.
int32_t msdos_key_count();
