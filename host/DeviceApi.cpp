// The application interface of DisplayDevice: what a program asks of a display.
// Each request is checked whole before anything reaches the driver, keeps
// screen, customChars and the marquee fields in step, then calls the driver.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "HostState.h"
#include "NoThrow.h"
#include "Settings.h"
#include "lumora/Host.h"
#include "lumora/DisplayDevice.h"

// Returns 0 so that a check can end its caller with `return Refuse(...)`; without host state the
// reason has nowhere to go and is dropped.
int DisplayDevice::Refuse(const char* reason)
{
    if (host != nullptr) host->SetError(reason);
    return 0;
}

// Every request that talks to the driver passes here first; configuration setters use CheckClosed
// instead.
int DisplayDevice::CheckOpen() { return isOpen ? 1 : Refuse("the display is not open"); }

int DisplayDevice::CheckClosed()
{
    return isOpen ? Refuse("the display is open; close it before changing its configuration") : 1;
}

// Both bounds are half-open against the current geometry: on a 20 x 4 display, row 4 or column 20
// is refused.
int DisplayDevice::CheckPosition(int row, int column)
{
    if (row < 0 || row >= height) return Refuse("row out of range");
    if (column < 0 || column >= width) return Refuse("column out of range");
    return 1;
}

// Host state is missing only when its allocation in the constructor failed, so that is the error
// reported.
const char* DisplayDevice::GetLastError() const { return host != nullptr ? host->Error() : "out of memory"; }

// ---- Reading the state ----------------------------------------------------------

int DisplayDevice::IsOpen() const { return isOpen; }

// Null unless a port is held and has been marked lost; the text is the first failure PortFailed
// recorded since the port was last opened.
const char* DisplayDevice::GetPortFailure() const
{
    return host != nullptr && host->port && host->portLost ? host->portFailure.c_str() : nullptr;
}
// -1 unless a port is held and input is enabled, so a caller never polls a descriptor that
// delivers nothing.
int DisplayDevice::GetInputDescriptor() const
{
    return host != nullptr && host->port && inputEnabled ? host->port->InputDescriptor() : -1;
}
int DisplayDevice::GetWidth() const { return width; }
int DisplayDevice::GetHeight() const { return height; }
int DisplayDevice::GetPortType() const { return portType; }
// The field goes through the host's PortName, which can stand a long name in for the field's
// contents; without host state the field itself is returned.
const char* DisplayDevice::GetPortName() const { return host != nullptr ? host->PortName(portName) : portName; }
int DisplayDevice::GetBaudRate() const { return baudRate; }
int DisplayDevice::GetContrast() const { return contrast; }
int DisplayDevice::GetBrightness() const { return brightness; }
int DisplayDevice::GetSerialOption() const { return serialOption; }
const unsigned char* DisplayDevice::GetScreen() const { return screen; }

// Null outside 0 to 7 rather than a read past the eight slots.
const unsigned char* DisplayDevice::GetCustomChar(int index) const
{
    return index >= 0 && index < 8 ? customChars[index] : nullptr;
}

// -1 whenever no marquee is running, whatever marqueeRow still holds.
int DisplayDevice::GetMarqueeRow() const { return marqueeRunning ? marqueeRow : -1; }

// ---- Configuration ---------------------------------------------------------------

int DisplayDevice::SetSize(int columns, int rows)
{
    // The order matters: an open display is refused before its capability or the values are looked
    // at.
    if (!CheckClosed()) return 0;
    if (!DeviceHasSetSize()) return Refuse("this display has a fixed size");
    if (columns < 1 || columns > lumora::kMaxColumns) return Refuse("columns must be 1 to 40");
    if (rows < 1 || rows > lumora::kMaxRows) return Refuse("rows must be 1 to 4");
    // Setting the same size keeps the closed display's contents; only a change drops them.
    if (columns != width || rows != height) {
        // The closed display's contents were of the old size: none until the
        // next opening makes a screen of the new one.
        if (host != nullptr) std::vector<unsigned char>().swap(host->screen);
        // The driver-visible pointer is cleared too, so nothing points into the freed vector until
        // Open allocates the new size.
        screen = nullptr;
        screenCells = 0;
    }
    width = columns;
    height = rows;
    return 1;
}

