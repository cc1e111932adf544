/*
 * Gives each request a key that says which source it reads, and builds a source for a key that is
 * new. Requests with the same key share one source.
 */
#include "Source.h"

#include "ExecSource.h"
#include "MachineSources.h"

namespace lumora::sources {

std::string SourceKey(Value value, const Request& request)
{
    switch (value) {
    case Value::Host: return "host";
    case Value::Time: return "clock";
    case Value::Uptime: return "uptime";
    case Value::Cpu: return "cpu";
    case Value::Load: return "load";
    case Value::Mem:
    case Value::Swap:
    case Value::MemUsed:
    case Value::MemTotal:
    case Value::MemFree: return "memory";
    case Value::Disk:
    // The path is part of the key, so every disk path gets its own source.
    case Value::DiskFree: return "disk\n" + request.arg;
    case Value::NetRx:
    case Value::NetTx: return "net";
    case Value::Temp: return "sensors";
    case Value::Battery: return "battery";
    case Value::File: return "file\n" + request.arg;
    // The interval is part of the key, so one command run at two intervals gets two sources.
    case Value::Exec: return "exec\n" + std::to_string(request.every) + "\n" + request.arg;
    }
    // Reached only for a value outside the enum.
    return {};
}

std::unique_ptr<Source> MakeSource(Value value, const Request& request, Machine& machine, std::function<void()> wake)
{
    // Only the command's source is given wake; the machine sources ignore it.
    if (value == Value::Exec) return std::make_unique<ExecSource>(request.arg, request.every, std::move(wake));
    return MakeMachineSource(value, request.arg, machine);
}

}  // namespace lumora::sources
