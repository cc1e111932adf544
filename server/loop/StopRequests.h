// A person's request that the server stop: Ctrl+C or SIGTERM, and on Windows
// the console window closing or the session ending. While it lives, these end
// the server's loop in order (the display closed with its own sequence, the
// settings saved) instead of ending the process at once.
#pragma once

namespace lumora::server {

class StopRequests {
public:
    StopRequests();
    ~StopRequests();  // the platform's own handling again
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

    bool Requested() const;
};

}  // namespace lumora::server
