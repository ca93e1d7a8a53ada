/*
 * Turns the recorded result of a host call, or the arrays it produced, into verdicts whose text is
 * empty on success and otherwise says what differed. Most of the checks stop at the first
 * mismatch, while tidyCall gathers every leftover into one text. outputLike builds on arrayLike,
 * and both sameBits overloads share one byte comparison. Nothing is kept between calls, so the
 * checks can run in any order.
 */
#include "outcome_checks.h"

#include <cstdio>
#include <cstring>

namespace embedded {

namespace {

// Dimensions 2 and 3 give "2x3"; an empty list gives an empty text.
std::string shape(const std::vector<std::size_t>& dims)
{
    std::string text;
    for (const std::size_t d : dims) {
        if (!text.empty())
            text += 'x';
        text += std::to_string(d);
    }
    return text;
}

std::string describe(double value)
{
    char text[64];
    // 17 significant digits tell any two different finite doubles apart, and the hexadecimal form
    // shows the exact bits of the fraction.
    std::snprintf(text, sizeof text, "%.17g (%a)", value, value);
    return text;
}

std::string describe(std::int32_t value)
{
    return std::to_string(value);
}

template <class T>
Verdict compareBits(std::span<const T> actual, std::span<const T> expected)
{
    // The sizes must agree first, since the loop indexes both spans by the length of actual.
    if (actual.size() != expected.size())
        return {std::to_string(actual.size()) + " elements instead of " + std::to_string(expected.size())};
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (std::memcmp(&actual[i], &expected[i], sizeof(T)) != 0)
            return {"element " + std::to_string(i) + " is " + describe(actual[i]) + ", expected " +
                    describe(expected[i])};
    }
    return {};
}

}  // namespace

Verdict tidyCall(const Outcome& outcome)
{
    std::string problems;
    // Joins problems with line breaks, so one fault and two unfreed blocks give two lines.
    const auto add = [&problems](const std::string& problem) {
        problems += (problems.empty() ? "" : "\n") + problem;
    };
    for (const std::string& fault : outcome.faults)
        add("host fault: " + fault);
    if (outcome.blocksLeft != 0)
        add(std::to_string(outcome.blocksLeft) + " mxMalloc block(s) not freed");
    if (outcome.strayArrays != 0)
        add(std::to_string(outcome.strayArrays) + " created array(s) in no slot");
    return {problems};
}

Verdict returned(const Outcome& outcome)
{
    if (outcome.failed)
        return {"raised " + outcome.identifier + ": \"" + outcome.message + "\""};
    return {};
}

Verdict raisedError(const Outcome& outcome, std::string_view identifier)
{
    if (!outcome.failed)
        return {"returned normally, expected " + std::string(identifier)};
    if (outcome.identifier != identifier)
        return {"raised " + outcome.identifier + ": \"" + outcome.message + "\", expected " +
                std::string(identifier)};
    if (outcome.message.empty())
        return {"raised " + outcome.identifier + " with an empty message"};
    return {};
}

Verdict arrayLike(const Array& array, ElementClass elementClass, const std::vector<std::size_t>& dims)
{
    // Comes first so that the properties below are asked only of an array that exists.
    if (!array)
        return {"holds no array"};
    // Dimensions must match in number and order: 1x3 is not 3x1.
    if (array.elementClass() != elementClass || array.isComplex() || array.isSparse() || array.dims() != dims)
        return {std::string("is ") + (array.isComplex() ? "complex " : "") + (array.isSparse() ? "sparse " : "") +
                className(array.elementClass()) + " " + shape(array.dims()) + ", not " +
                className(elementClass) + " " + shape(dims)};
    return {};
}

Verdict outputLike(const Outcome& outcome, std::size_t slot, ElementClass elementClass,
                   const std::vector<std::size_t>& dims)
{
    // Slots count from 0 but messages from 1: slot 0 is "output 1".
    const std::string name = "output " + std::to_string(slot + 1);
    if (slot >= outcome.outputs.size())
        return {name + " missing (" + std::to_string(outcome.outputs.size()) + " slots came back)"};
    // The problem texts of arrayLike start with a verb so that a name can precede them, as in
    // "output 1 holds no array".
    if (Verdict verdict = arrayLike(outcome.outputs[slot], elementClass, dims); !verdict)
        return {name + " " + verdict.problem};
    return {};
}

Verdict sameBits(std::span<const double> actual, std::span<const double> expected)
{
    return compareBits(actual, expected);
}

Verdict sameBits(std::span<const std::int32_t> actual, std::span<const std::int32_t> expected)
{
    return compareBits(actual, expected);
}

}  // namespace embedded
