/*
 * Holds the value the person is changing in a numeric, alpha or ip editor, apart from the item
 * itself, until it is accepted or dropped. Start loads number_, text_ or ip_ from the item and
 * sets cursor_, and each later Key must come with that same item, since the type's handler reads
 * its range, characters or address family. Up and Down change the place under cursor_, and Left
 * and Right move it. Shown and Column give the text and cursor column to draw, and Acceptable and
 * Value give what is handed back. ReadIp and IpText turn addresses into text and back.
 */
#include "menu/MenuEditor.h"

#include <algorithm>
#include <cstdlib>

namespace lumora::server {

namespace {

constexpr int kV4Parts = 4;
constexpr int kV6Parts = 8;
constexpr int kV4Digits = 3;  // a part as "010"
constexpr int kV6Digits = 4;  // a group as "0db8"
constexpr int kV4Max = 255;
constexpr int kHexBase = 16;
constexpr const char* kHexDigits = "0123456789abcdef";

// Counts the decimal digits of the magnitude: 0 gives 1 and -250 gives 3.
int DigitCount(int64_t n)
{
    int digits = 1;
    for (n = std::llabs(n); n >= 10; n /= 10) ++digits;
    return digits;
}

// 10 to the k, with 1 for any k of zero or below.
int64_t Power10(int k)
{
    int64_t p = 1;
    while (k-- > 0) p *= 10;
    return p;
}

// The numeric editor's places: a sign when the range has negative numbers,
// then as many digits as the largest number of the range has.
bool HasSign(const MenuItem& item) { return item.minValue < 0; }
// For a range of -50 to 1200 this gives 4, and with the sign the editor has 5 places.
int NumericDigits(const MenuItem& item) { return std::max(DigitCount(item.minValue), DigitCount(item.maxValue)); }

// -1 for any character that is not a hex digit, which ends a group in ReadV6.
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Four decimal parts of one to three digits, each at most 255, separated by '.' with nothing
// after. "010" reads as 10, while "1.2.3" and "1.2.3.4.5" fail.
bool ReadV4(std::string_view text, IpParts& parts)
{
    int part = 0;
    size_t at = 0;
    for (; part < kV4Parts; ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != '.') return false;
            ++at;
        }
        int value = 0;
        int digits = 0;
        // Stops after three digits, so "1234.0.0.0" fails on the '.' check for the next part.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < kV4Digits) {
            value = value * 10 + (text[at++] - '0');
            ++digits;
        }
        if (digits == 0 || value > kV4Max) return false;
        parts[static_cast<size_t>(part)] = value;
    }
    return at == text.size();
}

// Groups of one to four hexadecimal digits separated by ':', with at most
// one "::" standing for the zero groups that the others leave out.
bool ReadV6(std::string_view text, IpParts& parts)
{
    const size_t gap = text.find("::");
    // A second "::" anywhere after the first, including ":::", makes the text unreadable.
    if (gap != std::string_view::npos && text.find("::", gap + 1) != std::string_view::npos) return false;
    // Reads ':'-separated groups into into from index 0. An empty part has no groups, while a
    // trailing ':' or a ninth group fails.
    auto readGroups = [](std::string_view part, IpParts& into, int& count) {
        count = 0;
        if (part.empty()) return true;
        size_t at = 0;
        for (;;) {
            int value = 0;
            int digits = 0;
            while (at < part.size() && HexValue(part[at]) >= 0 && digits < kV6Digits) {
                value = value * kHexBase + HexValue(part[at++]);
                ++digits;
            }
            if (digits == 0 || count == kV6Parts) return false;
            into[static_cast<size_t>(count++)] = value;
            if (at == part.size()) return true;
            if (part[at] != ':') return false;
            ++at;
        }
    };
    IpParts head{};
    IpParts tail{};
    int headCount = 0;
    int tailCount = 0;
    if (gap == std::string_view::npos) {
        if (!readGroups(text, head, headCount) || headCount != kV6Parts) return false;
        parts = head;
        return true;
    }
    // With a gap, the groups on both sides total at most seven, so "::" stands for at least one
    // zero group. "fe80::1" gives fe80,0,0,0,0,0,0,1, and "::" alone gives all zeros.
    if (!readGroups(text.substr(0, gap), head, headCount) || !readGroups(text.substr(gap + 2), tail, tailCount) ||
        headCount + tailCount > kV6Parts - 1)
        return false;
    parts.fill(0);
    std::copy_n(head.begin(), headCount, parts.begin());
    std::copy_n(tail.begin(), tailCount, parts.begin() + (kV6Parts - tailCount));
    return true;
}

}  // namespace

// parts is only written when the whole text reads, and it is left as it was on failure.
bool ReadIp(std::string_view text, bool v6, IpParts& parts)
{
    IpParts read{};
    if (!(v6 ? ReadV6(text, read) : ReadV4(text, read))) return false;
    parts = read;
    return true;
}

