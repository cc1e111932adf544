/*
 * Holds the stop state both platforms share: the signal asked for and a wake function, kept under
 * one mutex so a handler thread never calls a function while it is being replaced.
 */
#include "loop/StopRequests.h"

#include <mutex>

#include "loop/StopState.h"

namespace lumora::server {

namespace stop {

std::atomic<int> requested{0};

namespace {
std::mutex wakeMutex;
std::function<void()> wakeLoop;
}  // namespace

void WakeLoop()
{
    std::lock_guard<std::mutex> lock(wakeMutex);
    if (wakeLoop) wakeLoop();
}

void ForgetLoop()
{
    std::lock_guard<std::mutex> lock(wakeMutex);
    wakeLoop = nullptr;
}

}  // namespace stop

void StopRequests::OnRequest(std::function<void()> wake)
{
    std::lock_guard<std::mutex> lock(stop::wakeMutex);
    stop::wakeLoop = std::move(wake);
    // A request that came before the loop registered wakes it at once.
    if (stop::wakeLoop && stop::requested != 0) stop::wakeLoop();
}

bool StopRequests::Requested() const { return stop::requested != 0; }

int StopRequests::InterruptedStatus() const { return 128 + stop::requested; }

}  // namespace lumora::server
