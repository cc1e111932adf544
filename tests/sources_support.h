// What the sources suites share: times with every field filled in, reading
// files, waiting for commands, a scratch folder, and the checks of a value
// that a share of something shows.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "KernelText.h"
#include "TimeFormat.h"
#include "Values.h"

namespace lumora::sources::test {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar; the
// month and day may run past their ends (day 40 of January is in February).
inline int64_t DaysSinceEpoch(int year, int month, int day)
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
inline CalendarTime At(int year, int month, int day, int hour, int minute, int second)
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

inline std::optional<std::string> ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Minutes of an uptime as it shows ("3d 04:12").
inline int UptimeMinutes(const std::string& text)
{
    long long days = 0;
    int hours = 0, minutes = 0;
    char d = 0, colon = 0;
    std::istringstream in(text);
    in >> days >> d >> hours >> colon >> minutes;
    EXPECT_TRUE(in && d == 'd' && colon == ':') << text;
    return static_cast<int>(days * 24 * 60 + hours * 60 + minutes);
}

// Two readings a little apart, as a screen would have them.
inline void ReadTwice(Values& values)
{
    values.Update(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    values.Update(1500);
}

inline void ExpectShare(const Reading& reading, const char* what)
{
    ASSERT_TRUE(reading.known) << what;
    EXPECT_TRUE(reading.number) << what;
    EXPECT_GE(reading.percent, 0) << what;
    EXPECT_LE(reading.percent, 100) << what;
    EXPECT_EQ(reading.text, std::to_string(static_cast<int>(std::lround(reading.percent)))) << what;
}

// This machine's values that both platforms give, and the checks that hold on
// both: shares within 0-100, a host name, and mem.total and uptime against
// Linux's own figures (meminfo and uptime: Linux's files, as this platform
// reaches them; a check is left out where its file cannot be read).
struct ThisMachine {
    explicit ThisMachine(const std::string& diskPath) : disk(values.Use({"disk", diskPath, 0})) {}

    void ReadTwice() { test::ReadTwice(values); }

    void ExpectPlausible(const std::string& meminfoPath, const std::string& uptimePath)
    {
        ExpectShare(values.Get(mem), "mem");
        ExpectShare(values.Get(cpu), "cpu");
        ExpectShare(values.Get(disk), "disk");
        EXPECT_FALSE(values.Get(host).text.empty());
        ASSERT_TRUE(values.Get(memTotal).known);
        ASSERT_TRUE(values.Get(uptime).known);
        EXPECT_GT(values.Get(memTotal).value, 0);
        if (const std::optional<std::string> meminfo = ReadAll(meminfoPath)) {
            const std::optional<MemoryFacts> memory = ParseMeminfo(*meminfo);
            ASSERT_TRUE(memory);
            EXPECT_NEAR(values.Get(memTotal).value, static_cast<double>(memory->total), memory->total / 100.0);
        }
        if (const std::optional<std::string> text = ReadAll(uptimePath)) {
            const std::optional<double> seconds = ParseUptime(*text);
            ASSERT_TRUE(seconds);
            EXPECT_NEAR(UptimeMinutes(values.Get(uptime).text), *seconds / 60, 2);
        }
    }

    Values values;
    const int memTotal = values.Use({"mem.total", "", 0});
    const int mem = values.Use({"mem", "", 0});
    const int cpu = values.Use({"cpu", "", 0});
    const int host = values.Use({"host", "", 0});
    const int uptime = values.Use({"uptime", "", 0});
    const int load = values.Use({"load", "", 0});
    const int disk;
};

using Clock = std::chrono::steady_clock;

inline int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// Updates until done() holds or timeoutMs has passed; whether it held.
inline bool UpdateUntil(Values& values, const std::function<bool()>& done, int timeoutMs = 15000)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
        values.Update(NowMs());
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

inline bool Eventually(const std::function<bool()>& done, int timeoutMs = 8000)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A folder of the test's own for marker files.
class Scratch {
public:
    Scratch()
    {
        static int count = 0;
        folder_ = std::filesystem::temp_directory_path() /
                  ("lumora-exec-" + std::to_string(NowMs()) + "-" + std::to_string(++count));
        std::filesystem::create_directories(folder_);
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string operator/(const char* name) const { return (folder_ / name).string(); }

private:
    std::filesystem::path folder_;
};

// The number in a file the command wrote, once it is there whole.
inline std::optional<long> NumberIn(const std::string& path)
{
    std::ifstream file(path);
    long number = 0;
    std::string end;
    if (file >> number && std::getline(file, end)) return number;
    return std::nullopt;
}

inline size_t LinesIn(const std::string& path)
{
    std::ifstream file(path);
    size_t count = 0;
    for (std::string line; std::getline(file, line);) ++count;
    return count;
}

}  // namespace lumora::sources::test
