#include "loop/StopRequests.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "loop/StopState.h"

namespace lumora::server {

namespace {

struct sigaction previousInterrupt, previousTerminate, previousHangup, previousPipe;
// The handler tells the waker thread through a pipe, the one thing a signal
// handler may safely do to reach another thread; the thread then wakes the loop.
int wakePipe[2] = {-1, -1};
std::thread waker;

void Request(int signal)
{
    stop::requested = signal;
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(wakePipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

StopRequests::StopRequests()
{
    stop::requested = 0;
    if (pipe2(wakePipe, O_CLOEXEC) == 0) {
        fcntl(wakePipe[1], F_SETFL, O_NONBLOCK);
        waker = std::thread([] {
            // A request wakes the loop; the end of the pipe (the destructor) ends the thread.
            for (;;) {
                char byte = 0;
                const ssize_t n = read(wakePipe[0], &byte, 1);
                if (n == 1 && stop::requested != 0) stop::WakeLoop();
                if (n == 0 || (n < 0 && errno != EINTR)) return;
            }
        });
    }
    struct sigaction request = {};
    request.sa_handler = Request;
    sigemptyset(&request.sa_mask);
    sigaction(SIGINT, &request, &previousInterrupt);
    sigaction(SIGTERM, &request, &previousTerminate);
    sigaction(SIGHUP, &request, &previousHangup);  // the terminal went away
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
    stop::ForgetLoop();
}

}  // namespace lumora::server
