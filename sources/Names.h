// The values a placeholder may name, and what each takes as its argument.
#pragma once

#include <optional>
#include <string_view>

namespace lumora::sources {

enum class Value {
    Host,
    Time,
    Uptime,
    Cpu,
    Load,
    Mem,
    Swap,
    MemUsed,
    MemTotal,
    MemFree,
    Disk,
    DiskFree,
    NetRx,
    NetTx,
    Temp,
    Battery,
    File,
    Exec,
};

enum class Argument {
    None,      // "host": nothing may follow
    Optional,  // "net.rx [IFACE]"
    Required,  // "disk PATH"
};

struct ValueName {
    std::string_view name;
    Value value;
    Argument argument;
    std::string_view argumentName;  // for a person: "a path", "a command"
};

// The value of that name, or nothing for a name that is none of ours.
std::optional<ValueName> FindValue(std::string_view name);

// Seconds between the runs of a command when the request gives none, and the
// range a request may give.
constexpr int kDefaultEverySeconds = 10;
constexpr int kMaxEverySeconds = 86400;
// The default of "time".
constexpr std::string_view kDefaultTimeFormat = "%H:%M";

}  // namespace lumora::sources
