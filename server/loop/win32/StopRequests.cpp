#include "loop/StopRequests.h"

#include <windows.h>

#include "loop/StopState.h"

namespace lumora::server {

namespace {

// The console ends the process as soon as the handler returns from a close,
// logoff or shutdown event, and at the latest after 5 s: the handler waits
// for the program to finish with the display (closing sequence, settings)
// first.
constexpr DWORD kCloseGraceMs = 4500;

// As a shell would report the signal: Ctrl+C or Ctrl+Break an interrupt,
// the console closing or the session ending a termination.
constexpr int kInterrupt = 2;
constexpr int kTerminate = 15;

HANDLE finished = nullptr;

// Called on a thread of the console's own.
BOOL WINAPI Request(DWORD event)
{
    const bool ending = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
    stop::requested = ending ? kTerminate : kInterrupt;
    stop::WakeLoop();
    if (ending) WaitForSingleObject(finished, kCloseGraceMs);
    return TRUE;
}

}  // namespace

StopRequests::StopRequests()
{
    stop::requested = 0;
    if (finished == nullptr)
        finished = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    else
        ResetEvent(finished);
    SetConsoleCtrlHandler(Request, TRUE);
}

StopRequests::~StopRequests()
{
    stop::ForgetLoop();
    SetEvent(finished);
    SetConsoleCtrlHandler(Request, FALSE);
}

}  // namespace lumora::server
