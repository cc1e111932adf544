#include "loop/Serve.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "Server.h"
#include "Switchboard.h"
#include "display/DisplayLoop.h"
#include "render/Renderer.h"
#include "screens/ScreensFeed.h"

namespace lumora::server {

namespace {

constexpr int64_t kFrameMs = 1000 / kFramesPerSecond;
// However late the frames, the clients are served at least this long
// between them.
constexpr int64_t kLeastServeMs = 1;
// The server's thread sleeps until something can change: a frame of a
// screen that moves, a turn ending, a value's next reading, a client's line,
// a key. It wakes at least this often all the same, for what the sockets
// keep time of themselves (a client that said bye is closed after a grace).
constexpr int64_t kLongestSleepMs = 1000;
// After a long stall, the frames missed are counted up to this many, so that
// turns and timeouts keep their time without a burst of work.
constexpr int64_t kMostFramesCaughtUp = 64;

// The sockets and the server's state, on a thread of their own: clients
// served, frames composed eight times a second and handed to the display's
// loop, its keys handed to the server.
class ServerSide {
public:
    ServerSide(Connections& connections, const ServeSettings& settings, const DisplayInfo& info, DisplayLoop& display,
               std::FILE* err)
        : connections_(connections),
          settings_(settings),
          display_(display),
          switchboard_(connections),
          server_(info, switchboard_),
          renderer_(info.width, info.height, settings.traits)
    {
        connections_.Attach(&server_);
        if (!settings.screensPath.empty())
            feed_.emplace(
                server_, switchboard_, info, settings.screensPath, settings.screens,
                [&connections] { connections.Wake(); }, err);
    }
    ~ServerSide()
    {
        feed_.reset();
        connections_.Attach(nullptr);
    }

    // Serves until End is called; false with why set when it failed (out of memory).
    bool Run(std::string& why)
    {
        try {
            Loop();
            return true;
        } catch (const std::bad_alloc&) {
            why = "out of memory";
        } catch (const std::exception& e) {
            why = e.what();
        }
        return false;
    }

    // Any thread: Run returns soon.
    void End()
    {
        end_ = true;
        connections_.Wake();
    }

private:
    void Loop()
    {
        const int64_t start = DisplayDevice::MonotonicMs();
        int64_t ticked = -1;  // frames counted since the start: the first is drawn at once
        bool changed = true;  // the server's state changed since the last frame
        while (!end_) {
            int64_t now = DisplayDevice::MonotonicMs();
            if (feed_ && feed_->Update(now)) changed = true;
            const int64_t due = (now - start) / kFrameMs;
            if (due > ticked) {
                ticked = std::max(ticked, due - kMostFramesCaughtUp);
                for (; ticked < due; ++ticked) server_.Tick();
                PostFrame();
                changed = false;
            }

            // Sleep until the next thing that can change what the display shows.
            const int64_t nextFrame = start + (ticked + 1) * kFrameMs;
            int64_t wake = now + kLongestSleepMs;
            if (changed || renderer_.Moves(server_.Shown(), server_.State())) {
                wake = nextFrame;
            } else if (const int64_t frames = server_.FramesToChange(); frames <= kLongestSleepMs / kFrameMs) {
                wake = nextFrame + (frames - 1) * kFrameMs;
            }
            if (feed_) wake = std::min(wake, feed_->NextUpdateMs(now));
            now = DisplayDevice::MonotonicMs();
            if (connections_.Serve(static_cast<int>(std::max(kLeastServeMs, wake - now)))) changed = true;

            std::string event;
            while (display_.NextKey(event)) {
                const std::string_view name = settings_.keys.NameOf(event.c_str());
                if (name.empty()) continue;
                server_.Key(name);
                changed = true;
            }
        }
    }

    // The frame as the server wants it now, to the display's loop when it
    // differs from the last one handed over.
    void PostFrame()
    {
        const Picture& picture = renderer_.Draw(server_.Shown(), server_.State());
        const int outputs = server_.Outputs();
        const DisplayWish wish{server_.Backlight(), server_.Contrast(), server_.Brightness()};
        // (Measured against a server that keeps no copy, every frame goes.)
        const bool same = picture == last_.picture && outputs == last_.outputs && wish == last_.wish;
        if (posted_ && same && !settings_.traits.wholeFrames) return;
        last_ = {picture, outputs, wish};
        posted_ = true;
        display_.Post(last_);
    }

    Connections& connections_;
    const ServeSettings& settings_;
    DisplayLoop& display_;
    Switchboard switchboard_;
    Server server_;
    Renderer renderer_;
    std::optional<screens::ScreensFeed> feed_;
    std::atomic<bool> end_{false};
    Frame last_;
    bool posted_ = false;
};

}  // namespace

int Serve(DisplayDevice& device, Connections& connections, const ServeSettings& settings, DisplayUpkeep& upkeep,
          StopRequests& stop, std::FILE* err)
{
    DisplayInfo info{device.GetWidth(), device.GetHeight(), settings.description, device.GetOutputCount()};
    if (device.HasContrast()) info.contrast = device.GetContrast();
    if (device.HasBrightness()) info.brightness = device.GetBrightness();
    DisplayLoop display(
        device, settings.traits, upkeep, [&connections] { connections.Wake(); }, err);
    std::optional<ServerSide> side;
    try {
        side.emplace(connections, settings, info, display, err);
    } catch (const std::bad_alloc&) {
        std::fprintf(err, "lumora: the server could not start: out of memory\n");
        return 1;
    }
    stop.OnRequest([&display] { display.Stop(); });

    std::string failure;
    std::thread thread;
    try {
        thread = std::thread([&] {
            if (!side->Run(failure)) display.Stop();
        });
    } catch (const std::system_error& e) {
        stop.OnRequest(nullptr);
        std::fprintf(err, "lumora: the server could not start: %s\n", e.what());
        return 1;
    }
    upkeep.Serving();
    const bool outOfMemory = display.Run() == DisplayLoop::End::OutOfMemory;
    stop.OnRequest(nullptr);
    side->End();
    thread.join();
    side.reset();
    if (outOfMemory && failure.empty()) failure = "out of memory";
    if (failure.empty()) return 0;
    std::fprintf(err, "lumora: the server failed: %s\n", failure.c_str());
    return 1;
}

}  // namespace lumora::server
