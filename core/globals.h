// Run-state flags that many parts of the engine read.
#pragma once
#include <atomic>
#include <cstdint>

extern std::atomic<int32_t> eng_state;   // 0 run, 1 quit asked, 2 quit
extern std::atomic<uint8_t> eng_ready;   // set just before the frame loop, cleared after shutdown
extern uint8_t gui_present;              // a display shows the GUI
extern const char* const app_version;
