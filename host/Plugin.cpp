// Loading driver plug-ins and creating their objects.
#include "Plugin.h"

#include <algorithm>
#include <filesystem>
#include <new>

#include "lumora/Host.h"
#include "Settings.h"

namespace lumora {

// Owns one loaded library: the handle that UnloadPlugin closes, and the CreateDisplayDevice entry
// point found in it.
struct Plugin {
    void* library;
    CreateDisplayDeviceFunction create;
};

namespace {

// A name with '/', '\' or '.' is a path. So "plover" is looked up, while "plover.so" and
// "./plover" are opened as given.
bool IsPath(const std::string& s)
{
    return s.find('/') != std::string::npos || s.find('\\') != std::string::npos || s.find('.') != std::string::npos;
}

}  // namespace

Plugin* LoadPlugin(const char* nameOrPath, char* error, int errorSize)
{
    const std::string given = nameOrPath != nullptr ? nameOrPath : "";
    if (given.empty()) {
        detail::CopyTerminated("no driver named", error, errorSize);
        return nullptr;
    }
    std::string path = given;
    if (!IsPath(given)) {
        const std::vector<std::string> places = detail::PluginPathsForName(given);
        // The first candidate that exists wins, in PluginPathsForName's order; a filesystem error
        // while checking counts as absent.
        const auto found = std::find_if(places.begin(), places.end(), [](const std::string& place) {
            std::error_code ignored;
            return std::filesystem::exists(place, ignored);
        });
        if (found == places.end()) {
            std::string looked;
            // Joins every place looked at, so two places A and B give "there is no A or B".
            for (const std::string& place : places) looked += (looked.empty() ? "" : " or ") + place;
            detail::CopyTerminated("unknown driver '" + given + "': there is no " + looked, error, errorSize);
            return nullptr;
        }
        path = *found;
    }
    std::string reason;
    void* library = detail::OpenLibrary(path, reason);
    if (library == nullptr) {
        detail::CopyTerminated("cannot load driver " + path + ": " + reason, error, errorSize);
        return nullptr;
    }
    auto create = reinterpret_cast<CreateDisplayDeviceFunction>(detail::FindSymbol(library, "CreateDisplayDevice"));
    if (create == nullptr) {
        // Closed here because no Plugin will own the handle.
        detail::CloseLibrary(library);
        detail::CopyTerminated(path + " is not a lumora driver: it has no CreateDisplayDevice", error, errorSize);
        return nullptr;
    }
    // Without memory the library is closed and null returned, so no exception leaves the host.
    Plugin* plugin = new (std::nothrow) Plugin{library, create};
    if (plugin == nullptr) {
        detail::CloseLibrary(library);
        detail::CopyTerminated("out of memory", error, errorSize);
    }
    return plugin;
}

DisplayDevice* CreatePluginDevice(Plugin* plugin, HWND parentWindow, const char* model)
{
    // A null plugin yields null without calling into any library.
    return plugin != nullptr ? plugin->create(parentWindow, model) : nullptr;
}

void UnloadPlugin(Plugin* plugin)
{
    if (plugin == nullptr) return;
    detail::CloseLibrary(plugin->library);
    delete plugin;
}

}  // namespace lumora
