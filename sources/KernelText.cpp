/*
 * Parses the text of Linux /proc and /sys files into the figures the sources show, returning
 * nothing for text that does not read as the expected file. Fields walks one line word by word,
 * where a word is anything between blanks, and reads numbers with std::from_chars. ForEachLine
 * hands each line to a callback, which returns false to stop the walk early. Each parser keeps
 * what it has found in locals and checks them only once the walk is over, so the order of lines
 * matters only where a key appears twice.
 */
#include "KernelText.h"

#include <charconv>
#include <cmath>

namespace lumora::sources {

namespace {

// Only these four count as blanks; any other byte, a form feed included, is part of a word.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Reads the fields of one line: words and numbers between blanks.
class Fields {
public:
    explicit Fields(std::string_view line) : rest_(line) {}

    // Skips leading blanks, then takes and consumes everything up to the next blank; at the end of
    // the line it returns an empty view.
    std::string_view Word()
    {
        SkipBlanks();
        size_t end = 0;
        while (end < rest_.size() && !IsBlank(rest_[end])) ++end;
        std::string_view word = rest_.substr(0, end);
        rest_.remove_prefix(end);
        return word;
    }

    // The whole word must be the number: "12abc", a sign for an unsigned type, or a value out of
    // range all give false. The word is consumed even when it fails.
    template <typename Number>
    bool Read(Number& value)
    {
        const std::string_view word = Word();
        if (word.empty()) return false;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        return error == std::errc() && end == word.data() + word.size();
    }

    // Trailing blanks, such as the line end, count as the end.
    bool AtEnd()
    {
        SkipBlanks();
        return rest_.empty();
    }

private:
    void SkipBlanks()
    {
        while (!rest_.empty() && IsBlank(rest_.front())) rest_.remove_prefix(1);
    }

