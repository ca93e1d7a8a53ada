// The state of the one call in progress. Internal to the embedded host.
#ifndef EMBEDDED_HOST_CALL_CONTEXT_H
#define EMBEDDED_HOST_CALL_CONTEXT_H

#include "embedded_array.h"

#include <csetjmp>
#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

namespace embedded {

struct CallContext {
    ErrorMode mode = ErrorMode::Exception;
    std::jmp_buf jump;

    // Arrays created during the call, owned by the host until handed over.
    std::vector<std::unique_ptr<EmbeddedArray, ArrayDeleter>> created;
    int arraysCreated = 0;
    // Blocks from mxMalloc not yet freed.
    std::vector<std::unique_ptr<GuardedBlock>> blocks;
    int blocksAllocated = 0;

    std::vector<std::string> faults;

    bool errorRaised = false;
    std::string identifier;
    std::string message;

    void fault(std::string what) { faults.push_back(std::move(what)); }

    // Keeps the error's texts; the caller then ends the call with raise().
    void recordError(const char* errorIdentifier, const char* format, std::va_list arguments);
    [[noreturn]] void raise();
};

// The call in progress; stops the program when there is none.
CallContext& currentCall(const char* operation);

// Sets or clears the call in progress.
void setCurrentCall(CallContext* call);

}  // namespace embedded

#endif  // EMBEDDED_HOST_CALL_CONTEXT_H
