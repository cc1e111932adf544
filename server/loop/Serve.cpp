#include "loop/Serve.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "Server.h"
#include "Switchboard.h"
#include "display/DisplayWriter.h"
#include "loop/StopRequests.h"
#include "lumora/Host.h"
#include "render/Renderer.h"
#include "screens/ScreensFeed.h"

namespace lumora::server {

namespace {

constexpr int64_t kFrameMs = 1000 / kFramesPerSecond;
// However late the frames (a display slower than they come), the clients are
// served at least this long between them.
constexpr int64_t kLeastServeMs = 1;
// The loop sleeps until something can change: a frame of a screen that
// moves, a turn ending, a value's next reading, a client's line, a key, a
// person's stop request. It wakes at least this often all the same, for what
// the sockets keep time of themselves (a client that said bye is closed
// after a grace).
constexpr int64_t kLongestSleepMs = 1000;
// After a long stall (a display opened again), the frames it missed are
// counted up to this many, so that turns and timeouts keep their time
// without a burst of work.
constexpr int64_t kMostFramesCaughtUp = 64;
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
        if (!Wanted(wish, contrast, brightness) || now < nextChange_) return true;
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

    // Whether the display is to be opened again with other settings: at
    // once, or once the gap since the last opening has passed.
    bool Wanted(bool wish, int contrast, int brightness) const
    {
        const bool lit = switchable_ ? wish : true;
        if (contrast < 0) contrast = contrast_;
        if (brightness < 0) brightness = brightness_;
        return lit != lit_ || contrast != contrast_ || brightness != brightness_;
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
    Switchboard switchboard(connections);
    Server server(info, switchboard);
    connections.Attach(&server);
    std::optional<screens::ScreensFeed> feed;
    if (!settings.screensPath.empty())
        feed.emplace(
            server, switchboard, info, settings.screensPath, settings.screens, [&connections] { connections.Wake(); },
            err);
    Renderer renderer(info.width, info.height, settings.traits);
    DisplayWriter writer(device, settings.traits);
    Settings displaySettings(device);
    // A display with a keypad sends its keys; others have none to send. Its
    // port is waited on where the platform can; else it is looked at every
    // step.
    const bool readsKeys = device.StartInput() != 0;
    const StopRequests stop([&connections] { connections.Wake(); });
    upkeep.Serving();

    std::string lost;
    const int64_t start = DisplayDevice::MonotonicMs();
    int64_t ticked = -1;  // frames counted since the start: the first is drawn at once
    bool changed = true;  // the server's state changed since the last frame
    for (;;) {
        int64_t now = DisplayDevice::MonotonicMs();
        if (feed && feed->Update(now)) changed = true;
        const int64_t due = (now - start) / kFrameMs;
        if (due > ticked) {
            ticked = std::max(ticked, due - kMostFramesCaughtUp);
            for (; ticked < due; ++ticked) server.Tick();
            bool reopened = false;
            if (!displaySettings.Apply(server.Backlight(), server.Contrast(), server.Brightness(), now, reopened, lost))
                break;
            if (reopened) {
                connections.WatchInput(-1);  // the port is another one now
                writer.Forget();
            }
            writer.SetOutputs(server.Outputs());
            writer.Show(renderer.Draw(server.Shown(), server.State()));
            upkeep.Refresh();
            changed = false;
        }

        // Sleep until the next thing that can change what the display shows.
        const int64_t nextFrame = start + (ticked + 1) * kFrameMs;
        int64_t wake = now + kLongestSleepMs;
        if (changed || renderer.Moves(server.Shown(), server.State()) ||
            displaySettings.Wanted(server.Backlight(), server.Contrast(), server.Brightness())) {
            wake = nextFrame;
        } else if (const int64_t frames = server.FramesToChange(); frames <= kLongestSleepMs / kFrameMs) {
            wake = nextFrame + (frames - 1) * kFrameMs;
        }
        if (feed) wake = std::min(wake, feed->NextUpdateMs(now));
        const int input = device.GetInputDescriptor();
        connections.WatchInput(input);
        if (const int step = upkeep.StepMs(readsKeys && input < 0); step > 0) wake = std::min(wake, now + step);
        now = DisplayDevice::MonotonicMs();
        if (connections.Serve(static_cast<int>(std::max(kLeastServeMs, wake - now)))) changed = true;

        upkeep.Tick();
        char event[kEventBytes];
        while (NextEvent(event, sizeof event)) {
            const std::string_view name = settings.keys.NameOf(event);
            if (name.empty()) continue;
            server.Key(name);
            changed = true;
        }
        if (const char* failure = device.GetPortFailure()) {
            lost = failure;
            break;
        }
        if (stop.Requested() || !device.IsOpen()) break;  // a person stopped it, or closed the window
    }
    connections.WatchInput(-1);
    device.StopInput();
    feed.reset();
    connections.Attach(nullptr);
    if (lost.empty()) return 0;
    std::fprintf(err, "lumora: lost the display: %s\n", lost.c_str());
    return 1;
}

}  // namespace lumora::server
