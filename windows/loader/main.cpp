// The test host for the 32-bit Windows plug-ins. It loads NAME.mexw32 of
// every module from a folder (by default ..\mex beside the folder of this
// program), runs the module's cases (windows/loader/NAME_cases.cpp, which the
// build requires of every module) and then the pipeline's through the
// embedded host in libmx.dll, then the engine's threads and lanes as this
// build has them, and prints one line per case: "ok  NAME" or "FAIL NAME: why".
// The last line is "all cases passed" only when every module loaded and
// every case passed; anything else, or no such line at all, is a failure.
#include "case_support.h"
#include "heap_watch.h"
#include "loaded_module.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string defaultModuleFolder()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    folder.erase(folder.find_last_of("\\/") + 1);
    return folder + "..\\mex";
}

int runCases(const char* module, std::span<const Case> cases, const Modules& modules)
{
    int failed = 0;
    for (const Case& c : cases) {
        CaseReport report;
        c.run(modules, report);
        if (report.problems.empty()) {
            std::printf("ok   %s: %s\n", module, c.name);
        } else {
            ++failed;
            std::printf("FAIL %s: %s\n", module, c.name);
            for (std::string problem : report.problems) {
                for (std::size_t at = problem.find('\n'); at != std::string::npos; at = problem.find('\n', at + 1))
                    problem.insert(at + 1, "       ");
                std::printf("       %s\n", problem.c_str());
            }
        }
        for (const std::string& note : report.notes)
            std::printf("%s\n", note.c_str());
        std::fflush(stdout);
    }
    return failed;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : defaultModuleFolder();
    std::vector<std::unique_ptr<LoadedModule>> loaded;
    Modules modules;
    int failed = 0;
    for (const ModuleCases& module : moduleCases()) {
        loaded.push_back(std::make_unique<LoadedModule>(folder + "\\" + module.module + ".mexw32"));
        const LoadedModule& plugIn = *loaded.back();
        if (plugIn.entry() == nullptr) {
            std::printf("FAIL %s: %s\n", module.module, plugIn.problem().c_str());
            ++failed;
        } else if (watchHeapOf(plugIn.handle()) == 0) {
            std::printf("FAIL %s: imports no C runtime allocator to watch\n", module.module);
            ++failed;
        }
        modules.add(module.module, plugIn.entry());
    }
    if (failed != 0)
        return 1;

    for (const ModuleCases& module : moduleCases())
        failed += runCases(module.module, module.cases(), modules);
    failed += runCases("pipeline", pipelineCases(), modules);
    failed += runCases("engine", engineCases(), modules);

    if (failed == 0)
        std::printf("all cases passed\n");
    else
        std::printf("%d case(s) failed\n", failed);
    return failed == 0 ? 0 : 1;
}
