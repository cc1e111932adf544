// Where the default screens file is off Windows: beside the program, then
// in the installation's configuration folder.
#include <limits.h>
#include <unistd.h>

#include <filesystem>

#include "../DefaultScreens.h"

namespace lumora::app {

std::vector<std::string> DefaultScreensPlaces()
{
    std::vector<std::string> places;
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        const std::filesystem::path program(std::string(self, static_cast<size_t>(n)));
        places.push_back((program.parent_path() / "screens.toml").string());
    }
    // LUMORA_INSTALLED_SCREENS: the installation's copy, set by the build
    // (/etc/lumora/screens.toml for the prefix /usr).
    places.push_back(LUMORA_INSTALLED_SCREENS);
    return places;
}

}  // namespace lumora::app
