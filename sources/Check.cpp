// Which values a screens file may ask for, and what each takes as argument.
#include <string_view>

#include "Values.h"

namespace lumora::sources {

namespace {

enum class Argument { None, Optional, Path, Command, Format };

struct ValueRule {
    std::string_view name;
    Argument argument;
};

constexpr ValueRule kValues[] = {
    {"host", Argument::None},      {"uptime", Argument::None},     {"cpu", Argument::None},
    {"load", Argument::None},      {"mem", Argument::None},        {"swap", Argument::None},
    {"mem.used", Argument::None},  {"mem.total", Argument::None},  {"mem.free", Argument::None},
    {"battery", Argument::None},   {"time", Argument::Format},     {"disk", Argument::Path},
    {"disk.free", Argument::Path}, {"net.rx", Argument::Optional}, {"net.tx", Argument::Optional},
    {"temp", Argument::Optional},  {"file", Argument::Path},       {"exec", Argument::Command},
};

constexpr int kMaxEvery = 86400;

// The strftime conversions that every C library knows, after '%' and an
// optional E or O modifier.
constexpr std::string_view kConversions = "aAbBcCdDeFgGhHIjmMnprRStTuUVwWxXyYzZ%";

bool GoodFormat(std::string_view format)
{
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (++i < format.size() && (format[i] == 'E' || format[i] == 'O')) ++i;
        if (i >= format.size() || kConversions.find(format[i]) == std::string_view::npos) return false;
    }
    return true;
}

}  // namespace

std::string Check(const Request& request)
{
    const ValueRule* rule = nullptr;
    for (const ValueRule& value : kValues)
        if (value.name == request.name) rule = &value;
    if (!rule) return "unknown value \"" + request.name + "\"";
    if (request.every != 0 && rule->argument != Argument::Command) return request.name + " takes no every";
    if (request.every < 0 || request.every > kMaxEvery) return "every must be 1 to 86400 seconds";
    switch (rule->argument) {
    case Argument::None:
        if (!request.arg.empty()) return request.name + " takes no argument";
        break;
    case Argument::Optional: break;
    case Argument::Path:
        if (request.arg.empty()) return request.name + " needs a path";
        break;
    case Argument::Command:
        if (request.arg.empty()) return request.name + " needs a command";
        break;
    case Argument::Format:
        if (!GoodFormat(request.arg)) return "bad time format \"" + request.arg + "\"";
        break;
    }
    return {};
}

}  // namespace lumora::sources
