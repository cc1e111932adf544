#include "loop/StopRequests.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace lumora::server {

namespace {

std::atomic<bool> requested{false};
struct sigaction previousInterrupt, previousTerminate, previousHangup, previousPipe;
// The handler tells the waker thread through a pipe, the one thing a signal
// handler may safely do to reach another thread; the thread then wakes the loop.
int wakePipe[2] = {-1, -1};
std::thread waker;

void Request(int)
{
    requested = true;
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(wakePipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

StopRequests::StopRequests(std::function<void()> wake)
{
    requested = false;
    if (wake && pipe2(wakePipe, O_CLOEXEC) == 0) {
        fcntl(wakePipe[1], F_SETFL, O_NONBLOCK);
        waker = std::thread([wake = std::move(wake)] {
            // A request wakes the loop; the end of the pipe (the destructor) ends the thread.
            for (;;) {
                char byte = 0;
                const ssize_t n = read(wakePipe[0], &byte, 1);
                if (n == 1 && requested) wake();
                if (n == 0 || (n < 0 && errno != EINTR)) return;
            }
        });
    }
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
    if (waker.joinable()) {
        close(wakePipe[1]);
        waker.join();
        close(wakePipe[0]);
        wakePipe[0] = wakePipe[1] = -1;
    }
}

bool StopRequests::Requested() const { return requested; }

}  // namespace lumora::server
