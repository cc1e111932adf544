// The local time as a format shows it: the conversions of C99 and POSIX
// strftime, in the C locale. They are done here rather than by the C library
// so that every platform shows the same: Windows' own strftime knows neither
// %e, %F, %T nor %V, and ends the program on a conversion it does not know.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace lumora::sources {

// A moment as the local clock and calendar give it.
struct CalendarTime {
    std::tm tm{};            // the fields, as localtime gives them
    long offsetSeconds = 0;  // the zone's offset east of UTC, for %z
    std::string zone;        // the zone's name for %Z ("CET"); may be empty
};

// A zone's offset east of UTC, from the local and the UTC fields of one
// moment (for a platform whose struct tm does not carry it).
long ZoneOffsetSeconds(const std::tm& local, const std::tm& utc);

// Empty when every conversion in format is one that strftime defines (C99 and
// POSIX, with their E and O modifiers, and %%); else the reason, for a person.
std::string CheckTimeFormat(std::string_view format);

// The format applied to the time. A conversion that CheckTimeFormat refuses
// comes out as it is written.
std::string FormatTime(std::string_view format, const CalendarTime& time);

}  // namespace lumora::sources
