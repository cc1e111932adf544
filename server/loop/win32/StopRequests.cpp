#include "loop/StopRequests.h"

#include <windows.h>

#include <atomic>

namespace lumora::server {

namespace {

// The console ends the process as soon as the handler returns from a close,
// logoff or shutdown event, and at the latest after 5 s: the handler waits
// for the loop to finish the display (closing sequence, settings) first.
constexpr DWORD kCloseGraceMs = 4500;

std::atomic<bool> requested{false};
HANDLE finished = nullptr;
std::function<void()> wakeLoop;

// Called on a thread of the console's own.
BOOL WINAPI Request(DWORD event)
{
    requested = true;
    if (wakeLoop) wakeLoop();
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(finished, kCloseGraceMs);
    return TRUE;
}

}  // namespace

StopRequests::StopRequests(std::function<void()> wake)
{
    requested = false;
    wakeLoop = std::move(wake);
    if (finished == nullptr)
        finished = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    else
        ResetEvent(finished);
    SetConsoleCtrlHandler(Request, TRUE);
}

StopRequests::~StopRequests()
{
    SetEvent(finished);
    SetConsoleCtrlHandler(Request, FALSE);
    wakeLoop = nullptr;
}

bool StopRequests::Requested() const { return requested; }

}  // namespace lumora::server
