// The display server: clients served on their sockets and frames composed
// eight times a second on a thread of their own, while the calling thread
// keeps the display (the newest frame brought to it by what changed, its
// keys handed to the server, the clients' outputs and backlight applied, a
// lost display tried again until it is back), until a person stops it.
#pragma once

#include <cstdio>
#include <string>

#include "display/DisplayLoop.h"
#include "net/Connections.h"
#include "loop/KeyMap.h"
#include "loop/StopRequests.h"
#include "render/Picture.h"
#include "screens/ScreensFile.h"
#include "lumora/DisplayDevice.h"

namespace lumora::server {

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
// stops the server (0) or closes the display's window (0); 1, said on err,
// when the server itself failed (out of memory). A display lost meanwhile is
// tried again every 2 s and does not end the server. The display is closed
// when it returns, with the brightness the person set.
int Serve(DisplayDevice& device, Connections& connections, const ServeSettings& settings, DisplayUpkeep& upkeep,
          StopRequests& stop, std::FILE* err);

}  // namespace lumora::server
