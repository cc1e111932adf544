// The machine's values for the screens file: what a placeholder asks for, how
// it reads now, and the one object that reads them. Each source of the machine
// (/proc/stat, meminfo, the network counters, a disk...) is read at most once a
// second however many placeholders use it, and only when some placeholder
// does; rates come from two readings. A command's output (exec) is read off
// the caller's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lumora::sources {

// A value a placeholder asks for: its name ("cpu", "disk", "exec") and its
// argument ("/" for disk, the command for exec, the format for time; empty
// for none).
struct Request {
    std::string name;
    std::string arg;
    int every = 0;  // exec: seconds between runs; 0 for the default (10)
};

// A value as it stands now.
struct Reading {
    bool known = false;   // false: the machine cannot give it; it shows as dashes
    bool number = false;  // a number (shown right-aligned) rather than text (left-aligned)
    double percent = -1;  // for a bar: the value as 0-100, or -1 where it is no number
    std::string text;     // as it shows: "45", "0.52", "3.2G", "12.3k", "3d 04:12", "myhost"
    double value = 0;     // a number's value in its unit: %, bytes, bytes a second, °C, the load

    bool operator==(const Reading&) const = default;
};

// Checks a request as a screens file gives it: empty when it is fine, else
// the reason, for a person: unknown value "cpux", disk needs a path, ...
std::string Check(const Request& request);

class Machine;

class Values {
public:
    // wake is called, from any thread, when a value changed between two calls
    // of Update (a command's output arrived): the caller should call Update
    // soon. It may be empty.
    explicit Values(std::function<void()> wake = {});
    // The same on a machine of the caller's (a test's stand-in).
    Values(std::function<void()> wake, std::unique_ptr<Machine> machine);
    // Ends the commands still running.
    ~Values();
    Values(const Values&) = delete;
    Values& operator=(const Values&) = delete;

    // Takes a checked request into use; the handle to read it by. The same
    // request twice gives the same handle (defaults written or left out: exec
    // every 0 and 10, time "" and "%H:%M"). A request that Check refuses
    // reads as unknown. An exec request starts its command's thread here.
    int Use(const Request& request);
    // Reads what is due at nowMs (the host's monotonic clock, DisplayDevice::
    // MonotonicMs) and takes in the commands' output that arrived. True when
    // any reading changed since the last call.
    bool Update(int64_t nowMs);
    // The reading as the last Update left it; unknown for a handle that Use
    // did not give.
    const Reading& Get(int handle) const;
    // When Update next has anything to do, on the same clock: just after the
    // wall clock's next second while anything is in use.
    int64_t NextUpdateMs(int64_t nowMs) const;

private:
    int Add(const Request& request);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumora::sources
