/*
 * Keeps the screens in the order added, with at_ and shown_ naming the shown one and turnFrames_
 * counting its turn. Choose shows from the highest class present, holding one screen in the alert
 * and input classes and rotating by duration in the others. Removal compacts the list and shifts
 * at_ so the next forward turn continues after a removed screen.
 */
#include "model/Scheduler.h"

#include <algorithm>

namespace lumora::server {

namespace {

bool TakesTurns(Priority priority)
{
    return priority == Priority::Background || priority == Priority::Info || priority == Priority::Foreground;
}

}  // namespace

void Scheduler::Add(Screen& screen, int client) { screens_.push_back(Turn{&screen, client}); }

template <typename Gone>
void Scheduler::RemoveIf(Gone gone)
{
    std::ptrdiff_t at = at_;
    size_t kept = 0;
    for (size_t i = 0; i < screens_.size(); ++i) {
        const std::ptrdiff_t index = static_cast<std::ptrdiff_t>(i);
        if (gone(screens_[i])) {
            if (shown_ && index == at_) shown_ = false;
            // Example: with A B C D and C (index 2) shown, removing C leaves at_ 1 on B, so the
            // next forward search lands on D; removing A instead moves at_ from 2 to 1, still on
            // C.
            if (index <= at_) --at;  // the search for the next turn starts after the screen before it
        } else {
            screens_[kept++] = screens_[i];
        }
    }
    screens_.resize(kept);
    at_ = at;
}

void Scheduler::Remove(const Screen& screen)
{
    RemoveIf([&](const Turn& turn) { return turn.screen == &screen; });
}

void Scheduler::RemoveClient(int client)
{
    RemoveIf([&](const Turn& turn) { return turn.client == client; });
}

bool Scheduler::CountFrame()
{
    if (!shown_) return false;
    Screen& screen = *screens_[static_cast<size_t>(at_)].screen;
    ++screen.shownFrames;
    ++turnFrames_;
    return screen.timeout > 0 && screen.shownFrames >= screen.timeout;
}

Priority Scheduler::TopClass() const
{
    Priority top = Priority::Hidden;
    for (const Turn& turn : screens_) {
        if (turn.screen->priority > top) top = turn.screen->priority;
    }
    return top;
}

void Scheduler::ShowNext(Priority top, int direction)
{
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(screens_.size());
    // Going back from a gap left by a removed screen starts at the screen
    // before the gap, which is at_ itself.
    const std::ptrdiff_t from = shown_ || direction > 0 ? at_ : at_ + 1;
    for (std::ptrdiff_t step = 1; step <= count; ++step) {
        // The double modulo keeps a negative sum in 0..count-1, and step reaching count makes from
        // itself the last candidate, so the only screen of its class starts its turn again. With
        // count 3, from 2 and direction -1 it tries 1, 0, then 2.
        const std::ptrdiff_t index = ((from + direction * step) % count + count) % count;
        if (screens_[static_cast<size_t>(index)].screen->priority == top) {
            at_ = index;
            shown_ = true;
            turnFrames_ = 0;
            return;
        }
    }
}

void Scheduler::Choose()
{
    const Priority top = TopClass();
    if (top == Priority::Hidden) {
        shown_ = false;
        return;
    }
    if (!TakesTurns(top)) {
        // The server's own screen, else the newest.
        std::ptrdiff_t pick = -1;
        for (size_t i = 0; i < screens_.size(); ++i) {
            if (screens_[i].screen->priority != top) continue;
            // Once pick is a screen of client 0 it stays; until then each later screen of the
            // class replaces it, so the newest wins.
            if (pick < 0 || screens_[static_cast<size_t>(pick)].client != 0) pick = static_cast<std::ptrdiff_t>(i);
        }
        if (!shown_ || at_ != pick) {
            at_ = pick;
            shown_ = true;
            turnFrames_ = 0;
        }
        return;
    }
    if (shown_) {
        const Screen& screen = *screens_[static_cast<size_t>(at_)].screen;
        if (screen.priority == top && turnFrames_ < screen.duration) return;
    }
    ShowNext(top, 1);
}

int64_t Scheduler::FramesToChange() const
{
    // 1 when some screen is not hidden, since the next Choose will show one.
    if (!shown_) return TopClass() == Priority::Hidden ? kNever : 1;
    const Screen& screen = *screens_[static_cast<size_t>(at_)].screen;
    int64_t left = kNever;
    const auto turns = std::count_if(screens_.begin(), screens_.end(),
                                     [&](const Turn& turn) { return turn.screen->priority == screen.priority; });
    // turns counts the shown screen too, so more than 1 means another shares its class; the floor
    // of 1 keeps an overdue turn from giving 0. With duration 32 after 30 frames and timeout 40
    // after 39 shown frames, the result is min(2, 1) = 1.
    if (TakesTurns(screen.priority) && turns > 1) left = std::max<int64_t>(1, screen.duration - turnFrames_);
    if (screen.timeout > 0) left = std::min(left, std::max<int64_t>(1, screen.timeout - screen.shownFrames));
    return left;
}

bool Scheduler::Show(const Screen& screen)
{
    const auto it =
        std::find_if(screens_.begin(), screens_.end(), [&](const Turn& turn) { return turn.screen == &screen; });
    if (it == screens_.end() || screen.priority != TopClass()) return false;
    at_ = it - screens_.begin();
    shown_ = true;
    turnFrames_ = 0;
    return true;
}

bool Scheduler::Step(int direction)
{
    const Priority top = TopClass();
    if (!TakesTurns(top)) return false;
    ShowNext(top, direction);
    return true;
}

}  // namespace lumora::server
