#include "render/Scrolling.h"

#include <algorithm>

namespace lumora::server {

namespace {

// Slower than a step in this many frames (24 days) is as good as still; the
// bound keeps the arithmetic below in range.
constexpr int64_t kSlowest = int64_t{1} << 24;

int64_t Clamped(int speed) { return std::clamp<int64_t>(speed, -kSlowest, kSlowest); }

int64_t Modulo(int64_t value, int64_t divisor)
{
    const int64_t rest = value % divisor;
    return rest < 0 ? rest + divisor : rest;
}

// Steps made in `frames` frames of moving.
int64_t Steps(int64_t frames, int64_t speed) { return speed > 0 ? frames / speed : frames * -speed; }

// Frames it takes to make `steps` steps.
int64_t FramesFor(int64_t steps, int64_t speed) { return speed > 0 ? steps * speed : (steps - speed - 1) / -speed; }

}  // namespace

int BackAndForth(int64_t frame, int speed, int range)
{
    if (speed == 0 || range <= 0) return 0;
    const int64_t n = Clamped(speed);
    const int64_t move = FramesFor(range, n);
    int64_t t = Modulo(frame, 2 * (kRestFrames + move));
    if (t < kRestFrames) return 0;
    t -= kRestFrames;
    if (t < move) return static_cast<int>(std::min<int64_t>(range, Steps(t, n)));
    t -= move;
    if (t < kRestFrames) return range;
    t -= kRestFrames;
    return static_cast<int>(std::max<int64_t>(0, range - Steps(t, n)));
}

int StartingOver(int64_t frame, int speed, int range)
{
    if (speed == 0 || range <= 0) return 0;
    const int64_t n = Clamped(speed);
    const int64_t move = FramesFor(range, n);
    int64_t t = Modulo(frame, 2 * kRestFrames + move);
    if (t < kRestFrames) return 0;
    t -= kRestFrames;
    return static_cast<int>(std::min<int64_t>(range, Steps(t, n)));
}

int Round(int64_t frame, int speed, int period)
{
    if (speed == 0 || period <= 0) return 0;
    const int64_t n = Clamped(speed);
    // Steps(frame) mod period, without multiplying a large frame count.
    const int64_t steps = n > 0 ? Modulo(frame, n * int64_t{period}) / n : Modulo(frame, period) * -n;
    return static_cast<int>(Modulo(steps, period));
}

}  // namespace lumora::server
