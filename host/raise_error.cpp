#include "gateway_support.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void raiseError(const char* module, const char* mnemonic, const char* format, ...)
{
    // Both texts are formatted here, into plain arrays that need no cleanup
    // when the host longjmps past this frame; the host is handed "%s" only,
    // so no format directive of ours depends on the host's printf.
    char identifier[64];
    std::snprintf(identifier, sizeof identifier, "%s:%s", module, mnemonic);

    char message[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);

    mexErrMsgIdAndTxt(identifier, "%s", message);
    // The host's error routine does not return; should one ever come back,
    // going on would run the library on unchecked input.
    std::abort();
}
