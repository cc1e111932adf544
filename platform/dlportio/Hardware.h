// The real I/O port write, one half per platform, called with the library's
// lock held. Each half says once on stderr when it cannot reach the port, and
// then drops the writes.
#pragma once

#include <cstdint>

namespace dlportio {

void WriteHardwarePort(uint16_t port, uint8_t value);

// Whether a person has switched real port writes on in the platform's own
// place besides the environment: on Windows the value Hardware = 1 (a DWORD)
// under HKEY_CURRENT_USER\Software\Lumora\DlPortIO; elsewhere there is none.
bool SwitchedOnInSettings();
// How a person switches the writes on, for messages: "DLPORTIO_HARDWARE=1" and
// the platform's own place.
const char* SwitchHint();

}  // namespace dlportio
