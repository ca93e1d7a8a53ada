#include "loaded_module.h"

LoadedModule::LoadedModule(const std::string& path)
{
    handle_ = LoadLibraryA(path.c_str());
    if (handle_ == nullptr) {
        problem_ = "LoadLibrary failed with error " + std::to_string(GetLastError());
        return;
    }
    // GetProcAddress hands out a generic function pointer; mexFunction has
    // the gateway's signature by the plug-in contract.
    entry_ = reinterpret_cast<embedded::Gateway>(
        reinterpret_cast<void*>(GetProcAddress(handle_, "mexFunction")));
    if (entry_ == nullptr)
        problem_ = "no export named mexFunction";
}

LoadedModule::~LoadedModule()
{
    if (handle_ != nullptr)
        FreeLibrary(handle_);
}
