// The screens file's commands, run when a person chooses them in the
// server's menu: each off the loop's thread, at most one run of a command at
// a time, for at most ten minutes, and ended with the server.
#pragma once

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Command.h"

namespace lumora::server::screens {

class MenuCommands {
public:
    explicit MenuCommands(std::FILE* err) : err_(err) {}
    ~MenuCommands();  // ends the commands still running
    MenuCommands(const MenuCommands&) = delete;
    MenuCommands& operator=(const MenuCommands&) = delete;

    // Starts the command named `name` unless a run of it is still going.
    void Run(const std::string& name, const std::string& command);
    // Says which runs failed, and lets go of those that ended.
    void Reap();

private:
    struct Running {
        std::string name;
        sources::Cancel cancel;
        std::atomic<bool> done{false};
        bool good = false;
        std::thread thread;
    };

    std::FILE* err_;
    std::vector<std::unique_ptr<Running>> running_;
};

}  // namespace lumora::server::screens
