// What both platforms' stop handlers share: the request, and the loop to wake.
#pragma once

#include <atomic>

namespace lumora::server::stop {

// The signal that asked the program to stop (2 for an interrupt, 15 for a
// termination), or 0.
extern std::atomic<int> requested;
// Calls the wake function set, if any; from the thread that heard the request.
void WakeLoop();
// No wake function any more.
void ForgetLoop();

}  // namespace lumora::server::stop
