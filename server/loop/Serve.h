// The display server's loop: clients served on their sockets, a frame drawn
// eight times a second from the screen the server shows and brought to the
// display by what changed, the display's keys handed to the server, the
// clients' outputs and backlight applied, until a person stops it.
#pragma once

#include <cstdio>
#include <string>

#include "net/Connections.h"
#include "loop/KeyMap.h"
#include "render/Picture.h"
#include "screens/ScreensFile.h"
#include "lumora/DisplayDevice.h"

namespace lumora::server {

// What the program lends the loop besides the display itself.
class DisplayUpkeep {
public:
    virtual ~DisplayUpkeep() = default;
    // Time passes: the display's port is read and its emulation, if any,
    // moves; called whenever the loop wakes, every StepMs() at least.
    virtual void Tick() = 0;
    // How often Tick must be called, in milliseconds; 0 for only when the
    // loop wakes for other reasons. Each wake-up costs a little CPU time even
    // with nothing to do, so a keypad that cannot be waited on (readsKeys) is
    // looked at every 40 ms, well within what a person notices; a window on
    // the screen wants its messages served more often.
    virtual int StepMs(bool readsKeys) const { return readsKeys ? 40 : 0; }
    // The display changed: a drawing of it (an emulated display in a
    // terminal) may be brought up to date.
    virtual void Refresh() = 0;
    // The loop is ready: from now on clients are served and a person's stop
    // request ends it in order. The place to tell that the server serves:
    // whoever waits for that may stop it at once.
    virtual void Serving() {}
};

struct ServeSettings {
    DisplayTraits traits;
    KeyMap keys;
    std::string description;  // the info command's line
    // The screens file's screens and commands, read already, and the file
    // as the person named it, watched for changes; none without a path.
    std::string screensPath;
    screens::ScreensFile screens;
};

// Serves the clients of connections (listening, or not when there are only
// the screens file's screens to show) on the open display until a person
// stops the server (0), closes the display's window (0), or the display is
// lost (1, said on err). The display stays open.
int Serve(DisplayDevice& device, Connections& connections, const ServeSettings& settings, DisplayUpkeep& upkeep,
          std::FILE* err);

}  // namespace lumora::server
