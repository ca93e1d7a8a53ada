// A plug-in loaded the way a host loads it: LoadLibrary on the file, then
// its one entry point by name.
#ifndef WINDOWS_LOADER_LOADED_MODULE_H
#define WINDOWS_LOADER_LOADED_MODULE_H

#include "host.h"

#include <windows.h>

#include <string>

class LoadedModule {
public:
    explicit LoadedModule(const std::string& path);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // Null when the file could not be loaded or has no mexFunction; then
    // problem() says why.
    embedded::Gateway entry() const { return entry_; }
    HMODULE handle() const { return handle_; }
    const std::string& problem() const { return problem_; }

private:
    HMODULE handle_ = nullptr;
    embedded::Gateway entry_ = nullptr;
    std::string problem_;
};

#endif  // WINDOWS_LOADER_LOADED_MODULE_H
