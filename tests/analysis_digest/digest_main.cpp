// Prints the digests of the fixed analyses as the library and the engine
// compute them on the build machine, in the form the test host prints them.
#include "analysis.h"

#include <cstdio>

int main()
{
    for (const bool weighted : {false, true}) {
        const Analysis analysis = analyseWithLibrary(analysisInput(weighted));
        std::printf("digest %s %s\n", weighted ? "weighted" : "unweighted", digest(analysis).c_str());
        std::printf("digest stepfit %s %s\n", weighted ? "weighted" : "unweighted",
                    digest(stepfitWithEngine(stepfitInput(weighted))).c_str());
    }
    return 0;
}
