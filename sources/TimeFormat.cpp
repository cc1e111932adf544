/*
 * Formats a CalendarTime with strftime conversions, worked out from the fields themselves with
 * English C-locale names, so the process locale plays no part. CheckTimeFormat refuses a format
 * before use, while Formatter copies what it cannot convert as written. Composite conversions such
 * as %c and %F are expanded by calling Format again into the same output. ZoneOffsetSeconds
 * derives the %z offset from local and UTC broken-down times of one instant.
 */
#include "TimeFormat.h"

#include <array>
#include <cstdio>

namespace lumora::sources {

namespace {

// The same set of letters as the cases of Conversion; the two must change together.
constexpr std::string_view kConversions = "aAbBcCdDeFgGhHIjmMnprRStTuUVwWxXyYzZ%";
// The conversions that may follow the E and O modifiers; in the C locale they
// show as the plain conversion.
constexpr std::string_view kAfterE = "cCxXyY";
constexpr std::string_view kAfterO = "deHImMSuUVwWy";

constexpr std::array<std::string_view, 7> kDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                   "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonths = {"January",   "February", "March",    "April",
                                                      "May",       "June",     "July",     "August",
                                                      "September", "October",  "November", "December"};

bool Has(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

// The short form is the first three letters.
std::string_view Name(std::string_view name, bool full) { return full ? name : name.substr(0, 3); }

// Floor division, for years before 0.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// ISO 8601 weeks start on Monday; week 1 holds the year's first Thursday.
int IsoWeeksIn(int year)
{
    // Weekday of 31 December of year y, with 0 as Sunday: for 2020, 2510 % 7 = 4, a Thursday.
    auto december31 = [](int y) { return (y + FloorDiv(y, 4) - FloorDiv(y, 100) + FloorDiv(y, 400)) % 7; };
    // 53 weeks when 31 December is a Thursday, or when the year before ends on a Wednesday. Adding
    // 7 keeps negative remainders in range.
    return 52 + ((december31(year) + 7) % 7 == 4 || (december31(year - 1) + 7) % 7 == 3 ? 1 : 0);
}

struct IsoWeek {
    int year;
    int week;
};

IsoWeek IsoWeekOf(const std::tm& tm)
{
    const int year = tm.tm_year + 1900;
    const int mondayBased = (tm.tm_wday + 6) % 7;
    // The numerator is at least 4, so the division never truncates a negative. Friday 1 January
    // 2021 gives (0 - 4 + 10) / 7 = 0, that is week 53 of 2020.
    const int week = (tm.tm_yday - mondayBased + 10) / 7;
    if (week < 1) return {year - 1, IsoWeeksIn(year - 1)};
    // Tuesday 31 December 2024 gives week 53, but 2024 has 52 weeks, so it belongs to week 1 of
    // 2025.
    if (week > IsoWeeksIn(year)) return {year + 1, 1};
    return {year, week};
}

class Formatter {
public:
    explicit Formatter(const CalendarTime& time) : time_(time), tm_(time.tm) {}

    // A trailing lone % is copied. An unknown conversion is copied as written: "%Eq" gives "%E"
    // and then "q".
    void Format(std::string_view format)
    {
        for (size_t i = 0; i < format.size(); ++i) {
            if (format[i] != '%' || i + 1 >= format.size()) {
                out_ += format[i];
                continue;
            }
            size_t at = i + 1;
            const char modifier = format[at];
            if ((modifier == 'E' || modifier == 'O') && at + 1 < format.size() &&
                Has(modifier == 'E' ? kAfterE : kAfterO, format[at + 1]))
                ++at;
            if (!Conversion(format[at])) {
                out_ += format.substr(i, at + 1 - i);
            }
            i = at;
        }
    }

    std::string Take() { return std::move(out_); }

private:
    // A '0' pad zero-fills and any other pad uses spaces; width 1 means no padding, and a wider
    // number is never cut.
    void Number(long value, int width, char pad = '0')
    {
        char text[24];
        std::snprintf(text, sizeof text, pad == '0' ? "%0*ld" : "%*ld", width, value);
        out_ += text;
    }

    bool Conversion(char c)
    {
        const int year = tm_.tm_year + 1900;
        // Hour 0 shows as 12 and hour 13 as 1.
        const int hour12 = tm_.tm_hour % 12 == 0 ? 12 : tm_.tm_hour % 12;
        switch (c) {
        // Wrap keeps an out-of-range field from indexing past the table.
        case 'a': out_ += Name(kDays[Wrap(tm_.tm_wday, 7)], false); break;
        case 'A': out_ += Name(kDays[Wrap(tm_.tm_wday, 7)], true); break;
        case 'b':
        case 'h': out_ += Name(kMonths[Wrap(tm_.tm_mon, 12)], false); break;
        case 'B': out_ += Name(kMonths[Wrap(tm_.tm_mon, 12)], true); break;
        case 'c': Format("%a %b %e %H:%M:%S %Y"); break;
        // FloorDiv makes year -50 give century -1.
        case 'C': Number(FloorDiv(year, 100), 2); break;
        case 'd': Number(tm_.tm_mday, 2); break;
        case 'D': Format("%m/%d/%y"); break;
        case 'e': Number(tm_.tm_mday, 2, ' '); break;
        case 'F': Format("%Y-%m-%d"); break;
        case 'g': Number(Wrap(IsoWeekOf(tm_).year, 100), 2); break;
        case 'G': Number(IsoWeekOf(tm_).year, 1); break;
        case 'H': Number(tm_.tm_hour, 2); break;
        case 'I': Number(hour12, 2); break;
        case 'j': Number(tm_.tm_yday + 1, 3); break;
        case 'm': Number(tm_.tm_mon + 1, 2); break;
        case 'M': Number(tm_.tm_min, 2); break;
        case 'n': out_ += '\n'; break;
        case 'p': out_ += tm_.tm_hour < 12 ? "AM" : "PM"; break;
        case 'r': Format("%I:%M:%S %p"); break;
        case 'R': Format("%H:%M"); break;
        case 'S': Number(tm_.tm_sec, 2); break;
        case 't': out_ += '\t'; break;
        case 'T': Format("%H:%M:%S"); break;
        case 'u': Number(tm_.tm_wday == 0 ? 7 : tm_.tm_wday, 1); break;
        // Sunday-based week number; days before the year's first Sunday are week 0. %W is the same
        // with Monday as the start.
        case 'U': Number((tm_.tm_yday + 7 - tm_.tm_wday) / 7, 2); break;
        case 'V': Number(IsoWeekOf(tm_).week, 2); break;
        case 'w': Number(tm_.tm_wday, 1); break;
        case 'W': Number((tm_.tm_yday + 7 - (tm_.tm_wday + 6) % 7) / 7, 2); break;
        case 'x': Format("%m/%d/%y"); break;
        case 'X': Format("%H:%M:%S"); break;
        // Wrap keeps the two digits within 0..99 for years before 0.
        case 'y': Number(Wrap(year, 100), 2); break;
        case 'Y': Number(year, 1); break;
        case 'z': Offset(); break;
        case 'Z': out_ += time_.zone; break;
        case '%': out_ += '%'; break;
        default: return false;
        }
        return true;
    }

    void Offset()
    {
        // -19800 seconds are 330 minutes, which shows as "-0530".
        const long minutes = (time_.offsetSeconds < 0 ? -time_.offsetSeconds : time_.offsetSeconds) / 60;
        out_ += time_.offsetSeconds < 0 ? '-' : '+';
        Number(minutes / 60, 2);
        Number(minutes % 60, 2);
    }

    // An index into a table of names whatever the field holds.
    static int Wrap(int value, int size) { return ((value % size) + size) % size; }

    const CalendarTime& time_;
    const std::tm& tm_;
    std::string out_;
};

}  // namespace

// Returns an empty string when the format is fine, or else a message for a person. Unlike Format,
// it refuses a lone % and a modifier without an allowed conversion, including an E or O that ends
// the format.
std::string CheckTimeFormat(std::string_view format)
{
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 == format.size()) return "time format ends in a lone %";
        size_t end = i + 2;  // past the conversion as written
        const char c = format[i + 1];
        bool known = Has(kConversions, c);
        if ((c == 'E' || c == 'O') && end < format.size()) {
            known = Has(c == 'E' ? kAfterE : kAfterO, format[end]);
            ++end;
        }
        // A letter outside ASCII is shown whole, not as its first byte.
        while (end < format.size() && (static_cast<unsigned char>(format[end]) & 0xC0) == 0x80) ++end;
        if (!known) return "unknown time conversion \"" + std::string(format.substr(i, end - i)) + "\"";
        // Resumes past the conversion and its modifier.
        i = end - 1;
    }
    return {};
}

long ZoneOffsetSeconds(const std::tm& local, const std::tm& utc)
{
    // The two are at most a day apart: across a year's end, the later one is
    // on the first day of its year.
    long days = local.tm_yday - utc.tm_yday;
    // For example, local time 01:00 on 1 January against UTC 23:00 on 31 December gives days 1, so
    // (24 + 1 - 23) hours = 7200 seconds.
    if (local.tm_year != utc.tm_year) days = local.tm_year > utc.tm_year ? 1 : -1;
    return ((days * 24 + local.tm_hour - utc.tm_hour) * 60 + local.tm_min - utc.tm_min) * 60 + local.tm_sec -
           utc.tm_sec;
}

std::string FormatTime(std::string_view format, const CalendarTime& time)
{
    // A fresh Formatter for each call, so no output carries over between calls.
    Formatter formatter(time);
    formatter.Format(format);
    return formatter.Take();
}

}  // namespace lumora::sources
