/*
 * Maps --screens' value to a file. Any value but the word default is returned as it is, and
 * default is looked up in the places given, in order.
 */
#include "DefaultScreens.h"

#include <filesystem>

namespace lumora::app {

bool ResolveScreensFile(const std::string& given, const std::vector<std::string>& places, std::string& path,
                        std::string& error)
{
    if (given != kDefaultScreens) {
        path = given;
        return true;
    }
    std::string looked;
    for (const std::string& place : places) {
        std::error_code ignored;
        // The error_code overload reports a place it cannot check as missing instead of throwing.
        if (std::filesystem::is_regular_file(place, ignored)) {
            path = place;
            return true;
        }
        looked += (looked.empty() ? "" : " or ") + place;
    }
    error = "--screens default: there is no default screens file (" +
            (looked.empty() ? std::string("no place to look") : "looked for " + looked) +
            "); give a file's name, ./default for a file of that name";
    return false;
}

}  // namespace lumora::app
