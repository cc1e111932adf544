/*
 * Reads the machine's facts from /proc and /sys under a root prefix, and from statvfs, uname and
 * localtime_r. Each kernel file passes through ReadHead, which takes only regular files and at
 * most a bound of bytes. ParseKernelFile then hands the text to a parse function of KernelText.h,
 * and a file that cannot be read or parsed gives nullopt. Sensors and batteries walk their folders
 * in a fixed order (numbered entries by number, power supplies by name), so one machine lists them
 * the same way on each call.
 */
#include "posix/LinuxMachine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <string_view>
#include <utility>

#include "KernelText.h"

namespace lumora::sources {

namespace {

// /proc and /sys files are short; a bound keeps an odd one from taking memory.
constexpr size_t kKernelFileBytes = 4 << 20;

// Up to maxBytes of a file, if it is a regular one: a FIFO or a terminal
// would wait for a writer, which the caller must never do.
std::optional<std::string> ReadHead(const std::string& path, size_t maxBytes)
{
    // O_NONBLOCK keeps open itself from waiting for a writer on a FIFO before fstat can find that
    // it is no regular file.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> text;
    struct stat status {};
    // Anything but a regular file gives nullopt; an empty regular file gives an empty string.
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        text.emplace();
        char buffer[4096];
        while (text->size() < maxBytes) {
            // Each read asks for no more than what is left of maxBytes, so a longer file is cut at
            // maxBytes rather than refused.
            const ssize_t got = read(fd, buffer, std::min(sizeof buffer, maxBytes - text->size()));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                // A read error drops whatever was read before it.
                text.reset();
                break;
            }
            if (got == 0) break;
            text->append(buffer, static_cast<size_t>(got));
        }
    }
    close(fd);
    return text;
}

// The entries of a folder named prefix + a number + suffix, in the numbers'
// order ("thermal_zone2" before "thermal_zone10").
std::vector<std::string> Numbered(const std::string& folder, std::string_view prefix, std::string_view suffix)
{
    std::vector<std::pair<long, std::string>> found;
    std::error_code error;
    // The error_code overloads do not throw: a missing or unreadable folder ends the loop at once
    // and gives an empty list.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // At least one character must lie between prefix and suffix for the number.
        if (name.size() <= prefix.size() + suffix.size()) continue;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        const char* first = name.data() + prefix.size();
        const char* last = name.data() + name.size() - suffix.size();
        long number = 0;
        const auto [stop, failure] = std::from_chars(first, last, number);
        // The whole middle must parse, so "thermal_zone2x" is skipped; the pairs then sort by
        // number, putting 2 before 10 where plain text order would not.
        if (failure == std::errc() && stop == last) found.emplace_back(number, name);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& [number, name] : found) names.push_back(std::move(name));
    return names;
}

