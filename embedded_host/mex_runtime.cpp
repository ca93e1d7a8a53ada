// The host's allocator and error routine.
#include "call_context.h"

#include <algorithm>
#include <cstdio>

namespace embedded {

namespace {

CallContext* inProgress = nullptr;

// Thrown by the error routine in ErrorMode::Exception. Derived from
// std::exception, as Octave's own, so a gateway's catch-all would swallow it
// (and the host would report that the gateway carried on).
struct GatewayError : std::exception {
    const char* what() const noexcept override { return "error raised through the host"; }
};

}  // namespace

CallContext& currentCall(const char* operation)
{
    if (inProgress == nullptr)
        hostMisuse(operation, "called outside a call");
    return *inProgress;
}

void setCurrentCall(CallContext* call)
{
    inProgress = call;
}

void CallContext::recordError(const char* errorIdentifier, const char* format,
                              std::va_list arguments)
{
    std::va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);

    if (errorRaised)
        fault("the error routine was called again after an error");
    errorRaised = true;
    identifier = errorIdentifier;
    message = std::move(text);
}

void CallContext::raise()
{
    if (mode == ErrorMode::LongJump)
        std::longjmp(jump, 1);
    throw GatewayError();
}

}  // namespace embedded

using embedded::currentCall;

void* mxMalloc(size_t size)
{
    embedded::CallContext& call = currentCall("mxMalloc");
    call.blocks.push_back(std::make_unique<embedded::GuardedBlock>(size));
    ++call.blocksAllocated;
    return call.blocks.back()->data();
}

void mxFree(void* block)
{
    if (block == nullptr)
        return;
    embedded::CallContext& call = currentCall("mxFree");
    const auto found = std::find_if(call.blocks.begin(), call.blocks.end(),
                                    [block](const auto& b) { return b->data() == block; });
    if (found == call.blocks.end()) {
        call.fault("mxFree of a pointer that is no live mxMalloc block");
        return;
    }
    if (!(*found)->intact())
        call.fault("write outside an mxMalloc block of " + std::to_string((*found)->size()) +
                   " bytes");
    call.blocks.erase(found);
}

void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...)
{
    embedded::CallContext& call = currentCall("mexErrMsgIdAndTxt");
    va_list arguments;
    va_start(arguments, format);
    call.recordError(identifier, format, arguments);
    va_end(arguments);
    call.raise();
}

void mexErrMsgTxt(const char* message)
{
    // Passed as an argument, never as a format: the text may hold '%'.
    mexErrMsgIdAndTxt("", "%s", message);
}
