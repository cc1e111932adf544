/*
 * Turns a port name as a person typed it into the device path to open, or a reason for refusing
 * it. Both converters first pass the name through PlainName, the checks common to every platform.
 * The POSIX converter then keeps the path inside /dev, using ClimbsOut to reject '..' components,
 * before it maps COMn names. The Windows converter strips and re-adds the device-namespace prefix.
 */
#include "PortName.h"

namespace lumora::detail {

namespace {

constexpr const char* kDev = "/dev/";
constexpr const char* kWin32DevicePrefix = "\\\\.\\";

// What every platform refuses in a name; true when the name may be read further.
bool PlainName(const std::string& name, std::string& error)
{
    if (name.empty()) {
        error = "the port name is empty";
        return false;
    }
    if (name.size() > kLongestPortName) {
        error = "a port name is at most " + std::to_string(kLongestPortName) + " bytes";
        return false;
    }
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 0x80 and above pass.
        if (byte < 0x20 || byte == 0x7F) {
            error = "a port name cannot hold control characters";
            return false;
        }
    }
    return true;
}

bool ClimbsOut(const std::string& relative)
{
    // Walks the '/'-separated components, including an empty last one. Only a component that is
    // exactly ".." counts: "a/../b" climbs, while "..x" and "..." do not.
    for (size_t start = 0; start <= relative.size();) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        if (end - start == 2 && relative.compare(start, 2, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

bool PosixDevicePath(const std::string& name, std::string& path, std::string& error)
{
    if (!PlainName(name, error)) return false;
    // A full path names the device as it is; any other name is taken under /dev.
    const bool full = name[0] == '/';
    // name[0] is readable because PlainName refused the empty name. "/etc/x" is refused here,
    // while "/dev/ttyUSB0" goes on as ttyUSB0.
    if (full && name.compare(0, std::char_traits<char>::length(kDev), kDev) != 0) {
        error = "a port is a device under /dev, such as ttyUSB0 or /dev/serial/by-id/...";
        return false;
    }
    const std::string relative = full ? name.substr(std::char_traits<char>::length(kDev)) : name;
    if (relative.empty()) {
        error = "/dev/ names no device";
        return false;
    }
    if (ClimbsOut(relative)) {
        error = "a port name may not leave /dev";
        return false;
    }
    // COMn, n from 1, is the n-th built-in serial port.
    constexpr size_t kMostDigits = 6;
    // Six digits at most keep stol in range, and a leading '0' (COM0, COM01) falls through to
    // /dev/COM0. For example, COM3 gives stol("3") - 1 = 2, so /dev/ttyS2.
    if (!full && name.size() > 3 && name.size() <= 3 + kMostDigits && name.compare(0, 3, "COM") == 0 &&
        name.find_first_not_of("0123456789", 3) == std::string::npos && name[3] != '0') {
        path = "/dev/ttyS" + std::to_string(std::stol(name.substr(3)) - 1);
        return true;
    }
    path = kDev + relative;
    return true;
}

bool Win32DevicePath(const std::string& name, std::string& path, std::string& error)
{
    if (!PlainName(name, error)) return false;
    const size_t prefix = std::char_traits<char>::length(kWin32DevicePrefix);
    const bool full = name.compare(0, prefix, kWin32DevicePrefix) == 0;
    const std::string device = full ? name.substr(prefix) : name;
    // The bare device name may hold no separator or drive colon, so "C:\x" and "\\.\a\b" are
    // refused.
    if (device.empty() || device.find_first_of("\\/:") != std::string::npos) {
        error = "not a port name (COM3, or \\\\.\\COM10)";
        return false;
    }
    path = kWin32DevicePrefix + device;
    return true;
}

}  // namespace lumora::detail
