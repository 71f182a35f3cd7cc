// The pool's eight render-ring frames (frame_mix) wait for the ring's first user: most shows
// never replay a frame, and at 3840 x 2160 they are a quarter of a GB.
#pragma once

// Makes the ring slots still empty (zero-filled, counted and freed with the pool); nothing
// before the pool exists. Engine thread only, while no row renders.
void frame_ring_alloc();
