// client_set, noop, sleep, info, backlight, output.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "protocol/Arguments.h"
#include "protocol/Commands.h"
#include "protocol/Limits.h"

namespace lumora::server {

namespace {

// The bits of the outputs that a client can switch.
int OutputMask(int outputs) { return static_cast<int>((1u << std::min(outputs, kMaxOutputs)) - 1u); }

}  // namespace

// Collects the attribute and value pairs into locals first, so a refusal leaves the client's name
// and heartbeat as they were. When an attribute is given twice, the later pair wins.
void ClientSet(const Call& call)
{
    if (!call.Expect(2, SIZE_MAX, "client_set -name <name> [-heartbeat on|off|open]")) return;
    std::string_view name;
    bool hasName = false;
    bool heartbeat = call.client.heartbeat;
    for (size_t i = 0; i < call.args.size(); i += 2) {
        const std::string_view attribute = AttributeName(call.args[i]);
        // An attribute with no value after it is refused before its name is looked at, so
        // "client_set -name" gets "needs a value".
        if (i + 1 == call.args.size()) return call.Huh(Quoted(call.args[i]) + " needs a value");
        const std::string& value = call.args[i + 1];
        if (attribute == "name") {
            if (value.size() > kMaxNameLength)
                return call.Huh("a name is at most " + std::to_string(kMaxNameLength) + " bytes");
            name = value;
            hasName = true;
        } else if (attribute == "heartbeat") {
            Switch setting;
            if (!ReadSwitch(value, setting)) return call.Huh("-heartbeat is on, off or open, not " + Quoted(value));
            heartbeat = setting != Switch::Off;  // open: the server's default, on
        } else {
            return call.Huh("client_set has no attribute " + Quoted(call.args[i]) + " (-name, -heartbeat)");
        }
    }
    // before is read before the assignment. When no -name was given, Reweigh gets the same size
    // twice.
    const size_t before = call.client.name.size();
    // A name no longer than the current one always passes. A longer one must fit in the client's
    // Room.
    if (hasName && !call.Affords(before, name.size())) return;
    if (hasName) call.client.name.assign(name);
    call.client.Reweigh(before, call.client.name.size());
    call.client.heartbeat = heartbeat;
    call.Success();
}

void Noop(const Call& call)
{
    if (call.Expect(0, 0, "noop")) call.Success();
}

void Sleep(const Call& call)
{
    if (!call.Expect(1, 1, "sleep <seconds>")) return;
    int seconds = 0;
    std::string why;
    // The number is parsed only so that a bad one is refused. The value itself is never used.
    if (!ReadInt(call.args[0], 0, kMaxNumber, "seconds", seconds, why)) return call.Huh(why);
    call.Success();  // the server never waits for a client
}

void Info(const Call& call)
{
    if (!call.Expect(0, 0, "info")) return;
    const DisplayInfo& display = call.server.display;
    std::string line = display.description;
    // With no description, the reply is built from the size, for example "lumora 20x4 display" for
    // a 20 by 4 display.
    if (line.empty())
        line = "lumora " + std::to_string(display.width) + "x" + std::to_string(display.height) + " display";
    // Line ends become spaces so that the reply stays a single protocol line.
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    call.Reply(line);
}

void Backlight(const Call& call)
{
    if (!call.Expect(1, 1, "backlight on|off|toggle|blink|flash")) return;
    bool wish = true;
    // The current setting is passed so that "toggle" can invert it: a client whose backlight is
    // true gets false. Only this client's own wish is stored.
    if (!ReadBacklight(call.args[0], call.client.backlight, wish))
        return call.Huh("backlight is on, off, toggle, blink or flash, not " + Quoted(call.args[0]));
    // Answered the same whether or not the display's backlight can be switched.
    call.client.backlight = wish;
    call.Success();
}

void Output(const Call& call)
{
    if (!call.Expect(1, 1, "output on|off|<bits>")) return;
    const int outputs = call.server.display.outputs;
    // A display without outputs is refused before the word is read.
    if (outputs == 0) return call.Huh("this display has no outputs");
    const std::string& word = call.args[0];
    int bits = 0;
    if (word == "on") {
        // INT_MAX sets every bit except the sign bit. The mask below cuts it down to the display's
        // outputs.
        bits = INT_MAX;
    } else if (word == "off") {
        bits = 0;
    } else if (!ReadInt(word, INT_MIN, INT_MAX, bits)) {
        return call.Huh("output is on, off or a whole number (bit 0 is output 1), not " + Quoted(word));
    }
    // The mask keeps only the display's own bits. With 4 outputs, OutputMask(4) is 15, so "on",
    // "15" and "-1" all store 15. More than kMaxOutputs are capped at 31 bits, so the sign bit is
    // never set here.
    call.server.outputs = bits & OutputMask(outputs);
    call.Success();
}

}  // namespace lumora::server
