/*
 * Lays out one allocation as front guard, zeroed payload and back guard, fills both guards with a
 * pattern on construction and compares them with it on request. The address-sanitizer macros do
 * nothing in other builds, where the pattern alone shows a stray write.
 */
#include "guarded_block.h"

#include <algorithm>

#if defined(__SANITIZE_ADDRESS__)
#define EMBEDDED_HOST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EMBEDDED_HOST_ASAN 1
#endif
#endif

#if defined(EMBEDDED_HOST_ASAN)
#include <sanitizer/asan_interface.h>
#define POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define POISON(address, size) ((void)(address), (void)(size))
#define UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace embedded {

namespace {

constexpr std::byte PATTERN{0xA5};

}  // namespace

GuardedBlock::GuardedBlock(std::size_t size)
    : storage_(std::make_unique<std::byte[]>(size + 2 * GUARD)), size_(size)
{
    std::fill_n(storage_.get(), GUARD, PATTERN);
    std::fill_n(data() + size_, GUARD, PATTERN);
    POISON(storage_.get(), GUARD);
    POISON(data() + size_, GUARD);
}

GuardedBlock::~GuardedBlock()
{
    // A moved-from block has no storage left to unpoison. Otherwise this must come before storage_
    // frees the memory, so that no poisoned bytes go back to the allocator.
    if (storage_)
        UNPOISON(storage_.get(), size_ + 2 * GUARD);
}

bool GuardedBlock::intact() const
{
    std::byte* front = storage_.get();
    std::byte* back = data() + size_;
    // The check itself reads the guards, so the poison is lifted for it and put back afterwards.
    UNPOISON(front, GUARD);
    UNPOISON(back, GUARD);
    const auto isPattern = [](std::byte b) { return b == PATTERN; };
    const bool result = std::all_of(front, front + GUARD, isPattern) &&
                        std::all_of(back, back + GUARD, isPattern);
    POISON(front, GUARD);
    POISON(back, GUARD);
    return result;
}

}  // namespace embedded
