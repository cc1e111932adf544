// What the machine reports, in plain numbers, before anything is computed or
// formatted from it.
#pragma once

#include <cstdint>
#include <string>

namespace lumora::sources {

// Processor time since boot, all cores, in the platform's units (the kernel's
// ticks, or Windows' 100 ns): what was busy out of all of it.
struct CpuTimes {
    uint64_t busy = 0;
    uint64_t total = 0;
};

// Memory and swap, in bytes. available is what programs could have without
// swapping (Linux's MemAvailable).
struct MemoryFacts {
    uint64_t total = 0;
    uint64_t available = 0;
    uint64_t swapTotal = 0;
    uint64_t swapFree = 0;
};

// One network interface's byte counters since it came up.
struct InterfaceBytes {
    std::string name;
    bool loopback = false;
    uint64_t received = 0;
    uint64_t sent = 0;
};

// A file system's space in bytes, as df counts it: used, and available to an
// ordinary user (without the blocks kept for root).
struct DiskSpace {
    uint64_t used = 0;
    uint64_t available = 0;
};

// One temperature sensor: a thermal zone's type or a hwmon's name, and °C.
struct Sensor {
    std::string name;
    double celsius = 0;
};

}  // namespace lumora::sources
