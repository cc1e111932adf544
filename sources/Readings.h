// How each kind of value shows on a display: whole percents, human sizes,
// fixed decimals, uptime, and a line of text made safe to show.
#pragma once

#include <string>
#include <string_view>

#include "Values.h"

namespace lumora::sources {

// Base 1024. Below 1000 the plain whole number ("980"); else divided by 1024
// until below 1000, with k, M, G, T or P: one decimal below 100 ("12.3k",
// "3.2G"), none from 100 ("512M").
std::string HumanSize(double bytes);

// "3d 04:12": whole days, then hours and minutes; "0d 04:12" under a day.
std::string UptimeText(double seconds);

// Text made safe to show: every control character (a tab, an escape, a line
// end) as a space.
std::string Printable(std::string text);

// The first line of some output or file: up to the first line end, without a
// carriage return, made printable.
std::string FirstLine(std::string_view bytes);

Reading UnknownReading();
Reading TextReading(std::string text);
// A share: the whole percent as text ("45"), the bar at that share (0-100).
Reading PercentReading(double percent);
Reading SizeReading(double bytes);
// A number with so many decimals ("0.52"), no bar.
Reading DecimalReading(double value, int decimals);
// Whole °C as text, the bar at the °C value within 0-100.
Reading CelsiusReading(double celsius);

}  // namespace lumora::sources
