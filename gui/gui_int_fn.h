// The integer getter and setter through which a widget reads and writes a value that is not a
// plain field (a source's callbacks).
#pragma once
#include <cstdint>

using gui_int_getter = int32_t (*)();
using gui_int_setter = void (*)(int32_t);
