// The table of sources and tools. It lists every source and tool procedure, so it sits above
// them; the rows' host below keeps the registry the table fills.
#pragma once

// Fills `source_registry` from the table and names the post-effect chain's procedure, once per process (later calls keep what callers
// changed since, as tests that borrow a place do). The shell calls it before the first start-up.
void src_table_install();
