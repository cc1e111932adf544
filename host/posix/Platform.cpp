// POSIX halves of plug-in loading, the clock and the program's wait.
#include <dlfcn.h>
#include <limits.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>

#include "lumora/Host.h"
#include "../Plugin.h"

namespace lumora::detail {

std::vector<std::string> PluginPathsForName(const std::string& name)
{
    char self[PATH_MAX];
    // readlink writes no terminator, so the length n builds the string; if the call fails, the
    // current directory is used.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::filesystem::path directory = ".";
    if (n > 0) directory = std::filesystem::path(std::string(self, static_cast<size_t>(n))).parent_path();
    const std::string file = name + ".so";
    std::vector<std::string> paths{(directory / file).string()};
    // LUMORA_DRIVERS_FROM_PROGRAM: the installation's driver folder, relative
    // to the program's (../lib/x86_64-linux-gnu/lumora), set by the build.
    const std::string installed = (directory / LUMORA_DRIVERS_FROM_PROGRAM / file).lexically_normal().string();
    // Normalizing makes the two comparable; when the installed folder is the program's own, it is
    // listed once.
    if (installed != paths.front()) paths.push_back(installed);
    return paths;
}

void* OpenLibrary(const std::string& path, std::string& error)
{
    // RTLD_NOW makes an unresolved symbol fail the load here, with dlerror's reason. RTLD_LOCAL
    // keeps one driver's symbols out of the next one's resolution.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : "unknown error";
    }
    return library;
}

void* FindSymbol(void* library, const char* symbol) { return dlsym(library, symbol); }

void CloseLibrary(void* library) { dlclose(library); }

}  // namespace lumora::detail

int64_t DisplayDevice::MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // For example, 12 s and 345678901 ns give 12345 ms.
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

namespace lumora {

void WaitMs(int ms)
{
    if (ms <= 0) return;
    // For example, 1500 ms becomes {1, 500000000}.
    timespec wait{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    // nanosleep writes the time left back into wait, so after an interrupting signal the sleep
    // resumes for the rest only.
    while (nanosleep(&wait, &wait) != 0) {
    }
}

}  // namespace lumora
