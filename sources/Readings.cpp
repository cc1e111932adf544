/*
 * Turns figures into Readings: the text to show, the number, and the share of a bar from 0 to 100.
 * NumberReading fills in the numeric readings, and -1 is passed as the percent where no bar
 * applies. Fixed, HumanSize and UptimeText build the text, with NaN and out-of-range input clamped
 * first.
 */
#include "Readings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lumora::sources {

namespace {

// A value that would print as zero becomes exactly 0, so -0.004 at two decimals prints "0.00".
std::string Fixed(double value, int decimals)
{
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0;  // never "-0"
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

Reading NumberReading(double value, std::string text, double percent)
{
    Reading reading;
    reading.known = true;
    reading.number = true;
    reading.value = value;
    reading.percent = percent;
    reading.text = std::move(text);
    return reading;
}

// NaN maps to low, because std::clamp would return NaN unchanged.
double Clamp(double value, double low, double high) { return std::isnan(value) ? low : std::clamp(value, low, high); }

}  // namespace

// For example, 1,536,000 bytes round to 1000 or more, so it is divided to 1500 and then to about
// 1.46; unit index 1 gives "1.5M". 999.6 bytes rounds to 1000 and shows as "1.0k".
std::string HumanSize(double bytes)
{
    constexpr char kUnits[] = {'k', 'M', 'G', 'T', 'P'};
    constexpr int kLastUnit = sizeof kUnits - 1;
    // Negatives, NaN and infinity show as "0".
    if (!(bytes > 0) || !std::isfinite(bytes)) bytes = 0;
    if (std::round(bytes) < 1000) return Fixed(bytes, 0);
    double value = bytes / 1024;
    int unit = 0;
    // Division stops at P, so a larger size can show four or more digits before "P".
    while (std::round(value) >= 1000 && unit < kLastUnit) {
        value /= 1024;
        ++unit;
    }
    // The test is on the rounded tenths, so 99.96 shows as "100" and not as "100.0".
    const bool decimal = std::round(value * 10) < 1000;  // below 100 as it shows
    return Fixed(value, decimal ? 1 : 0) + kUnits[unit];
}

// Clamped to 0..1e15 seconds and cut to whole minutes: 273,150 seconds are 4552 minutes, which
// shows as "3d 03:52".
std::string UptimeText(double seconds)
{
    const int64_t minutes = static_cast<int64_t>(Clamp(seconds, 0, 1e15)) / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%lldd %02d:%02d", static_cast<long long>(minutes / (24 * 60)),
                  static_cast<int>(minutes / 60 % 24), static_cast<int>(minutes % 60));
    return text;
}

// Bytes from 0x80 up are kept, so UTF-8 text passes unchanged.
std::string Printable(std::string text)
{
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return text;
}

// Without a '\n' the whole input is the line, and only one trailing '\r' is dropped.
std::string FirstLine(std::string_view bytes)
{
    std::string line(bytes.substr(0, bytes.find('\n')));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return Printable(std::move(line));
}

Reading UnknownReading() { return Reading{}; }

Reading TextReading(std::string text)
{
    Reading reading;
    reading.known = true;
    reading.text = std::move(text);
    return reading;
}

// Both the value and the bar use the clamped share, and the text is rounded: 45.6 shows "46", and
// 150 shows "100".
Reading PercentReading(double percent)
{
    const double share = Clamp(percent, 0, 100);
    return NumberReading(share, Fixed(std::round(share), 0), share);
}

Reading SizeReading(double bytes) { return NumberReading(bytes, HumanSize(bytes), -1); }

Reading DecimalReading(double value, int decimals) { return NumberReading(value, Fixed(value, decimals), -1); }

// The value stays as given; only the bar is clamped, so -5 °C shows "-5" with an empty bar.
Reading CelsiusReading(double celsius)
{
    return NumberReading(celsius, Fixed(std::round(celsius), 0), Clamp(celsius, 0, 100));
}

}  // namespace lumora::sources
