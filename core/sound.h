// Sound slots: numbered music players that the engine opens, starts, stops and seeks; decoding
// and output belong to the platform. Slot 0 plays "music", slot 7 the timeline's soundtrack.
#pragma once
#include <cstdint>

struct plat_audio_stream;

constexpr int snd_slot_count = 68;
constexpr int snd_name_max = 260;  // a file name with its terminator must fit

struct snd_slot {
  int32_t open;                 // the slot holds a playable stream
  plat_audio_stream* stream;    // the platform's player
};

extern snd_slot snd_slots[snd_slot_count];
extern int32_t snd_initialised;

// Once per process: clears the slots. Later calls do nothing.
void snd_init();
// 0 when the file is open in the slot (stopped), 1 on any failure (the slot is then closed).
// A relative name is found in the data pack, then in "dat/", then as given; an absolute one
// as given. The reason of a failure is logged; the caller logs its own line too.
int snd_open(int32_t slot, const char* name);
void snd_play(int32_t slot);
void snd_stop(int32_t slot);  // the slot stays open and can be played again
void snd_seek(int32_t slot, double seconds);
// Where the last seek of an open slot went, in seconds (0 after opening).
double snd_last_seek(int32_t slot);
void snd_release_all();
// The slot's clock position in seconds: 0 after opening, set by a seek, held while stopped;
// while playing it advances once a frame in snd_spectrum_update (by the fixed step under
// export and "fps25", else by the timer's progress). Seeks of the engine clock leave it.
double snd_position(int32_t slot);
// The same as a frame index at the analysis rate (44.1 kHz): the spectrum's samples end there.
int64_t snd_position_frame(int32_t slot);
// True while the slot is open and playing.
bool snd_playing(int32_t slot);

// Once per frame on the engine thread, after the clock: advances the playing slots' clocks and
// fills all of `sound_spectrum` from the 2,048 samples ending at their positions, mixed as the
// device mixes them, decoded apart from playback (so an export gives the same spectrum on
// every run). Zeros when nothing plays, past the end and for silence.
void snd_spectrum_update();
