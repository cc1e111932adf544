// The machine as the sources read it: one call per source, each returning the
// platform's plain figures, or nothing where the platform cannot give them.
// posix/ reads /proc and /sys, win32/ asks Windows; the build picks one.
// Nothing here blocks for long (a file is read only when it is a regular
// file) and nothing throws.
#pragma once

#include <cstddef>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Facts.h"
#include "TimeFormat.h"

namespace lumora::sources {

class Machine {
public:
    virtual ~Machine() = default;

    virtual std::optional<std::string> HostName() = 0;
    virtual std::optional<double> UptimeSeconds() = 0;
    virtual std::optional<CpuTimes> Cpu() = 0;
    // The 1-minute load average.
    virtual std::optional<double> Load() = 0;
    virtual std::optional<MemoryFacts> Memory() = 0;
    // Every interface, the loopback marked.
    virtual std::optional<std::vector<InterfaceBytes>> Interfaces() = 0;
    virtual std::optional<DiskSpace> Disk(const std::string& path) = 0;
    // Every sensor, in the order a person would list them.
    virtual std::vector<Sensor> Sensors() = 0;
    // The system's batteries, % charged.
    virtual std::optional<double> BatteryPercent() = 0;
    // The first maxBytes bytes of a regular file.
    virtual std::optional<std::string> FileHead(const std::string& path, size_t maxBytes) = 0;
    virtual std::optional<CalendarTime> LocalTime(std::time_t when) = 0;
};

// This platform's machine.
std::unique_ptr<Machine> MakeMachine();

}  // namespace lumora::sources
