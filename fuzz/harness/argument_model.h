// What a gateway must say about each argument, worked out independently of
// the gateways' own checks from the arrays as the harness built them: the
// classes the modules take, the size limit of input 1, scalars and index
// lists. Each function returns the error the argument must raise, or
// nothing when the argument is acceptable.
//
// The model, its error texts included, is written apart from the gateways,
// the host adapter (host/) and the gateway tests, and on purpose shares
// nothing with them: independence is its point. Were it to take its texts or
// rules from the code it checks, it would agree with any change to them; as
// it is, a message, a limit or an order of checks that changes in one place
// only shows up as a finding.
#ifndef FUZZ_HARNESS_ARGUMENT_MODEL_H
#define FUZZ_HARNESS_ARGUMENT_MODEL_H

#include "host.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fuzz {

struct ExpectedError {
    std::string identifier;
    // The whole message when `exact`, else a part it must contain.
    std::string message;
    bool exact = false;
};

// One argument as the messages name it: "window (input 2)".
struct Named {
    const char* module;
    const embedded::Array& array;
    const char* name;
    int position;

    ExpectedError error(const char* mnemonic, std::string message = {}, bool exact = false) const;
};

// The count checks, with their fixed texts.
ExpectedError wrongInputCount(const char* module, const char* text);
ExpectedError tooManyOutputs(const char* module);

// Input 1: a real double of at most 2147483647 elements.
std::optional<ExpectedError> signalError(const Named& signal);
// A real double array, or a real int32 array.
std::optional<ExpectedError> doubleError(const Named& argument);
std::optional<ExpectedError> int32Error(const Named& argument);
// An array with at least one element.
std::optional<ExpectedError> emptyError(const Named& argument);
// Real double or int32 with at least one element (its first one is used).
std::optional<ExpectedError> doubleScalarError(const Named& argument);
std::optional<ExpectedError> int32ScalarError(const Named& argument);
// A real int32 array with a -1 among its elements.
std::optional<ExpectedError> listError(const Named& list);
// The first of the list's entries outside low..high (or, with `ascending`,
// not above the one before), as the error naming it.
std::optional<ExpectedError> entryError(const Named& list, std::int32_t low, std::int32_t high,
                                        bool ascending);

// The product of all dimensions, saturated at the largest uint64.
std::uint64_t trueElements(const embedded::Array& array);

// The entries of an int32 array before its first -1, and that -1.
std::vector<std::int32_t> terminatedList(const embedded::Array& list);

}  // namespace fuzz

#endif  // FUZZ_HARNESS_ARGUMENT_MODEL_H
