/*
 * Opens a driver's display on a port named "bench" that adds each write's byte count to the shared
 * wire tally. Any failure to load, create or open aborts. The destructor closes and deletes the
 * driver object, then unloads any plug-in and unregisters the port.
 */
#include "SerialBench.h"

#include <cstdlib>

namespace lumora::bench {

Wire wire;

namespace {
void CountWrite(void*, const unsigned char*, unsigned int count)
{
    wire.bytes += count;
    ++wire.writes;
}

Plugin* Load(const char* driver)
{
    char error[256];
    Plugin* plugin = LoadPlugin(driver, error, sizeof error);
    if (plugin == nullptr) std::abort();
    return plugin;
}
}  // namespace

OpenDisplay::OpenDisplay(const char* driver, const char* model) : plugin_(Load(driver)), device_(nullptr)
{
    device_ = CreatePluginDevice(plugin_, nullptr, model);
    Open();
}

OpenDisplay::OpenDisplay(DisplayDevice* compiledIn) : plugin_(nullptr), device_(compiledIn) { Open(); }

void OpenDisplay::Open()
{
    // Only the write callback is set; each call adds its count to wire.bytes and one to
    // wire.writes.
    const VirtualPort port{nullptr, CountWrite, nullptr};
    RegisterVirtualPort("bench", &port);
    if (device_ == nullptr || !device_->SetPortName("bench") || !device_->Open()) std::abort();
}

OpenDisplay::~OpenDisplay()
{
    device_->Close();
    // The device is deleted before its plug-in is unloaded.
    delete device_;
    if (plugin_ != nullptr) UnloadPlugin(plugin_);
    UnregisterVirtualPort("bench");
}

}  // namespace lumora::bench
