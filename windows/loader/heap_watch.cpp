/*
 * Patches the import address table of a loaded 32-bit module so that its calls to msvcrt's
 * allocation functions go through wrappers, which keep one shared count of live blocks.
 * watchHeapOf walks the import descriptors, asks wrapperFor for a replacement by name and has
 * redirect write it into the slot. The count follows only calls made through patched slots, so a
 * module must be patched before it is called: a block taken earlier and freed later would lower
 * the count without having raised it.
 */
#include "heap_watch.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Atomic: a plug-in's worker threads allocate and free at the same time.
std::atomic<long> live{0};

void* countedMalloc(std::size_t size)
{
    void* block = std::malloc(size);
    if (block != nullptr)
        ++live;
    return block;
}

void* countedCalloc(std::size_t count, std::size_t size)
{
    void* block = std::calloc(count, size);
    if (block != nullptr)
        ++live;
    return block;
}

void* countedRealloc(void* block, std::size_t size)
{
    // Resizing a live block leaves the count alone, and so does a failed resize, since the old
    // block then stays allocated. Only a null block, where realloc acts as malloc, adds one.
    void* moved = std::realloc(block, size);
    if (block == nullptr && moved != nullptr)
        ++live;
    else if (block != nullptr && size == 0)
        --live;  // msvcrt frees the block and returns null
    return moved;
}

void countedFree(void* block)
{
    // Freeing null is legal and does nothing, so it must not lower the count.
    if (block != nullptr)
        --live;
    std::free(block);
}

void* wrapperFor(const char* name)
{
    if (std::strcmp(name, "malloc") == 0)
        return reinterpret_cast<void*>(&countedMalloc);
    if (std::strcmp(name, "calloc") == 0)
        return reinterpret_cast<void*>(&countedCalloc);
    if (std::strcmp(name, "realloc") == 0)
        return reinterpret_cast<void*>(&countedRealloc);
    if (std::strcmp(name, "free") == 0)
        return reinterpret_cast<void*>(&countedFree);
    return nullptr;
}

void redirect(IMAGE_THUNK_DATA32* slot, void* target)
{
    DWORD previous = 0;
    // The page of the slot may be read-only once the module is loaded, and writing to it would
    // then fault. The second call restores the protection; it reuses previous because
    // VirtualProtect fails without a place for the old value.
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &previous);
    slot->u1.Function = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(target));
    VirtualProtect(slot, sizeof *slot, previous, &previous);
}

}  // namespace

int watchHeapOf(HMODULE module)
{
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return 0;

    int redirected = 0;
    for (auto* dll = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         dll->Name != 0; ++dll) {
        if (_stricmp(reinterpret_cast<const char*>(base + dll->Name), "msvcrt.dll") != 0)
            continue;
        // The name table stays as linked; the address table beside it holds
        // what the loader bound each name to.
        auto* name = reinterpret_cast<const IMAGE_THUNK_DATA32*>(base + dll->OriginalFirstThunk);
        auto* slot = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + dll->FirstThunk);
        for (; name->u1.AddressOfData != 0; ++name, ++slot) {
            // An import by ordinal has no name; its value must not be taken for an offset to one.
            if (IMAGE_SNAP_BY_ORDINAL32(name->u1.Ordinal))
                continue;
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
            if (void* wrapper = wrapperFor(reinterpret_cast<const char*>(byName->Name))) {
                redirect(slot, wrapper);
                ++redirected;
            }
        }
    }
    return redirected;
}

long liveHeapBlocks()
{
    return live;
}
