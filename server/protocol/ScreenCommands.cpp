// screen_add, screen_del, screen_set.
#include <climits>
#include <cstdint>
#include <memory>
#include <string>

#include "protocol/Arguments.h"
#include "protocol/Commands.h"
#include "protocol/Limits.h"
#include "model/Weight.h"

namespace lumora::server {

namespace {

// What screen_set may change, gathered before any of it is applied.
struct Attributes {
    // Starts from the screen's current values, so any attribute a screen_set leaves out is applied
    // back unchanged. The name is not copied: hasName stays false until -name is read.
    explicit Attributes(const Screen& screen)
        : width(screen.width),
          height(screen.height),
          priority(screen.priority),
          duration(screen.duration),
          timeout(screen.timeout),
          heartbeat(screen.heartbeat),
          backlight(screen.backlight),
          cursor(screen.cursor),
          cursorX(screen.cursorX),
          cursorY(screen.cursorY)
    {
    }

    // Runs only after every pair has been read and the name's growth afforded, so a refused
    // screen_set leaves the screen untouched.
    void ApplyTo(Screen& screen) const
    {
        if (hasName) screen.name.assign(name);  // the one step that may fail, so it comes first
        screen.width = width;
        screen.height = height;
        screen.priority = priority;
        screen.duration = duration;
        screen.timeout = timeout;
        screen.heartbeat = heartbeat;
        screen.backlight = backlight;
        screen.cursor = cursor;
        screen.cursorX = cursorX;
        screen.cursorY = cursorY;
    }

