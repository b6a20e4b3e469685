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

// A large block freed once used to make the C library take every later one of its size from the
// heap; kept out of it, each is mapped for itself and its pages go back to the system when freed.
TEST(Memory, LargeBlocksGoBackToTheSystemWhenFreed) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "only the GNU C library is told where large blocks go";
#elif defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory itself";
#else
    keepLargeBlocksOutOfTheHeap();
    constexpr std::size_t kBlockBytes = 3 * 1024 * 1024; // a long ledger's text
    const auto touched = [] {
        auto block = std::make_unique<char[]>(kBlockBytes);
        for (std::size_t i = 0; i < kBlockBytes; i += 4096) {
            block[i] = 1;
        }
        return block;
    };
    touched().reset(); // the first one freed: by default, the later ones would come from the heap
    auto pin = std::make_unique<char[]>(256);
    pin[0] = 1;
    const long before = residentBytes();
    auto block = touched();
    EXPECT_GT(residentBytes(), before + 2L * 1024 * 1024);
    block.reset();
    EXPECT_LT(residentBytes(), before + 512L * 1024) << "the freed block's pages stay resident";
#endif
}
