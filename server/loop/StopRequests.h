// A person's request that the program stop: Ctrl+C or SIGTERM, and on
// Windows the console window closing or the session ending. From the start
// of the program to its end, these end it in order (the display closed with
// its own sequence, the settings saved) instead of ending the process at
// once: whatever runs looks at Requested() and ends.
#pragma once

#include <functional>

namespace lumora::server {

class StopRequests {
public:
    StopRequests();
    // The platform's own handling again; on Windows, a console that closes
    // waits for this: the program has finished with the display.
    ~StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

    // wake is called, from another thread, when a request comes (at once if
    // one came already): a loop that sleeps until something happens wakes to
    // end. Null calls nothing.
    void OnRequest(std::function<void()> wake);
    bool Requested() const;
    // The exit status of a run that a request cut short: 128 and the
    // signal's number, as a shell reports it (Ctrl+C 130, SIGTERM 143).
    int InterruptedStatus() const;
};

}  // namespace lumora::server
