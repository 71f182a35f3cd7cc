// The full-frame kernels live in mixer/kernels/; this name stays for their many callers.
#pragma once
#include "mixer/kernels/mix_kernels.h"