// A serial port's name may be as long as the platform's names are (a path
// under /dev/serial/by-id): one that does not fit the contract's portName
// field is kept by the host, which opens it when the driver asks for the
// stand-in the field then holds. A parallel port's name is read by the
// driver itself, from the field: at most 7 characters.
int DisplayDevice::SetPortName(const char* name)
{
    if (!CheckClosed()) return 0;
    if (name == nullptr || *name == '\0') return Refuse("the port name is empty");
    const size_t length = std::strlen(name);
    // Strictly less than the field's size, so a terminating zero always remains: "LPT1" fits, a
    // long path under /dev/serial/by-id does not.
    const bool fits = length < sizeof portName;
    if (portType == DisplayPortParallel && !fits)
        return Refuse("a parallel port's name is at most 7 characters (LPT1, or an address such as 378)");
    // Without host state there is nowhere to keep a long name or a reason, so the request fails
    // silently.
    if (host == nullptr) return 0;
    std::string reason;
    std::string longName;
    const bool valid = lumora::detail::NoThrow(false, [&] {
        std::string path;
        if (portType != DisplayPortParallel && !lumora::detail::PlatformDevicePath(name, path, reason)) return false;
        if (!fits) longName = name;
        return true;
    });
    // A failure that gave no reason is reported as out of memory.
    if (!valid) return Refuse(reason.empty() ? "out of memory" : reason.c_str());
    // A name that fits leaves longName empty, so this also forgets a long name kept by an earlier
    // call.
    host->longPortName.swap(longName);
    // Zeroed first so that no bytes of a longer earlier name survive after the new name's
    // terminator.
    std::memset(portName, 0, sizeof portName);
    if (fits)
        std::memcpy(portName, name, length);
    else
        std::memcpy(portName, lumora::detail::kLongPortNameStandIn, sizeof lumora::detail::kLongPortNameStandIn);
    return 1;
}

int DisplayDevice::SetContrast(int percent)
{
    if (!CheckClosed()) return 0;
    if (percent < 0 || percent > 100) return Refuse("contrast must be 0 to 100 percent");
    contrast = percent;
    return 1;
}

int DisplayDevice::SetBrightness(int percent)
{
    if (!CheckClosed()) return 0;
    if (percent < 0 || percent > 100) return Refuse("brightness must be 0 to 100 percent");
    brightness = percent;
    return 1;
}

int DisplayDevice::SetSerialOption(int option)
{
    if (!CheckClosed()) return 0;
    // Any value is taken; its meaning is left to the driver.
    serialOption = option;
    return 1;
}

// ---- Capabilities ----------------------------------------------------------------

int DisplayDevice::HasSetSize() { return DeviceHasSetSize() ? 1 : 0; }
int DisplayDevice::HasContrast() { return DeviceHasContrast() ? 1 : 0; }
int DisplayDevice::HasBrightness() { return DeviceHasBrightness() ? 1 : 0; }
int DisplayDevice::HasBacklight() { return DeviceHasBacklight() ? 1 : 0; }
int DisplayDevice::HasKeypad() { return DeviceHasKeypad() ? 1 : 0; }
// A driver reporting a negative count is treated as having no outputs.
int DisplayDevice::GetOutputCount() { return std::max(0, static_cast<int>(DeviceGetGPOs())); }

// ---- Requests ----------------------------------------------------------------------

int DisplayDevice::WriteText(int row, int column, const char* text, int length)
{
    if (!CheckOpen() || !CheckPosition(row, column)) return 0;
    if (text == nullptr) return Refuse("no text");
    // A negative length means the text is zero-terminated.
    if (length < 0) length = static_cast<int>(std::strlen(text));
    // Example: width 20, column 15, 10 characters: only 5 cells are written, and the rest is
    // dropped rather than wrapped.
    length = std::min(length, width - column);  // a write never runs past its row
    unsigned char* cells = screen + row * width + column;
    // The driver receives the cells already mapped through charMap, the same bytes the screen now
    // holds.
    for (int i = 0; i < length; ++i) cells[i] = charMap[static_cast<unsigned char>(text[i])];
    DeviceWrite(row, column, cells, length);
    return 1;
}

int DisplayDevice::ClearText()
{
    if (!CheckOpen()) return 0;
    // screen points into host->screen, so filling the vector clears what GetScreen returns.
    std::fill(host->screen.begin(), host->screen.end(), lumora::detail::BlankCell(charMap));
    DeviceClear();
    return 1;
}

