// The machine as Windows reports it. The load average and temperatures have
// no counterpart among Windows' own calls and are not known here.
#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>
#include <windows.h>

#include <algorithm>
#include <ctime>

#include "Figures.h"
#include "Machine.h"
#include "win32/Wide.h"

namespace lumora::sources {

namespace {

// A FILETIME holds one 64-bit count of 100-nanosecond ticks split into two 32-bit halves; the high
// half is shifted up 32 bits and joined with the low half.
uint64_t Ticks(const FILETIME& time) { return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

// Answers each query with one Windows call and returns nullopt when that call fails; Load and
// Sensors report nothing.
class WindowsMachine : public Machine {
public:
    std::optional<std::string> HostName() override
    {
        wchar_t name[256];
        // The size is counted in characters, not bytes: 256 here.
        DWORD size = sizeof name / sizeof name[0];
        if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size)) return std::nullopt;
        return Narrow(name);
    }

    // GetTickCount64 counts milliseconds since boot, so 90,500 ms gives 90.5 seconds.
    std::optional<double> UptimeSeconds() override { return static_cast<double>(GetTickCount64()) / 1000.0; }

    std::optional<CpuTimes> Cpu() override
    {
        FILETIME idle, kernel, user;
        if (!GetSystemTimes(&idle, &kernel, &user)) return std::nullopt;
        // These are running totals in ticks; CpuFromSystemTimes turns them into the CpuTimes
        // result.
        return CpuFromSystemTimes(Ticks(idle), Ticks(kernel), Ticks(user));
    }

    std::optional<double> Load() override { return std::nullopt; }

    std::optional<MemoryFacts> Memory() override
    {
        MEMORYSTATUSEX status{};
        // dwLength must hold the structure's size before the call. A reported total of zero is
        // treated as no answer.
        status.dwLength = sizeof status;
        if (!GlobalMemoryStatusEx(&status) || status.ullTotalPhys == 0) return std::nullopt;
        return MemoryFromStatus(status.ullTotalPhys, status.ullAvailPhys, status.ullTotalPageFile,
                                status.ullAvailPageFile);
    }

    std::optional<std::vector<InterfaceBytes>> Interfaces() override
    {
        MIB_IF_TABLE2* table = nullptr;
        // GetIfTable2 allocates the table itself, so it is released with FreeMibTable once the
        // rows have been copied out.
        if (GetIfTable2(&table) != NO_ERROR) return std::nullopt;
        std::vector<InterfaceBytes> interfaces;
        for (ULONG i = 0; i < table->NumEntries; ++i) {
            const MIB_IF_ROW2& row = table->Table[i];
            // A filter (a light-weight filter driver's view of an adapter)
            // counts the same bytes as the adapter under it.
            if (row.InterfaceAndOperStatusFlags.FilterInterface) continue;
            InterfaceBytes bytes;
            // Alias is the interface's display name in UTF-16, narrowed to UTF-8.
            bytes.name = Narrow(row.Alias);
            bytes.loopback = row.Type == IF_TYPE_SOFTWARE_LOOPBACK;
            // The byte counters are copied as read, as running totals rather than rates.
            bytes.received = row.InOctets;
            bytes.sent = row.OutOctets;
            interfaces.push_back(std::move(bytes));
        }
        FreeMibTable(table);
        return interfaces;
    }

    std::optional<DiskSpace> Disk(const std::string& path) override
    {
        ULARGE_INTEGER available, total, free;
        if (!GetDiskFreeSpaceExW(Widen(path).c_str(), &available, &total, &free)) return std::nullopt;
        DiskSpace space;
        // Used space is total minus free, held at zero if free exceeds total: a total of 500 with
        // 200 free gives 300.
        space.used = total.QuadPart > free.QuadPart ? total.QuadPart - free.QuadPart : 0;
        // Available can be less than free, because it is what the calling user may still use.
        space.available = available.QuadPart;
        return space;
    }

    std::vector<Sensor> Sensors() override { return {}; }

    std::optional<double> BatteryPercent() override
    {
        SYSTEM_POWER_STATUS status{};
        if (!GetSystemPowerStatus(&status)) return std::nullopt;
        // The raw flag and percentage are passed on, and BatteryFromPowerStatus decides what they
        // mean.
        return BatteryFromPowerStatus(status.BatteryFlag, status.BatteryLifePercent);
    }

    std::optional<std::string> FileHead(const std::string& path, size_t maxBytes) override
    {
        const HANDLE file =
            CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return std::nullopt;
        std::optional<std::string> text;
        // Only a file on a disk: a pipe or a console would wait for a writer.
        if (GetFileType(file) == FILE_TYPE_DISK) {
            // An empty file on disk yields an empty string rather than nullopt.
            text.emplace();
            char buffer[4096];
            while (text->size() < maxBytes) {
                DWORD got = 0;
                // Each read asks for whichever is smaller, the buffer or what is left to reach
                // maxBytes; with maxBytes 5000 it reads 4096, then 904.
                const DWORD want = static_cast<DWORD>(std::min(sizeof buffer, maxBytes - text->size()));
                if (!ReadFile(file, buffer, want, &got, nullptr)) {
                    // A failed read discards the text read so far, so the caller gets nullopt
                    // instead of a partial head.
                    text.reset();
                    break;
                }
                // A successful read of zero bytes means the end of the file.
                if (got == 0) break;
                text->append(buffer, got);
            }
        }
        CloseHandle(file);
        return text;
    }

    std::optional<CalendarTime> LocalTime(std::time_t when) override
    {
        CalendarTime time;
        std::tm utc{};
        if (localtime_s(&time.tm, &when) != 0 || gmtime_s(&utc, &when) != 0) return std::nullopt;
        // ZoneOffsetSeconds derives the zone offset from the local and UTC calendar forms of the
        // same instant.
        time.offsetSeconds = ZoneOffsetSeconds(time.tm, utc);
        _tzset();
        // After _tzset refreshes the zone names, index 1 is taken when daylight time is in effect
        // and index 0 otherwise.
        const char* zone = _tzname[time.tm.tm_isdst > 0 ? 1 : 0];
        time.zone = zone != nullptr ? zone : "";
        return time;
    }
};

}  // namespace

std::unique_ptr<Machine> MakeMachine() { return std::make_unique<WindowsMachine>(); }

}  // namespace lumora::sources
