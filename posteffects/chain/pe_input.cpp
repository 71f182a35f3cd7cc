#include "posteffects/chain/pe_input.h"

void pe_chain_input(source_ctx*, pe_settings*) {}
