/*
 * Tries a 2 MiB aligned block for requests of at least that size, and falls back to cache-line
 * alignment for smaller ones or when that allocation fails.
 */
#include "platform/memory.h"

#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

void* alloc_table_block(size_t bytes) {
    if (bytes == 0) bytes = 1;
#if defined(MADV_HUGEPAGE)
    constexpr size_t HUGE_PAGE = 2u << 20;
    if (bytes >= HUGE_PAGE) {
        // Rounds up to whole huge pages: 3 MiB becomes 4 MiB.
        const size_t rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
        void* block = nullptr;
        if (posix_memalign(&block, HUGE_PAGE, rounded) == 0) {
            // Advised before memset first touches the pages.
            madvise(block, rounded, MADV_HUGEPAGE);
            std::memset(block, 0, rounded);
            return block;
        }
    }
#endif
    // Cache-line aligned, for tables whose entries share lines.
    void* block = nullptr;
    if (posix_memalign(&block, 64, bytes) != 0) return nullptr;
    std::memset(block, 0, bytes);
    return block;
}
