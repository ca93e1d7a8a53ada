// Checks shared by the gateway tests, which run each module in the
// embedded host.
#ifndef TESTS_GATEWAY_GATEWAY_TEST_SUPPORT_H
#define TESTS_GATEWAY_GATEWAY_TEST_SUPPORT_H

#include "host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace gateway_test {

inline std::string faultsOf(const embedded::Outcome& outcome)
{
    std::string all;
    for (const std::string& fault : outcome.faults)
        all += "\n  fault: " + fault;
    if (outcome.blocksLeft != 0)
        all += "\n  mxMalloc blocks left: " + std::to_string(outcome.blocksLeft);
    if (outcome.strayArrays != 0)
        all += "\n  arrays in no slot: " + std::to_string(outcome.strayArrays);
    return all;
}

// The call returned normally and the host caught nothing wrong.
inline testing::AssertionResult cleanSuccess(const embedded::Outcome& outcome)
{
    if (outcome.failed)
        return testing::AssertionFailure()
               << "raised " << outcome.identifier << ": " << outcome.message << faultsOf(outcome);
    if (const std::string faults = faultsOf(outcome); !faults.empty())
        return testing::AssertionFailure() << faults;
    return testing::AssertionSuccess();
}

// The call raised exactly this error, cleanly.
inline testing::AssertionResult raised(const embedded::Outcome& outcome,
                                       const std::string& identifier, const std::string& message)
{
    if (!outcome.failed)
        return testing::AssertionFailure() << "returned normally" << faultsOf(outcome);
    if (outcome.identifier != identifier || outcome.message != message)
        return testing::AssertionFailure()
               << "raised " << outcome.identifier << ": \"" << outcome.message << "\"";
    if (const std::string faults = faultsOf(outcome); !faults.empty())
        return testing::AssertionFailure() << faults;
    return testing::AssertionSuccess();
}

// Same doubles bit for bit (NaN included).
inline testing::AssertionResult sameDoubles(const std::vector<double>& actual,
                                            const std::vector<double>& expected)
{
    if (actual.size() != expected.size())
        return testing::AssertionFailure()
               << actual.size() << " values instead of " << expected.size();
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (std::memcmp(&actual[i], &expected[i], sizeof(double)) != 0)
            return testing::AssertionFailure()
                   << "element " << i << " is " << actual[i] << ", expected " << expected[i];
    }
    return testing::AssertionSuccess();
}

// The result is an int32 array of this shape holding these elements.
inline testing::AssertionResult int32Result(const embedded::Array& result,
                                            const std::vector<std::size_t>& dims,
                                            const std::vector<std::int32_t>& elements)
{
    if (!result)
        return testing::AssertionFailure() << "no result in the slot";
    if (result.elementClass() != embedded::ElementClass::Int32)
        return testing::AssertionFailure() << "not int32";
    if (result.dims() != dims)
        return testing::AssertionFailure() << "wrong shape";
    if (result.values<std::int32_t>() != elements)
        return testing::AssertionFailure() << "wrong elements: " << testing::PrintToString(result.values<std::int32_t>());
    return testing::AssertionSuccess();
}

// The arrays, in order, as the inputs of a call.
template <class... Arrays>
std::vector<embedded::Array> inputs(Arrays&&... arrays)
{
    std::vector<embedded::Array> all;
    (all.push_back(std::move(arrays)), ...);
    return all;
}

// Builds the inputs of one call afresh (arrays cannot be copied).
using Inputs = std::function<std::vector<embedded::Array>()>;

// A call that must fail: its name, requested outputs, inputs and error.
struct ErrorCase {
    const char* name;
    int nlhs;
    Inputs inputs;
    const char* identifier;
    const char* message;
};

// Every case fails with its error, in both ways a host can end a call,
// before any array or buffer exists.
inline void expectErrors(embedded::Gateway gateway, const std::vector<ErrorCase>& cases)
{
    for (const embedded::ErrorMode mode : {embedded::ErrorMode::Exception, embedded::ErrorMode::LongJump}) {
        for (const ErrorCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (mode == embedded::ErrorMode::LongJump ? " (longjmp)" : " (exception)"));
            const std::vector<embedded::Array> inputs = c.inputs();
            const embedded::Outcome outcome = embedded::call(gateway, c.nlhs, inputs, mode);
            EXPECT_TRUE(raised(outcome, c.identifier, c.message));
            EXPECT_EQ(outcome.arraysCreated, 0);
            EXPECT_EQ(outcome.blocksAllocated, 0);
        }
    }
}

// An array of any class and shape, filled with one value.
template <class T>
embedded::Array filledArray(embedded::ElementClass elementClass, std::vector<std::size_t> dims,
                            T value, bool complex = false, bool sparse = false)
{
    embedded::Array array(elementClass, std::move(dims), complex, sparse);
    for (T& element : array.data<T>())
        element = value;
    return array;
}

}  // namespace gateway_test

#endif  // TESTS_GATEWAY_GATEWAY_TEST_SUPPORT_H
