// The host's private state behind each DisplayDevice.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SerialPort.h"

namespace lumora::detail {

// What an empty cell holds: the space as charMap sends it.
inline unsigned char BlankCell(const unsigned char* charMap) { return charMap[static_cast<unsigned char>(' ')]; }

struct HostState {
    std::unique_ptr<SerialPort> port;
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
