// How far moving things have moved at a given frame: scroller text, long
// titles and the areas of frames. Derived from the frame counter alone, so
// that nothing is kept between frames and any frame can be drawn on its own.
//
// A speed n > 0 moves one step every n frames, n < 0 moves |n| steps every
// frame, 0 holds still at the start.
#pragma once

#include <cstdint>

namespace lumora::server {

// Frames that a moving text rests at each end before it turns or starts over,
// so that a person can read the end and the beginning.
constexpr int kRestFrames = 16;

// Moves from 0 to range, rests, moves back to 0, rests, and so on: the offset
// at this frame, 0 to range.
int BackAndForth(int64_t frame, int speed, int range);

// Moves from 0 to range, rests, then starts again from 0 and rests there.
int StartingOver(int64_t frame, int speed, int range);

// Moves on without rest round a loop of `period` steps: the offset, 0 to
// period - 1.
int Round(int64_t frame, int speed, int period);

}  // namespace lumora::server
