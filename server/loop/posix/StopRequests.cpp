#include "loop/StopRequests.h"

#include <signal.h>

#include <atomic>

namespace lumora::server {

namespace {

std::atomic<bool> requested{false};
struct sigaction previousInterrupt, previousTerminate, previousHangup, previousPipe;

void Request(int) { requested = true; }

}  // namespace

StopRequests::StopRequests()
{
    requested = false;
    struct sigaction stop = {};
    stop.sa_handler = Request;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, &previousInterrupt);
    sigaction(SIGTERM, &stop, &previousTerminate);
    sigaction(SIGHUP, &stop, &previousHangup);  // the terminal went away
    // A client that vanishes makes a write fail, not the process end.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previousPipe);
}

StopRequests::~StopRequests()
{
    sigaction(SIGINT, &previousInterrupt, nullptr);
    sigaction(SIGTERM, &previousTerminate, nullptr);
    sigaction(SIGHUP, &previousHangup, nullptr);
    sigaction(SIGPIPE, &previousPipe, nullptr);
}

bool StopRequests::Requested() const { return requested; }

}  // namespace lumora::server