// v4 parts are written in plain decimal. v6 groups are written in lowercase hex without leading
// zeros or "::", so 0x0db8 becomes "db8". ReadIp reads both forms back.
std::string IpText(const IpParts& parts, bool v6)
{
    std::string text;
    for (int i = 0; i < (v6 ? kV6Parts : kV4Parts); ++i) {
        if (i > 0) text += v6 ? ':' : '.';
        const int part = parts[static_cast<size_t>(i)];
        if (!v6) {
            text += std::to_string(part);
            continue;
        }
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const int digit = (part >> shift) & 0xF;
            // shift 0 always writes a digit, so a zero group becomes "0" rather than nothing.
            if (digit != 0 || started || shift == 0) {
                text += kHexDigits[digit];
                started = true;
            }
        }
    }
    return text;
}

// Capitals, then lowercase letters, then digits, then each extra byte that is not a control
// character or DEL and is not already listed. This order is the order Up and Down step through,
// and the result is empty when nothing is allowed.
std::string AlphaCharacters(const MenuItem& item)
{
    std::string chars;
    if (item.allowCaps)
        for (char c = 'A'; c <= 'Z'; ++c) chars += c;
    if (item.allowNoncaps)
        for (char c = 'a'; c <= 'z'; ++c) chars += c;
    if (item.allowNumbers)
        for (char c = '0'; c <= '9'; ++c) chars += c;
    for (char c : item.allowedExtra) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= ' ' && byte != 0x7F && chars.find(c) == std::string::npos) chars += c;
    }
    return chars;
}

// An alpha value is at most kMaxAlphaLength bytes: the editor's text has the
// room for any from the start.
MenuEditor::MenuEditor() { text_.reserve(kMaxAlphaLength); }

// A numeric editor starts on the ones place, so a range of -50 to 1200 puts cursor_ at 4. An ip
// whose text does not read starts as all zeros. Other types only reset cursor_.
void MenuEditor::Start(const MenuItem& item)
{
    switch (item.type) {
    case MenuItemType::Numeric:
        number_ = item.value;
        cursor_ = (HasSign(item) ? 1 : 0) + NumericDigits(item) - 1;  // the ones
        break;
    case MenuItemType::Alpha:
        text_ = item.textValue;
        cursor_ = 0;
        break;
    case MenuItemType::Ip:
        if (!ReadIp(item.textValue, item.v6, ip_)) ip_.fill(0);
        cursor_ = 0;
        break;
    default: cursor_ = 0; break;
    }
}

void MenuEditor::Key(const MenuItem& item, EditKey key)
{
    switch (item.type) {
    case MenuItemType::Numeric: NumericKey(item, key); break;
    case MenuItemType::Alpha: AlphaKey(item, key); break;
    case MenuItemType::Ip: IpKey(item, key); break;
    default: break;
    }
}

// The sign place negates the number, and any other place adds or subtracts its power of ten. The
// result is then clamped to the range. For a range of 0 to 255 on the hundreds place, 200 Up gives
// 300, which becomes 255. For a range of -50 to 1200, negating 700 gives -50.
void MenuEditor::NumericKey(const MenuItem& item, EditKey key)
{
    const bool sign = HasSign(item);
    const int places = (sign ? 1 : 0) + NumericDigits(item);
    switch (key) {
    case EditKey::Left: cursor_ = std::max(0, cursor_ - 1); return;
    case EditKey::Right: cursor_ = std::min(places - 1, cursor_ + 1); return;
    case EditKey::Up:
    case EditKey::Down: break;
    }
    int64_t changed = number_;
    if (sign && cursor_ == 0) {
        changed = -number_;
    } else {
        const int64_t step = Power10(places - 1 - cursor_);
        changed += key == EditKey::Up ? step : -step;
    }
    number_ = std::clamp<int64_t>(changed, item.minValue, item.maxValue);
}

