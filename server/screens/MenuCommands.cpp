/*
 * Keeps each started command in running_ with its own thread, cancel flag and result. Reap joins
 * the runs that finished and reports the failed ones, and the destructor cancels and joins the
 * rest.
 */
#include "screens/MenuCommands.h"

#include <algorithm>

namespace lumora::server::screens {

namespace {

// A command may take its time (a backup, an update), but not for ever.
constexpr int kLongestRunMs = 10 * 60 * 1000;

}  // namespace

MenuCommands::~MenuCommands()
{
    // Every run is told to cancel before any is joined, so the waits overlap instead of adding up.
    for (auto& run : running_) run->cancel.Set();
    for (auto& run : running_) run->thread.join();
}

void MenuCommands::Run(const std::string& name, const std::string& command)
{
    Reap();
    const bool going =
        std::any_of(running_.begin(), running_.end(), [&](const auto& run) { return run->name == name; });
    if (going) return;
    auto run = std::make_unique<Running>();
    run->name = name;
    // The Running lives in its own heap block, so this reference stays valid for the thread even
    // as running_ grows.
    Running& started = *run;
    running_.push_back(std::move(run));
    started.thread = std::thread([&started, command] {
        started.good = sources::RunCommand(command, kLongestRunMs, started.cancel).good;
        // done is set last, so Reap, once it sees done, also sees good.
        started.done = true;
    });
}

void MenuCommands::Reap()
{
    // The unfinished runs stay at the front in their order, and only the ended tail is joined and
    // erased.
    auto ended = std::stable_partition(running_.begin(), running_.end(), [](const auto& run) { return !run->done; });
    for (auto it = ended; it != running_.end(); ++it) {
        (*it)->thread.join();
        if (!(*it)->good) std::fprintf(err_, "lumora: the command \"%s\" failed\n", (*it)->name.c_str());
    }
    if (ended != running_.end()) std::fflush(err_);
    running_.erase(ended, running_.end());
}

}  // namespace lumora::server::screens
