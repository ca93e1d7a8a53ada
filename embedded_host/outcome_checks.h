// Checks of what one call through the embedded host did, shared by every
// program that calls gateways in it: the gateway tests (a failed check fails
// the test), the fuzz harnesses (it is a finding) and the Windows test host
// (it fails the case). Each check returns a Verdict: it holds, or why not in
// words, which each program reports in its own way.
//
// Comparison rules have one name each: sameBits is equality of the bytes
// (for doubles: NaN payloads and the sign of zero included), the rule for
// results that the same code computed on the same data.
#ifndef EMBEDDED_HOST_OUTCOME_CHECKS_H
#define EMBEDDED_HOST_OUTCOME_CHECKS_H

#include "host.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace embedded {

struct Verdict {
    std::string problem;  // empty when the check holds

    explicit operator bool() const noexcept { return problem.empty(); }
};

// The arrays, in order, as the inputs of a call (Array is move-only).
template <class... Arrays>
std::vector<Array> inputs(Arrays&&... arrays)
{
    std::vector<Array> all;
    (all.push_back(std::move(arrays)), ...);
    return all;
}

// The host caught no misuse, and the call left no mxMalloc block and no
// created array outside the output slots.
Verdict tidyCall(const Outcome& outcome);

// The call returned normally.
Verdict returned(const Outcome& outcome);

// The call ended in the host's error routine with this identifier and a
// message.
Verdict raisedError(const Outcome& outcome, std::string_view identifier);

// The array exists and is a real, non-sparse array of this class and shape.
Verdict arrayLike(const Array& array, ElementClass elementClass, const std::vector<std::size_t>& dims);

// Output `slot` (0-based) came back and holds such an array.
Verdict outputLike(const Outcome& outcome, std::size_t slot, ElementClass elementClass,
                   const std::vector<std::size_t>& dims);

// The same number of elements and the same bytes; names the first that
// differs.
Verdict sameBits(std::span<const double> actual, std::span<const double> expected);
Verdict sameBits(std::span<const std::int32_t> actual, std::span<const std::int32_t> expected);

}  // namespace embedded

#endif  // EMBEDDED_HOST_OUTCOME_CHECKS_H
