// Frame bodies of the region, map and push cross-fade modes, apart from the procedures that
// fetch their inputs: each works on frames of w x h 32-bit pixels (row stride w), writes into
// `a` (or `work`) and only reads `b`. Random choices draw from eng_rand on the calling thread.
// Outlines are opaque one-pixel lines in `colour` (r << 16 | g << 8 | b, fourth byte 0),
// clipped to the frame. Positions are 1..254 here; the procedures handle the ends.
#pragma once
#include <cstdint>

// Stripe height from the parameter text: decimal with leading blanks and a sign, 0 or no
// number gives 1; the result is clamped to 1..h so a negative or huge height stays usable.
int32_t xfade_stripe_height(const char* param, int32_t h);

void xfade_stripe_body(uint32_t* a, const uint32_t* b, int32_t w, int32_t h, int32_t p,
                       int32_t stripe_h, int32_t outline, uint32_t colour);
void xfade_fatstripe_body(uint32_t* a, const uint32_t* b, int32_t w, int32_t h, int32_t p);
void xfade_1hstripe_body(uint32_t* a, const uint32_t* b, int32_t w, int32_t h, int32_t p,
                         int32_t outline, uint32_t colour);
void xfade_1vstripe_body(uint32_t* a, const uint32_t* b, int32_t w, int32_t h, int32_t p,
                         int32_t outline, uint32_t colour);
void xfade_hstripes_body(uint32_t* a, const uint32_t* b, int32_t w, int32_t h, int32_t p,
                         int32_t outline, uint32_t colour);
void xfade_vstripes_body(uint32_t* a, const uint32_t* b, int32_t w, int32_t h, int32_t p,
                         int32_t outline, uint32_t colour);
// The mouse is clamped into the frame first.
void xfade_movebox_body(uint32_t* a, const uint32_t* b, int32_t w, int32_t h, int32_t p,
                        int32_t mx, int32_t my, int32_t outline, uint32_t colour);

// Flags of the map levels that show B at position p and rotation r: the p + 1 levels
// r - 1, r - 2, ... counted downwards modulo 256.
void xfade_map_flags(uint8_t flags[256], int32_t p, int32_t r);
// Rim on interior pixels touching a flagged level (when outline), then B wherever flagged.
// The reference walks the flag table; the fast version tests the wrapping window directly.
void xfade_map_body(uint32_t* a, const uint32_t* b, const uint8_t* map, int32_t w, int32_t h,
                    int32_t p, int32_t r, int32_t outline, uint32_t colour);
void xfade_map_body_ref(uint32_t* a, const uint32_t* b, const uint8_t* map, int32_t w,
                        int32_t h, int32_t p, int32_t r, int32_t outline, uint32_t colour);

// Opacity of every map level: the saw (mapalfa) or mirrored triangle (mapalfarot) of the
// rotation, slid by the position.
void xfade_mapalfa_table(uint8_t alpha[256], int32_t p, int32_t r, int32_t mirrored);

// Push bodies: the result goes to `work` (p 0..255 all allowed).
void xfade_shift1_body(uint32_t* work, const uint32_t* a, const uint32_t* b, int32_t w,
                       int32_t h, int32_t p);
void xfade_shift2_body(uint32_t* work, const uint32_t* a, const uint32_t* b, int32_t w,
                       int32_t h, int32_t p);
