#include "call_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

using embedded::Array;
using embedded::Outcome;

namespace {

std::string outcomeText(const Outcome& outcome)
{
    std::string text;
    if (outcome.failed)
        text += "raised \"" + outcome.identifier + "\": \"" + outcome.message + "\"\n";
    else
        text += "returned " + std::to_string(outcome.outputs.size()) + " slots\n";
    for (const std::string& fault : outcome.faults)
        text += "host fault: " + fault + "\n";
    text += "arrays created " + std::to_string(outcome.arraysCreated) + ", blocks taken " +
            std::to_string(outcome.blocksAllocated) + ", blocks left " +
            std::to_string(outcome.blocksLeft) + ", arrays in no slot " +
            std::to_string(outcome.strayArrays) + "\n";
    return text;
}

}  // namespace

void finding(const Call& call, const Outcome& outcome, const std::string& what)
{
    std::fprintf(stderr, "\n*** finding: %s\ncall: %s%s", what.c_str(), call.describe().c_str(),
                 outcomeText(outcome).c_str());
    std::abort();
}

Outcome runChecked(embedded::Gateway gateway, const Call& call)
{
    Outcome outcome = embedded::call(gateway, call.nlhs, call.inputs, call.mode);
    if (std::getenv("FUZZ_REPORT") != nullptr)
        std::fprintf(stderr, "outcome: %s\n", outcome.failed ? outcome.identifier.c_str() : "ok");

    if (!outcome.faults.empty())
        finding(call, outcome, "the host caught a misuse");
    if (outcome.blocksLeft != 0 || outcome.strayArrays != 0)
        finding(call, outcome, "memory outlived the call");
    if (outcome.failed && (outcome.identifier.empty() || outcome.message.empty()))
        finding(call, outcome, "an error without identifier or message");
    return outcome;
}

void requireError(const Call& call, const Outcome& outcome, const ExpectedError& expected,
                  bool beforeAnyArray)
{
    if (!outcome.failed)
        finding(call, outcome, "expected the error " + expected.identifier);
    if (outcome.identifier != expected.identifier)
        finding(call, outcome, "expected the identifier " + expected.identifier);
    const bool messageFits = expected.exact ? outcome.message == expected.message
                                            : outcome.message.find(expected.message) != std::string::npos;
    if (!messageFits)
        finding(call, outcome,
                std::string("expected a message ") + (expected.exact ? "\"" : "containing \"") +
                    expected.message + "\"");
    if (beforeAnyArray && (outcome.arraysCreated != 0 || outcome.blocksAllocated != 0))
        finding(call, outcome, "an argument error raised after arrays or blocks existed");
}

const Array& requireResult(const Call& call, const Outcome& outcome, std::size_t slot,
                           embedded::ElementClass elementClass, const std::vector<std::size_t>& dims)
{
    if (outcome.failed)
        finding(call, outcome, "expected results");
    if (outcome.outputs.size() != static_cast<std::size_t>(std::max(1, call.nlhs)))
        finding(call, outcome, "not max(1, nlhs) output slots");
    const Array& result = outcome.outputs.at(slot);
    const std::string name = "result " + std::to_string(slot + 1);
    if (!result)
        finding(call, outcome, name + " missing");
    if (result.elementClass() != elementClass || result.isComplex() || result.isSparse())
        finding(call, outcome, name + " of the wrong class");
    if (result.dims() != dims)
        finding(call, outcome, name + " of the wrong shape");
    return result;
}

std::size_t requireListResult(const Call& call, const Outcome& outcome,
                              std::span<const std::int32_t> elements, const char* what)
{
    const auto end = std::find(elements.begin(), elements.end(), -1);
    if (end == elements.end())
        finding(call, outcome, std::string(what) + " holds no terminator");
    if (!std::all_of(end + 1, elements.end(), [](std::int32_t e) { return e == 0; }))
        finding(call, outcome, std::string(what) + " holds non-zero elements after its terminator");
    return static_cast<std::size_t>(end - elements.begin());
}

}  // namespace fuzz
