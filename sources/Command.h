// Running one command for its first line of output, with a time limit, a
// size limit and a way to end it at once from another thread. posix/ runs
// /bin/sh -c in a process group of its own; win32/ runs cmd.exe /c in a job
// object. Either way the whole group or tree is ended with the run.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace lumora::sources {

// At most this much of a command's output is read; then the pipe is closed
// and the command ended.
constexpr size_t kOutputLimitBytes = 1024;

// A signal, set once from any thread, that a run (or the wait between runs)
// ends at once.
class Cancel {
public:
    Cancel();
    ~Cancel();
    Cancel(const Cancel&) = delete;
    Cancel& operator=(const Cancel&) = delete;

    // False when the platform gave no means to signal (the run then cannot be
    // ended early, only at its limit).
    bool Ready() const;
    void Set();
    bool IsSet() const;
    // Waits up to ms; true when set.
    bool WaitMs(int ms);

    struct Impl;  // the platform's handle: a pipe, an event
    Impl& Handle() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

struct CommandOutput {
    // The command ended by itself with status 0, or its output reached the
    // limit (and it was ended then): its first line stands.
    bool good = false;
    std::string output;  // what was read, at most kOutputLimitBytes
};

// Runs the command and ends it, with all it started, after limitMs or when
// cancel is set. Never throws.
CommandOutput RunCommand(const std::string& command, int limitMs, Cancel& cancel);

}  // namespace lumora::sources
