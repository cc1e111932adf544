// The figures a screen shows, computed from what the machine reported: the
// share of the processor that was busy and the bytes a second between two
// readings, memory, swap and disk in use, and Windows' own figures brought to
// the same terms. Pure arithmetic; none of it reads the machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Facts.h"

namespace lumora::sources {

// % of processor time busy between two readings; nothing when the counters
// did not move forward (too close together, or a processor went offline).
std::optional<double> BusyPercent(const CpuTimes& before, const CpuTimes& after);

// Bytes a counter moved from one reading to the next. A counter that went
// back restarted (the interface went away and came back, or a 32-bit counter
// wrapped): what it counts now is what moved since, never a negative amount.
uint64_t CounterDelta(uint64_t before, uint64_t after);

// The interfaces' counters at one moment of the monotonic clock.
struct NetSample {
    int64_t ms = 0;
    std::vector<InterfaceBytes> interfaces;
};

enum class Direction { Received, Sent };

// Bytes a second between two samples, over their real time apart: of the
// interface named, or with no name of every interface but the loopback.
// Nothing for a named interface missing from either sample.
std::optional<double> BytesPerSecond(const NetSample& before, const NetSample& after, std::string_view interfaceName,
                                     Direction direction);

// % of memory in use: all but what is available.
double MemoryUsedPercent(const MemoryFacts& memory);
// % of swap in use; nothing on a machine without swap.
std::optional<double> SwapUsedPercent(const MemoryFacts& memory);
// % of a file system used as df shows it: used / (used + available), rounded
// up to a whole number; nothing for a file system of no size.
std::optional<double> DiskUsedPercent(const DiskSpace& space);

// Windows: GetSystemTimes' idle, kernel (idle included) and user times.
CpuTimes CpuFromSystemTimes(uint64_t idle, uint64_t kernel, uint64_t user);
// Windows: GlobalMemoryStatusEx's physical memory and commit limit (memory
// plus paging files). Swap is the paging files: their size is the commit
// limit beyond memory, and what is committed beyond memory in use lives in
// them.
MemoryFacts MemoryFromStatus(uint64_t totalPhys, uint64_t availPhys, uint64_t totalPageFile, uint64_t availPageFile);
// Windows: GetSystemPowerStatus' BatteryFlag and BatteryLifePercent; nothing
// when there is no battery or its charge is not known.
std::optional<double> BatteryFromPowerStatus(uint8_t batteryFlag, uint8_t lifePercent);

}  // namespace lumora::sources
