// Render order of the sources whose render writes state shared by every row showing them
// (an emulated machine, a shared canvas): within the render workers' pass their rows render
// one at a time, lowest row first, so a frame never depends on which thread got there first.
#pragma once
#include <cstdint>

// Kind flag of such a source in its table row (source_entry::kind).
constexpr uint8_t src_kind_shared_render = 16;

// While the workers' pass is open (render modes 2 and 4: src_defer_chained_passes(1) opens it,
// (0) closes it), a row's render of a flagged source first waits until every lower row that
// showed the same source when the pass opened has rendered it. Outside the pass (render mode
// 0, a panel preview) nothing waits. The host calls both around every message 4; rows outside
// 0..3 never wait.
void src_render_order_wait(int32_t row);
void src_render_order_done(int32_t row);
// Opens (1) or closes (0) the pass: opening notes which rows show a flagged source; closing
// releases every waiting row.
void src_render_order_open(int on);
