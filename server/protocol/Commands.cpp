/*
 * Maps each command name to its handler and gives every handler the ways to answer one call.
 * Success, Huh and Reply send "success", "huh? <reason>" or a line to the calling client through
 * ServerState::Reply. Expect, FirstArgScreen and Affords send the refusal themselves and return
 * false or null, so a handler only has to return. FindCommand compares names exactly, in table
 * order, and yields null for any name that kCommands does not list.
 */
#include "protocol/Commands.h"

#include <algorithm>
#include <string>

#include "protocol/Arguments.h"
#include "protocol/Limits.h"

namespace lumora::server {

namespace {

// One row of the lookup table. run is a plain function pointer, which lets kCommands be constexpr.
struct Command {
    std::string_view name;
    CommandHandler run;
};

// hello and bye open and end the session; Server answers them itself.
constexpr Command kCommands[] = {
    {"client_set", ClientSet},
    {"noop", Noop},
    {"sleep", Sleep},
    {"info", Info},
    {"backlight", Backlight},
    {"output", Output},
    {"screen_add", ScreenAdd},
    {"screen_del", ScreenDel},
    {"screen_set", ScreenSet},
    {"widget_add", WidgetAdd},
    {"widget_del", WidgetDel},
    {"widget_set", WidgetSet},
    {"key_add", KeyAdd},
    {"key_del", KeyDel},
    {"client_add_key", ClientAddKey},
    {"client_del_key", ClientDelKey},
    {"menu_add_item", MenuAddItem},
    {"menu_del_item", MenuDelItem},
    {"menu_set_item", MenuSetItem},
    {"menu_goto", MenuGoto},
    {"menu_set_main", MenuSetMain},
};

}  // namespace

void Call::Success() const { server.Reply(client.id, "success"); }

void Call::Huh(std::string_view reason) const
{
    std::string line = "huh? ";
    line += reason;
    server.Reply(client.id, line);
}

void Call::Reply(std::string_view line) const { server.Reply(client.id, line); }

bool Call::Expect(size_t min, size_t max, const char* usage) const
{
    // When the count is out of range, the reason says which bound was missed. For example,
    // Expect(1, 1, "sleep <seconds>") with no words answers "huh? missing arguments; usage: sleep
    // <seconds>".
    if (args.size() >= min && args.size() <= max) return true;
    Huh(std::string(args.size() < min ? "missing arguments" : "too many arguments") + "; usage: " + usage);
    return false;
}

Screen* Call::FirstArgScreen() const
{
    // Reads args[0] without checking it exists, so every caller runs Expect with a minimum of at
    // least 1 first.
    Screen* screen = ServerState::FindScreen(client, args[0]);
    if (screen == nullptr) Huh("no screen " + Quoted(args[0]));
    return screen;
}

std::string OverBudget()
{
    return "a client holds at most " + std::to_string(kMaxClientBytes / 1024) +
           " KiB of screens, widgets, keys and menus; delete some first";
}

// client.bytes is clamped to the budget first, so a client already over kMaxClientBytes gets 0
// here and the unsigned subtraction cannot wrap.
size_t Call::Room() const { return kMaxClientBytes - std::min(client.bytes, kMaxClientBytes); }

bool Call::Affords(size_t before, size_t after) const
{
    // Keeping the same size or shrinking always passes. Growth is compared as a difference: going
    // from 100 to 300 bytes needs a Room of at least 200.
    if (after <= before || after - before <= Room()) return true;
    Huh(OverBudget());
    return false;
}

CommandHandler FindCommand(std::string_view name)
{
    for (const Command& command : kCommands) {
        if (command.name == name) return command.run;
    }
    return nullptr;
}

}  // namespace lumora::server
