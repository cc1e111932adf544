// exec: a command run every so many seconds on a thread of its own; its last
// good first line is the reading.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Command.h"
#include "Source.h"

namespace lumora::sources {

// A run is ended after its interval or this, whichever is shorter.
constexpr int kCommandLimitMs = 10000;

class ExecSource : public Source {
public:
    // wake is called from the command's thread when a run gave a new line.
    ExecSource(std::string command, int everySeconds, std::function<void()> wake);
    ~ExecSource() override;

    bool Paced() const override { return false; }
    void Read(int64_t nowMs) override;
    Reading Get(Value value, const std::string& arg) const override;
    void Stop() override;

private:
    void Run();

    const std::string command_;
    const int everyMs_;
    const std::function<void()> wake_;
    Cancel cancel_;
    std::mutex mutex_;
    std::optional<std::string> latest_;  // the last good line; guarded by mutex_
    std::optional<std::string> shown_;   // as the last Read took it in
    std::thread thread_;
};

}  // namespace lumora::sources
