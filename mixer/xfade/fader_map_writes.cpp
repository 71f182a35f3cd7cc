/*
 * Sends a row's map write to one of two places, chosen by writes_held: straight into the map's own
 * pixels, or into the slot's private plane, which closing the hold copies over the map. Begin
 * moves a slot to direct or writing, and end turns writing into kept. Every begin needs its end,
 * or a held plane never reaches the map.
 */
#include "mixer/xfade/fader_map_writes.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "core/mem.h"
#include "mixer/xfade/fader_maps.h"

namespace {
enum class slot_state : uint8_t { idle, direct, writing, kept };

struct write_slot {
  std::vector<uint8_t> plane;
  int32_t index = -1;
  slot_state state = slot_state::idle;
  bool thumb = false;
};

write_slot write_slots[fader_map_slot_count];
// Set by the engine thread before the workers are released and cleared after they are done.
std::atomic<uint8_t> writes_held{0};

size_t plane_bytes() { return static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height); }

uint8_t* covering_plane(int32_t index) {
  const fader_map_entry* e = fader_map_get(index);
  if (!e || !e->picture.pixels || e->picture.kind != 1 || e->picture.width != screen_width ||
      e->picture.height < screen_height)
    return nullptr;
  return e->picture.pixels;
}

bool slot_in_range(int slot) { return slot >= 0 && slot < fader_map_slot_count; }
}  // namespace

uint8_t* fader_map_write_begin(int slot, int32_t index) {
  if (!slot_in_range(slot)) return nullptr;
  uint8_t* own = covering_plane(index);
  if (!own) return nullptr;
  write_slot& s = write_slots[slot];
  s.index = index;
  if (!writes_held.load(std::memory_order_acquire)) {
    s.state = slot_state::direct;
    return own;
  }
  // One write per slot and pass is kept; a second one in the same pass replaces it.
  s.plane.resize(plane_bytes());
  s.state = slot_state::writing;
  // Nothing is copied in from the map: the plane holds zeros or the slot's earlier bytes, so the
  // writer must fill every pixel.
  return s.plane.data();
}

void fader_map_write_end(int slot, bool thumb) {
  if (!slot_in_range(slot)) return;
  write_slot& s = write_slots[slot];
  if (s.state == slot_state::direct) {
    s.state = slot_state::idle;
    if (thumb && fader_map_get(s.index)) fader_map_thumb_redraw(fader_maps[s.index]);
  } else if (s.state == slot_state::writing) {
    s.state = slot_state::kept;
    s.thumb = thumb;
  }
}

const uint8_t* fader_map_read_plane(int slot, int32_t index) {
  if (slot_in_range(slot) && write_slots[slot].state == slot_state::kept && write_slots[slot].index == index &&
      writes_held.load(std::memory_order_acquire) && covering_plane(index))
    return write_slots[slot].plane.data();
  return covering_plane(index);
}

void fader_map_writes_hold(int on) {
  if (on) {
    writes_held.store(1, std::memory_order_release);
    return;
  }
  writes_held.store(0, std::memory_order_release);
  // Slot order settles clashes: if row 1 (slot 1) and stage 0 (slot 5) both kept map 3, the
  // stage's plane goes in last and stays.
  for (write_slot& s : write_slots) {
    const bool kept = s.state == slot_state::kept;
    s.state = slot_state::idle;  // a write begun and never ended is dropped
    if (!kept) continue;
    uint8_t* to = covering_plane(s.index);
    // The map is looked up again, and a write whose map no longer covers the screen is dropped.
    if (!to || s.plane.size() != plane_bytes()) continue;
    std::memcpy(to, s.plane.data(), s.plane.size());
    if (s.thumb) fader_map_thumb_redraw(fader_maps[s.index]);
  }
}

void fader_map_writes_release() {
  writes_held.store(0, std::memory_order_release);
  // Assigning a fresh slot gives the plane's memory back, which clear() on the vector would not.
  for (write_slot& s : write_slots) s = write_slot{};
}
