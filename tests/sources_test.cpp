// The machine's values: what a screens file may ask for, the kernel's text
// parsed, the figures and how they show, all on fixture text and fixed times;
// and the values object on a stand-in machine (what is read, how often).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Figures.h"
#include "KernelText.h"
#include "Machine.h"
#include "Readings.h"
#include "TimeFormat.h"
#include "Values.h"
#include "sources_support.h"

namespace lumora::sources {
namespace {

using test::At;

// ---------------------------------------------------------------- Check

TEST(SourcesCheck, TakesEveryValueWithItsArguments)
{
    // Each Request is a name, an argument and an every in seconds. All of these must pass: every
    // at both ends of 1 to 86400 for exec, time formats using %% and the E and O modifiers on
    // conversions that accept them, and a named sensor or interface.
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
    // Check returns the empty string for a request it accepts. The name and argument are streamed
    // so that a failure shows which case broke.
    for (const Request& request : fine) EXPECT_EQ(Check(request), "") << request.name << " " << request.arg;
}

// Names are matched exactly, so "CPU" is refused where "cpu" passes. For a bad time conversion the
// reason quotes the text from % up to the byte that could not be used. "%-d" reports "%-", while
// "%Ea" reports three characters because E is first taken as a modifier. "%Oy%OB" passes %Oy and
// then stops at "%OB".
TEST(SourcesCheck, GivesAPersonTheReason)
{
    // Each case pairs a request with the exact reason text. The last case builds its argument with
    // an explicit length of 4, so the NUL stays inside the string.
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

TEST(SourcesTimeFormat, ShowsEachConversion)
{
    // At fills a CalendarTime from year, month, day, hour, minute and second. The %j and week
    // numbers below depend on 2024 being a leap year.
    CalendarTime time = At(2024, 3, 5, 7, 8, 9);  // a Tuesday
    // -12600 seconds is three and a half hours west, so %z must carry the sign and both the hour
    // and minute parts.
    time.offsetSeconds = -(3 * 3600 + 30 * 60);
    time.zone = "NST";
    // Week numbers for day 65 of the year (31 + 29 + 5, the "065" of %j), with 1 January 2024 a
    // Monday. %U counts from the first Sunday: (64 + 7 - 2) / 7 = 9. %W counts from the first
    // Monday: (64 + 7 - 1) / 7 = 10. The ISO week %V is also 10.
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
    // The zone name and offset come from the CalendarTime's own fields, which is how "NST" and
    // "-0330" appear.
    for (const auto& c : cases) EXPECT_EQ(FormatTime(c.format, time), c.shown) << c.format;
}

// ZoneOffsetSeconds takes local and UTC broken-down fields for one instant and returns local minus
// UTC in seconds. A local date a day or a year ahead still gives a small offset: 1 January 01:00
// against 31 December 23:30 is 90 minutes, or 5400.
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
    // Only the tm part of each CalendarTime is passed.
    for (const auto& c : cases) EXPECT_EQ(ZoneOffsetSeconds(c.local.tm, utc.tm), c.offset);
    const CalendarTime march = At(2024, 3, 1, 0, 10, 0);
    // 1 March 00:10 against 29 February 22:10 is 2 hours, 7200, counted across the leap day.
    EXPECT_EQ(ZoneOffsetSeconds(march.tm, At(2024, 2, 29, 22, 10, 0).tm), 2 * 3600);  // across a leap day
}

// ---------------------------------------------------------------- how values show

TEST(SourcesReadings, HumanSizes)
{
    // Units step by 1024, so a "k" here is 1024 bytes.
    const double k = 1024, M = k * k, G = M * k, T = G * k, P = T * k;
    // HumanSize shows anything under 999.5 bytes as a whole number. Above that it divides by 1024
    // until the figure rounds below 1000, with one decimal under 100 and none at or above it. So
    // 999.6 bytes is 0.976k and shows "1.0k", and 99.96k rounds to 100.0 and drops its decimal.
    const struct {
        double bytes;
        const char* shown;
    } cases[] = {
        {0, "0"},
        {980, "980"},
        {999.4, "999"},
        {999.6, "1.0k"},  // "1000" would be four digits
        {1000, "1.0k"},
        {1024, "1.0k"},
        {12.3 * k, "12.3k"},
        {99 * k, "99.0k"},
        {99.96 * k, "100k"},  // rounds to 100: no decimal
        {100 * k, "100k"},
        {999.4 * k, "999k"},
        {999.6 * k, "1.0M"},
        {1.2 * M, "1.2M"},
        {512 * M, "512M"},
        {3.2 * G, "3.2G"},
        {23.54 * G, "23.5G"},
        {2 * T, "2.0T"},
        {5 * P, "5.0P"},
        {2000 * P, "2000P"},  // nothing beyond P
        {-5, "0"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(HumanSize(c.bytes), c.shown) << c.bytes;
}

TEST(SourcesReadings, Uptime)
{
    // UptimeText shows whole days, then hours and minutes, dropping seconds rather than rounding.
    // So 59.9 s is 00:00 and 86399 s is 23:59. The day count has no fixed width, and negative
    // input shows as zero.
    const struct {
        double seconds;
        const char* shown;
    } cases[] = {
        {0, "0d 00:00"},
        {59.9, "0d 00:00"},
        {4 * 3600 + 12 * 60, "0d 04:12"},
        {86399, "0d 23:59"},
        {86400, "1d 00:00"},
        {3 * 86400 + 4 * 3600 + 12 * 60 + 30, "3d 04:12"},
        {400 * 86400.0, "400d 00:00"},
        {-10, "0d 00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(UptimeText(c.seconds), c.shown) << c.seconds;
}

TEST(SourcesReadings, FirstLineIsMadeSafeToShow)
{
    // FirstLine keeps the bytes before the first line feed and drops a carriage return that ends
    // the line. Tab, the 0x1B byte, NUL and 0x7F each become one space. Bytes of 0x80 and above
    // stay as they are.
    const struct {
        std::string bytes;
        std::string line;
    } cases[] = {
        {"one\ntwo\n", "one"},
        {"dos\r\nline", "dos"},
        {"no end", "no end"},
        {"", ""},
        {"\nsecond", ""},
        {"tab\there", "tab here"},
        {"\x1b[31mred", " [31mred"},
        {std::string("nul\0byte", 8), "nul byte"},
        {"caf\xC3\xA9 \x7F", "caf\xC3\xA9  "},
    };
    for (const auto& c : cases) EXPECT_EQ(FirstLine(c.bytes), c.line);
}

TEST(SourcesReadings, NumbersTheirTextAndBar)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // PercentReading clamps both percent and value to 0..100 and takes NaN as 0, while its text is
    // the rounded figure; 99.5 shows "100" but keeps a bar at 99.5. CelsiusReading clamps only the
    // bar, keeps the true value, and shows -0.2 as "0". A percent of -1 marks a reading with no
    // bar, as DecimalReading and SizeReading have.
    const struct {
        Reading reading;
        const char* text;
        double percent;
        double value;
    } cases[] = {
        {PercentReading(45.4), "45", 45.4, 45.4},
        {PercentReading(99.5), "100", 99.5, 99.5},
        {PercentReading(100.2), "100", 100, 100},
        {PercentReading(-3), "0", 0, 0},
        {PercentReading(nan), "0", 0, 0},
        {CelsiusReading(45.6), "46", 45.6, 45.6},
        {CelsiusReading(120), "120", 100, 120},
        {CelsiusReading(-5.4), "-5", 0, -5.4},
        {CelsiusReading(-0.2), "0", 0, -0.2},  // never "-0"
        {DecimalReading(0.5249, 2), "0.52", -1, 0.5249},
        {DecimalReading(12.005, 2), "12.01", -1, 12.005},
        {SizeReading(12.3 * 1024), "12.3k", -1, 12.3 * 1024},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.reading.known);
        EXPECT_TRUE(c.reading.number);
        EXPECT_EQ(c.reading.text, c.text);
        EXPECT_DOUBLE_EQ(c.reading.percent, c.percent) << c.text;
        EXPECT_DOUBLE_EQ(c.reading.value, c.value) << c.text;
    }
    // A TextReading is known but is not a number and has no bar; UnknownReading is not known.
    const Reading text = TextReading("myhost");
    EXPECT_TRUE(text.known);
    EXPECT_FALSE(text.number);
    EXPECT_EQ(text.percent, -1);
    EXPECT_FALSE(UnknownReading().known);
}

// ---------------------------------------------------------------- the kernel's text

TEST(SourcesKernelText, ProcStat)
{
    // Busy sums user, nice, system, irq, softirq and steal; total adds idle and iowait to that.
    // Guest and guest_nice are left out. In the second case, busy is 100 + 10 + 50 = 160 and total
    // is 160 + 800 + 40 = 1000.
    const struct {
        const char* text;
        std::optional<CpuTimes> times;  // busy, total
    } cases[] = {
        // user nice system idle iowait irq softirq steal guest guest_nice
        {"cpu  38852 0 11122 83816 1675 0 366 1573 0 0\ncpu0 18493 0 4488 44584 320 0 22 816 0 0\n",
         CpuTimes{38852 + 11122 + 366 + 1573, 38852 + 11122 + 83816 + 1675 + 366 + 1573}},
        // guest time is within user already: not counted twice
        {"cpu  100 10 50 800 40 0 0 0 30 5\n", CpuTimes{160, 1000}},
        // an old kernel's four fields
        {"cpu 10 20 30 940\n", CpuTimes{60, 1000}},
        {"intr 1 2 3\ncpu  1 2 3 4 5 6 7 8\n", CpuTimes{1 + 2 + 3 + 6 + 7 + 8, 36}},
        {"cpu0 1 2 3 4\n", std::nullopt},  // one core only
        {"cpu 1 2 3\n", std::nullopt},
        {"cpu 1 2 x 4\n", std::nullopt},
        {"cpu -1 2 3 4\n", std::nullopt},
        {"cpu 99999999999999999999999 2 3 4\n", std::nullopt},
        {"", std::nullopt},
        {"garbage", std::nullopt},
    };
    // Only the summed "cpu" line counts, and it need not be the first line. These all give
    // nullopt: a per-core line alone, fewer than four numbers, a non-digit, a minus sign, or a
    // number too large to hold.
    for (const auto& c : cases) {
        const std::optional<CpuTimes> times = ParseProcStat(c.text);
        ASSERT_EQ(times.has_value(), c.times.has_value()) << c.text;
        if (!times) continue;
        EXPECT_EQ(times->busy, c.times->busy) << c.text;
        EXPECT_EQ(times->total, c.times->total) << c.text;
    }
}

TEST(SourcesKernelText, Meminfo)
{
    // Expected figures are bytes, each kB value times 1024. Without MemAvailable, available is
    // MemFree + Buffers + Cached: 100 + 20 + 300 = 420 kB. Available is capped at total, and swap
    // free at swap total. These give nullopt: a missing or zero MemTotal, a value without "kB", a
    // non-number, an overflow, or neither MemAvailable nor MemFree.
    const struct {
        const char* text;
        std::optional<MemoryFacts> memory;  // total, available, swapTotal, swapFree in bytes
    } cases[] = {
        {"MemTotal:       24683612 kB\nMemFree:         1000000 kB\nMemAvailable:   20000000 kB\n"
         "Buffers:          100 kB\nCached:     3000 kB\nSwapCached:  0 kB\nSwapTotal:       2097148 kB\n"
         "SwapFree:        2000000 kB\nHugePages_Total:       0\n",
         MemoryFacts{24683612ull * 1024, 20000000ull * 1024, 2097148ull * 1024, 2000000ull * 1024}},
        // before Linux 3.14: what is free, in buffers and in the page cache
        {"MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 20 kB\nCached: 300 kB\n",
         MemoryFacts{1000 * 1024, 420 * 1024, 0, 0}},
        // no swap lines at all: no swap
        {"MemTotal: 1000 kB\nMemAvailable: 400 kB\n", MemoryFacts{1000 * 1024, 400 * 1024, 0, 0}},
        // more available than there is: all of it
        {"MemTotal: 1000 kB\nMemAvailable: 4000 kB\nSwapTotal: 10 kB\nSwapFree: 20 kB\n",
         MemoryFacts{1000 * 1024, 1000 * 1024, 10 * 1024, 10 * 1024}},
        {"MemAvailable: 400 kB\n", std::nullopt},
        {"MemTotal: 0 kB\nMemAvailable: 0 kB\n", std::nullopt},
        {"MemTotal: 1000\nMemAvailable: 400 kB\n", std::nullopt},  // no unit: not kB
        {"MemTotal: x kB\nMemAvailable: 400 kB\n", std::nullopt},
        {"MemTotal: 1000 kB\n", std::nullopt},  // neither available nor free
        {"MemTotal: 99999999999999999999 kB\nMemAvailable: 1 kB\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<MemoryFacts> memory = ParseMeminfo(c.text);
        ASSERT_EQ(memory.has_value(), c.memory.has_value()) << c.text;
        if (!memory) continue;
        EXPECT_EQ(memory->total, c.memory->total) << c.text;
        EXPECT_EQ(memory->available, c.memory->available) << c.text;
        EXPECT_EQ(memory->swapTotal, c.memory->swapTotal) << c.text;
        EXPECT_EQ(memory->swapFree, c.memory->swapFree) << c.text;
    }
}

// These are the two header lines that open the interface table. With nothing after them
// ParseNetDev returns an empty list, not nullopt.
constexpr const char* kNetDevHeader =
    "Inter-|   Receive                                                |  Transmit\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls "
    "carrier compressed\n";

TEST(SourcesKernelText, NetDev)
{
    // Each row is a name, a colon and sixteen counters. Received bytes are the first counter and
    // sent bytes the ninth. wlan0's received count is the largest 64-bit value and must parse
    // exactly.
    const std::string text = std::string(kNetDevHeader) +
                             "    lo:    5309      59    0    0    0     0          0         0     5309      59    "
                             "0    0    0     0       0          0\n"
                             "  eth0: 716047351   13504    0    0    0     0          0         0   559905    7052 "
                             "   0    0    0     0       0          0\n"
                             // an old kernel wrote no space after the colon
                             "wlan0:18446744073709551615 1 0 0 0 0 0 0 42 1 0 0 0 0 0 0\n"
                             // a line cut short is left out
                             "  tun0: 1 2 3\n"
                             "  bad0: 1 2 3 4 5 6 7 8 x 1 2 3 4 5 6 7\n";
    // Rows cut short or holding a non-number are skipped without failing the parse, so three of
    // five rows come back, in table order.
    const std::optional<std::vector<InterfaceBytes>> interfaces = ParseNetDev(text);
    ASSERT_TRUE(interfaces);
    ASSERT_EQ(interfaces->size(), 3u);
    const struct {
        const char* name;
        bool loopback;
        uint64_t received, sent;
    } expected[] = {
        {"lo", true, 5309, 5309}, {"eth0", false, 716047351, 559905}, {"wlan0", false, 18446744073709551615ull, 42}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ((*interfaces)[i].name, expected[i].name);
        EXPECT_EQ((*interfaces)[i].loopback, expected[i].loopback);
        EXPECT_EQ((*interfaces)[i].received, expected[i].received);
        EXPECT_EQ((*interfaces)[i].sent, expected[i].sent);
    }
    EXPECT_EQ(ParseNetDev(kNetDevHeader)->size(), 0u);  // no interfaces at all
    EXPECT_FALSE(ParseNetDev(""));
    EXPECT_FALSE(ParseNetDev("eth0 is not a table\n"));
}

TEST(SourcesKernelText, OneNumberFiles)
{
    // ParseLoadavg and ParseUptime take the first number on the line. ParseLoadavg refuses a
    // negative or NaN first field, and ParseUptime an infinite or missing one. ParseMilliCelsius
    // needs exactly one whole number, divided by 1000, so 45500 gives 45.5. It refuses a decimal
    // point, a second word or an overflow.
    const struct {
        std::optional<double> (*parse)(std::string_view);
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {ParseLoadavg, "0.52 0.58 0.59 1/467 12345\n", 0.52},
        {ParseLoadavg, "12.00 1 1 1/1 1", 12.0},
        {ParseLoadavg, "", std::nullopt},
        {ParseLoadavg, "x 0.5", std::nullopt},
        {ParseLoadavg, "-1 0 0", std::nullopt},
        {ParseLoadavg, "nan 0 0", std::nullopt},
        {ParseUptime, "12345.67 23456.78\n", 12345.67},
        {ParseUptime, "3", 3.0},
        {ParseUptime, "inf 1", std::nullopt},
        {ParseUptime, "\n", std::nullopt},
        {ParseMilliCelsius, "45000\n", 45.0},
        {ParseMilliCelsius, "45500", 45.5},
        {ParseMilliCelsius, "-5000\n", -5.0},
        {ParseMilliCelsius, "4.5\n", std::nullopt},
        {ParseMilliCelsius, "45000 1\n", std::nullopt},
        {ParseMilliCelsius, "", std::nullopt},
        {ParseMilliCelsius, "99999999999999999999999\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.parse(c.text), c.value) << c.text;
    // ParseSysNumber allows spaces around the number, and SysWord strips trailing spaces and line
    // ends.
    EXPECT_EQ(ParseSysNumber("87\n"), 87);
    EXPECT_EQ(ParseSysNumber(" 0 \n"), 0);
    EXPECT_EQ(ParseSysNumber("full"), std::nullopt);
    EXPECT_EQ(SysWord("Battery\n"), "Battery");
    EXPECT_EQ(SysWord("x86_pkg_temp \r\n"), "x86_pkg_temp");
}

// ---------------------------------------------------------------- figures

TEST(SourcesFigures, BusyShareOfTwoReadings)
{
    // BusyPercent is the busy growth over the total growth: (145 - 100) / (1100 - 1000) = 45%. It
    // gives nullopt when total does not grow, when busy goes back, or when total goes back. Busy
    // growing more than total (150 against 100) is held at 100.
    const struct {
        CpuTimes before, after;
        std::optional<double> busy;
    } cases[] = {
        {{100, 1000}, {145, 1100}, 45.0},        {{100, 1000}, {100, 1100}, 0.0},
        {{100, 1000}, {200, 1100}, 100.0},       {{100, 1000}, {100, 1000}, std::nullopt},  // no time between them
        {{100, 1000}, {90, 1100}, std::nullopt},  // a core went offline: counts went back
        {{100, 1000}, {150, 900}, std::nullopt}, {{100, 1000}, {250, 1100}, 100.0},  // idle went back a little (a
                                                                                     // kernel's iowait)
    };
    for (const auto& c : cases) EXPECT_EQ(BusyPercent(c.before, c.after), c.busy);
}

TEST(SourcesFigures, CountersThatWrapOrRestartNeverGoBack)
{
    // CounterDelta gives after minus before when after is not smaller. Otherwise it takes after
    // itself as the count since a restart, so a 32-bit counter going from 4294967000 to 200 yields
    // 200 rather than the distance across the wrap.
    EXPECT_EQ(CounterDelta(1000, 1500), 500u);
    EXPECT_EQ(CounterDelta(1000, 1000), 0u);
    EXPECT_EQ(CounterDelta(4294967000u, 200), 200u);  // a 32-bit counter wrapped: what it counts since
    EXPECT_EQ(CounterDelta(5000000, 300), 300u);      // the interface went and came back
}

// Builds an InterfaceBytes in its field order: name, loopback, received, sent.
InterfaceBytes Interface(const char* name, uint64_t received, uint64_t sent, bool loopback = false)
{
    return InterfaceBytes{name, loopback, received, sent};
}

TEST(SourcesFigures, BytesPerSecond)
{
    // A NetSample is a time in milliseconds plus the interfaces read then; these two samples are
    // 2000 ms apart.
    const NetSample before{1000,
                           {Interface("lo", 1000, 1000, true), Interface("eth0", 5000, 100),
                            Interface("wlan0", 100, 100), Interface("gone0", 0, 0)}};
    const NetSample after{3000,
                          {Interface("lo", 900000, 900000, true), Interface("eth0", 7000, 4100),
                           Interface("wlan0", 50, 100), Interface("new0", 80000, 80000)}};
    // For the total, each non-loopback interface present in both samples adds its CounterDelta.
    // eth0 adds 7000 - 5000 = 2000 received and wlan0 adds 50, giving 2050 / 2 = 1025 per second.
    // gone0 and new0 are each in one sample only and add nothing.
    const struct {
        const char* interface;
        Direction direction;
        std::optional<double> rate;
    } cases[] = {
        // all but the loopback; wlan0 restarted and counts 50 since; new0 from the next sample
        {"", Direction::Received, (2000 + 50) / 2.0},
        {"", Direction::Sent, 4000 / 2.0},
        {"eth0", Direction::Received, 1000},
        {"eth0", Direction::Sent, 2000},
        {"lo", Direction::Received, (900000 - 1000) / 2.0},  // named, the loopback counts
        {"wlan0", Direction::Received, 25},
        {"gone0", Direction::Received, std::nullopt},
        {"new0", Direction::Received, std::nullopt},
        {"nosuch", Direction::Sent, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BytesPerSecond(before, after, c.interface, c.direction), c.rate) << c.interface;
    // Samples at equal times, or with the later one first, give no rate.
    EXPECT_EQ(BytesPerSecond(after, after, "", Direction::Received), std::nullopt);  // no time apart
    EXPECT_EQ(BytesPerSecond(after, before, "", Direction::Received), std::nullopt);
}

TEST(SourcesFigures, MemorySwapAndDisk)
{
    // Used memory is total less available: (1000 - 250) / 1000 = 75%. Swap used is (400 - 300) /
    // 400 = 25%, and having no swap gives nullopt rather than 0.
    EXPECT_DOUBLE_EQ(MemoryUsedPercent({1000, 250, 0, 0}), 75.0);
    EXPECT_DOUBLE_EQ(MemoryUsedPercent({1000, 1000, 0, 0}), 0.0);
    EXPECT_EQ(SwapUsedPercent({1000, 250, 400, 300}), 25.0);
    EXPECT_EQ(SwapUsedPercent({1000, 250, 0, 0}), std::nullopt);  // no swap at all
    // DiskSpace is {used, available}. The percent is used over used plus available, rounded up to
    // a whole number: 1 / 199 is about 0.5% and shows 1, and 2 / 3 is 66.7 and shows 67. Near
    // 2^62, (2^62 + 1) / (2^63 + 1) is just over 50 and rounds up to 51.
    const struct {
        DiskSpace space;
        std::optional<double> used;
    } disks[] = {
        {{25, 75}, 25.0},
        {{1, 99}, 1.0},
        {{1, 198}, 1.0},     // 0.5 %: df rounds up
        {{1, 999999}, 1.0},  // anything used shows
        {{0, 100}, 0.0},
        {{100, 0}, 100.0},
        {{2, 1}, 67.0},
        {{0, 0}, std::nullopt},
        {{1ull << 62, 1ull << 62}, 50.0},  // no overflow of used * 100
        {{(1ull << 62) + 1, 1ull << 62}, 51.0},
    };
    for (const auto& c : disks) EXPECT_EQ(DiskUsedPercent(c.space), c.used) << c.space.used << " " << c.space.available;
}

TEST(SourcesFigures, WindowsFiguresInTheSameTerms)
{
    // CpuFromSystemTimes takes idle, kernel and user times, in that order. Total is 800 + 200 =
    // 1000 and busy is 1000 - 600 = 400. Idle above the total (900 against 800) gives busy 0
    // rather than wrapping.
    const CpuTimes cpu = CpuFromSystemTimes(600, 800, 200);  // the kernel's time holds the idle time
    EXPECT_EQ(cpu.total, 1000u);
    EXPECT_EQ(cpu.busy, 400u);
    EXPECT_EQ(CpuFromSystemTimes(900, 800, 0).busy, 0u);

    const uint64_t MB = 1 << 20;
    // As Wine reports Linux's: the commit limit is memory plus swap.
    const MemoryFacts wine = MemoryFromStatus(8000 * MB, 6000 * MB, 10000 * MB, 7500 * MB);
    EXPECT_EQ(wine.total, 8000 * MB);
    EXPECT_EQ(wine.available, 6000 * MB);
    EXPECT_EQ(wine.swapTotal, 2000 * MB);
    EXPECT_EQ(wine.swapFree, 1500 * MB);
    const MemoryFacts noPagingFile = MemoryFromStatus(8000 * MB, 6000 * MB, 8000 * MB, 6000 * MB);
    EXPECT_EQ(noPagingFile.swapTotal, 0u);
    EXPECT_EQ(SwapUsedPercent(noPagingFile), std::nullopt);
    // The commit limit exceeds physical memory while nothing is available in either, so swap free
    // comes out 0.
    const MemoryFacts overcommitted = MemoryFromStatus(8000 * MB, 0, 9000 * MB, 0);
    EXPECT_EQ(overcommitted.swapFree, 0u);

    // BatteryFromPowerStatus takes a flag byte and a percent byte. Flag 128 or 255, or percent 255
    // or above 100, gives nullopt. Charging and low flags (8 | 2) still give the percent.
    const struct {
        uint8_t flag, percent;
        std::optional<double> charged;
    } batteries[] = {
        {1, 80, 80.0},             // high
        {8 | 2, 25, 25.0},         // charging, low
        {128, 255, std::nullopt},  // no system battery
        {128, 100, std::nullopt},
        {255, 50, std::nullopt},  // status unknown
        {0, 255, std::nullopt},   // percent unknown
        {0, 101, std::nullopt},
    };
    for (const auto& c : batteries) EXPECT_EQ(BatteryFromPowerStatus(c.flag, c.percent), c.charged);
}

// ---------------------------------------------------------------- the values object

// A machine whose figures the test sets, counting what is read.
struct StandIn : Machine {
    // Counts each call under its source name, or for Disk and FileHead the name plus path. Tests
    // compare the whole map, so a source never asked for has no key.
    std::map<std::string, int> reads;
    std::optional<std::string> host = "standin";
    std::optional<double> uptime = 3 * 86400 + 4 * 3600 + 12 * 60;
    std::optional<CpuTimes> cpu = CpuTimes{100, 1000};
    std::optional<double> load = 0.524;
    // 4 GiB total with 3 GiB available: 1 GiB used, 25%.
    std::optional<MemoryFacts> memory = MemoryFacts{4ull << 30, 3ull << 30, 0, 0};
    std::optional<std::vector<InterfaceBytes>> interfaces =
        std::vector<InterfaceBytes>{{"lo", true, 0, 0}, {"eth0", false, 0, 0}};
    // 1 byte used of 199, the 0.5% that rounds up to 1.
    std::optional<DiskSpace> disk = DiskSpace{1, 198};
    std::vector<Sensor> sensors = {{"acpitz", 45.4}, {"coretemp", 61.0}};
    std::optional<double> battery;
    std::map<std::string, std::string> files = {{"/etc/motd", "Welcome\nto the machine\n"}};
    CalendarTime time;

    // Each override bumps its counter with the comma operator, then returns the current field. A
    // test changes a field between updates to change what the next read returns.
    std::optional<std::string> HostName() override { return ++reads["host"], host; }
    std::optional<double> UptimeSeconds() override { return ++reads["uptime"], uptime; }
    std::optional<CpuTimes> Cpu() override { return ++reads["cpu"], cpu; }
    std::optional<double> Load() override { return ++reads["load"], load; }
    std::optional<MemoryFacts> Memory() override { return ++reads["memory"], memory; }
    std::optional<std::vector<InterfaceBytes>> Interfaces() override { return ++reads["net"], interfaces; }
    std::optional<DiskSpace> Disk(const std::string& path) override
    {
        ++reads["disk " + path];
        // Only "/" has disk space; any other path reads as failed but is still counted.
        return path == "/" ? disk : std::nullopt;
    }
    std::vector<Sensor> Sensors() override { return ++reads["sensors"], sensors; }
    std::optional<double> BatteryPercent() override { return ++reads["battery"], battery; }
    std::optional<std::string> FileHead(const std::string& path, size_t maxBytes) override
    {
        ++reads["file " + path];
        const auto file = files.find(path);
        if (file == files.end()) return std::nullopt;
        // Returns at most maxBytes of the file, and nothing for a path not in files.
        return file->second.substr(0, maxBytes);
    }
    // Ignores the time asked for and returns the fields the fixture sets, so "time" values do not
    // depend on when the test runs.
    std::optional<CalendarTime> LocalTime(std::time_t) override { return ++reads["clock"], time; }
};

class SourcesValues : public testing::Test {
protected:
    // The fixture keeps a raw pointer to the StandIn while ownership moves into Values, so tests
    // can change its fields afterwards.
    SourcesValues()
    {
        auto standIn = std::make_unique<StandIn>();
        machine = standIn.get();
        machine->time = At(2024, 3, 5, 7, 8, 9);
        values = std::make_unique<Values>(nullptr, std::move(standIn));
    }

    // Registers the request with every 0 and returns its current reading by reference.
    const Reading& Read(const char* name, const char* arg = "") { return values->Get(values->Use({name, arg, 0})); }

    StandIn* machine;
    std::unique_ptr<Values> values;
};

TEST_F(SourcesValues, EachValueAsItShows)
{
    machine->battery = 87.0;
    // With StandIn's defaults, mem.free shows the 3G available, and "time" with no format shows
    // hours and minutes. temp with no argument gives acpitz's 45.4, not the higher 61. disk.free
    // shows 198 bytes through HumanSize.
    const struct {
        const char* name;
        const char* arg;
        bool number;
        const char* text;
        double percent;
    } cases[] = {
        {"host", "", false, "standin", -1},
        {"time", "", false, "07:08", -1},
        {"time", "%H:%M:%S%n%d", false, "07:08:09 05", -1},  // a line end shows as a space
        {"uptime", "", false, "3d 04:12", -1},
        {"load", "", true, "0.52", -1},
        {"mem", "", true, "25", 25},
        {"mem.used", "", true, "1.0G", -1},
        {"mem.total", "", true, "4.0G", -1},
        {"mem.free", "", true, "3.0G", -1},
        {"disk", "/", true, "1", 1},
        {"disk.free", "/", true, "198", -1},
        {"temp", "", true, "45", 45.4},
        {"temp", "coretemp", true, "61", 61},
        {"battery", "", true, "87", 87},
        {"file", "/etc/motd", false, "Welcome", -1},
    };
    std::vector<int> handles;
    // Use only registers a request and returns its handle. Nothing is read until Update(0), which
    // must report a change.
    for (const auto& c : cases) handles.push_back(values->Use({c.name, c.arg, 0}));
    EXPECT_TRUE(values->Update(0));
    for (size_t i = 0; i < handles.size(); ++i) {
        const Reading& reading = values->Get(handles[i]);
        EXPECT_TRUE(reading.known) << cases[i].name;
        EXPECT_EQ(reading.number, cases[i].number) << cases[i].name;
        EXPECT_EQ(reading.text, cases[i].text) << cases[i].name;
        EXPECT_DOUBLE_EQ(reading.percent, cases[i].percent) << cases[i].name;
    }
}

TEST_F(SourcesValues, WhatTheMachineCannotGiveIsUnknown)
{
    // Sources the machine cannot give come back empty and their values become unknown, not zero.
    machine->load.reset();  // Windows
    machine->battery.reset();
    machine->sensors.clear();
    // Each of the rest is unknown for its own reason. StandIn has no swap and no disk or file at
    // /nosuch. cpu and net.rx need two readings for a rate. Requests Check refuses, such as cpux
    // or disk without a path, still get handles that never become known.
    const std::vector<int> handles = {
        values->Use({"load", "", 0}),        values->Use({"battery", "", 0}),
        values->Use({"temp", "", 0}),        values->Use({"temp", "nosuch", 0}),
        values->Use({"swap", "", 0}),  // no swap at all
        values->Use({"disk", "/nosuch", 0}), values->Use({"disk.free", "/nosuch", 0}),
        values->Use({"file", "/nosuch", 0}), values->Use({"net.rx", "", 0}),  // one reading only
        values->Use({"cpu", "", 0}),         values->Use({"cpux", "", 0}),
        values->Use({"disk", "", 0}),
    };
    values->Update(0);
    for (int handle : handles) EXPECT_FALSE(values->Get(handle).known) << handle;
    // Handles outside the range given out read as unknown too.
    EXPECT_FALSE(values->Get(-1).known);
    EXPECT_FALSE(values->Get(1000).known);
}

TEST_F(SourcesValues, ASourceIsReadOnceASecondAndOnlyWhenUsed)
{
    // The five memory values share one Memory read. disk and disk.free on "/" share one Disk read,
    // while "/home" gets its own. Both net values share one Interfaces read. Sources with no value
    // in use, such as cpu or host, are never read.
    for (const char* name : {"mem", "mem.used", "mem.total", "mem.free", "swap"}) values->Use({name, "", 0});
    values->Use({"disk", "/", 0});
    values->Use({"disk.free", "/", 0});
    values->Use({"disk", "/home", 0});
    values->Use({"net.rx", "", 0});
    values->Use({"net.tx", "eth0", 0});
    values->Update(0);
    const std::map<std::string, int> once = {{"memory", 1}, {"disk /", 1}, {"disk /home", 1}, {"net", 1}};
    EXPECT_EQ(machine->reads, once);
    values->Update(100);
    values->Update(399);  // readings are at least 0.4 s apart
    EXPECT_EQ(machine->reads, once);
    values->Update(1500);  // and at most 1.5 s
    const std::map<std::string, int> twice = {{"memory", 2}, {"disk /", 2}, {"disk /home", 2}, {"net", 2}};
    EXPECT_EQ(machine->reads, twice);
}

TEST_F(SourcesValues, TheSameRequestIsOneHandle)
{
    // Use returns the same handle for an equal request. "time" with no format equals "%H:%M", and
    // exec with every 0 equals every 10 but not every 5. Refused requests are matched as well.
    const int cpu = values->Use({"cpu", "", 0});
    EXPECT_EQ(values->Use({"cpu", "", 0}), cpu);
    EXPECT_EQ(values->Use({"time", "", 0}), values->Use({"time", "%H:%M", 0}));
    EXPECT_NE(values->Use({"time", "%H", 0}), values->Use({"time", "%M", 0}));
    EXPECT_NE(values->Use({"disk", "/", 0}), values->Use({"disk.free", "/", 0}));
    EXPECT_NE(values->Use({"net.rx", "", 0}), values->Use({"net.rx", "eth0", 0}));
    EXPECT_EQ(values->Use({"exec", "true", 0}), values->Use({"exec", "true", 10}));
    EXPECT_NE(values->Use({"exec", "true", 0}), values->Use({"exec", "true", 5}));
    EXPECT_EQ(values->Use({"cpux", "", 0}), values->Use({"cpux", "", 0}));
}

TEST_F(SourcesValues, RatesFromTwoReadingsTheirTimeApart)
{
    // cpu and net values are rates, so they stay unknown after the first read and need a second.
    const int cpu = values->Use({"cpu", "", 0});
    const int all = values->Use({"net.rx", "", 0});
    const int eth0 = values->Use({"net.tx", "eth0", 0});
    const int lo = values->Use({"net.rx", "lo", 0});
    // Readings two seconds apart, so that each is due: a source is read
    // again 0.4 to 1.5 s after the last, as the wall clock's seconds fall.
    values->Update(0);
    EXPECT_FALSE(values->Get(cpu).known);
    EXPECT_FALSE(values->Get(all).known);

    // From {100, 1000} to {145, 1100}: 45 of 100 ticks busy, shown "45".
    machine->cpu = CpuTimes{145, 1100};
    machine->interfaces = std::vector<InterfaceBytes>{{"lo", true, 900000, 900000}, {"eth0", false, 1960, 1000000}};
    EXPECT_TRUE(values->Update(2000));
    EXPECT_EQ(values->Get(cpu).text, "45");
    EXPECT_EQ(values->Get(all).text, "980");  // 1960 bytes in 2 s; the loopback left out
    // eth0 sent 1000000 bytes in 2 s, which is 500000 / 1024 = 488.3k. Named lo received 450000
    // per second, which is 439.5k. Both show no decimal at 100 or over.
    EXPECT_EQ(values->Get(eth0).text, "488k");
    EXPECT_EQ(values->Get(lo).text, "439k");

    // The interface went away, then came back with its counters from zero.
    machine->interfaces = std::vector<InterfaceBytes>{{"lo", true, 900000, 900000}};
    values->Update(4000);
    EXPECT_FALSE(values->Get(eth0).known);
    EXPECT_EQ(values->Get(all).text, "0");
    machine->interfaces = std::vector<InterfaceBytes>{{"lo", true, 900000, 900000}, {"eth0", false, 10, 10}};
    values->Update(6000);
    EXPECT_FALSE(values->Get(eth0).known);  // one reading since it came back
    // eth0 sent (510 - 10) / 2 = 250 per second. The total received is eth0's (3010 - 10) / 2 =
    // 1500, and 1500 / 1024 = 1.46 shows "1.5k".
    machine->interfaces = std::vector<InterfaceBytes>{{"lo", true, 900000, 900000}, {"eth0", false, 3010, 510}};
    values->Update(8000);
    EXPECT_EQ(values->Get(eth0).text, "250");
    EXPECT_EQ(values->Get(all).text, "1.5k");

    // A reading that fails starts the rate over.
    machine->interfaces.reset();
    values->Update(10000);
    EXPECT_FALSE(values->Get(all).known);
}

TEST_F(SourcesValues, UpdateSaysWhetherAnythingChanged)
{
    const int mem = values->Use({"mem", "", 0});
    EXPECT_TRUE(values->Update(0));
    // The read at 1500 is due, but 25% again is no change.
    EXPECT_FALSE(values->Update(1500));  // read again, the same
    // With half the memory available the value becomes 50%, but only once a read is due; 1600 is
    // 100 ms after the last one.
    machine->memory = MemoryFacts{4ull << 30, 2ull << 30, 0, 0};
    EXPECT_FALSE(values->Update(1600));  // not due yet
    EXPECT_EQ(values->Get(mem).text, "25");
    EXPECT_TRUE(values->Update(3000));
    EXPECT_EQ(values->Get(mem).text, "50");
    machine->memory.reset();
    // Going from known to unknown counts as a change.
    EXPECT_TRUE(values->Update(4500));
    EXPECT_FALSE(values->Get(mem).known);
}

// The millisecond part, 0 to 999, of the system clock's current time.
int WallMs()
{
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return static_cast<int>(ms % 1000);
}

TEST_F(SourcesValues, NextUpdateJustAfterTheWallClocksSecond)
{
    // NextUpdateMs(now) gives the largest int64_t when nothing in use reads the machine. It gives
    // now itself for a source never read, and otherwise a moment up to about 1 s ahead.
    constexpr int64_t kFar = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(values->NextUpdateMs(5000), kFar);  // nothing in use
    values->Use({"cpux", "", 0});
    EXPECT_EQ(values->NextUpdateMs(5000), kFar);  // nothing that reads
    values->Use({"uptime", "", 0});
    EXPECT_EQ(values->NextUpdateMs(5000), 5000);  // a source not read yet: now
    values->Update(5000);
    // Three rounds 317 ms apart start at different points in the second, so the landing point is
    // checked from several places.
    for (int i = 0; i < 3; ++i) {
        const int before = WallMs();
        const int64_t next = values->NextUpdateMs(5000);
        const int after = WallMs();
        // The check treats the 5000 passed in as the wall clock's time at `before`.
        const int64_t ahead = next - 5000;
        EXPECT_GT(ahead, 0);
        EXPECT_LE(ahead, 1000 + 20);
        // That moment of the wall clock is 20 ms into a second (give or take
        // the time the call took).
        const int slack = (after - before + 1000) % 1000 + 1;
        // This is where the wall clock's milliseconds would stand at the next update, brought
        // within the second.
        const int into = static_cast<int>((before + ahead) % 1000);
        EXPECT_GE(into, 20 - slack) << before << " " << ahead;
        EXPECT_LE(into, 20 + slack) << before << " " << ahead;
        std::this_thread::sleep_for(std::chrono::milliseconds(317));
    }
}

}  // namespace
}  // namespace lumora::sources
