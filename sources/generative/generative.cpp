#include "sources/generative/generative.h"

#include "sources/generative/msdos/msdos.h"

std::atomic<uint8_t> msdos_key_hold{0};

namespace {
struct queued_key {
  uint8_t ascii, scan, ctrl, alt;
};
queued_key queue[msdos_key_queue_max];
int32_t queue_head = 0, queue_count = 0;
}  // namespace

// The queue lives on the engine thread: the drain fills it and hands one key per frame on.
void msdos_key_queue(uint8_t ascii, uint8_t scan, uint8_t ctrl, uint8_t alt) {
  if (queue_count >= msdos_key_queue_max) return;
  queue[(queue_head + queue_count) % msdos_key_queue_max] = {ascii, scan, ctrl, alt};
  ++queue_count;
}

void msdos_key_hand_over() {
  if (queue_count == 0) return;
  const queued_key k = queue[queue_head];
  queue_head = (queue_head + 1) % msdos_key_queue_max;
  --queue_count;
  msdos_key_inject(k.ascii, k.scan, k.ctrl, k.alt);
}

int32_t msdos_key_queued() { return queue_count; }

void msdos_key_queue_clear() {
  queue_head = 0;
  queue_count = 0;
}
