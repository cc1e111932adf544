// The platform half of plug-in loading: open a library, find a symbol, close it.
#pragma once

#include <string>
#include <vector>

namespace lumora::detail {

// Where a driver called name may be, in the order looked at: the platform's
// file name of it next to the program, then (off Windows) in the folder where
// an installation keeps the drivers.
std::vector<std::string> PluginPathsForName(const std::string& name);
// Null on failure, with the system's reason in error.
void* OpenLibrary(const std::string& path, std::string& error);
void* FindSymbol(void* library, const char* symbol);
void CloseLibrary(void* library);

}  // namespace lumora::detail
