// The properties every fuzzed call must have, whatever the module, over the
// shared checks of embedded_host/outcome_checks.h. A broken property is a
// finding: it is printed with the call that broke it and the process aborts,
// which libFuzzer records as a crash with its input.
#ifndef FUZZ_HARNESS_CALL_CHECKS_H
#define FUZZ_HARNESS_CALL_CHECKS_H

#include "argument_model.h"
#include "call_decoder.h"
#include "host.h"
#include "outcome_checks.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fuzz {

// Runs the call in the embedded host, checks what holds for every call
// (the host caught no misuse, no input changed, nothing outlives the call,
// an error has an identifier and a message) and, when the environment holds
// FUZZ_REPORT, prints how the call ended ("ok" or the identifier), so that
// a corpus can be shown to reach every error.
embedded::Outcome runChecked(embedded::Gateway gateway, const Call& call);

[[noreturn]] void finding(const Call& call, const embedded::Outcome& outcome,
                          const std::string& what);

// The call raised this error, and (for an argument error, `beforeAnyArray`)
// did so before it created an array or took a block.
void requireError(const Call& call, const embedded::Outcome& outcome, const ExpectedError& expected,
                  bool beforeAnyArray = true);

// The call returned normally, max(1, nlhs) slots came back, and this slot
// holds a real, non-sparse array of this class and shape.
const embedded::Array& requireResult(const Call& call, const embedded::Outcome& outcome,
                                     std::size_t slot, embedded::ElementClass elementClass,
                                     const std::vector<std::size_t>& dims);

// The array holds exactly these elements, bit for bit.
template <class T>
void requireElements(const Call& call, const embedded::Outcome& outcome, const embedded::Array& result,
                     const std::vector<T>& expected, const char* what)
{
    const std::vector<T> actual = result.values<T>();
    if (const embedded::Verdict same = embedded::sameBits(std::span<const T>(actual), std::span<const T>(expected));
        !same)
        finding(call, outcome, std::string(what) + " differs from the library's own result: " + same.problem);
}

// Number of entries of a list result: a -1 is among its elements and every
// element after the first -1 is 0.
std::size_t requireListResult(const Call& call, const embedded::Outcome& outcome,
                              std::span<const std::int32_t> elements, const char* what);

}  // namespace fuzz

#endif  // FUZZ_HARNESS_CALL_CHECKS_H
