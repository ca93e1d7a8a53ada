// The test host for the 32-bit Windows plug-ins. It loads velmora.mexw32,
// tessard.mexw32 and quorrin.mexw32 from a folder (by default ..\mex beside
// the folder of this program), calls each through the embedded host in
// libmx.dll, runs the engine's threads and lanes as this build has them,
// and prints one line per case: "ok  NAME" or "FAIL NAME: why".
// The last line is "all cases passed" only when every module loaded and
// every case passed; anything else, or no such line at all, is a failure.
#include "case_support.h"
#include "heap_watch.h"
#include "loaded_module.h"

#include <cstdio>
#include <memory>
#include <string>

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
            for (const std::string& problem : report.problems)
                std::printf("       %s\n", problem.c_str());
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
    const char* names[] = {"velmora", "tessard", "quorrin"};
    std::unique_ptr<LoadedModule> loaded[3];
    int failed = 0;
    for (int k = 0; k < 3; ++k) {
        loaded[k] = std::make_unique<LoadedModule>(folder + "\\" + names[k] + ".mexw32");
        if (loaded[k]->entry() == nullptr) {
            std::printf("FAIL %s: %s\n", names[k], loaded[k]->problem().c_str());
            ++failed;
        } else if (watchHeapOf(loaded[k]->handle()) == 0) {
            std::printf("FAIL %s: imports no C runtime allocator to watch\n", names[k]);
            ++failed;
        }
    }
    if (failed != 0)
        return 1;

    const Modules modules{loaded[0]->entry(), loaded[1]->entry(), loaded[2]->entry()};
    failed += runCases("velmora", velmoraCases(), modules);
    failed += runCases("tessard", tessardCases(), modules);
    failed += runCases("quorrin", quorrinCases(), modules);
    failed += runCases("pipeline", pipelineCases(), modules);
    failed += runCases("engine", engineCases(), modules);

    if (failed == 0)
        std::printf("all cases passed\n");
    else
        std::printf("%d case(s) failed\n", failed);
    return failed == 0 ? 0 : 1;
}
