// Port names as a person gives them, and the device each one names. Pure
// string work, the same on every platform, so that both halves can be tested
// anywhere; each platform's serial ports use their own half.
#pragma once

#include <cstddef>
#include <string>

namespace lumora::detail {

// The longest port name taken, in bytes: room for any path udev makes under
// /dev/serial/by-id or /dev/serial/by-path.
constexpr size_t kLongestPortName = 255;

// A device under /dev on POSIX systems: "ttyUSB0" -> "/dev/ttyUSB0", "pts/3"
// -> "/dev/pts/3", "/dev/serial/by-id/usb-..." as it is, "COM1" -> "/dev/ttyS0"
// (COMn is /dev/ttyS(n-1)). A name that is empty, too long, holds a control
// character, or names something outside /dev (an absolute path elsewhere, a
// ".." component) is refused: false, with the reason in error.
bool PosixDevicePath(const std::string& name, std::string& path, std::string& error);

// A port on Windows: "COM3" -> "\\.\COM3" (the form that also reaches COM10
// and above), "\\.\COM10" as it is. A name that is empty, too long, holds a
// control character, or a path separator or ':' after the optional "\\.\", is
// refused: false, with the reason in error.
bool Win32DevicePath(const std::string& name, std::string& path, std::string& error);

}  // namespace lumora::detail
