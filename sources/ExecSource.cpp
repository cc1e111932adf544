/*
 * Runs a command repeatedly on its own thread until cancelled, keeping the first line of its last
 * good run under a mutex. Read copies that line into shown_, so Get returns what the last Read
 * took in, not what the thread has just found. wake tells the owner a new line is waiting.
 */
#include "ExecSource.h"

#include <algorithm>
#include <chrono>

#include "Readings.h"

namespace lumora::sources {

ExecSource::ExecSource(std::string command, int everySeconds, std::function<void()> wake)
    : command_(std::move(command)), everyMs_(everySeconds * 1000), wake_(std::move(wake))
{
    if (!cancel_.Ready()) return;  // without a way to stop it, no thread is started
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (...) {
        // No thread: the reading stays unknown.
    }
}

ExecSource::~ExecSource()
{
    Stop();
    if (thread_.joinable()) thread_.join();
}

void ExecSource::Stop() { cancel_.Set(); }

void ExecSource::Read(int64_t)
{
    std::lock_guard<std::mutex> lock(mutex_);
    shown_ = latest_;
}

Reading ExecSource::Get(Value, const std::string&) const { return shown_ ? TextReading(*shown_) : UnknownReading(); }

void ExecSource::Run()
{
    using Clock = std::chrono::steady_clock;
    // Each run is cut off at the interval or kCommandLimitMs, whichever is shorter: every 5 gives
    // 5000 ms, every 30 gives 10000 ms.
    const int limitMs = std::min(everyMs_, kCommandLimitMs);
    while (!cancel_.IsSet()) {
        const Clock::time_point started = Clock::now();
        const CommandOutput output = RunCommand(command_, limitMs, cancel_);
        // A good run that ends after cancel was set is dropped, so no wake follows Stop.
        if (output.good && !cancel_.IsSet()) {
            std::string line = FirstLine(output.output);
            bool changed = false;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                changed = latest_ != line;
                if (changed) latest_ = std::move(line);
            }
            if (changed && wake_) wake_();
        }
        const auto ranMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
        // The wait counts from the run's start. A 30000 ms interval after a 3000 ms run waits
        // 27000 ms, and a run longer than its interval is followed at once. A set cancel ends the
        // loop.
        if (cancel_.WaitMs(static_cast<int>(std::max<int64_t>(0, everyMs_ - ranMs)))) break;
    }
}

}  // namespace lumora::sources
