#include "core/memory.h"

#include <cstdlib> // defines __GLIBC__ on the GNU C library

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace chronar {

namespace {

#ifdef __GLIBC__
// The most the C library lets a buffer grow to before it maps it by itself.
constexpr int kLargestHeapBuffer = 32 * 1024 * 1024;
#endif

} // namespace

void keepLargeBuffersInHeap() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBuffer);
    mallopt(M_TRIM_THRESHOLD, kLargestHeapBuffer);
#endif
}

void returnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace chronar
