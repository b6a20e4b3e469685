#include "core/memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

using namespace chronar;

namespace {

// Resident pages of this process, in bytes.
long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * 4096;
}

} // namespace

// Freed small blocks below one that is still in use stay in the heap (the C library gives back only
// its free top by itself); returning freed memory hands them back to the system.
TEST(Memory, FreedBlocksUnderALiveOneGoBackToTheSystem) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "only the GNU C library can give freed heap back";
#elif defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory itself";
#else
    constexpr std::size_t kBlocks = 200000;
    constexpr std::size_t kBlockBytes = 256; // well under the size the C library maps on its own
    std::vector<std::unique_ptr<char[]>> blocks;
    blocks.reserve(kBlocks);
    for (std::size_t i = 0; i < kBlocks; ++i) {
        blocks.emplace_back(new char[kBlockBytes]);
        blocks.back()[0] = static_cast<char>(i); // touched, so resident
    }
    auto pin = std::make_unique<char[]>(kBlockBytes); // above them all: the heap can't shrink from the top
    pin[0] = 1;
    blocks.clear();
    blocks.shrink_to_fit();
    const long before = residentBytes();
    returnFreedMemory();
    const long after = residentBytes();
    EXPECT_LT(after, before - 20L * 1024 * 1024) << "before " << before << ", after " << after;
#endif
}
