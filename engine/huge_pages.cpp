/*
 * Shrinks a block inward to 2 MiB boundaries and passes what is left to madvise.
 */
#include "huge_pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void adviseHugePages(const void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge = std::uintptr_t{1} << 21;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // With bytes at least huge, ruling out overflow of start + bytes also keeps start + (huge - 1)
    // from wrapping.
    if (data == nullptr || bytes < huge || start > UINTPTR_MAX - bytes) {
        return;
    }
    // A 2 MiB block starting at 1 MiB gives begin = end = 2 MiB: nothing to mark.
    const std::uintptr_t begin = (start + (huge - 1)) & ~(huge - 1);
    const std::uintptr_t end = (start + bytes) & ~(huge - 1);
    if (begin < end) {
        // Advice only: where the system refuses it, pages stay small.
        (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
#else
    (void)data;
    (void)bytes;
#endif
}
