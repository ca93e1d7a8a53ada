// What every case of the test host needs: the loaded plug-ins, a record of
// what went wrong, and calls and checks over the embedded host.
#ifndef WINDOWS_LOADER_CASE_SUPPORT_H
#define WINDOWS_LOADER_CASE_SUPPORT_H

#include "host.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct Modules {
    embedded::Gateway velmora;
    embedded::Gateway tessard;
    embedded::Gateway quorrin;
};

// Everything a case found wrong, and lines it wants shown besides.
struct CaseReport {
    std::vector<std::string> problems;
    std::vector<std::string> notes;

    void expect(bool holds, std::string what)
    {
        if (!holds)
            problems.push_back(std::move(what));
    }
};

struct Case {
    const char* name;
    void (*run)(const Modules& modules, CaseReport& report);
};

std::span<const Case> velmoraCases();
std::span<const Case> tessardCases();
std::span<const Case> quorrinCases();
std::span<const Case> pipelineCases();
std::span<const Case> engineCases();

// Builds a list of inputs from arrays (Array is move-only).
template <class... Arrays>
std::vector<embedded::Array> inputs(Arrays&&... arrays)
{
    std::vector<embedded::Array> list;
    (list.push_back(std::move(arrays)), ...);
    return list;
}

// Calls a plug-in the way this host always does: the error routine
// longjmps back into the host. Reports every fault the host caught, any
// mxMalloc block or stray array the gateway left, and any C runtime heap
// block the plug-in took during the call and kept.
embedded::Outcome callModule(CaseReport& report, embedded::Gateway gateway, int nlhs,
                             std::span<const embedded::Array> arguments);
embedded::Outcome callModule(CaseReport& report, embedded::Gateway gateway, int nlhs,
                             std::initializer_list<embedded::Input> arguments);

// The call returned normally.
void expectReturned(CaseReport& report, const embedded::Outcome& outcome);

// The call ended in the host's error routine with this identifier and text.
void expectError(CaseReport& report, const embedded::Outcome& outcome,
                 std::string_view identifier, std::string_view message);

// Output `slot` is an int32 array of this shape holding exactly these values.
void expectInt32Output(CaseReport& report, const embedded::Outcome& outcome, std::size_t slot,
                       const std::vector<std::size_t>& dims,
                       const std::vector<std::int32_t>& values);

// Output `slot` is a double array of this shape holding these values bit for
// bit (NaN payloads included).
void expectDoubleOutput(CaseReport& report, const embedded::Outcome& outcome, std::size_t slot,
                        const std::vector<std::size_t>& dims, const std::vector<double>& values);

#endif  // WINDOWS_LOADER_CASE_SUPPORT_H
