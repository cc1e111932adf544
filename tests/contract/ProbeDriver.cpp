// A driver built on its own, as a plug-in of another team would be: each of
// its twenty operations says through DisplaySendEvent that it ran and with
// what, and each query answers a number of its own, so that a test calling
// the virtual table by index sees which operation each slot reaches.
#include <cstdio>
#include <new>

#include "lumora/DisplayDevice.h"

namespace {

void Say(const char* format, int a = 0, int b = 0, int c = 0)
{
    char event[96];
    std::snprintf(event, sizeof event, format, a, b, c);
    DisplaySendEvent(event);
}

}  // namespace

class ProbeDevice : public DisplayDevice {
public:
    ~ProbeDevice() override { Say("destroyed"); }

protected:
    void DeviceWrite(int32_t row, int32_t column, const unsigned char* text, int32_t length) override
    {
        Say("DeviceWrite %d %d %d", row, column, length > 0 ? text[0] : -1);
    }
    void DeviceSetCustomChar(int32_t index, const unsigned char* bitmap) override
    {
        Say("DeviceSetCustomChar %d %d", index, bitmap[7]);
    }
    int32_t DeviceOpen() override { return Answer("DeviceOpen", 101); }
    void DeviceClose() override { Say("DeviceClose"); }
    void DeviceClear() override { Say("DeviceClear"); }
    void DeviceSetMarquee() override { Say("DeviceSetMarquee"); }
    void DeviceClearMarquee() override { Say("DeviceClearMarquee"); }
    int32_t DeviceHasSetSize() override { return Answer("DeviceHasSetSize", 102); }
    int32_t DeviceHasContrast() override { return Answer("DeviceHasContrast", 103); }
    int32_t DeviceHasBrightness() override { return Answer("DeviceHasBrightness", 104); }
    int32_t DeviceHasBacklight() override { return Answer("DeviceHasBacklight", 105); }
    int32_t DeviceHasKeypad() override { return Answer("DeviceHasKeypad", 106); }
    int32_t DeviceEnableInput() override { return Answer("DeviceEnableInput", 107); }
    void DeviceDisableInput() override { Say("DeviceDisableInput"); }
    void DeviceInput(unsigned char key) override { Say("DeviceInput %d", key); }
    int32_t DeviceGetGPOs() override { return Answer("DeviceGetGPOs", 108); }
    void DeviceSetGPO(int32_t gpo, int32_t on) override { Say("DeviceSetGPO %d %d", gpo, on); }
    void DeviceLoadSettings(HKEY key) override { Say("DeviceLoadSettings %d", key != nullptr); }
    void DeviceSaveSettings(HKEY key) override { Say("DeviceSaveSettings %d", key != nullptr); }

private:
    static int32_t Answer(const char* name, int32_t value)
    {
        DisplaySendEvent(name);
        return value;
    }
};

LUMORA_PLUGIN_EXPORT DisplayDevice* LUMORA_CDECL CreateDisplayDevice(HWND, const char*)
{
    return new (std::nothrow) ProbeDevice;
}
