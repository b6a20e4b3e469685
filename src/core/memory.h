// Giving freed heap back to the system.
#pragma once

namespace chronar {

// After a burst of large, short-lived allocations (parsing a long ledger, building the views at
// start), hands the heap's free pages back to the system, so the program's resident size follows
// what it keeps rather than the peak. Nothing where the C library can't do it.
void returnFreedMemory();

// Blocks of a megabyte and more (a long ledger's text, megabytes, made at every save) are mapped
// from the system for themselves and given back as soon as they are freed, instead of the C
// library's default of taking them from the heap once one such block was freed: there they leave
// holes among the small allocations that stay resident. Nothing where the C library can't do it.
void keepLargeBlocksOutOfTheHeap();

} // namespace chronar
