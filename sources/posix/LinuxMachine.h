// The machine as Linux shows it: /proc and /sys, statvfs, uname, the C
// library's local time.
#pragma once

#include <string>
#include <string_view>

#include "Machine.h"

namespace lumora::sources {

class LinuxMachine : public Machine {
public:
    // root is put before /proc and /sys: empty for this machine, a folder of
    // the same shape for a test. Paths a request names (disk, file) are taken
    // as they are.
    explicit LinuxMachine(std::string root = "");

    std::optional<std::string> HostName() override;
    std::optional<double> UptimeSeconds() override;
    std::optional<CpuTimes> Cpu() override;
    std::optional<double> Load() override;
    std::optional<MemoryFacts> Memory() override;
    std::optional<std::vector<InterfaceBytes>> Interfaces() override;
    std::optional<DiskSpace> Disk(const std::string& path) override;
    // The thermal zones (by their type) in their numbers' order, then each
    // hwmon's temperature inputs (by the hwmon's name) in the same order.
    std::vector<Sensor> Sensors() override;
    // Of every power supply of type Battery that is present and powers the
    // system (not a mouse's, whose scope is Device): the mean of their
    // capacity, or where there is none of energy_now / energy_full (or
    // charge_now / charge_full).
    std::optional<double> BatteryPercent() override;
    std::optional<std::string> FileHead(const std::string& path, size_t maxBytes) override;
    std::optional<CalendarTime> LocalTime(std::time_t when) override;

private:
    std::optional<std::string> ReadKernelFile(const std::string& path) const;
    template <typename Parsed>
    std::optional<Parsed> ParseKernelFile(const std::string& path,
                                          std::optional<Parsed> (*parse)(std::string_view)) const;

    const std::string root_;
};

}  // namespace lumora::sources
