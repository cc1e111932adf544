// What the server knows of the display it serves: what clients learn of it
// at hello and through info, and its settings for the server's menu.
#pragma once

#include <string>

namespace lumora::server {

// What clients learn of the display and may ask of it.
struct DisplayInfo {
    int width = 20;
    int height = 4;
    std::string description;  // the info command's line: "lumora 1.0.0, heron LK204, 20x4"
    int outputs = 0;          // general-purpose outputs the display has
    // The display's contrast and brightness (0-100) as it was opened with
    // them, for the server's menu; -1 for a control the display does not have.
    int contrast = -1;
    int brightness = -1;
};

}  // namespace lumora::server
