// A module that does nothing: calling it costs exactly the host's overhead of
// a module call, the yardstick for the modules' own per-call cost.
#include <mex.h>

extern "C" __attribute__((visibility("default"))) void mexFunction(int, mxArray*[], int, const mxArray*[]) {}
