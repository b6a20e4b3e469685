// The heap's dealings with the system: giving freed pages back, and keeping the pages of the
// large buffers that come back every few seconds.
#pragma once

namespace chronar {

// The buffers of a save (the ledger's text and the store's copies of it, megabytes with a long
// history) are made and freed every ten seconds. Left to itself the C library maps each of them
// afresh from the system, or not, depending on the sizes it saw last, and a fresh mapping costs a
// page fault for every 4 KiB written into it: several times the save's own work. Called once at
// start, before anything is allocated in earnest: large buffers come from the heap, whose free top
// is kept (up to the largest save) for the next ones.
void keepLargeBuffersInHeap();

// After a burst of large, short-lived allocations (parsing a long ledger, building the views at
// start), hands the heap's free pages back to the system, so the program's resident size follows
// what it keeps rather than the peak. Nothing where the C library can't do it.
void returnFreedMemory();

} // namespace chronar
