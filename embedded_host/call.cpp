// Running one gateway call and judging what it did.
#include "call_context.h"

#include <algorithm>
#include <exception>
#include <string>

namespace embedded {

namespace {

// Stands in the slot right after the last real one; any other value there
// after the call means the gateway wrote a slot that does not exist.
EmbeddedArray* const CANARY = reinterpret_cast<EmbeddedArray*>(static_cast<std::uintptr_t>(0xC0FFEE0));

struct InputRecord {
    std::vector<std::byte> bytes;
};

// The bytes of an array and, for a cell, of every array it holds, with the
// handles: what must not change in an input.
void appendContents(const EmbeddedArray& array, std::vector<std::byte>& out)
{
    out.insert(out.end(), array.data.data(), array.data.data() + array.data.size());
    for (const Array& element : array.cells) {
        const mxArray* handle = element.handle();
        const auto* first = reinterpret_cast<const std::byte*>(&handle);
        out.insert(out.end(), first, first + sizeof handle);
        if (element)
            appendContents(*element.handle(), out);
    }
}

std::vector<std::byte> contents(const Array& array)
{
    std::vector<std::byte> out;
    appendContents(liveArray(array.handle(), "call"), out);
    return out;
}

// Whether the guards of an array and of every array a cell holds are intact.
bool guardsIntact(const EmbeddedArray& array)
{
    if (!array.data.intact())
        return false;
    return std::all_of(array.cells.begin(), array.cells.end(),
                       [](const Array& element) { return !element || guardsIntact(*element.handle()); });
}

// setjmp lives in a frame that holds no object with a destructor, and
// nothing between it and the error routine does either (gateways keep none).
bool runWithLongJump(CallContext& call, Gateway gateway, int nlhs, mxArray** slots, int nrhs,
                     const mxArray** inputs)
{
    if (setjmp(call.jump) != 0)
        return false;
    gateway(nlhs, slots, nrhs, inputs);
    return true;
}

// Whether the gateway returned normally.
bool run(CallContext& call, Gateway gateway, int nlhs, mxArray** slots, int nrhs,
         const mxArray** inputs)
{
    try {
        if (call.mode == ErrorMode::LongJump)
            return runWithLongJump(call, gateway, nlhs, slots, nrhs, inputs);
        gateway(nlhs, slots, nrhs, inputs);
        return true;
    } catch (...) {
        if (!call.errorRaised) {
            // Octave aborts when this happens.
            try {
                throw;
            } catch (const std::exception& e) {
                call.fault(std::string("a C++ exception escaped mexFunction: ") + e.what());
            } catch (...) {
                call.fault("a C++ exception escaped mexFunction");
            }
        }
        return false;
    }
}

std::string slotName(std::size_t slot)
{
    return "output slot " + std::to_string(slot + 1);
}

void checkInputs(CallContext& call, const std::vector<const Array*>& inputs,
                 const std::vector<InputRecord>& before)
{
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const EmbeddedArray& array = liveArray(inputs[k]->handle(), "call");
        const std::string name = "input " + std::to_string(k + 1);
        if (!guardsIntact(array))
            call.fault("write outside the data of " + name);
        const std::vector<std::byte> now = contents(*inputs[k]);
        if (now != before[k].bytes)
            call.fault("the data of " + name + " changed");
    }
}

void checkCreated(CallContext& call)
{
    for (std::size_t k = 0; k < call.created.size(); ++k) {
        if (!guardsIntact(*call.created[k]))
            call.fault("write outside the data of created array " + std::to_string(k + 1));
    }
    for (const auto& block : call.blocks) {
        if (!block->intact())
            call.fault("write outside an mxMalloc block of " + std::to_string(block->size()) +
                       " bytes");
    }
}

// Moves the arrays in the slots from the host into the outcome; what stays
// behind is stray.
void collectOutputs(CallContext& call, const std::vector<mxArray*>& slots, std::size_t count,
                    Outcome& outcome)
{
    for (std::size_t s = 0; s < count; ++s) {
        if (slots[s] == nullptr) {
            outcome.outputs.emplace_back();
            continue;
        }
        const auto owned = std::find_if(call.created.begin(), call.created.end(),
                                        [&](const auto& a) { return a.get() == slots[s]; });
        if (owned == call.created.end()) {
            call.fault(slotName(s) + " holds no array created in this call (or one already in "
                                     "another slot)");
            outcome.outputs.emplace_back();
            continue;
        }
        outcome.outputs.emplace_back(std::move(*owned));
        call.created.erase(owned);
    }
    outcome.strayArrays = static_cast<int>(call.created.size());
}

Outcome callWith(Gateway gateway, int nlhs, const std::vector<const Array*>& inputs,
                 ErrorMode mode)
{
    static bool running = false;
    if (running)
        hostMisuse("call", "a call is already in progress");

    std::vector<const mxArray*> handles;
    std::vector<InputRecord> before;
    for (const Array* input : inputs) {
        if (!*input)
            hostMisuse("call", "an input holds no array");
        handles.push_back(input->handle());
        before.push_back({contents(*input)});
    }

    const std::size_t slotCount = static_cast<std::size_t>(std::max(1, nlhs));
    std::vector<mxArray*> slots(slotCount + 1, nullptr);
    slots[slotCount] = CANARY;

    CallContext context;
    context.mode = mode;
    running = true;
    setCurrentCall(&context);
    const bool returned = run(context, gateway, nlhs, slots.data(),
                              static_cast<int>(handles.size()), handles.data());
    setCurrentCall(nullptr);
    running = false;

    if (slots[slotCount] != CANARY)
        context.fault(slotName(slotCount) + " written, beyond the " + std::to_string(slotCount) +
                      " the host gave");
    if (returned && context.errorRaised)
        context.fault("the gateway carried on after the error routine");
    checkInputs(context, inputs, before);
    checkCreated(context);

    Outcome outcome;
    outcome.arraysCreated = context.arraysCreated;
    outcome.blocksAllocated = context.blocksAllocated;
    outcome.blocksLeft = static_cast<int>(context.blocks.size());
    outcome.failed = context.errorRaised;
    if (context.errorRaised) {
        // The results are discarded with the context, as a host does.
        outcome.identifier = context.identifier;
        outcome.message = context.message;
    } else {
        collectOutputs(context, slots, slotCount, outcome);
    }
    outcome.faults = std::move(context.faults);
    return outcome;
}

}  // namespace

Outcome call(Gateway gateway, int nlhs, std::span<const Array> inputs, ErrorMode mode)
{
    std::vector<const Array*> pointers;
    for (const Array& input : inputs)
        pointers.push_back(&input);
    return callWith(gateway, nlhs, pointers, mode);
}

Outcome call(Gateway gateway, int nlhs, std::initializer_list<Input> inputs, ErrorMode mode)
{
    std::vector<const Array*> pointers;
    for (const Input& input : inputs)
        pointers.push_back(&input.array());
    return callWith(gateway, nlhs, pointers, mode);
}

}  // namespace embedded