// Every entry of the folder in plain name order; empty when the folder cannot be read.
std::vector<std::string> Sorted(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        names.push_back(entry->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

LinuxMachine::LinuxMachine(std::string root) : root_(std::move(root)) {}

std::optional<std::string> LinuxMachine::ReadKernelFile(const std::string& path) const
{
    // The path starts with "/", so an empty root gives the real path.
    return ReadHead(root_ + path, kKernelFileBytes);
}

template <typename Parsed>
std::optional<Parsed> LinuxMachine::ParseKernelFile(const std::string& path,
                                                    std::optional<Parsed> (*parse)(std::string_view)) const
{
    const std::optional<std::string> text = ReadKernelFile(path);
    // A parse that returns nullopt gives nullopt as well.
    return text ? parse(*text) : std::nullopt;
}

std::optional<std::string> LinuxMachine::HostName()
{
    utsname names{};
    if (uname(&names) != 0) return std::nullopt;
    return std::string(names.nodename);
}

std::optional<double> LinuxMachine::UptimeSeconds() { return ParseKernelFile("/proc/uptime", ParseUptime); }

std::optional<CpuTimes> LinuxMachine::Cpu() { return ParseKernelFile("/proc/stat", ParseProcStat); }

std::optional<double> LinuxMachine::Load() { return ParseKernelFile("/proc/loadavg", ParseLoadavg); }

std::optional<MemoryFacts> LinuxMachine::Memory() { return ParseKernelFile("/proc/meminfo", ParseMeminfo); }

std::optional<std::vector<InterfaceBytes>> LinuxMachine::Interfaces()
{
    return ParseKernelFile("/proc/net/dev", ParseNetDev);
}

std::optional<DiskSpace> LinuxMachine::Disk(const std::string& path)
{
    struct statvfs space {};
    if (statvfs(path.c_str(), &space) != 0) return std::nullopt;
    // The block counts are in f_frsize units, with f_bsize used when that is zero. For example,
    // 1000 blocks, 300 free, 250 available and a unit of 4096 give used = 700 * 4096 and available
    // = 250 * 4096. The blocks reserved for root are in neither figure.
    const uint64_t unit = space.f_frsize != 0 ? space.f_frsize : space.f_bsize;
    DiskSpace disk;
    // The comparison keeps an f_bfree above f_blocks from wrapping around.
    disk.used = (space.f_blocks > space.f_bfree ? space.f_blocks - space.f_bfree : 0) * unit;
    disk.available = static_cast<uint64_t>(space.f_bavail) * unit;
    return disk;
}

std::vector<Sensor> LinuxMachine::Sensors()
{
    std::vector<Sensor> sensors;
    const std::string thermal = root_ + "/sys/class/thermal/";
    for (const std::string& zone : Numbered(thermal, "thermal_zone", "")) {
        const std::optional<std::string> type = ReadKernelFile("/sys/class/thermal/" + zone + "/type");
        const std::optional<std::string> temp = ReadKernelFile("/sys/class/thermal/" + zone + "/temp");
        const std::optional<double> celsius = temp ? ParseMilliCelsius(*temp) : std::nullopt;
        // A zone lacking its type or a readable temperature is left out.
        if (type && celsius) sensors.push_back({std::string(SysWord(*type)), *celsius});
    }
    const std::string hwmon = root_ + "/sys/class/hwmon/";
    for (const std::string& monitor : Numbered(hwmon, "hwmon", "")) {
        const std::string folder = "/sys/class/hwmon/" + monitor + "/";
        const std::optional<std::string> name = ReadKernelFile(folder + "name");
        // A hwmon without a name is skipped with all its inputs; each input it has is listed under
        // that one name, so several sensors can share it.
        if (!name) continue;
        for (const std::string& input : Numbered(root_ + folder, "temp", "_input")) {
            const std::optional<std::string> temp = ReadKernelFile(folder + input);
            const std::optional<double> celsius = temp ? ParseMilliCelsius(*temp) : std::nullopt;
            if (celsius) sensors.push_back({std::string(SysWord(*name)), *celsius});
        }
    }
    return sensors;
}

std::optional<double> LinuxMachine::BatteryPercent()
{
    const std::string supplies = "/sys/class/power_supply/";
    double sum = 0;
    int count = 0;
    for (const std::string& supply : Sorted(root_ + supplies)) {
        const std::string folder = supplies + supply + "/";
        auto word = [&](const char* file) {
            const std::optional<std::string> text = ReadKernelFile(folder + file);
            return text ? std::string(SysWord(*text)) : std::string();
        };
        auto number = [&](const char* file) {
            const std::optional<std::string> text = ReadKernelFile(folder + file);
            return text ? ParseSysNumber(*text) : std::nullopt;
        };
        // A missing type excludes the supply, but a missing scope or present file does not: word
        // gives "", and a nullopt never equals 0.
        if (word("type") != "Battery" || word("scope") == "Device" || number("present") == 0) continue;
        std::optional<double> percent;
        // Capacity comes first; otherwise the first of the energy and charge pairs with a positive
        // full value is used, as in 30000000 of 40000000 giving 75.
        if (const std::optional<int64_t> capacity = number("capacity")) {
            percent = static_cast<double>(*capacity);
        } else {
            for (const auto& [now, full] :
                 {std::pair("energy_now", "energy_full"), std::pair("charge_now", "charge_full")}) {
                const std::optional<int64_t> have = number(now), most = number(full);
                if (have && most && *most > 0) {
                    percent = 100.0 * static_cast<double>(*have) / static_cast<double>(*most);
                    break;
                }
            }
        }
        if (!percent) continue;
        // Each battery is clamped before the mean, so 80 and 104 give (80 + 100) / 2 = 90.
        sum += std::clamp(*percent, 0.0, 100.0);
        ++count;
    }
    if (count == 0) return std::nullopt;
    return sum / count;
}

std::optional<std::string> LinuxMachine::FileHead(const std::string& path, size_t maxBytes)
{
    return ReadHead(path, maxBytes);
}

std::optional<CalendarTime> LinuxMachine::LocalTime(std::time_t when)
{
    CalendarTime time;
    if (localtime_r(&when, &time.tm) == nullptr) return std::nullopt;
    // tm_gmtoff is already seconds east of UTC, and a null tm_zone becomes an empty name.
    time.offsetSeconds = time.tm.tm_gmtoff;
    time.zone = time.tm.tm_zone != nullptr ? time.tm.tm_zone : "";
    return time;
}

std::unique_ptr<Machine> MakeMachine() { return std::make_unique<LinuxMachine>(); }

}  // namespace lumora::sources
