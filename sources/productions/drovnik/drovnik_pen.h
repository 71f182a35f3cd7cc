// Where drovnik's item pass draws: straight into the frame, one primitive at a time (the plain
// path, drovnik_pen_ref), or into a list of primitives that row bands replay, each band under
// its own row window, so the threads of a render pass with no row left share the picture. Every
// colour drovnik draws is a grey, kept as one level byte.
#pragma once
#include <cstdint>
#include <vector>

struct drovnik_cmd {
  int32_t x0, y0, x1, y1, x2, y2;
  uint8_t kind, level, opacity, flag;
};

class drovnik_pen {
 public:
  // list null: draws at once into frame, triangles through the edge tables of `slot`.
  drovnik_pen(uint32_t* frame, int32_t slot, std::vector<drovnik_cmd>* list) : frame_(frame), slot_(slot), list_(list) {}

  void line_aa(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t level, int32_t opacity, int32_t skip);
  // line_aa with skip 1 between each pair of neighbouring points (x, y) of `xy`, in order, the
  // segment from point i at levels[i]. Straight into the frame with no slot, in one path walk.
  void line_aa_path(const int32_t* xy, const int32_t* levels, int32_t points, int32_t opacity);
  // The plain pen: straight into the frame through the edge tables of a slot.
  bool plain() const { return !list_ && slot_ >= 0; }
  void line_aa_step(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step, int32_t level, int32_t opacity,
                    int32_t skip);
  void line_step(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step, int32_t level);
  void tri(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t level);
  void disc_aa(int32_t cx, int32_t cy, int32_t r, int32_t level, int32_t opacity);
  void ring_aa(int32_t cx, int32_t cy, int32_t r, int32_t level, int32_t opacity);
  void ring_alpha(int32_t cx, int32_t cy, int32_t r, int32_t level, int32_t opacity);
  // Adds `overlay` (a whole frame) at level 128, as mix_add_frames over the frame.
  void overlay(const uint32_t* overlay);

 private:
  void put(const drovnik_cmd& c);
  uint32_t* frame_;
  int32_t slot_;
  std::vector<drovnik_cmd>* list_;
};

// Clears rows y0 .. y1 - 1 of the frame and draws the lists' primitives in order there; rows
// outside are not touched. `overlay` is the frame that overlay entries add.
void drovnik_replay_rows(uint32_t* frame, const std::vector<drovnik_cmd>* const* lists, int32_t count,
                         const uint32_t* overlay, int32_t y0, int32_t y1);
// The same over the whole frame in row bands (core/bands.h): idle threads of a render pass
// take bands; the picture does not depend on which thread drew what.
void drovnik_replay(uint32_t* frame, const std::vector<drovnik_cmd>* const* lists, int32_t count,
                    const uint32_t* overlay);

// A shared replay's bands of rows, and for one list the primitives (by place in the list) that
// may reach each band, in list order: a band then looks only at its own primitives.
constexpr int32_t drovnik_replay_bands = 16;
struct drovnik_bins {
  std::vector<int32_t> band[drovnik_replay_bands];
};
// The list's primitives sorted into the bands of a screen_height frame.
void drovnik_bin(const std::vector<drovnik_cmd>& list, drovnik_bins* bins);
// drovnik_replay in drovnik_replay_bands bands, each drawing the primitives of its bins (bins[l]
// made from lists[l]); the same frame.
void drovnik_replay_bins(uint32_t* frame, const std::vector<drovnik_cmd>* const* lists,
                         const drovnik_bins* const* bins, int32_t count, const uint32_t* overlay);