    // Views the value string in call.args, so it is only valid while the call is being handled and
    // must be applied within it.
    std::string_view name;
    bool hasName = false;
    int width;
    int height;
    Priority priority;
    int duration;
    int timeout;
    Switch heartbeat;
    Switch backlight;
    Cursor cursor;
    int cursorX;
    int cursorY;
};

// Reads one attribute and its value into a; false with the reason in why.
bool ReadAttribute(std::string_view attribute, const std::string& value, bool clientBacklight, Attributes& a,
                   std::string& why)
{
    if (attribute == "name") {
        // The limit counts bytes, not characters.
        if (value.size() <= kMaxNameLength) {
            a.name = value;
            a.hasName = true;
            return true;
        }
        why = "a name is at most " + std::to_string(kMaxNameLength) + " bytes";
        return false;
    }
    if (attribute == "wid") return ReadInt(value, 1, kMaxScreenSize, "-wid", a.width, why);
    if (attribute == "hgt") return ReadInt(value, 1, kMaxScreenSize, "-hgt", a.height, why);
    if (attribute == "duration") return ReadInt(value, 1, INT_MAX, "-duration (frames)", a.duration, why);
    if (attribute == "timeout") {
        // 0 or less: never, as the default.
        if (!ReadInt(value, INT_MIN, INT_MAX, "-timeout (frames)", a.timeout, why)) return false;
        if (a.timeout <= 0) a.timeout = -1;
        return true;
    }
    if (attribute == "cursor_x") return ReadInt(value, -kMaxNumber, kMaxNumber, "-cursor_x", a.cursorX, why);
    if (attribute == "cursor_y") return ReadInt(value, -kMaxNumber, kMaxNumber, "-cursor_y", a.cursorY, why);
    if (attribute == "priority") {
        if (ReadPriority(value, a.priority)) return true;
        why =
            "-priority is hidden, background, info, foreground, alert, input or a number from 1, not " + Quoted(value);
        return false;
    }
    if (attribute == "heartbeat") {
        if (ReadSwitch(value, a.heartbeat)) return true;
        why = "-heartbeat is on, off or open, not " + Quoted(value);
        return false;
    }
    if (attribute == "backlight") {
        // Open is handled apart because ReadBacklight yields only lit or unlit, which cannot
        // express leaving the choice open.
        if (value == "open") {
            a.backlight = Switch::Open;
            return true;
        }
        // The state a relative value such as toggle works from. When the screen leaves its
        // backlight open, that is the client's own setting; otherwise it is whether the screen's
        // switch is On.
        const bool current = a.backlight == Switch::Open ? clientBacklight : a.backlight == Switch::On;
        bool lit = true;
        if (ReadBacklight(value, current, lit)) {
            a.backlight = lit ? Switch::On : Switch::Off;
            return true;
        }
        why = "-backlight is on, off, toggle, open, blink or flash, not " + Quoted(value);
        return false;
    }
    if (attribute == "cursor") {
        if (ReadCursor(value, a.cursor)) return true;
        why = "-cursor is on, off, under or block, not " + Quoted(value);
        return false;
    }
    // An unknown attribute is refused along with the whole command, including pairs already read.
    why = "screen_set has no attribute " + Quoted(attribute) +
          " (-name -wid -hgt -priority -duration -timeout -heartbeat -backlight -cursor -cursor_x -cursor_y)";
    return false;
}

}  // namespace

void ScreenAdd(const Call& call)
{
    if (!call.Expect(1, 1, "screen_add <screen_id>")) return;
    const std::string& id = call.args[0];
    if (!IsValidId(id))
        return call.Huh("a screen id is one word of 1 to " + std::to_string(kMaxIdLength) +
                        " bytes without control characters");
    // A duplicate id is refused before the count limit is checked, so it gets the more specific
    // reason.
    if (ServerState::FindScreen(call.client, id) != nullptr)
        return call.Huh("there is a screen " + Quoted(id) + " already");
    if (call.client.screens.size() >= kMaxScreensPerClient)
        return call.Huh("a client has at most " + std::to_string(kMaxScreensPerClient) + " screens");

    // A new screen takes the display's size; its other fields keep Screen's defaults until a
    // screen_set changes them.
    auto screen = std::make_unique<Screen>();
    screen->id = id;
    screen->width = call.server.display.width;
    screen->height = call.server.display.height;
    // The whole weight of the screen must fit the client's budget before the server takes
    // ownership of it.
    if (!call.Affords(0, Weight(*screen))) return;
    call.server.AddScreen(call.client, std::move(screen));
    call.Success();
}

void ScreenDel(const Call& call)
{
    if (!call.Expect(1, 1, "screen_del <screen_id>")) return;
    const Screen* screen = call.FirstArgScreen();
    if (screen == nullptr) return;
    call.server.DeleteScreen(call.client, *screen);
    call.Success();
}

void ScreenSet(const Call& call)
{
    if (!call.Expect(2, SIZE_MAX, "screen_set <screen_id> -<attribute> <value>...")) return;
    Screen* screen = call.FirstArgScreen();
    if (screen == nullptr) return;
    Attributes attributes(*screen);
    std::string why;
    // Words are read in pairs from index 1. For "s1 -wid 20 -hgt", i=1 reads -wid 20 and i=3 finds
    // "-hgt" last, so it is refused for lacking a value. A later pair for the same attribute
    // overrides an earlier one.
    for (size_t i = 1; i < call.args.size(); i += 2) {
        const std::string_view attribute = AttributeName(call.args[i]);
        if (i + 1 == call.args.size()) return call.Huh(Quoted(call.args[i]) + " needs a value");
        if (!ReadAttribute(attribute, call.args[i + 1], call.client.backlight, attributes, why)) return call.Huh(why);
    }
    // Only the name's size changes the screen's weight here; the other attributes are fixed-size
    // fields.
    const size_t before = screen->name.size();
    if (attributes.hasName && !call.Affords(before, attributes.name.size())) return;
    attributes.ApplyTo(*screen);
    // Counts the client for the name's new size. When no name was given, before equals after.
    call.client.Reweigh(before, screen->name.size());
    call.server.menu.ScreensChanged();  // its name or class may have changed
    call.Success();
}

}  // namespace lumora::server
