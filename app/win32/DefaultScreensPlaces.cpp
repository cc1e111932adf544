// Where the default screens file is on Windows: beside lumora.exe, built or
// installed.
#include <windows.h>

#include "../DefaultScreens.h"

namespace lumora::app {

std::vector<std::string> DefaultScreensPlaces()
{
    char self[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    std::string folder(self, n);
    const size_t slash = folder.find_last_of("\\/");
    folder = slash == std::string::npos ? "." : folder.substr(0, slash);
    return {folder + "\\screens.toml"};
}

}  // namespace lumora::app
