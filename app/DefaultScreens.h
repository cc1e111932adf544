// The word `default` for --screens: the screens file that comes with lumora,
// looked for where the way lumora runs puts it.
#pragma once

#include <string>
#include <vector>

namespace lumora::app {

// The value of --screens that names the screens file that comes with lumora.
inline constexpr const char* kDefaultScreens = "default";

// Where that file may be, in the order looked at: beside the program (a build
// tree's bin/, the Windows installation's folder), then, off Windows, the
// installation's configuration folder (/etc/lumora/screens.toml on Debian).
std::vector<std::string> DefaultScreensPlaces();

// --screens' value as the file to read: a file's name as it is, the word
// `default` the first of places that exists. False when none does, with a
// one-line reason that names every place looked at.
bool ResolveScreensFile(const std::string& given, const std::vector<std::string>& places, std::string& path,
                        std::string& error);

}  // namespace lumora::app
