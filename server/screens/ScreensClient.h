// The screens file's screens and commands on the server: a client that is
// part of the program. It speaks to the Server as a socket client does, line
// by line (screen_add, widget_set, menu_add_item ...), so every check and
// limit of the protocol holds for it too, and it hears the server's lines
// (menuevent) through the Switchboard. It is not counted as a client on the
// server's own screen.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DisplayInfo.h"
#include "Sink.h"
#include "screens/MenuCommands.h"
#include "screens/ScreensFile.h"
#include "screens/ValueSource.h"

namespace lumora::server {
class Server;
class Switchboard;
}  // namespace lumora::server

namespace lumora::server::screens {

class ScreensClient final : public Sink {
public:
    // wake is called, from any thread, when a value changed off the loop's
    // thread (a command's output): Update should be called soon. The values
    // come from the source that values makes for each loading. Messages for
    // a person (a command that failed) go to err.
    ScreensClient(Server& server, Switchboard& switchboard, const DisplayInfo& display, std::function<void()> wake,
                  std::FILE* err, ValueSourceMaker values = MachineValues::Make);
    ~ScreensClient() override;  // its screens and commands leave the server
    ScreensClient(const ScreensClient&) = delete;
    ScreensClient& operator=(const ScreensClient&) = delete;

    // Shows these screens and commands instead of those before, as one
    // client that leaves and comes again.
    void Load(const ScreensFile& file);
    // Reads the values that are due and brings the screens up to date with
    // them. True when anything was sent to the server.
    bool Update(int64_t nowMs);
    // When Update next has anything to do, on the same clock.
    int64_t NextUpdateMs(int64_t nowMs) const;

    // The server's lines for this client (Sink).
    void Send(int client, std::string_view line) override;
    void Hangup(int) override {}

private:
    // A widget as the client last set it: its type and its parameters.
    struct Shown {
        std::string type;
        std::string parameters;
    };
    struct Row;
    struct ScreenState;

    void Leave();
    bool Say(const std::string& line);
    bool Refresh(ScreenState& screen, size_t row);

    Server& server_;
    Switchboard& switchboard_;
    DisplayInfo display_;
    std::function<void()> wake_;
    std::FILE* err_;
    ValueSourceMaker makeValues_;
    int id_ = 0;
    std::unique_ptr<ValueSource> values_;
    std::vector<ScreenState> screens_;
    std::vector<CommandSpec> commands_;
    MenuCommands running_;
    bool fresh_ = true;        // nothing laid out since Load
    std::string lastRefusal_;  // the server's last refusal of a line of ours
};

}  // namespace lumora::server::screens
