/*
 * Display owns the driver plugin, the device it creates and, when one is used, an emulated display
 * drawn in the terminal. Prepare chooses the settings profile, loads the driver, applies the size,
 * port, contrast, brightness and serial option, and sets up the emulator. Open then stores the
 * --setting values, lets the driver load its settings and opens the device. After the actions,
 * Finish closes the device and saves the settings, and the destructor closes and deletes the
 * device and unloads the plugin. Tick passes typed keys to the emulator and services the driver,
 * and Refresh redraws the terminal view.
 */
#include "Display.h"

#include "EmulatedPort.h"
#include "Keyboard.h"
#include "TerminalView.h"

namespace lumora::app {

namespace {
constexpr const char* kVirtualPort = "sim";
}  // namespace

std::string DriverBaseName(const std::string& driver)
{
    // find_last_of gives npos without a separator, and npos + 1 is 0, so the whole string is kept.
    // "drivers/heron.dll" gives "heron", and everything from the first dot on is dropped.
    std::string name = driver.substr(driver.find_last_of("/\\") + 1);
    const size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

Display::Display(const Options& options, std::FILE* out, std::FILE* err) : options_(options), out_(out), err_(err) {}

Display::~Display()
{
    if (device_ != nullptr) {
        device_->Close();
        delete device_;
    }
    UnloadPlugin(plugin_);
}

// Returns status, so callers can write return Fail(...). Option errors use 2 and run-time failures
// use 1.
int Display::Fail(int status, const std::string& message)
{
    std::fprintf(err_, "lumora: %s\n", message.c_str());
    return status;
}

void Display::Warn(const std::string& message) { std::fprintf(err_, "lumora: warning: %s\n", message.c_str()); }

std::string Display::DriverName() const { return DriverBaseName(options_.driver); }

std::string Display::Geometry() const
{
    return std::to_string(device_->GetWidth()) + "x" + std::to_string(device_->GetHeight());
}

// Compares the optional with "sim", so this is false when no port was given.
bool Display::OnVirtualPort() const { return options_.port == kVirtualPort; }

int Display::Prepare()
{
    // The profile defaults to the driver's base name and is set before the driver is loaded.
    const std::string profile = options_.profile.value_or(DriverName());
    if (!SetSettingsProfile(profile.c_str()))
        return Fail(2, "'" + profile + "' cannot be a profile name (letters, digits, '-', '_', '.')");
    if (int status = LoadDriver(); status != 0) return status;
    if (int status = Configure(); status != 0) return status;
    if (int status = PrepareVirtualPort(); status != 0) return status;
    return 0;
}

int Display::Open()
{
    if (int status = StoreSettings(); status != 0) return status;
    // A failure to load settings is only a warning; the device still opens with what it has.
    if (!device_->LoadSettings()) Warn(device_->GetLastError());
    if (!device_->Open()) return Fail(1, device_->GetLastError());
    // Draws the emulated display, if there is one, once it is open.
    Refresh();
    return 0;
}

int Display::Finish(int status)
{
    // Whatever happened, the display is closed and its settings kept.
    device_->Close();
    // A save failure takes over only a status of 0, so an earlier failure's status is kept, though
    // the message is still printed.
    if (!device_->SaveSettings()) {
        const int saveStatus = Fail(1, std::string("settings not saved: ") + device_->GetLastError());
        if (status == 0) status = saveStatus;
    }
    return status;
}

int Display::LoadDriver()
{
    char error[1024] = {};
    plugin_ = LoadPlugin(options_.driver.c_str(), error, sizeof error);
    if (plugin_ == nullptr) return Fail(1, error);
    device_ = CreatePluginDevice(plugin_, nullptr, options_.model ? options_.model->c_str() : nullptr);
    if (device_ == nullptr) return Fail(1, "the driver could not create its display object");
    return 0;
}

int Display::Configure()
{
    const std::string driver = DriverName();
    if (options_.size) {
        // Geometry reports the device's current size, the one --size could not change.
        if (!device_->HasSetSize()) return Fail(2, "the " + driver + " display's size is fixed at " + Geometry());
        if (!device_->SetSize(options_.size->first, options_.size->second)) return Fail(2, device_->GetLastError());
    }
    // The name sim is not passed here; PrepareVirtualPort gives it to serial-port drivers only.
    if (options_.port && !OnVirtualPort() && !device_->SetPortName(options_.port->c_str()))
        return Fail(2, "--port " + *options_.port + ": " + device_->GetLastError());
    if (options_.contrast) {
        if (!device_->HasContrast()) return Fail(2, "the " + driver + " display has no contrast control");
        device_->SetContrast(*options_.contrast);
    }
    if (options_.brightness) {
        // A backlight control is accepted in place of a brightness control.
        if (!device_->HasBrightness() && !device_->HasBacklight())
            return Fail(2, "the " + driver + " display has no brightness control");
        device_->SetBrightness(*options_.brightness);
    }
    if (options_.serialOption) device_->SetSerialOption(*options_.serialOption);
    return 0;
}

// The emulated display of the driver's kind, made for the model and size
// the driver now has, wired to it, drawn in the terminal and fed with the
// keys typed. Without a port, a display that the driver reaches through
// its library (not a port) is drawn as well.
int Display::PrepareVirtualPort()
{
    // With a real port, no emulator is made.
    if (options_.port && !OnVirtualPort()) return 0;
    const std::string driver = DriverName();
    emulator_ = sim::CreateEmulator(driver, options_.model.value_or(""), device_->GetWidth(), device_->GetHeight());
    if (!options_.port) {
        // Without a port, an emulator that connects as a serial port is dropped, so the driver
        // keeps its own default port, and only one reached through the driver's library is drawn.
        if (emulator_ && emulator_->ConnectsAsSerialPort()) emulator_.reset();
        return emulator_ ? ShowEmulator() : 0;
    }
    if (!emulator_) return Fail(2, "there is no emulated display for driver '" + driver + "'");
    // An emulator that does not connect as a serial port is drawn only; the driver is not given a
    // port name.
    if (emulator_->ConnectsAsSerialPort()) {
        port_ = std::make_unique<sim::EmulatedPort>(*emulator_, kVirtualPort);
        if (!device_->SetPortName(kVirtualPort))
            return Fail(2, "--port sim: " + std::string(device_->GetLastError()));
    }
    return ShowEmulator();
}

int Display::ShowEmulator()
{
    // This also makes the keyboard that Tick reads whenever an emulator is kept.
    view_ = std::make_unique<sim::TerminalView>(*emulator_, options_.port ? "lumora --port sim" : "lumora", out_);
    keyboard_ = std::make_unique<sim::Keyboard>();
    return 0;
}

int Display::StoreSettings()
{
    // With nothing to store, the settings store is not opened.
    if (options_.settings.empty()) return 0;
    HKEY key = DisplayDevice::GetSettingsKey();
    if (key == nullptr) return Fail(1, "the settings store could not be opened");
    bool stored = true;
    for (const Setting& setting : options_.settings) {
        // Every setting is attempted: the call comes before && stored, so one failure does not
        // skip the rest.
        if (const int* number = std::get_if<int>(&setting.value))
            stored = DisplayDevice::SetSettingInt(key, setting.name.c_str(), *number) && stored;
        else
            stored = DisplayDevice::SetSettingString(key, setting.name.c_str(),
                                                     std::get<std::string>(setting.value).c_str()) &&
                     stored;
    }
    // The key is closed before any failure is reported.
    DisplayDevice::CloseSettingsKey(key);
    char where[512] = {};
    DescribeSettingsLocation(where, sizeof where);
    return stored ? 0 : Fail(1, std::string("--setting could not be stored in ") + where);
}

int Display::CheckPort()
{
    const char* failure = device_->GetPortFailure();
    return failure == nullptr ? 0 : Fail(1, std::string("lost the display: ") + failure);
}

void Display::Tick()
{
    if (emulator_) {
        unsigned char keys[64];
        // At most 64 bytes are read per tick. The emulator receives them before it advances, and
        // the driver is serviced after that.
        const size_t typed = keyboard_->Read(keys, sizeof keys);
        for (size_t i = 0; i < typed; ++i) emulator_->SendToHost(keys[i]);
        emulator_->Tick(DisplayDevice::MonotonicMs());
    }
    device_->Service();
}

void Display::Refresh()
{
    if (view_) view_->Refresh();
}

}  // namespace lumora::app
