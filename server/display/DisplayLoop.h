// The display's side of the server: the one thread that calls the display.
// It brings the display to the newest frame the server composed, reads its
// keys for the server, opens it again for the backlight, contrast and
// brightness asked, and outlives it: a display that is lost (unplugged, its
// port gone, its writes refused) is closed, tried again every 2 s while the
// server goes on without it, and given the whole frame when it is back.
//
// The server's thread hands frames over through a one-place mailbox, so a
// slow display skips frames instead of queueing them; keys come back through
// a queue. The thread that runs the loop is the one that opened the display
// (a window takes its messages on the thread that made it).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "display/DisplaySettings.h"
#include "display/DisplayWriter.h"
#include "display/Doorbell.h"
#include "render/Picture.h"
#include "lumora/DisplayDevice.h"

namespace lumora::server {

// What the program lends the display's loop besides the display itself.
class DisplayUpkeep {
public:
    virtual ~DisplayUpkeep() = default;
    // Time passes: the display's port is read and its emulation, if any,
    // moves; called whenever the loop wakes, every StepMs() at least.
    virtual void Tick() = 0;
    // How often Tick must be called, in milliseconds; 0 for only when the
    // loop wakes for other reasons. Each wake-up costs a little CPU time even
    // with nothing to do, so a keypad that cannot be waited on (readsKeys) is
    // looked at every 40 ms, well within what a person notices; a window on
    // the screen wants its messages served more often.
    virtual int StepMs(bool readsKeys) const { return readsKeys ? 40 : 0; }
    // The display changed: a drawing of it (an emulated display in a
    // terminal) may be brought up to date.
    virtual void Refresh() = 0;
    // The loop is ready: from now on clients are served and a person's stop
    // request ends it in order. The place to tell that the server serves:
    // whoever waits for that may stop it at once.
    virtual void Serving() {}
};

// One frame as the server wants the display: its cells and custom
// characters, its outputs (bit i is output i + 1; -1 asks for nothing) and
// its backlight, contrast and brightness.
struct Frame {
    Picture picture;
    int outputs = -1;
    DisplayWish wish;
    bool operator==(const Frame&) const = default;
};

class DisplayLoop {
public:
    // keysArrived is called, on the display's thread, when keys wait in the
    // queue; err takes the messages of a loss and a return.
    DisplayLoop(DisplayDevice& device, DisplayTraits traits, DisplayUpkeep& upkeep, std::function<void()> keysArrived,
                std::FILE* err);

    // ---- Any thread
    // The display is to show frame, in place of any frame not shown yet.
    void Post(Frame frame);
    // The next key the display sent (the driver's event text), if any.
    bool NextKey(std::string& event);
    // Run returns soon.
    void Stop();

    // ---- The display's thread
    enum class End { Stopped, WindowClosed, OutOfMemory };
    // Keeps the open display until Stop, until a person closes the display's
    // window, or until memory runs out. The display is closed when it
    // returns, and its brightness is the person's again.
    End Run();

private:
    static constexpr int64_t kRetryMs = 2000;
    static constexpr size_t kMostKeys = 256;  // the oldest go when nobody takes them

    End Keep();
    void TakeNewFrame();
    // Brings the display to the frame; false when it refused.
    bool ShowFrame();
    void ApplyWish(int64_t now);
    void Lose(const std::string& why, int64_t now);
    void TryAgain(int64_t now);
    void StartInput();
    void QueueKeys();
    int SleepMs(int64_t now) const;

    DisplayDevice& device_;
    DisplayWriter writer_;
    bool wholeFrames_;  // every frame is written whole, the same ones too (a measure)
    DisplaySettings settings_;
    DisplayUpkeep& upkeep_;
    std::function<void()> keysArrived_;
    std::FILE* err_;
    Doorbell doorbell_;
    std::atomic<bool> stop_{false};

    std::mutex mailboxMutex_;
    Frame mailbox_;
    bool mailboxFull_ = false;

    std::mutex keysMutex_;
    std::deque<std::string> keys_;

    // The display's thread's own.
    Frame frame_;  // the newest frame taken from the mailbox
    bool haveFrame_ = false;
    bool shown_ = false;  // the display shows frame_
    bool readsKeys_ = false;
    bool lost_ = false;
    int64_t retryAt_ = 0;
};

}  // namespace lumora::server