void MenuEditor::AlphaKey(const MenuItem& item, EditKey key)
{
    const int length = static_cast<int>(text_.size());
    // The cursor may stand one past the end, where Up or Down appends a character, but never
    // beyond maxLength - 1.
    const int last = std::min(length, item.maxLength - 1);  // the furthest place the cursor goes
    switch (key) {
    case EditKey::Left: cursor_ = std::max(0, cursor_ - 1); return;
    case EditKey::Right: cursor_ = std::min(last, cursor_ + 1); return;
    case EditKey::Up:
    case EditKey::Down: break;
    }
    const std::string chars = AlphaCharacters(item);
    if (chars.empty() || cursor_ > length || cursor_ >= item.maxLength) return;
    // The choices at the cursor: the characters, and "none" (index n) at the
    // last character or past the end.
    const int n = static_cast<int>(chars.size());
    // Only the last character, or the place past the end, offers "none". A middle character just
    // wraps among the allowed characters and cannot be removed.
    const bool endPlace = cursor_ >= length - 1;
    const int choices = n + (endPlace ? 1 : 0);
    int at = n;  // "none"
    if (cursor_ < length) {
        const size_t found = chars.find(text_[static_cast<size_t>(cursor_)]);
        at = found == std::string::npos ? -1 : static_cast<int>(found);
    }
    int next = 0;
    if (at < 0) {
        next = key == EditKey::Up ? 0 : n - 1;  // a character not allowed: to either end of the allowed ones
    } else {
        // Wraps both ways, and the second % keeps a negative sum in range. With chars "ABC" and
        // text "AB" on 'B', Up gives 'C', then "none", which leaves "A". Past the end, Up appends
        // 'A' and Down appends 'C'.
        next = ((at + (key == EditKey::Up ? 1 : -1)) % choices + choices) % choices;
    }
    if (next == n) {
        // Here cursor_ is at the last character, so only that character is cut.
        text_.resize(static_cast<size_t>(cursor_));
    } else if (cursor_ == length) {
        text_ += chars[static_cast<size_t>(next)];
    } else {
        text_[static_cast<size_t>(cursor_)] = chars[static_cast<size_t>(next)];
    }
}

// There are three places per part for v4 (12 in all) and four per group for v6 (32). A v6 digit
// wraps from f to 0 without carrying into its neighbour. A v4 part adds or subtracts 10 to the
// power of the place, clamped to 0-255, so 250 Up on the hundreds place gives 255.
void MenuEditor::IpKey(const MenuItem& item, EditKey key)
{
    const int digits = item.v6 ? kV6Digits : kV4Digits;
    const int places = digits * (item.v6 ? kV6Parts : kV4Parts);
    switch (key) {
    case EditKey::Left: cursor_ = std::max(0, cursor_ - 1); return;
    case EditKey::Right: cursor_ = std::min(places - 1, cursor_ + 1); return;
    case EditKey::Up:
    case EditKey::Down: break;
    }
    int& part = ip_[static_cast<size_t>(cursor_ / digits)];
    const int place = digits - 1 - cursor_ % digits;
    const int sign = key == EditKey::Up ? 1 : -1;
    if (item.v6) {
        const int shift = place * 4;
        const int digit = (((part >> shift) & 0xF) + sign + kHexBase) % kHexBase;
        part = (part & ~(0xF << shift)) | (digit << shift);
    } else {
        part = std::clamp(part + sign * static_cast<int>(Power10(place)), 0, kV4Max);
    }
}

std::string MenuEditor::Shown(const MenuItem& item) const
{
    switch (item.type) {
    case MenuItemType::Numeric: {
        std::string digits = std::to_string(std::llabs(number_));
        const int width = NumericDigits(item);
        if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
        if (HasSign(item)) digits.insert(digits.begin(), number_ < 0 ? '-' : '+');
        return digits;
    }
    case MenuItemType::Alpha: {
        if (item.passwordChar.empty()) return text_;
        std::string shown(text_.size(), item.passwordChar[0]);
        // The character being chosen shows as itself.
        if (cursor_ < static_cast<int>(text_.size()))
            shown[static_cast<size_t>(cursor_)] = text_[static_cast<size_t>(cursor_)];
        return shown;
    }
    case MenuItemType::Ip: {
        std::string text;
        for (int i = 0; i < (item.v6 ? kV6Parts : kV4Parts); ++i) {
            if (i > 0) text += item.v6 ? ':' : '.';
            const int part = ip_[static_cast<size_t>(i)];
            if (item.v6) {
                for (int shift = 12; shift >= 0; shift -= 4) text += kHexDigits[(part >> shift) & 0xF];
            } else {
                const std::string digits = std::to_string(part);
                text.append(static_cast<size_t>(kV4Digits) - digits.size(), '0').append(digits);
            }
        }
        return text;
    }
    default: return std::string();
    }
}

// Adds one column for each separator before the cursor's part, so v4 cursor 4 is column 5. For
// numeric and alpha the cursor is already the column.
int MenuEditor::Column(const MenuItem& item) const
{
    if (item.type != MenuItemType::Ip) return cursor_;
    const int digits = item.v6 ? kV6Digits : kV4Digits;
    return cursor_ + cursor_ / digits;  // the separators before it
}

// Only alpha can be refused, when shorter than minLength, since numbers and addresses are always
// kept within their ranges.
bool MenuEditor::Acceptable(const MenuItem& item) const
{
    return item.type != MenuItemType::Alpha || static_cast<int>(text_.size()) >= item.minLength;
}

// The number goes back in plain decimal without padding or '+', the address in IpText's compact
// form, and the text unmasked.
std::string MenuEditor::Value(const MenuItem& item) const
{
    switch (item.type) {
    case MenuItemType::Numeric: return std::to_string(number_);
    case MenuItemType::Alpha: return text_;
    case MenuItemType::Ip: return IpText(ip_, item.v6);
    default: return std::string();
    }
}

}  // namespace lumora::server
