// The platform's millisecond sleep, for drivers whose hardware needs time
// (wren's strobe and command delays, kestrel's start-up). A driver waits with
// the platform alone: Sleep on Windows, nanosleep elsewhere, never through
// the host, whose wait serves the program's windows.
//
// The plug-ins link Pause.cpp; tests, benchmarks and fuzz targets that compile
// a driver in supply their own Pause, which notes the time instead of sleeping.
#pragma once

#include <cstdint>

namespace lumora::drivers {

// Suspends the calling thread for ms milliseconds (ms > 0).
void Pause(int32_t ms);

}  // namespace lumora::drivers
