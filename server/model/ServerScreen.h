// The server's own screen, shown when no client screen can be: lumora's name
// over the number of clients and of their screens, laid out for the display.
//   4 rows, 20 columns     2 rows, 16 columns     1 row, 16 columns
//   ##### lumora #####     #### lumora ####       lumora C:1 S:3
//   Clients: 1             Cli:1 Scr:3
//   Screens: 3
#pragma once

#include <cstddef>

#include "model/Model.h"

namespace lumora::server {

class ServerScreen {
public:
    ServerScreen(int width, int height);

    // Shows these counts; cheap when they have not changed.
    void Update(size_t clients, size_t screens);
    const Screen& Get() const { return screen_; }

private:
    void Place(Widget& widget, const char* id, int y);

    Screen screen_;
    size_t clients_ = 0;
    size_t screens_ = 0;
    bool drawn_ = false;
};

}  // namespace lumora::server
