// The checks of embedded_host/outcome_checks.h as GoogleTest assertions, for
// the gateway tests, which run each module in the embedded host.
#ifndef TESTS_GATEWAY_GATEWAY_TEST_SUPPORT_H
#define TESTS_GATEWAY_GATEWAY_TEST_SUPPORT_H

#include "host.h"
#include "outcome_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace gateway_test {

using embedded::inputs;

// Every check holds; the failure names each one that does not.
inline testing::AssertionResult holds(std::initializer_list<embedded::Verdict> verdicts)
{
    std::string problems;
    for (const embedded::Verdict& verdict : verdicts) {
        if (!verdict)
            problems += "\n  " + verdict.problem;
    }
    if (problems.empty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << problems;
}

// The call returned normally and the host caught nothing wrong.
inline testing::AssertionResult cleanSuccess(const embedded::Outcome& outcome)
{
    return holds({embedded::returned(outcome), embedded::tidyCall(outcome)});
}

// The call raised exactly this error, cleanly. These tests own the exact
// texts of the errors; every other suite checks the identifiers.
inline testing::AssertionResult raised(const embedded::Outcome& outcome,
                                       const std::string& identifier, const std::string& message)
{
    const embedded::Verdict text =
        !outcome.failed || outcome.message == message
            ? embedded::Verdict{}
            : embedded::Verdict{"the message is \"" + outcome.message + "\", expected \"" + message + "\""};
    return holds({embedded::raisedError(outcome, identifier), text, embedded::tidyCall(outcome)});
}

// The same doubles, bit for bit.
inline testing::AssertionResult sameBits(const std::vector<double>& actual,
                                         const std::vector<double>& expected)
{
    return holds({embedded::sameBits(actual, expected)});
}

// The result is an int32 array of this shape holding these elements.
inline testing::AssertionResult int32Result(const embedded::Array& result,
                                            const std::vector<std::size_t>& dims,
                                            const std::vector<std::int32_t>& elements)
{
    const embedded::Verdict like = embedded::arrayLike(result, embedded::ElementClass::Int32, dims);
    if (!like)
        return holds({like});
    return holds({embedded::sameBits(result.values<std::int32_t>(), elements)});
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
