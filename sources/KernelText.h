// The Linux kernel's text, parsed: /proc/stat, /proc/meminfo, /proc/net/dev,
// /proc/loadavg, /proc/uptime and the one-number files of /sys (a thermal
// zone's or hwmon's temperature, a battery's capacity). Each returns nothing
// for text it cannot read as that file; none of them throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Facts.h"

namespace lumora::sources {

// The "cpu" line (all cores): busy is all but idle and iowait; guest time is
// already within user and nice, and is not counted twice.
std::optional<CpuTimes> ParseProcStat(std::string_view text);

// MemTotal, MemAvailable (before Linux 3.14: MemFree + Buffers + Cached),
// SwapTotal and SwapFree, from kB to bytes.
std::optional<MemoryFacts> ParseMeminfo(std::string_view text);

// Each interface's received and sent bytes; "lo" is the loopback. A line
// that cannot be read is left out.
std::optional<std::vector<InterfaceBytes>> ParseNetDev(std::string_view text);

// The first field of /proc/loadavg: the 1-minute load average.
std::optional<double> ParseLoadavg(std::string_view text);

// The first field of /proc/uptime: seconds since boot.
std::optional<double> ParseUptime(std::string_view text);

// A temperature in millidegrees Celsius ("45000"), as °C.
std::optional<double> ParseMilliCelsius(std::string_view text);

// A whole number alone on its line, as /sys writes one ("87\n").
std::optional<int64_t> ParseSysNumber(std::string_view text);

// What /sys writes as a word ("Battery\n"), without the line's end.
std::string_view SysWord(std::string_view text);

}  // namespace lumora::sources