    std::string_view rest_;
};

// Splits text into lines, the last one with or without its end.
template <typename Each>
void ForEachLine(std::string_view text, Each each)
{
    // Empty text calls nothing. Text ending in '\n' gives no empty last line, and a '\r' stays on
    // its line.
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (!each(text.substr(0, end))) return;
        if (end == std::string_view::npos) return;
        text.remove_prefix(end + 1);
    }
}

// Reads only the first field, so "0.52 0.58 0.59 1/123 4567" gives 0.52. NaN, infinity and
// negatives are refused, since from_chars accepts "inf" and "nan".
std::optional<double> FirstNumber(std::string_view text)
{
    Fields fields(text);
    double value = 0;
    if (!fields.Read(value) || !std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

}  // namespace

// Only a line whose first word is exactly "cpu" counts, so the "cpu0" lines are passed over. The
// walk stops after that line whether it parsed or not, so a bad "cpu" line gives nothing.
std::optional<CpuTimes> ParseProcStat(std::string_view text)
{
    // cpu  user nice system idle iowait irq softirq steal guest guest_nice
    constexpr int kCounted = 8;  // up to steal
    // Four fields are enough: iowait and any field not read stay 0 because the array is zeroed.
    constexpr int kIdle = 3, kIowait = 4, kLeast = 4;
    std::optional<CpuTimes> times;
    ForEachLine(text, [&](std::string_view line) {
        Fields fields(line);
        if (fields.Word() != "cpu") return true;
        uint64_t value[kCounted] = {};
        int count = 0;
        // Reads at most 8 fields, so guest and guest_nice are never added to the total.
        while (count < kCounted && !fields.AtEnd()) {
            if (!fields.Read(value[count])) return false;
            ++count;
        }
        if (count < kLeast) return false;
        CpuTimes result;
        // With user 100, nice 0, system 50, idle 800 and iowait 50, total is 1000 and busy is 150.
        for (int i = 0; i < count; ++i) result.total += value[i];
        result.busy = result.total - value[kIdle] - value[kIowait];
        times = result;
        return false;
    });
    return times;
}

// Takes "Key: number kB" lines. A line without a colon, a number or the kB unit (such as
// "HugePages_Total: 0") is skipped, and a repeated key keeps its last value.
std::optional<MemoryFacts> ParseMeminfo(std::string_view text)
{
    std::optional<uint64_t> total, available, free, buffers, cached, swapTotal, swapFree;
    ForEachLine(text, [&](std::string_view line) {
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) return true;
        const std::string_view key = line.substr(0, colon);
        Fields fields(line.substr(colon + 1));
        uint64_t kilobytes = 0;
        if (!fields.Read(kilobytes)) return true;
        const std::string_view unit = fields.Word();
        // The bound keeps kilobytes * 1024 from wrapping; a line over it is skipped.
        if (unit != "kB" || kilobytes > UINT64_MAX / 1024) return true;
        const uint64_t bytes = kilobytes * 1024;
        if (key == "MemTotal")
            total = bytes;
        else if (key == "MemAvailable")
            available = bytes;
        else if (key == "MemFree")
            free = bytes;
        else if (key == "Buffers")
            buffers = bytes;
        else if (key == "Cached")
            cached = bytes;
        else if (key == "SwapTotal")
            swapTotal = bytes;
        else if (key == "SwapFree")
            swapFree = bytes;
        return true;
    });
    // A missing or zero total gives nothing, so later shares never divide by zero.
    if (!total || *total == 0) return std::nullopt;
    if (!available) {
        if (!free) return std::nullopt;
        // For example, MemFree 1000 kB, Buffers 200 kB and Cached 300 kB give 1500 kB, that is
        // 1,536,000 bytes.
        available = *free + buffers.value_or(0) + cached.value_or(0);
    }
    MemoryFacts memory;
    memory.total = *total;
    // Capping available at total and swap free at swap total means total minus available can never
    // go below zero.
    memory.available = *available < *total ? *available : *total;
    memory.swapTotal = swapTotal.value_or(0);
    memory.swapFree = swapFree.value_or(0) < memory.swapTotal ? swapFree.value_or(0) : memory.swapTotal;
    return memory;
}

// A colon marks an interface line, and the name is the first word before it. The nine numbers
// after the colon must all read; field 0 is received bytes and field 8 is sent bytes.
std::optional<std::vector<InterfaceBytes>> ParseNetDev(std::string_view text)
{
    // "  eth0: rx-bytes packets errs drop fifo frame compressed multicast tx-bytes ..."
    constexpr int kSentField = 8;
    bool header = false;
    std::vector<InterfaceBytes> interfaces;
    ForEachLine(text, [&](std::string_view line) {
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            // A line with '|' and no colon marks the header; once seen it stays set.
            header = header || line.find('|') != std::string_view::npos;
            return true;
        }
        InterfaceBytes counters;
        counters.name = std::string(Fields(line.substr(0, colon)).Word());
        if (counters.name.empty()) return true;
        Fields fields(line.substr(colon + 1));
        uint64_t value[kSentField + 1] = {};
        // One unreadable field among the nine drops that interface but not the rest.
        for (uint64_t& field : value)
            if (!fields.Read(field)) return true;
        counters.received = value[0];
        counters.sent = value[kSentField];
        counters.loopback = counters.name == "lo";
        interfaces.push_back(std::move(counters));
        return true;
    });
    // Without a header the text is not taken as this file, even if it had interface lines; with a
    // header and no interfaces, the result is an empty list.
    if (!header) return std::nullopt;
    return interfaces;
}

std::optional<double> ParseLoadavg(std::string_view text) { return FirstNumber(text); }

std::optional<double> ParseUptime(std::string_view text) { return FirstNumber(text); }

std::optional<double> ParseMilliCelsius(std::string_view text)
{
    // "45000\n" gives 45.0 and "-5000" gives -5.0, since the signed read accepts a minus.
    const std::optional<int64_t> milli = ParseSysNumber(text);
    if (!milli) return std::nullopt;
    return static_cast<double>(*milli) / 1000.0;
}

// "87\n" gives 87, but "87 %" or "8.7" give nothing, because only blanks may follow the single
// number.
std::optional<int64_t> ParseSysNumber(std::string_view text)
{
    Fields fields(text);
    int64_t value = 0;
    if (!fields.Read(value) || !fields.AtEnd()) return std::nullopt;
    return value;
}

// Only trailing blanks are dropped. The result views the caller's text, which must outlive it.
std::string_view SysWord(std::string_view text)
{
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace lumora::sources
