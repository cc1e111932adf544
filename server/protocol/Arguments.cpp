/*
 * Reads the words of protocol lines into the server's values. Whole numbers are read within a
 * range, and priorities by name or number. Switches, backlight words, cursors, icons and widget
 * types are looked up by exact, case-sensitive name, and ids are checked for length, spaces and
 * control characters. Each reader returns false and leaves its output as it was when the word does
 * not fit. Quoted shows a word inside error sentences.
 */
#include "protocol/Arguments.h"

#include <charconv>
#include <limits>

#include "protocol/Limits.h"

namespace lumora::server {

namespace {

template <typename T>
struct Named {
    std::string_view name;
    T value;
};

// Scans the table in order and stops at the first entry whose name equals the word byte for byte.
template <typename T, size_t N>
bool Find(std::string_view word, const Named<T> (&table)[N], T& value)
{
    for (const Named<T>& entry : table) {
        if (entry.name == word) {
            value = entry.value;
            return true;
        }
    }
    return false;
}

constexpr Named<Priority> kPriorities[] = {
    {"hidden", Priority::Hidden},         {"background", Priority::Background}, {"info", Priority::Info},
    {"foreground", Priority::Foreground}, {"alert", Priority::Alert},           {"input", Priority::Input},
};

// Numbered priorities: 1 is the most urgent.
constexpr int kLastForegroundNumber = 64;
// Numbers 1 to 64 read as foreground, 65 to 192 as info, and 193 and above as background.
constexpr int kLastInfoNumber = 192;

constexpr Named<Switch> kSwitches[] = {{"on", Switch::On}, {"off", Switch::Off}, {"open", Switch::Open}};

// "on" and "block" both give the block cursor.
constexpr Named<Cursor> kCursors[] = {
    {"off", Cursor::Off}, {"on", Cursor::Block}, {"block", Cursor::Block}, {"under", Cursor::Under}};

constexpr Named<Icon> kIcons[] = {
    {"BLOCK_FILLED", Icon::BlockFilled},
    {"HEART_OPEN", Icon::HeartOpen},
    {"HEART_FILLED", Icon::HeartFilled},
    {"ARROW_UP", Icon::ArrowUp},
    {"ARROW_DOWN", Icon::ArrowDown},
    {"ARROW_LEFT", Icon::ArrowLeft},
    {"ARROW_RIGHT", Icon::ArrowRight},
    {"CHECKBOX_OFF", Icon::CheckboxOff},
    {"CHECKBOX_ON", Icon::CheckboxOn},
    {"CHECKBOX_GRAY", Icon::CheckboxGray},
    {"SELECTOR_AT_LEFT", Icon::SelectorAtLeft},
    {"SELECTOR_AT_RIGHT", Icon::SelectorAtRight},
    {"ELLIPSIS", Icon::Ellipsis},
    {"STOP", Icon::Stop},
    {"PAUSE", Icon::Pause},
    {"PLAY", Icon::Play},
    {"PLAYR", Icon::PlayReverse},
    {"FF", Icon::FastForward},
    {"FR", Icon::FastReverse},
    {"NEXT", Icon::Next},
    {"PREV", Icon::Previous},
    {"REC", Icon::Record},
};

constexpr Named<WidgetType> kWidgetTypes[] = {
    {"string", WidgetType::String},     {"title", WidgetType::Title}, {"hbar", WidgetType::HBar},
    {"vbar", WidgetType::VBar},         {"pbar", WidgetType::PBar},   {"icon", WidgetType::Icon},
    {"scroller", WidgetType::Scroller}, {"frame", WidgetType::Frame}, {"num", WidgetType::Num},
};

// How much of a word a message shows.
constexpr size_t kQuotedLength = 40;

// Only bytes below space and DEL count, so bytes from 0x80 up, as in UTF-8 text, pass.
bool IsControl(unsigned char c) { return c < ' ' || c == 0x7F; }

}  // namespace

bool ReadInt(std::string_view word, int min, int max, int& value)
{
    // std::from_chars takes no leading '+', so it is stripped here. "+-5" is refused, since
    // without this check from_chars would read the '-' left behind.
    const bool plus = !word.empty() && word.front() == '+';
    if (plus) word.remove_prefix(1);
    if (word.empty() || (plus && word.front() == '-')) return false;
    // Read as long long, so a number beyond int fails the min/max check instead of being narrowed.
    // The whole word must be a number: "12a" stops early and fails.
    long long number = 0;
    const char* end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data(), end, number);
    if (error != std::errc() || stop != end || number < min || number > max) return false;
    value = static_cast<int>(number);
    return true;
}

bool ReadInt(std::string_view word, int min, int max, const char* what, int& value, std::string& why)
{
    // For example, word "x" with min 0, max 10 and what "width" gives why = width must be a whole
    // number from 0 to 10, not "x".
    if (ReadInt(word, min, max, value)) return true;
    why = std::string(what) + " must be a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
          ", not " + Quoted(word);
    return false;
}

bool ReadPriority(std::string_view word, Priority& priority)
{
    if (Find(word, kPriorities, priority)) return true;
    int number = 0;
    if (!ReadInt(word, 1, std::numeric_limits<int>::max(), number)) return false;
    // For example, "100" is past 64 but within 192, so it reads as Info.
    priority = number <= kLastForegroundNumber ? Priority::Foreground
               : number <= kLastInfoNumber     ? Priority::Info
                                               : Priority::Background;
    return true;
}

bool ReadSwitch(std::string_view word, Switch& value) { return Find(word, kSwitches, value); }
bool ReadBacklight(std::string_view word, bool current, bool& lit)
{
    // "blink" and "flash" only light the backlight, and "toggle" flips the current state.
    if (word == "on" || word == "blink" || word == "flash") {
        lit = true;
    } else if (word == "off") {
        lit = false;
    } else if (word == "toggle") {
        lit = !current;
    } else {
        return false;
    }
    return true;
}

bool ReadCursor(std::string_view word, Cursor& cursor) { return Find(word, kCursors, cursor); }
bool ReadIcon(std::string_view word, Icon& icon) { return Find(word, kIcons, icon); }
bool ReadWidgetType(std::string_view word, WidgetType& type) { return Find(word, kWidgetTypes, type); }

std::string_view AttributeName(std::string_view word)
{
    // Only one dash is removed: "-width" and "width" give "width", while "--x" gives "-x".
    if (!word.empty() && word.front() == '-') word.remove_prefix(1);
    return word;
}

bool IsValidId(std::string_view word)
{
    // The length is counted in bytes against kMaxIdLength.
    if (word.empty() || word.size() > kMaxIdLength) return false;
    for (unsigned char c : word) {
        if (c == ' ' || IsControl(c)) return false;
    }
    return true;
}

bool HasControlCharacter(std::string_view text)
{
    for (unsigned char c : text) {
        if (IsControl(c)) return true;
    }
    return false;
}

std::string Quoted(std::string_view word)
{
    std::string text = "\"";
    // A 50-byte word shows its first 40 bytes followed by "...", all inside the quotes, with
    // control bytes shown as '?'.
    for (size_t i = 0; i < word.size() && i < kQuotedLength; ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        text += IsControl(c) ? '?' : static_cast<char>(c);
    }
    if (word.size() > kQuotedLength) text += "...";
    text += '"';
    return text;
}

}  // namespace lumora::server
