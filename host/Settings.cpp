// The platform-independent half of the settings store.
#include "Settings.h"

#include <algorithm>
#include <mutex>

#include "lumora/Host.h"
#include "lumora/DisplayDevice.h"

namespace lumora::detail {

namespace {
// Guards profile and problems; every reader and writer of them takes it.
std::mutex settingsMutex;
std::string profile = "Default";
std::string problems;
}  // namespace

bool IsValidProfileName(const std::string& name)
{
    // Only letters, digits, '-', '_' and '.' pass, so a name cannot hold '/' and stays one file in
    // the settings directory. "my.profile" passes, while ".hidden" and "a/b" fail.
    if (name.empty() || name.size() > 64 || name[0] == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::string CurrentProfile()
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    return profile;
}

void RecordSettingsProblem(const std::string& problem)
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    // Skipped when its text already appears anywhere in the list; other problems are joined with
    // "; ".
    if (problems.find(problem) != std::string::npos) return;  // said once is enough
    if (!problems.empty()) problems += "; ";
    problems += problem;
}

std::string TakeSettingsProblems()
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    std::string taken;
    // Swapping hands over the list and leaves it empty for the next problems.
    taken.swap(problems);
    return taken;
}

void CopyTerminated(const std::string& text, char* buffer, int size)
{
    if (buffer == nullptr || size <= 0) return;
    // Keeps room for the terminator: "hello" into size 4 gives "hel". A null buffer or a size of 0
    // writes nothing.
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    text.copy(buffer, n);
    buffer[n] = '\0';
}

}  // namespace lumora::detail

using namespace lumora::detail;

namespace lumora {

int SetSettingsProfile(const char* name)
{
    if (name == nullptr || !IsValidProfileName(name)) return 0;
    std::lock_guard<std::mutex> lock(settingsMutex);
    profile = name;
    return 1;
}

}  // namespace lumora

// A Boolean is stored as the whole number 0 or 1; any nonzero number reads as 1.
int DisplayDevice::GetSettingBool(HKEY key, const char* name, int& value)
{
    // A stored 5 reads as 1. When GetSettingInt fails, value is left as it was and 0 is returned.
    int stored = 0;
    if (!GetSettingInt(key, name, stored)) return 0;
    value = stored != 0 ? 1 : 0;
    return 1;
}

int DisplayDevice::SetSettingBool(HKEY key, const char* name, int value)
{
    return SetSettingInt(key, name, value != 0 ? 1 : 0);
}
