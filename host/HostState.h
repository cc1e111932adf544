// The host's private state behind each DisplayDevice.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SerialPort.h"

namespace lumora::detail {

// What an empty cell holds: the space as charMap sends it.
inline unsigned char BlankCell(const unsigned char* charMap) { return charMap[static_cast<unsigned char>(' ')]; }

// What a driver finds in portName while the host keeps a port name longer than
// the field's 8 bytes hold (/dev/serial/by-id/...): a name of no device on any
// platform ('<' is in no name under /dev, and cannot be in a Windows one), so
// that a driver that used it for anything but OpenSerial would open nothing.
constexpr char kLongPortNameStandIn[] = "<long>";

struct HostState {
    std::unique_ptr<SerialPort> port;
    // The port's name as the person gave it, when longer than portName holds
    // (the field then holds kLongPortNameStandIn); empty otherwise.
    std::string longPortName;

    // The port that a display's portName field names: the long name while the
    // field holds its stand-in, else the field's own (a driver may have put
    // another port there since).
    const char* PortName(const char* field) const
    {
        const bool standIn = std::strncmp(field, kLongPortNameStandIn, sizeof kLongPortNameStandIn) == 0;
        return standIn && !longPortName.empty() ? longPortName.c_str() : field;
    }

    bool portLost = false;    // the open port failed at least once since it was opened
    std::string portFailure;  // why it failed first
    std::string lastError;    // GetLastError's sentence
    bool errorLost = false;   // there was no memory to keep the sentence

    // Records why a request failed; with no memory for it, "out of memory".
    void SetError(const char* why) noexcept
    {
        try {
            lastError = why;
            errorLost = false;
        } catch (...) {
            lastError.clear();
            errorLost = true;
        }
    }
    void ClearError() noexcept { SetError(""); }
    bool HasError() const { return errorLost || !lastError.empty(); }
    const char* Error() const { return errorLost ? "out of memory" : lastError.c_str(); }
    std::vector<unsigned char> screen;   // backs DisplayDevice::screen
    std::vector<unsigned char> marquee;  // backs DisplayDevice::marqueeText
    int64_t marqueeDue = -1;             // time of the next marquee step, -1 until the first service
};

}  // namespace lumora::detail
