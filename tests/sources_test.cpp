// The machine's values: what a screens file may ask for, the kernel's text
// parsed, the figures and how they show, all on fixture text and fixed times;
// and the values object on a stand-in machine (what is read, how often).
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TimeFormat.h"
#include "Values.h"

namespace lumora::sources {
namespace {

// ---------------------------------------------------------------- Check

TEST(SourcesCheck, TakesEveryValueWithItsArguments)
{
    const std::vector<Request> fine = {
        {"host", "", 0},         {"time", "", 0},
        {"time", "%H:%M:%S", 0}, {"time", "%a %e %b %Y", 0},
        {"uptime", "", 0},       {"cpu", "", 0},
        {"load", "", 0},         {"mem", "", 0},
        {"swap", "", 0},         {"mem.used", "", 0},
        {"mem.total", "", 0},    {"mem.free", "", 0},
        {"disk", "/", 0},        {"disk.free", "/home", 0},
        {"net.rx", "", 0},       {"net.tx", "eth0", 0},
        {"temp", "", 0},         {"temp", "coretemp", 0},
        {"battery", "", 0},      {"file", "/etc/hostname", 0},
        {"exec", "date", 0},     {"exec", "date", 1},
        {"exec", "date", 86400}, {"time", "100%% %Ey %OS", 0},
    };
    for (const Request& request : fine) EXPECT_EQ(Check(request), "") << request.name << " " << request.arg;
}

TEST(SourcesCheck, GivesAPersonTheReason)
{
    const struct {
        Request request;
        std::string reason;
    } cases[] = {
        {{"cpux", "", 0}, "unknown value \"cpux\""},
        {{"", "", 0}, "unknown value \"\""},
        {{"CPU", "", 0}, "unknown value \"CPU\""},
        {{"disk", "", 0}, "disk needs a path"},
        {{"disk.free", "", 0}, "disk.free needs a path"},
        {{"file", "", 0}, "file needs a path"},
        {{"exec", "", 0}, "exec needs a command"},
        {{"host", "x", 0}, "host takes no argument"},
        {{"mem", "/", 0}, "mem takes no argument"},
        {{"cpu", "", 5}, "every is only for exec"},
        {{"time", "%H", 1}, "every is only for exec"},
        {{"exec", "date", -1}, "every must be 1 to 86400 seconds"},
        {{"exec", "date", 86401}, "every must be 1 to 86400 seconds"},
        {{"time", "%H:%", 0}, "time format ends in a lone %"},
        {{"time", "%Q", 0}, "unknown time conversion \"%Q\""},
        {{"time", "%-d", 0}, "unknown time conversion \"%-\""},
        {{"time", "%s", 0}, "unknown time conversion \"%s\""},
        {{"time", "%k", 0}, "unknown time conversion \"%k\""},
        {{"time", "%Ea", 0}, "unknown time conversion \"%Ea\""},
        {{"time", "%Oy%OB", 0}, "unknown time conversion \"%OB\""},
        {{"time", "%E", 0}, "unknown time conversion \"%E\""},
        {{"time", "%\xC3\xA9", 0}, "unknown time conversion \"%\xC3\xA9\""},
        {{"file", std::string("/a\0b", 4), 0}, "file's argument holds a NUL character"},
    };
    for (const auto& c : cases) EXPECT_EQ(Check(c.request), c.reason) << c.request.name << " " << c.request.arg;
}

// ---------------------------------------------------------------- time

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar; the
// month and day may run past their ends (day 40 of January is in February).
int64_t DaysSinceEpoch(int year, int month, int day)
{
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468 + day - 1;
}

// A moment in UTC with every field of its struct tm filled in, as gmtime
// would give it, on any platform.
CalendarTime At(int year, int month, int day, int hour, int minute, int second)
{
    const int64_t days = DaysSinceEpoch(year, month, day);
    int y = year;
    while (DaysSinceEpoch(y + 1, 1, 1) <= days) ++y;
    while (DaysSinceEpoch(y, 1, 1) > days) --y;
    int m = 1;
    while (m < 12 && DaysSinceEpoch(y, m + 1, 1) <= days) ++m;
    CalendarTime time;
    time.tm.tm_year = y - 1900;
    time.tm.tm_mon = m - 1;
    time.tm.tm_mday = static_cast<int>(days - DaysSinceEpoch(y, m, 1)) + 1;
    time.tm.tm_yday = static_cast<int>(days - DaysSinceEpoch(y, 1, 1));
    time.tm.tm_wday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    time.tm.tm_hour = hour;
    time.tm.tm_min = minute;
    time.tm.tm_sec = second;
    time.zone = "GMT";
    return time;
}

TEST(SourcesTimeFormat, ShowsEachConversion)
{
    CalendarTime time = At(2024, 3, 5, 7, 8, 9);  // a Tuesday
    time.offsetSeconds = -(3 * 3600 + 30 * 60);
    time.zone = "NST";
    const struct {
        const char* format;
        const char* shown;
    } cases[] = {
        {"%H:%M", "07:08"},
        {"%a %A %b %B %h", "Tue Tuesday Mar March Mar"},
        {"%c", "Tue Mar  5 07:08:09 2024"},
        {"%C %y %Y %G %g", "20 24 2024 2024 24"},
        {"%d %e %j %m", "05  5 065 03"},
        {"%D|%F|%T|%R|%r", "03/05/24|2024-03-05|07:08:09|07:08|07:08:09 AM"},
        {"%I %p %u %w", "07 AM 2 2"},
        {"%U %W %V", "09 10 10"},
        {"%x %X", "03/05/24 07:08:09"},
        {"%z %Z", "-0330 NST"},
        {"%Ec %EY %Od %OS", "Tue Mar  5 07:08:09 2024 2024 05 09"},
        {"100%%", "100%"},
        {"[%n%t]", "[\n\t]"},
        {"plain text", "plain text"},
        {"%Q %", "%Q %"},  // what Check refuses comes out as written
    };
    for (const auto& c : cases) EXPECT_EQ(FormatTime(c.format, time), c.shown) << c.format;
}

#if !defined(_WIN32)
// Every conversion agrees with the C library's strftime (C locale) across
// years' ends, leap days and the ISO weeks that belong to the next or the
// previous year.
TEST(SourcesTimeFormat, AgreesWithTheCLibrary)
{
    const std::string format =
        "%a %A %b %B %c %C %d %D %e %F %g %G %h %H %I %j %m %M %p %r %R %S %T %u %U %V %w %W "
        "%x %X %y %Y %z %Z %%";
    for (int year : {1999, 2000, 2004, 2020, 2021, 2024, 2026, 2027, 2100}) {
        for (int day = 0; day < 366; day += 1) {
            CalendarTime time = At(year, 1, 1 + day, (day * 7) % 24, day % 60, (day * 13) % 60);
            time.tm.tm_zone = "GMT";  // where glibc's %Z looks
            char expected[512];
            ASSERT_GT(std::strftime(expected, sizeof expected, format.c_str(), &time.tm), 0u);
            ASSERT_EQ(FormatTime(format, time), expected) << year << " day " << day;
        }
    }
}
#endif

TEST(SourcesTimeFormat, ZoneOffsetFromLocalAndUtcFields)
{
    const CalendarTime utc = At(2024, 12, 31, 23, 30, 0);
    const struct {
        CalendarTime local;
        long offset;
    } cases[] = {
        {At(2024, 12, 31, 23, 30, 0), 0},
        {At(2025, 1, 1, 1, 0, 0), 5400},                   // east, already in the next year
        {At(2024, 12, 31, 18, 30, 0), -5 * 3600},          // west
        {At(2025, 1, 1, 13, 15, 0), 13 * 3600 + 45 * 60},  // Chatham in summer
    };
    for (const auto& c : cases) EXPECT_EQ(ZoneOffsetSeconds(c.local.tm, utc.tm), c.offset);
    const CalendarTime march = At(2024, 3, 1, 0, 10, 0);
    EXPECT_EQ(ZoneOffsetSeconds(march.tm, At(2024, 2, 29, 22, 10, 0).tm), 2 * 3600);  // across a leap day
}

}  // namespace
}  // namespace lumora::sources
