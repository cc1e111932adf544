#include "loop/Serve.h"

#include <algorithm>
#include <cstdint>

#include "display/DisplayWriter.h"
#include "render/Renderer.h"
#include "Server.h"
#include "loop/StopRequests.h"
#include "lumora/Host.h"

namespace lumora::server {

namespace {

constexpr int64_t kFrameMs = 1000 / kFramesPerSecond;
// However late the frames (a display slower than they come), the clients are
// served at least this long between them.
constexpr int64_t kLeastServeMs = 1;
// The longest event a driver sends (a key is one byte).
constexpr int kEventBytes = 64;

// A driver takes its contrast and brightness (and so its backlight) only
// when the display opens, so a change of the clients' backlight wish, or of
// the contrast or brightness a person set in the server's menu, opens the
// display again with the new values; the backlight is the brightness, or 0.
// An opening may take a while (a Crystalfontz waits 1.5 s for its module), so
// the display opens again at most every few seconds, with what is asked then.
class Settings {
public:
    explicit Settings(DisplayDevice& device)
        : device_(device),
          switchable_(device.HasBacklight() != 0),
          contrast_(device.GetContrast()),
          brightness_(device.GetBrightness())
    {
    }
    ~Settings()
    {
        if (!lit_) device_.SetBrightness(brightness_);  // once closed, as it is to be
    }

    // Whether the display was opened again (and so shows nothing known);
    // false with why set when it could not be. contrast and brightness are
    // -1 for a control the display does not have.
    bool Apply(bool wish, int contrast, int brightness, int64_t now, bool& reopened, std::string& why)
    {
        reopened = false;
        const bool lit = switchable_ ? wish : true;
        if (contrast < 0) contrast = contrast_;
        if (brightness < 0) brightness = brightness_;
        if ((lit == lit_ && contrast == contrast_ && brightness == brightness_) || now < nextChange_) return true;
        device_.Close();
        device_.SetContrast(contrast);
        device_.SetBrightness(lit ? brightness : 0);
        lit_ = lit;
        contrast_ = contrast;
        brightness_ = brightness;
        nextChange_ = now + kMinGapMs;
        reopened = true;
        if (device_.Open()) {
            device_.StartInput();
            return true;
        }
        why = std::string("the display could not be opened again: ") + device_.GetLastError();
        return false;
    }

private:
    static constexpr int64_t kMinGapMs = 5000;
    DisplayDevice& device_;
    bool switchable_;
    int contrast_;
    int brightness_;
    bool lit_ = true;
    int64_t nextChange_ = 0;
};

}  // namespace

int Serve(DisplayDevice& device, Connections& connections, const ServeSettings& settings, DisplayUpkeep& upkeep,
          std::FILE* err)
{
    DisplayInfo info{device.GetWidth(), device.GetHeight(), settings.description, device.GetOutputCount()};
    if (device.HasContrast()) info.contrast = device.GetContrast();
    if (device.HasBrightness()) info.brightness = device.GetBrightness();
    Server server(info, connections);
    connections.Attach(&server);
    Renderer renderer(info.width, info.height, settings.traits);
    DisplayWriter writer(device, settings.traits);
    Settings displaySettings(device);
    // A display with a keypad sends its keys; others have none to send.
    const bool readsKeys = device.StartInput() != 0;
    const int step = upkeep.StepMs(readsKeys) > 0 ? upkeep.StepMs(readsKeys) : static_cast<int>(kFrameMs);
    const StopRequests stop;
    upkeep.Serving();

    std::string lost;
    int64_t nextFrame = DisplayDevice::MonotonicMs();
    for (;;) {
        const int64_t now = DisplayDevice::MonotonicMs();
        if (now >= nextFrame) {
            server.Tick();
            bool reopened = false;
            if (!displaySettings.Apply(server.Backlight(), server.Contrast(), server.Brightness(), now, reopened, lost))
                break;
            if (reopened) writer.Forget();
            writer.SetOutputs(server.Outputs());
            writer.Show(renderer.Draw(server.Shown(), server.State()));
            upkeep.Refresh();
            // A loop that fell behind (a long opening) goes on from now
            // rather than racing through the frames it missed.
            nextFrame = std::max(nextFrame + kFrameMs, now + 1);
        }
        // Clients are served as their lines come; the display between frames
        // every step.
        const int64_t untilFrame = nextFrame - DisplayDevice::MonotonicMs();
        connections.Serve(static_cast<int>(std::max(kLeastServeMs, std::min<int64_t>(step, untilFrame))));
        upkeep.Tick();
        char event[kEventBytes];
        while (NextEvent(event, sizeof event)) {
            const std::string_view name = settings.keys.NameOf(event);
            if (!name.empty()) server.Key(name);
        }
        if (const char* failure = device.GetPortFailure()) {
            lost = failure;
            break;
        }
        if (stop.Requested() || !device.IsOpen()) break;  // a person stopped it, or closed the window
    }
    device.StopInput();
    connections.Attach(nullptr);
    if (lost.empty()) return 0;
    std::fprintf(err, "lumora: lost the display: %s\n", lost.c_str());
    return 1;
}

}  // namespace lumora::server
