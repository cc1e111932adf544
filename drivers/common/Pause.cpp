/*
 * Sleeps the given milliseconds: Sleep on Windows, nanosleep elsewhere.
 */
#include "Pause.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <ctime>
#endif

namespace lumora::drivers {

#if defined(_WIN32)
void Pause(int32_t ms) { Sleep(static_cast<DWORD>(ms)); }
#else
void Pause(int32_t ms)
{
    timespec wait{ms / 1000, (ms % 1000) * 1000000L};
    // After a signal, nanosleep resumes with the time left in wait.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}
#endif

}  // namespace lumora::drivers
