// Check: a request as a screens file wrote it, held to the value's rules.
#include "Names.h"
#include "TimeFormat.h"
#include "Values.h"

namespace lumora::sources {

std::string Check(const Request& request)
{
    const std::optional<ValueName> value = FindValue(request.name);
    if (!value) return "unknown value \"" + request.name + "\"";
    // Later messages use the value's own spelling from the table, not the spelling the request
    // wrote.
    const std::string name(value->name);
    // A NUL in the argument is refused for every value, whatever its argument rule.
    if (request.arg.find('\0') != std::string::npos) return name + "'s argument holds a NUL character";
    switch (value->argument) {
    case Argument::None:
        if (!request.arg.empty()) return name + " takes no argument";
        break;
    case Argument::Required:
        if (request.arg.empty()) return name + " needs " + std::string(value->argumentName);
        break;
    case Argument::Optional: break;
    }
    // Time's argument, empty or not, goes through CheckTimeFormat, and that reason is returned
    // unchanged.
    if (value->value == Value::Time) {
        std::string reason = CheckTimeFormat(request.arg);
        if (!reason.empty()) return reason;
    }
    // An every of 0 means none was given. Any other value is allowed only on exec and only from 1
    // to kMaxEverySeconds, so a negative one is refused as well.
    if (request.every != 0) {
        if (value->value != Value::Exec) return "every is only for exec";
        if (request.every < 1 || request.every > kMaxEverySeconds)
            return "every must be 1 to " + std::to_string(kMaxEverySeconds) + " seconds";
    }
    // An empty string means the request passed every rule.
    return {};
}

}  // namespace lumora::sources
