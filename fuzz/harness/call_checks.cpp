/*
 * Judges the outcome of a gateway call and stops the process at the first broken property.
 * runChecked makes the call and applies the checks that hold for any outcome; its result then goes
 * to requireError or requireResult, depending on what the caller predicts, and list results on to
 * requireListResult. The failures all go through finding, which does not return, so the code after
 * a failed check can rely on that check having held.
 */
#include "call_checks.h"

#include "outcome_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

using embedded::Array;
using embedded::Outcome;

namespace {

// Ends in a newline whichever branch is taken, so finding can print it as is. The counts of arrays
// and blocks are given for successes and errors alike, since a finding can be about either.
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
    // Only the presence of the variable counts, not its value. The line is printed before the
    // checks below, so a call that ends in a finding has reported its outcome too.
    if (std::getenv("FUZZ_REPORT") != nullptr)
        std::fprintf(stderr, "outcome: %s\n", outcome.failed ? outcome.identifier.c_str() : "ok");

    if (const embedded::Verdict tidy = embedded::tidyCall(outcome); !tidy)
        finding(call, outcome, "the host caught a misuse, or memory outlived the call: " + tidy.problem);
    // An error without text could still match a prediction that is only a part of a message, so it
    // is caught here for all errors.
    if (outcome.failed && (outcome.identifier.empty() || outcome.message.empty()))
        finding(call, outcome, "an error without identifier or message");
    return outcome;
}

void requireError(const Call& call, const Outcome& outcome, const ExpectedError& expected,
                  bool beforeAnyArray)
{
    // The identifier is compared before the message, so a wrong error is reported as such and not
    // as a difference in wording.
    if (const embedded::Verdict error = embedded::raisedError(outcome, expected.identifier); !error)
        finding(call, outcome, error.problem);
    // An empty expected message that is not exact is found in any text, which leaves the
    // identifier as the only thing compared.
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
    if (const embedded::Verdict ended = embedded::returned(outcome); !ended)
        finding(call, outcome, "expected results, but the call " + ended.problem);
    // With nlhs 0 one slot is still expected, so nlhs 0 and 1 both need exactly one and nlhs 3
    // needs three.
    if (outcome.outputs.size() != static_cast<std::size_t>(std::max(1, call.nlhs)))
        finding(call, outcome, "not max(1, nlhs) output slots");
    if (const embedded::Verdict like = embedded::outputLike(outcome, slot, elementClass, dims); !like)
        finding(call, outcome, like.problem);
    // The reference points into the caller's outcome and is valid only as long as that object
    // lives and its outputs are not changed.
    return outcome.outputs[slot];
}

std::size_t requireListResult(const Call& call, const Outcome& outcome,
                              std::span<const std::int32_t> elements, const char* what)
{
    const auto end = std::find(elements.begin(), elements.end(), -1);
    if (end == elements.end())
        finding(call, outcome, std::string(what) + " holds no terminator");
    // end + 1 is a valid start because the missing terminator was dealt with above. If the -1 is
    // the last element, the range is empty and the check holds.
    if (!std::all_of(end + 1, elements.end(), [](std::int32_t e) { return e == 0; }))
        finding(call, outcome, std::string(what) + " holds non-zero elements after its terminator");
    // The terminator is not counted: 4, 9, -1, 0, 0 gives 2, and a list that starts with -1 gives
    // 0.
    return static_cast<std::size_t>(end - elements.begin());
}

}  // namespace fuzz
