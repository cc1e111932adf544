// The display server's state: client sessions speaking the LCDproc protocol,
// the scheduler that picks the screen to show, and the keys. It has no sockets
// and no display: the event loop hands it each client's lines, the keys
// pressed and the passing frames, and takes its replies through a Sink; the
// renderer draws the screen it shows. Everything runs on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "DisplayInfo.h"
#include "Sink.h"
#include "model/Model.h"

namespace lumora::server {

class Server {
public:
    Server(const DisplayInfo& display, Sink& sink);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // A client connected; its id (> 0) names it in the calls below and to the
    // sink. Ids are never used again. 0 when memory has run out: the loop then
    // closes the connection. A client that is part of the program (listed
    // false: the screens file's) is not counted on the server's own screen.
    int Connect(bool listed = true);
    // One line the client sent, without its line end ("\r" included or not).
    // Its answer, and the lines it sets off for other clients, reach the sink
    // before this returns. A line of an unknown or departed client is ignored.
    void Line(int client, std::string_view line);
    // The client is gone (bye, closed, dropped): its screens, widgets, keys
    // and menu items go at once.
    void Disconnect(int client);
    // A key pressed on the display, by name ("Up", "Enter"). While the
    // server's menu is open, Up, Down, Left, Right, Enter and Escape drive it;
    // an Escape that no client reserved opens it.
    void Key(std::string_view name);
    // One frame (an eighth of a second) passes: turns and timeouts advance,
    // listen and ignore go to the clients whose screens appear or disappear.
    void Tick();

    // The screen to draw now: the server's menu while it is open, else a
    // client's, or the server's own when no client screen can be shown; and
    // how its heartbeat shows in this frame.
    const Screen& Shown() const;
    ShownState State() const;
    // Frames until the screen shown may change without a client's word or a
    // key: its turn or timeout ending, another screen waiting to be shown.
    // Scheduler::kNever for none. (What moves on the screen itself is the
    // renderer's to tell.)
    int64_t FramesToChange() const;

    // What the clients asked of the display: the outputs as a bit pattern (bit
    // i is output i + 1), -1 until a client sets them; the backlight wish of
    // the screen shown (on unless a client or its screen says off).
    int Outputs() const;
    bool Backlight() const;
    // The display's contrast and brightness (0-100) as a person set them in
    // the server's menu; -1 for a control the display does not have.
    int Contrast() const;
    int Brightness() const;

    size_t ClientCount() const;
    // Whether the client has said hello (false for one unknown or gone).
    bool Greeted(int client) const;
    size_t ScreenCount() const;  // client screens, hidden ones included

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumora::server
