// The pool's eight render-ring frames (frame_mix) wait for the ring's first user and leave with
// its last: most of a show never replays a frame, and at 3840 x 2160 they are a quarter of a GB.
#pragma once

// Makes the ring slots still empty (zero-filled, counted and freed with the pool); nothing
// before the pool exists. Engine thread only, while no row renders.
void frame_ring_alloc();
// Gives the ring's frames back to the system (their slots empty; frames the pool did not make
// stay); a later user makes them anew. Engine thread only, while no row renders.
void frame_ring_free();
