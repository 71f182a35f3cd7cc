// Generative sources as the engine shell sees them.
#pragma once
#include <atomic>
#include <cstdint>

// 1 while a mixer row holds the "ms-dos" source: the key drain hands keys to the emulated
// keyboard and to nothing else.
extern std::atomic<uint8_t> msdos_key_hold;
constexpr int32_t msdos_key_queue_max = 128;

// Puts one key press in the emulated keyboard's slot (a key still pending is overwritten).
void msdos_key_inject(uint8_t ascii, uint8_t scan, uint8_t ctrl, uint8_t alt);
// Queues a translated key press (up to msdos_key_queue_max; more are dropped).
void msdos_key_queue(uint8_t ascii, uint8_t scan, uint8_t ctrl, uint8_t alt);
// Once per frame: hands the oldest queued key to the emulated keyboard.
void msdos_key_hand_over();
// Keys waiting in the queue.
int32_t msdos_key_queued();
// Empties the queue (the source let go of the keyboard).
void msdos_key_queue_clear();
