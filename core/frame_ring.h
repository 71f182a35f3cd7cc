// The pool's eight render-ring frames (frame_mix) wait for the ring's first user: most shows
// never replay a frame, and at 3840 x 2160 they are a quarter of a GB. Once made they stay for
// the run (the mixer never frees them while it plays): making them again each time a row takes
// the source back would stall that frame.
#pragma once

// Makes the ring slots still empty (zero-filled, counted and freed with the pool); nothing
// before the pool exists. Engine thread only, while no row renders.
void frame_ring_alloc();
// Gives the ring's frames back to the system (their slots empty; frames the pool did not make
// stay); a later frame_ring_alloc makes them anew. Engine thread only, while no row renders.
void frame_ring_free();