int DisplayDevice::DefineCustomChar(int index, const unsigned char* bitmap)
{
    if (!CheckOpen()) return 0;
    if (index < 0 || index > 7) return Refuse("custom characters are numbered 0 to 7");
    if (bitmap == nullptr) return Refuse("no bitmap");
    // The kept copy is what the driver receives and what GetCustomChar later returns.
    std::memcpy(customChars[index], bitmap, 8);
    DeviceSetCustomChar(index, customChars[index]);
    return 1;
}

int DisplayDevice::StartMarquee(int row, int shift, int delayMs, const char* text, int length)
{
    // Column 0 is always valid once the row is, so only the row is really checked.
    if (!CheckOpen() || !CheckPosition(row, 0)) return 0;
    if (shift < 1) return Refuse("the marquee shift must be at least 1");
    if (delayMs < 1) return Refuse("the marquee delay must be at least 1 ms");
    if (text == nullptr) return Refuse("no text");
    if (length < 0) length = static_cast<int>(std::strlen(text));
    try {
        // Only bad_alloc is caught; the earlier marquee text stays as it was if the resize fails.
        host->marquee.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        return Refuse("out of memory");
    }
    for (int i = 0; i < length; ++i) host->marquee[i] = charMap[static_cast<unsigned char>(text[i])];
    // Resizing may move the buffer, so the pointer is taken only after the text is in place.
    marqueeText = host->marquee.data();
    marqueeLength = length;
    marqueeRow = row;
    marqueeShift = shift;
    marqueeDelay = delayMs;
    DeviceSetMarquee();
    return 1;
}

int DisplayDevice::StopMarquee()
{
    if (!CheckOpen()) return 0;
    DeviceClearMarquee();
    return 1;
}

int DisplayDevice::SetOutput(int gpo, int on)
{
    if (!CheckOpen()) return 0;
    // Outputs are numbered from 1: with four outputs, 0 and 5 are refused.
    const int count = GetOutputCount();
    if (count == 0) return Refuse("this display has no general-purpose outputs");
    if (gpo < 1 || gpo > count) return Refuse("no such general-purpose output");
    DeviceSetGPO(gpo, on ? 1 : 0);
    return 1;
}

int DisplayDevice::StartInput()
{
    // No open check here; the error is cleared so that only a reason the driver sets during
    // DeviceEnableInput decides between its message and the generic one.
    if (host == nullptr) return 0;
    host->ClearError();
    if (DeviceEnableInput()) return 1;
    return host->HasError() ? 0 : Refuse("this display has no input");
}

int DisplayDevice::StopInput()
{
    // Always succeeds, even when input was never started.
    DeviceDisableInput();
    return 1;
}

// Settings go through the profile's key. A problem with the store (a corrupt
// file set aside, a value that could not be written) is reported here; the
// driver's defaults stand for whatever could not be read.
int DisplayDevice::LoadSettings() { return WithSettingsKey(&DisplayDevice::DeviceLoadSettings); }

int DisplayDevice::SaveSettings() { return WithSettingsKey(&DisplayDevice::DeviceSaveSettings); }

int DisplayDevice::WithSettingsKey(void (DisplayDevice::*operation)(HKEY))
{
    // The first call discards problems left from earlier work, so only this operation's are
    // reported.
    lumora::detail::TakeSettingsProblems();
    HKEY key = GetSettingsKey();
    // Without a key the operation is not attempted; the store's problems are the reason.
    if (key == nullptr) return Refuse(lumora::detail::TakeSettingsProblems().c_str());
    (this->*operation)(key);
    // Closed before the problems are collected, so a failure while closing is reported as well.
    CloseSettingsKey(key);
    const std::string problems = lumora::detail::TakeSettingsProblems();
    return problems.empty() ? 1 : Refuse(problems.c_str());
}

// ServiceAt takes the time from the caller, so a test can drive the marquee without real waiting.
void DisplayDevice::Service() { ServiceAt(MonotonicMs()); }

void DisplayDevice::ServiceAt(int64_t nowMs)
{
    // Pending input is delivered before the marquee advances.
    DeliverInput();
    StepMarquee(nowMs);
}
