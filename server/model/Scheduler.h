// Which client screen is shown, frame by frame.
//
// Only screens of the highest priority class present can be shown (hidden
// screens never are). Background, info and foreground screens take turns in
// the order they were added, each for its duration in frames; of the alert
// and input classes the newest screen is shown and stays. Stepping (the
// server's Left and Right keys) moves to the previous or next screen of a
// class that takes turns and starts its turn afresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/Model.h"

namespace lumora::server {

class Scheduler {
public:
    // A screen and the client it belongs to; screen is null when no client
    // screen is shown.
    struct Turn {
        Screen* screen = nullptr;
        int client = 0;
    };

    // Adds a screen as the newest; it can be shown from the next Choose on.
    // The screen must stay where it is until it is removed.
    void Add(Screen& screen, int client);
    // Removes a screen, or all of a client's. When the shown screen goes, none
    // is shown until the next Choose, which goes on with the screen after it.
    void Remove(const Screen& screen);
    void RemoveClient(int client);

    // Counts one frame of the shown screen: its frames in all and in this
    // turn. True when it has now been shown for its timeout.
    bool CountFrame();
    // Shows the screen that should be shown now: the shown one while its turn
    // lasts and its class is still the highest, else the next in turn.
    void Choose();
    // Steps forward (+1) or back (-1) through the screens that take turns.
    // False when no class that takes turns is showing.
    bool Step(int direction);
    // Shows this screen now, its turn afresh, when its class is the highest
    // present; false otherwise.
    bool Show(const Screen& screen);

    // Frames until Choose or CountFrame may change what is shown by
    // themselves: 1 when a screen waits to be shown, else what is left of
    // the shown screen's turn (when another screen takes turns with it) or
    // timeout; kNever when nothing will change until screens come or go.
    static constexpr int64_t kNever = INT64_MAX;
    int64_t FramesToChange() const;

    Turn Shown() const { return shown_ ? screens_[static_cast<size_t>(at_)] : Turn{}; }
    size_t Size() const { return screens_.size(); }

private:
    Priority TopClass() const;
    void ShowNext(Priority top, int direction);
    template <typename Gone>
    void RemoveIf(Gone gone);

    std::vector<Turn> screens_;  // in the order they were added
    // The index of the shown screen; while none is shown, the index after
    // which the next turn is looked for (-1: from the first).
    std::ptrdiff_t at_ = -1;
    bool shown_ = false;
    int64_t turnFrames_ = 0;  // frames the shown screen has had in this turn
};

}  // namespace lumora::server
