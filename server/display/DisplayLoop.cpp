#include "display/DisplayLoop.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#include "lumora/Host.h"

namespace lumora::server {

namespace {
// The longest event a driver sends (a key is one byte).
constexpr int kEventBytes = 64;
}  // namespace

DisplayLoop::DisplayLoop(DisplayDevice& device, DisplayTraits traits, DisplayUpkeep& upkeep,
                         std::function<void()> keysArrived, std::FILE* err)
    : device_(device),
      writer_(device, traits),
      wholeFrames_(traits.wholeFrames),
      settings_(device),
      upkeep_(upkeep),
      keysArrived_(std::move(keysArrived)),
      err_(err)
{
}

void DisplayLoop::Post(Frame frame)
{
    {
        std::lock_guard<std::mutex> lock(mailboxMutex_);
        std::swap(mailbox_, frame);  // the frame it replaces is freed outside the lock
        mailboxFull_ = true;
    }
    doorbell_.Ring();
}

bool DisplayLoop::NextKey(std::string& event)
{
    std::lock_guard<std::mutex> lock(keysMutex_);
    if (keys_.empty()) return false;
    event = std::move(keys_.front());
    keys_.pop_front();
    return true;
}

void DisplayLoop::Stop()
{
    stop_ = true;
    doorbell_.Ring();
}

DisplayLoop::End DisplayLoop::Run()
{
    End end = End::Stopped;
    try {
        end = Keep();
    } catch (const std::bad_alloc&) {
        end = End::OutOfMemory;
    }
    device_.StopInput();
    device_.Close();
    settings_.Restore();
    return end;
}

DisplayLoop::End DisplayLoop::Keep()
{
    StartInput();
    while (!stop_) {
        int64_t now = DisplayDevice::MonotonicMs();
        TakeNewFrame();
        if (lost_ && now >= retryAt_) TryAgain(now);
        bool refused = false;
        if (!lost_ && haveFrame_) {
            ApplyWish(now);
            if (!lost_ && !shown_) refused = !ShowFrame();
        }
        upkeep_.Tick();
        QueueKeys();
        if (!lost_) {
            now = DisplayDevice::MonotonicMs();
            if (const char* failure = device_.GetPortFailure()) {
                Lose(failure, now);
            } else if (!device_.IsOpen()) {
                return End::WindowClosed;  // a person closed the display's window
            } else if (refused) {
                const std::string why = device_.GetLastError();
                Lose(why.empty() ? "the display refused a write" : why, now);
            }
        }
        doorbell_.Wait(lost_ ? -1 : device_.GetInputDescriptor(), SleepMs(DisplayDevice::MonotonicMs()));
    }
    return End::Stopped;
}

void DisplayLoop::TakeNewFrame()
{
    std::lock_guard<std::mutex> lock(mailboxMutex_);
    if (!mailboxFull_) return;
    mailboxFull_ = false;
    if (haveFrame_ && mailbox_ == frame_ && !wholeFrames_) return;
    std::swap(frame_, mailbox_);
    haveFrame_ = true;
    shown_ = false;
}

bool DisplayLoop::ShowFrame()
{
    writer_.SetOutputs(frame_.outputs);
    const bool shown = writer_.Show(frame_.picture);
    upkeep_.Refresh();
    shown_ = shown;
    return shown;
}

// A wish for other values opens the display again with them, once the gap
// since the last opening has passed.
void DisplayLoop::ApplyWish(int64_t now)
{
    if (!settings_.Differs(frame_.wish) || now < settings_.NextChangeMs()) return;
    device_.StopInput();
    device_.Close();
    settings_.Prepare(frame_.wish, now);
    writer_.Forget();
    shown_ = false;
    if (device_.Open()) {
        StartInput();
        return;
    }
    Lose(std::string("the display could not be opened again: ") + device_.GetLastError(), DisplayDevice::MonotonicMs());
}

void DisplayLoop::Lose(const std::string& why, int64_t now)
{
    device_.StopInput();
    device_.Close();
    writer_.Forget();
    shown_ = false;
    readsKeys_ = false;
    lost_ = true;
    retryAt_ = now + kRetryMs;
    std::fprintf(err_, "lumora: lost the display (%s); trying again every 2 s\n", why.c_str());
    std::fflush(err_);
}

// The display opens with the values wished now and gets the whole frame; an
// opening that fails is tried again 2 s later, without a word.
void DisplayLoop::TryAgain(int64_t now)
{
    if (haveFrame_ && settings_.Differs(frame_.wish)) settings_.Prepare(frame_.wish, now);
    if (!device_.Open()) {
        retryAt_ = DisplayDevice::MonotonicMs() + kRetryMs;
        return;
    }
    lost_ = false;
    StartInput();
    std::fprintf(err_, "lumora: the display is back\n");
    std::fflush(err_);
}

// A display with a keypad sends its keys; others have none to send.
void DisplayLoop::StartInput() { readsKeys_ = device_.StartInput() != 0; }

void DisplayLoop::QueueKeys()
{
    bool queued = false;
    char event[kEventBytes];
    while (NextEvent(event, sizeof event)) {
        std::lock_guard<std::mutex> lock(keysMutex_);
        if (keys_.size() == kMostKeys) keys_.pop_front();
        keys_.emplace_back(event);
        queued = true;
    }
    if (queued && keysArrived_) keysArrived_();
}

// Until the next thing the display's side must do by itself: try the lost
// display again, open it again for a wish once its gap has passed, look at
// a keypad that cannot be waited on, or serve a window; -1 when nothing but
// a frame, a stop or a key can give it something to do.
int DisplayLoop::SleepMs(int64_t now) const
{
    constexpr int64_t kNever = INT64_MAX;
    int64_t wake = kNever;
    if (lost_) wake = retryAt_;
    if (!lost_ && haveFrame_ && settings_.Differs(frame_.wish)) wake = settings_.NextChangeMs();
    const bool waitedOn = device_.GetInputDescriptor() >= 0;
    if (const int step = upkeep_.StepMs(readsKeys_ && !waitedOn); step > 0) wake = std::min(wake, now + step);
    if (wake == kNever) return -1;
    return static_cast<int>(std::clamp<int64_t>(wake - now, 0, INT32_MAX));
}

}  // namespace lumora::server
