/*
 * Turns the machine's raw counters and sizes into percentages and rates, working only on the
 * values passed in. Figures from two readings take them in order and give nothing when counters
 * went backwards or did not move. Windows' figures are converted into the CpuTimes and MemoryFacts
 * the other functions take.
 */
#include "Figures.h"

#include <unordered_map>

namespace lumora::sources {

std::optional<double> BusyPercent(const CpuTimes& before, const CpuTimes& after)
{
    // If no time passed or busy went backwards, the result is nothing rather than a figure from a
    // reset counter.
    if (after.total <= before.total || after.busy < before.busy) return std::nullopt;
    const uint64_t total = after.total - before.total;
    const uint64_t busy = after.busy - before.busy;
    // Busy counted beyond total is capped at 100.
    if (busy > total) return 100.0;
    return 100.0 * static_cast<double>(busy) / static_cast<double>(total);
}

// After a wrap, 4294967000 followed by 200 counts as 200, the bytes since the restart.
uint64_t CounterDelta(uint64_t before, uint64_t after) { return after >= before ? after - before : after; }

std::optional<double> BytesPerSecond(const NetSample& before, const NetSample& after, std::string_view interfaceName,
                                     Direction direction)
{
    const int64_t elapsedMs = after.ms - before.ms;
    if (elapsedMs <= 0) return std::nullopt;
    auto counter = [direction](const InterfaceBytes& bytes) {
        return direction == Direction::Received ? bytes.received : bytes.sent;
    };
    std::unordered_map<std::string_view, uint64_t> earlier;
    for (const InterfaceBytes& bytes : before.interfaces) earlier.emplace(bytes.name, counter(bytes));
    uint64_t moved = 0;
    bool found = false;
    for (const InterfaceBytes& bytes : after.interfaces) {
        // With no name, every interface but the loopback counts; with a name, only that one.
        if (interfaceName.empty() ? bytes.loopback : bytes.name != interfaceName) continue;
        const auto then = earlier.find(bytes.name);
        if (then == earlier.end()) continue;  // new since: it counts from the next sample
        moved += CounterDelta(then->second, counter(bytes));
        found = true;
    }
    // Without a name, finding no matching interface gives 0 bytes a second rather than nothing.
    if (!interfaceName.empty() && !found) return std::nullopt;
    return static_cast<double>(moved) * 1000.0 / static_cast<double>(elapsedMs);
}

double MemoryUsedPercent(const MemoryFacts& memory)
{
    if (memory.total == 0) return 0;
    // Available above total is clamped, so the share never goes below 0.
    const uint64_t available = memory.available < memory.total ? memory.available : memory.total;
    return 100.0 * static_cast<double>(memory.total - available) / static_cast<double>(memory.total);
}

std::optional<double> SwapUsedPercent(const MemoryFacts& memory)
{
    if (memory.swapTotal == 0) return std::nullopt;
    const uint64_t free = memory.swapFree < memory.swapTotal ? memory.swapFree : memory.swapTotal;
    return 100.0 * static_cast<double>(memory.swapTotal - free) / static_cast<double>(memory.swapTotal);
}

std::optional<double> DiskUsedPercent(const DiskSpace& space)
{
    // In long double, where used * 100 cannot overflow whatever the size.
    const long double used = static_cast<long double>(space.used);
    const long double total = used + static_cast<long double>(space.available);
    if (total <= 0) return std::nullopt;
    const long double hundredths = used * 100;
    // The share is truncated, then raised by one when a remainder is left: used 1 of 3 gives 33.3,
    // shown as 34.
    long double whole = static_cast<long double>(static_cast<uint64_t>(hundredths / total));
    if (whole * total < hundredths) whole += 1;  // df rounds up
    return static_cast<double>(whole);
}

CpuTimes CpuFromSystemTimes(uint64_t idle, uint64_t kernel, uint64_t user)
{
    CpuTimes times;
    times.total = kernel + user;
    // Kernel time includes idle, so busy is kernel plus user minus idle; an idle above the total
    // gives 0 busy.
    times.busy = times.total > idle ? times.total - idle : 0;
    return times;
}

MemoryFacts MemoryFromStatus(uint64_t totalPhys, uint64_t availPhys, uint64_t totalPageFile, uint64_t availPageFile)
{
    MemoryFacts memory;
    memory.total = totalPhys;
    memory.available = availPhys < totalPhys ? availPhys : totalPhys;
    // Swap exists only when the commit limit exceeds physical memory; otherwise both swap fields
    // stay 0.
    if (totalPageFile > totalPhys) {
        memory.swapTotal = totalPageFile - totalPhys;
        const uint64_t committed = totalPageFile > availPageFile ? totalPageFile - availPageFile : 0;
        const uint64_t inMemory = memory.total - memory.available;
        // Committed memory beyond what physical memory holds is counted as in swap: 12 GB
        // committed with 8 GB in memory puts 4 GB in swap.
        const uint64_t inSwap = committed > inMemory ? committed - inMemory : 0;
        memory.swapFree = inSwap < memory.swapTotal ? memory.swapTotal - inSwap : 0;
    }
    return memory;
}

std::optional<double> BatteryFromPowerStatus(uint8_t batteryFlag, uint8_t lifePercent)
{
    constexpr uint8_t kNoBattery = 128, kUnknownStatus = 255, kUnknownPercent = 255;
    // Flag bit 128 means no battery and 255 means an unknown status; a percent of 255 or above 100
    // is unknown too.
    if (batteryFlag == kUnknownStatus || (batteryFlag & kNoBattery) != 0) return std::nullopt;
    if (lifePercent == kUnknownPercent || lifePercent > 100) return std::nullopt;
    return static_cast<double>(lifePercent);
}

}  // namespace lumora::sources
