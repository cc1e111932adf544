/*
 * Turns the option words of menu_add_item and menu_set_item into MenuItemSettings and checks the
 * result. ReadMenuOptions walks the words as name and value pairs. It accepts the four common
 * options for every type, and otherwise only those that OwnOptions lists for the item's type. It
 * reads each value through ReadText, ReadBool, ReadTarget or ReadOwnOption. Each value is checked
 * alone as it is read. CheckMenuSettings then checks what only the finished set can show, so
 * callers run the two in that order.
 */
#include "protocol/MenuOptions.h"

#include "protocol/Arguments.h"
#include "protocol/Limits.h"
#include "menu/MenuEditor.h"

namespace lumora::server {

namespace {

struct TypeName {
    std::string_view name;
    MenuItemType type;
};

// The one table that both ReadMenuItemType and MenuItemTypeName search.
constexpr TypeName kTypes[] = {
    {"action", MenuItemType::Action}, {"checkbox", MenuItemType::Checkbox}, {"ring", MenuItemType::Ring},
    {"slider", MenuItemType::Slider}, {"numeric", MenuItemType::Numeric},   {"alpha", MenuItemType::Alpha},
    {"ip", MenuItemType::Ip},         {"menu", MenuItemType::Menu},
};

// The options each type takes besides -text, -is_hidden, -next and -prev.
std::string_view OwnOptions(MenuItemType type)
{
    // Dashed names separated by single spaces. The same string serves Takes and the list shown in
    // a refusal.
    switch (type) {
    case MenuItemType::Action: return "-menu_result";
    case MenuItemType::Checkbox: return "-value -allow_gray";
    case MenuItemType::Ring: return "-value -strings";
    case MenuItemType::Slider: return "-value -mintext -maxtext -minvalue -maxvalue -stepsize";
    case MenuItemType::Numeric: return "-value -minvalue -maxvalue";
    case MenuItemType::Alpha:
        return "-value -password_char -minlength -maxlength -allow_caps -allow_noncaps -allow_numbers "
               "-allowed_extra";
    case MenuItemType::Ip: return "-value -v6";
    case MenuItemType::Menu: return "-parent";
    }
    return "";
}

bool Takes(MenuItemType type, std::string_view option)
{
    const std::string_view own = OwnOptions(type);
    // Walks the words between spaces, and the substr skips each word's dash. For "-value -v6" it
    // compares "value" (positions 1 to 5), then "v6". For an empty list the loop never runs.
    for (size_t at = 0; at < own.size();) {
        size_t end = own.find(' ', at);
        if (end == std::string_view::npos) end = own.size();
        if (own.substr(at + 1, end - at - 1) == option) return true;
        at = end + 1;
    }
    return false;
}

// The option's name as the client writes it.
std::string Dashed(std::string_view option)
{
    std::string name(1, '-');
    name.append(option);
    return name;
}

bool ReadBool(std::string_view option, const std::string& word, bool& value, std::string& why)
{
    // Only the exact lowercase words are accepted.
    if (word == "true") {
        value = true;
    } else if (word == "false") {
        value = false;
    } else {
        why = Dashed(option) + " is true or false, not " + Quoted(word);
        return false;
    }
    return true;
}

bool ReadText(std::string_view option, const std::string& word, std::string& text, std::string& why)
{
    // Limited to kMaxNameLength, not kMaxTextLength.
    if (word.size() > kMaxNameLength) {
        why = Dashed(option) + " is at most " + std::to_string(kMaxNameLength) + " bytes";
        return false;
    }
    text = word;
    return true;
}

// An id for -next or -prev: an item's, or a place. The item need not be
// there yet (a client may name the items of a sequence before it adds them);
// a target that is not there when the person gets to it leaves them where
// they are.
bool ReadTarget(std::string_view option, const std::string& word, std::string& target, std::string& why)
{
    // Only the shape of the id is checked. The special targets pass too, because they are
    // themselves valid ids.
    if (!IsValidId(word)) {
        why = Dashed(option) + " names an item or _close_, _quit_, _none_, not " + Quoted(word);
        return false;
    }
    target = word;
    return true;
}

bool ReadNumber(std::string_view option, const std::string& word, int& value, std::string& why)
{
    const std::string what = Dashed(option);
    // what outlives the call, so its c_str stays valid while ReadInt may put it into why.
    return ReadInt(word, -kMaxMenuNumber, kMaxMenuNumber, what.c_str(), value, why);
}

// The ring's strings, separated by tabs; none for an empty word.
std::vector<std::string> SplitStrings(const std::string& word)
{
    std::vector<std::string> strings;
    // An empty word gives no strings rather than one empty string. "a\tb" gives two strings, "a\t"
    // gives "a" and "", and "a\t\tb" gives three with an empty middle one.
    if (word.empty()) return strings;
    size_t at = 0;
    for (;;) {
        const size_t tab = word.find('\t', at);
        strings.push_back(word.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) return strings;
        at = tab + 1;
    }
}

bool ReadOwnOption(MenuItemType type, std::string_view option, const std::string& word, MenuItemSettings& s,
                   std::optional<std::string>& parent, std::string& why)
{
    // The option is already known to be one of the type's own, so each case only tells its few
    // options apart.
    switch (type) {
    // Action's only option is -menu_result, so option is not looked at here.
    case MenuItemType::Action:
        // A shorthand for -next: the place the person goes once it is chosen.
        if (word == "none") {
            s.next = kNoneTarget;
        } else if (word == "close") {
            s.next = kCloseTarget;
        } else if (word == "quit") {
            s.next = kQuitTarget;
        } else {
            why = "-menu_result is none, close or quit, not " + Quoted(word);
            return false;
        }
        return true;
    case MenuItemType::Checkbox:
        if (option == "allow_gray") return ReadBool(option, word, s.allowGray, why);
        // Any checkbox option other than -allow_gray is -value.
        if (word == "off") {
            s.value = static_cast<int>(Check::Off);
        } else if (word == "on") {
            s.value = static_cast<int>(Check::On);
        } else if (word == "gray") {
            s.value = static_cast<int>(Check::Gray);
        } else {
            why = "a checkbox's -value is off, on or gray, not " + Quoted(word);
            return false;
        }
        return true;
    case MenuItemType::Ring:
        if (option == "strings") {
            std::vector<std::string> strings = SplitStrings(word);
            if (strings.size() > kMaxRingStrings) {
                why = "a ring has at most " + std::to_string(kMaxRingStrings) + " strings";
                return false;
            }
            for (const std::string& string : strings) {
                if (string.size() > kMaxTextLength) {
                    why = "a ring's string is at most " + std::to_string(kMaxTextLength) + " bytes";
                    return false;
                }
            }
            s.strings.swap(strings);
            return true;
        }
        // The index is bounded only by kMaxRingStrings here. Whether it names an actual string is
        // checked once -strings may have been read too.
        return ReadInt(word, 0, static_cast<int>(kMaxRingStrings) - 1, "a ring's -value (an index)", s.value, why);
    case MenuItemType::Slider:
        if (option == "mintext") return ReadText(option, word, s.minText, why);
        if (option == "maxtext") return ReadText(option, word, s.maxText, why);
        // A step of at least 1.
        if (option == "stepsize") return ReadInt(word, 1, kMaxMenuNumber, "-stepsize", s.step, why);
        // The slider's remaining options are the same as the numeric item's.
        [[fallthrough]];
    case MenuItemType::Numeric:
        if (option == "minvalue") return ReadNumber(option, word, s.minValue, why);
        if (option == "maxvalue") return ReadNumber(option, word, s.maxValue, why);
        // What is left at this point is -value.
        return ReadNumber(option, word, s.value, why);
    case MenuItemType::Alpha:
        // The value, and what the person may type into it, go back to the
        // client in a menuevent line.
        if ((option == "value" || option == "allowed_extra") && HasControlCharacter(word)) {
            why = Dashed(option) + " holds no control characters (a tab, a line end), not " + Quoted(word);
            return false;
        }
        if (option == "value") {
            // A value longer than kMaxAlphaLength is refused here, before its length is compared
            // with -maxlength.
            if (word.size() > static_cast<size_t>(kMaxAlphaLength)) {
                why = "an alpha value is at most " + std::to_string(kMaxAlphaLength) + " bytes";
                return false;
            }
            s.textValue = word;
            return true;
        }
        if (option == "password_char") {
            // An empty word means no password character.
            if (word.size() > 1) {
                why = "-password_char is one character, or none, not " + Quoted(word);
                return false;
            }
            s.passwordChar = word;
            return true;
        }
        if (option == "minlength") return ReadInt(word, 0, kMaxAlphaLength, "-minlength", s.minLength, why);
        if (option == "maxlength") return ReadInt(word, 1, kMaxAlphaLength, "-maxlength", s.maxLength, why);
        if (option == "allow_caps") return ReadBool(option, word, s.allowCaps, why);
        if (option == "allow_noncaps") return ReadBool(option, word, s.allowNoncaps, why);
        if (option == "allow_numbers") return ReadBool(option, word, s.allowNumbers, why);
        // The only option left is -allowed_extra.
        return ReadText(option, word, s.allowedExtra, why);
    case MenuItemType::Ip:
        if (option == "v6") return ReadBool(option, word, s.v6, why);
        if (word.size() > kMaxNameLength) {
            why = "that is no address";
            return false;
        }
        // Stored unparsed, because -v6 may come after -value and decides how the address is read.
        s.textValue = word;  // checked with -v6 once every option is read
        return true;
    // Stored for the caller to resolve, since only the caller can look up the client's menus.
    case MenuItemType::Menu: parent = word; return true;
    }
    return false;
}

}  // namespace

bool ReadMenuItemType(std::string_view word, MenuItemType& type)
{
    for (const TypeName& entry : kTypes) {
        if (entry.name == word) {
            type = entry.type;
            return true;
        }
    }
    return false;
}

const char* MenuItemTypeName(MenuItemType type)
{
    for (const TypeName& entry : kTypes)
        if (entry.type == type) return entry.name.data();
    // An empty string for a type that is not in kTypes.
    return "";
}

bool IsSpecialMenuId(std::string_view id)
{
    return id == kCloseTarget || id == kQuitTarget || id == kNoneTarget || id == kServerMainId;
}

bool ReadMenuOptions(MenuItemType type, std::span<const std::string> words, MenuItemSettings& s,
                     std::optional<std::string>& parent, std::string& why)
{
    for (size_t i = 0; i < words.size(); i += 2) {
        const std::string& name = words[i];
        // A name needs a dash and at least one more character, so "-" alone and words without a
        // dash are refused.
        if (name.size() < 2 || name[0] != '-') {
            why = "expected an option (-text, -value ...), not " + Quoted(name);
            return false;
        }
        const std::string_view option = std::string_view(name).substr(1);
        const bool common = option == "text" || option == "is_hidden" || option == "next" || option == "prev";
        // The option is checked against the type before its value is looked for, so an unknown
        // last word is reported as unknown rather than as lacking a value.
        if (!common && !Takes(type, option)) {
            why = std::string("a ") + MenuItemTypeName(type) + " item has no option " + Quoted(name) +
                  " (-text -is_hidden -next -prev " + std::string(OwnOptions(type)) + ")";
            return false;
        }
        // For example, a trailing "-text" with nothing after it.
        if (i + 1 == words.size()) {
            why = Quoted(name) + " needs a value";
            return false;
        }
        const std::string& word = words[i + 1];
        bool read = false;
        if (option == "text") {
            read = ReadText(option, word, s.text, why);
        } else if (option == "is_hidden") {
            read = ReadBool(option, word, s.hidden, why);
        } else if (option == "next") {
            read = ReadTarget(option, word, s.next, why);
        } else if (option == "prev") {
            read = ReadTarget(option, word, s.prev, why);
        } else {
            read = ReadOwnOption(type, option, word, s, parent, why);
        }
        // Stops at the first bad option. s may already hold the earlier values by then, but the
        // callers return without using it.
        if (!read) return false;
    }
    return true;
}

bool CheckMenuSettings(MenuItemType type, const MenuItemSettings& s, std::string& why)
{
    switch (type) {
    case MenuItemType::Checkbox:
        // Gray is allowed only with -allow_gray true.
        if (s.value == static_cast<int>(Check::Gray) && !s.allowGray) {
            why = "the checkbox is gray but does not allow gray (-allow_gray true)";
            return false;
        }
        return true;
    case MenuItemType::Ring: {
        const int count = static_cast<int>(s.strings.size());
        // An index of 0 always passes, even for a ring with no strings. With 3 strings the index
        // may be 0 to 2, and 3 is refused.
        if (s.value != 0 && s.value >= count) {
            why = "the ring's -value " + std::to_string(s.value) + " is not the index of one of its " +
                  std::to_string(count) + " strings";
            return false;
        }
        return true;
    }
    case MenuItemType::Slider:
    case MenuItemType::Numeric:
        // Checked only after every option is read, so "-value 50 -maxvalue 100" passes in either
        // order.
        if (s.minValue > s.maxValue) {
            why = "-minvalue " + std::to_string(s.minValue) + " is above -maxvalue " + std::to_string(s.maxValue);
            return false;
        }
        if (s.value < s.minValue || s.value > s.maxValue) {
            why = "the value " + std::to_string(s.value) + " is outside " + std::to_string(s.minValue) + " to " +
                  std::to_string(s.maxValue);
            return false;
        }
        return true;
    case MenuItemType::Alpha:
        if (s.minLength > s.maxLength) {
            why = "-minlength " + std::to_string(s.minLength) + " is above -maxlength " + std::to_string(s.maxLength);
            return false;
        }
        // The value's length in bytes must also fit -maxlength.
        if (static_cast<int>(s.textValue.size()) > s.maxLength) {
            why = "the value is longer than -maxlength " + std::to_string(s.maxLength);
            return false;
        }
        return true;
    case MenuItemType::Ip: {
        IpParts parts{};
        // ReadIp parses the address according to v6. The parsed parts are thrown away; only
        // success counts.
        if (!ReadIp(s.textValue, s.v6, parts)) {
            why = Quoted(s.textValue) + " is no " + (s.v6 ? "IPv6" : "IPv4") + " address";
            return false;
        }
        return true;
    }
    // These types have no relation between options to check.
    case MenuItemType::Action:
    case MenuItemType::Menu: return true;
    }
    return true;
}

}  // namespace lumora::server
