// A zero-filled run of bytes between two guard zones, so that a write just
// before or after it can be told afterwards. In AddressSanitizer builds the
// guards are poisoned as well, which stops any access to them at once.
#ifndef EMBEDDED_HOST_GUARDED_BLOCK_H
#define EMBEDDED_HOST_GUARDED_BLOCK_H

#include <cstddef>
#include <memory>

namespace embedded {

class GuardedBlock {
public:
    explicit GuardedBlock(std::size_t size);
    GuardedBlock(GuardedBlock&&) noexcept = default;
    GuardedBlock& operator=(GuardedBlock&&) = delete;
    ~GuardedBlock();

    // Start of the payload; with size 0 it points at the back guard.
    std::byte* data() const noexcept { return storage_.get() + GUARD; }
    std::size_t size() const noexcept { return size_; }

    // Whether both guards still hold their pattern.
    bool intact() const;

private:
    // Keeps the payload as aligned as the allocation itself.
    static constexpr std::size_t GUARD = 64;

    std::unique_ptr<std::byte[]> storage_;
    std::size_t size_;
};

}  // namespace embedded

#endif  // EMBEDDED_HOST_GUARDED_BLOCK_H
