// What every case of the test host needs: the loaded plug-ins, a record of
// what went wrong, and calls and checks over the embedded host.
#ifndef WINDOWS_LOADER_CASE_SUPPORT_H
#define WINDOWS_LOADER_CASE_SUPPORT_H

#include "host.h"
#include "outcome_checks.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using embedded::inputs;

// The entry points of the loaded plug-ins, by module name.
class Modules {
public:
    void add(const std::string& name, embedded::Gateway gateway) { gateways_[name] = gateway; }

    // Ends the program when the module was not loaded: a case asked for a
    // module this build does not have.
    embedded::Gateway operator[](std::string_view name) const;

private:
    std::map<std::string, embedded::Gateway, std::less<>> gateways_;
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

    void expect(const embedded::Verdict& verdict)
    {
        if (!verdict)
            problems.push_back(verdict.problem);
    }
};

struct Case {
    const char* name;
    void (*run)(const Modules& modules, CaseReport& report);
};

// The cases of one module, which must sit in windows/loader/NAME_cases.cpp
// as the function NAMECases(); the table of every module's cases is written
// by CMake (module_cases.cpp.in).
struct ModuleCases {
    const char* module;
    std::span<const Case> (*cases)();
};
std::span<const ModuleCases> moduleCases();

// The engine's lanes and worker pool as this build runs them.
std::span<const Case> engineCases();

// Cases that take several modules.
std::span<const Case> pipelineCases();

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

// The call ended in the host's error routine with this identifier, a
// message and no results. The exact texts are the gateway tests' own.
void expectError(CaseReport& report, const embedded::Outcome& outcome, std::string_view identifier);

// Output `slot` is an int32 array of this shape holding exactly these values.
void expectInt32Output(CaseReport& report, const embedded::Outcome& outcome, std::size_t slot,
                       const std::vector<std::size_t>& dims,
                       const std::vector<std::int32_t>& values);

// Output `slot` is a double array of this shape holding these values bit for
// bit (NaN payloads included).
void expectDoubleOutput(CaseReport& report, const embedded::Outcome& outcome, std::size_t slot,
                        const std::vector<std::size_t>& dims, const std::vector<double>& values);

#endif  // WINDOWS_LOADER_CASE_SUPPORT_H
