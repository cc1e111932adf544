// A person's request that the server stop: Ctrl+C or SIGTERM, and on Windows
// the console window closing or the session ending. While it lives, these end
// the server's loop in order (the display closed with its own sequence, the
// settings saved) instead of ending the process at once.
#pragma once

#include <functional>

namespace lumora::server {

class StopRequests {
public:
    // wake is called, from another thread, when a request comes: the loop
    // that sleeps until something happens wakes to end.
    explicit StopRequests(std::function<void()> wake = {});
    ~StopRequests();  // the platform's own handling again
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

    bool Requested() const;
};

}  // namespace lumora::server
