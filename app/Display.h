// The display a run of the program works on: the driver loaded and set up from
// the command line, the emulated display wired to it on --port sim, its
// settings loaded and saved, and its upkeep while the program waits. Both the
// list of actions and the display server use it.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "CommandLine.h"
#include "lumora/Host.h"

namespace lumora::sim {
class Emulator;
class EmulatedPort;
class TerminalView;
class Keyboard;
}  // namespace lumora::sim

namespace lumora::app {

class Display {
public:
    Display(const Options& options, std::FILE* out, std::FILE* err);
    ~Display();  // closes the display if it is open, deletes the driver object
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Loads and sets up the driver, stores --setting values, loads the
    // profile's settings. 0, or the exit status of what went wrong (said on
    // err): nothing has reached the display either way.
    int Prepare();
    // Opens the display. 0, or 1 when it could not be opened (said on err).
    int Open();
    // Closes the display and saves its settings. status, or 1 when the
    // settings could not be saved (said on err) and status was 0.
    int Finish(int status);

    // Time passes: keys typed reach the emulated display, a display that
    // moves by itself moves, received bytes reach the driver and the host's
    // marquee steps.
    void Tick();
    // The terminal view of the emulated display, when there is one, is drawn
    // again where the display changed.
    void Refresh();
    // A port that failed (unplugged, gone): said once, and 1; else 0.
    int CheckPort();

    DisplayDevice& Device() { return *device_; }
    // The driver's name as typed, and as a name ("heron" for ./heron.so).
    const std::string& DriverPath() const { return options_.driver; }
    std::string DriverName() const;
    // The display's size as "20x4", for messages.
    std::string Geometry() const;

    // One line on err, and the status.
    int Fail(int status, const std::string& message);
    void Warn(const std::string& message);

private:
    int LoadDriver();
    int Configure();
    int PrepareVirtualPort();
    int ShowEmulator();
    int StoreSettings();
    bool OnVirtualPort() const;

    const Options& options_;
    std::FILE* out_;
    std::FILE* err_;
    std::unique_ptr<sim::Emulator> emulator_;
    std::unique_ptr<sim::EmulatedPort> port_;
    std::unique_ptr<sim::TerminalView> view_;
    std::unique_ptr<sim::Keyboard> keyboard_;
    Plugin* plugin_ = nullptr;
    DisplayDevice* device_ = nullptr;
};

// The driver's name as a profile name: "plover" for plover, for
// ./build/plover.so and for C:\lumora\plover.dll.
std::string DriverBaseName(const std::string& driver);

}  // namespace lumora::app
