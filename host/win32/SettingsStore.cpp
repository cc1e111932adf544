// The settings store on Windows: the registry, one key per profile under
// HKEY_CURRENT_USER\Software\Lumora. Whole numbers and Booleans are REG_DWORD
// values, text is REG_SZ.
#include <windows.h>

#include <cstring>
#include <vector>

#include "lumora/Host.h"
#include "../NoThrow.h"
#include "../Settings.h"
#include "Win32Error.h"
#include "lumora/DisplayDevice.h"

using namespace lumora::detail;

namespace {

// The path is rebuilt from CurrentProfile() at every call, so GetSettingsKey and
// DescribeSettingsLocation both name whichever profile is current at that moment.
std::string ProfileKeyPath() { return "Software\\Lumora\\" + CurrentProfile(); }

bool Usable(HKEY key, const char* name) { return key != nullptr && name != nullptr; }

// Turns a registry status into the 1 or 0 that the Set calls return; on failure it records the
// setting's name and the system's error text with RecordSettingsProblem.
int Stored(LONG status, const char* name)
{
    if (status == ERROR_SUCCESS) return 1;
    RecordSettingsProblem(std::string("cannot store the setting ") + name + ": " + Win32ErrorText(status));
    return 0;
}

}  // namespace

HKEY DisplayDevice::GetSettingsKey()
{
    return NoThrow<HKEY>(nullptr, [] {
        const std::string path = ProfileKeyPath();
        HKEY key = nullptr;
        // RegCreateKeyExA creates the key and any missing parents, so the first run still gets a
        // writable key; on failure null comes back, and every accessor below answers 0 for it.
        const LONG status = RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                            KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
        if (status != ERROR_SUCCESS) {
            RecordSettingsProblem("cannot open the settings key HKEY_CURRENT_USER\\" + path + ": " +
                                  Win32ErrorText(status));
            return HKEY{nullptr};
        }
        return key;
    });
}

void DisplayDevice::CloseSettingsKey(HKEY key)
{
    // A null key is accepted, so GetSettingsKey's result can be passed here without checking it.
    if (key != nullptr) RegCloseKey(key);
}

int DisplayDevice::GetSettingInt(HKEY key, const char* name, int& value)
{
    if (!Usable(key, name)) return 0;
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    // A value that is missing, not REG_DWORD or of another size leaves value untouched, so callers
    // keep their defaults.
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof data)
        return 0;
    value = static_cast<int>(data);
    return 1;
}

int DisplayDevice::SetSettingInt(HKEY key, const char* name, int value)
{
    if (!Usable(key, name)) return 0;
    // A negative value is stored as its DWORD bit pattern, for example -1 as 0xFFFFFFFF, and
    // GetSettingInt's cast turns it back into -1.
    const DWORD data = static_cast<DWORD>(value);
    return NoThrow(0, [&] {
        return Stored(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data),
                      name);
    });
}

int DisplayDevice::GetSettingString(HKEY key, const char* name, char* buffer, int size)
{
    if (!Usable(key, name) || buffer == nullptr || size <= 0) return 0;
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return 0;
    // Read the whole value, then cut it: a long value never overruns buffer.
    return NoThrow(0, [&] {
        // The extra zero byte past the reported size terminates data even when the stored string
        // has no terminator of its own; if the value grew between the two queries, the second read
        // fails and 0 is returned.
        std::vector<char> data(bytes + 1, '\0');
        if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bytes) !=
            ERROR_SUCCESS)
            return 0;
        // REG_EXPAND_SZ text comes back as stored, with its environment references not expanded.
        CopyTerminated(std::string(data.data()), buffer, size);
        return 1;
    });
}

int DisplayDevice::SetSettingString(HKEY key, const char* name, const char* text)
{
    if (!Usable(key, name) || text == nullptr) return 0;
    // The byte count includes the terminating zero.
    const DWORD bytes = static_cast<DWORD>(std::strlen(text) + 1);
    return NoThrow(0, [&] {
        return Stored(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes), name);
    });
}

namespace lumora {

int DescribeSettingsLocation(char* buffer, int size)
{
    // The result is 1 even when buffer is too small for the whole path.
    CopyTerminated("HKEY_CURRENT_USER\\" + ProfileKeyPath(), buffer, size);
    return 1;
}

}  // namespace lumora
