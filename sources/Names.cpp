/*
 * Maps the names a placeholder may use to their Value and to whether an argument may, must or must
 * not follow. FindValue looks a name up in one fixed table by exact, case-sensitive match.
 */
#include "Names.h"

#include <array>

namespace lumora::sources {

namespace {

// Each name and each Value appears once, so the order does not change what FindValue finds.
// argumentName is empty for the entries that take no argument.
constexpr std::array kValues = {
    ValueName{"host", Value::Host, Argument::None, ""},
    ValueName{"time", Value::Time, Argument::Optional, "a format"},
    ValueName{"uptime", Value::Uptime, Argument::None, ""},
    ValueName{"cpu", Value::Cpu, Argument::None, ""},
    ValueName{"load", Value::Load, Argument::None, ""},
    ValueName{"mem", Value::Mem, Argument::None, ""},
    ValueName{"swap", Value::Swap, Argument::None, ""},
    ValueName{"mem.used", Value::MemUsed, Argument::None, ""},
    ValueName{"mem.total", Value::MemTotal, Argument::None, ""},
    ValueName{"mem.free", Value::MemFree, Argument::None, ""},
    ValueName{"disk", Value::Disk, Argument::Required, "a path"},
    ValueName{"disk.free", Value::DiskFree, Argument::Required, "a path"},
    ValueName{"net.rx", Value::NetRx, Argument::Optional, "an interface"},
    ValueName{"net.tx", Value::NetTx, Argument::Optional, "an interface"},
    ValueName{"temp", Value::Temp, Argument::Optional, "a sensor"},
    ValueName{"battery", Value::Battery, Argument::None, ""},
    ValueName{"file", Value::File, Argument::Required, "a path"},
    ValueName{"exec", Value::Exec, Argument::Required, "a command"},
};

}  // namespace

// Linear search; the string_views in the returned copy point to literals and stay valid.
std::optional<ValueName> FindValue(std::string_view name)
{
    for (const ValueName& value : kValues)
        if (value.name == name) return value;
    return std::nullopt;
}

}  // namespace lumora::sources
