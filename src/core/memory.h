// Giving freed heap back to the system.
#pragma once

namespace chronar {

// After a burst of large, short-lived allocations (parsing a long ledger, building the views at
// start), hands the heap's free pages back to the system, so the program's resident size follows
// what it keeps rather than the peak. Nothing where the C library can't do it.
void returnFreedMemory();

} // namespace chronar
