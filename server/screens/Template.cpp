// Reading a row template: literal text, placeholders and their words, the
// width suffix, and the rules of the row's shape.
#include "screens/Template.h"

#include <optional>
#include <utility>

#include "screens/DisplayText.h"

namespace lumora::server::screens {

namespace {

constexpr int kMaxWidth = 256;
// The most digits read of a width or of every's seconds; more are too many
// whatever they say.
constexpr size_t kMaxDigits = 7;
constexpr std::string_view kEvery = "every";

// A word of a placeholder: its text with the quotes taken off, where it
// starts in the row, and whether any of it was quoted (a quoted word is never
// a keyword).
struct Word {
    std::string text;
    size_t offset = 0;
    bool quoted = false;
};

struct Failure {
    std::string reason;
    size_t offset = 0;
};

// A placeholder as written: its words, where it starts and ends, its width
// (0: none) and where that is written.
struct Placeholder {
    std::vector<Word> words;
    size_t offset = 0;  // the '{'
    size_t end = 0;     // just past the '}'
    int width = 0;
    size_t widthOffset = 0;
};

// What a row holds, in order.
struct Item {
    enum class Kind { Text, Value, Bar, Title, Big };
    Kind kind = Kind::Text;
    size_t offset = 0;         // where it starts; Text: its first character that is not a space
    bool blank = true;         // Text: spaces only
    std::string text;          // Text: as written; Title: the title
    sources::Request request;  // Value, Bar, Big
    int width = 0;             // Value: 0 for its own length
};

struct Widget {
    std::string_view name;
    Item::Kind kind;
};

constexpr Widget kWidgets[] = {{"bar", Item::Kind::Bar}, {"title", Item::Kind::Title}, {"big", Item::Kind::Big}};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A whole number of at most kMaxDigits digits.
std::optional<int> Number(std::string_view digits)
{
    if (digits.empty() || digits.size() > kMaxDigits) return std::nullopt;
    int value = 0;
    for (char c : digits) {
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Takes a width suffix (':' and digits at the very end, after the last
// quote) off the placeholder's last word.
bool TakeWidth(std::string_view row, size_t afterLastQuote, size_t close, Placeholder& placeholder, Failure& failure)
{
    size_t digits = close;
    while (digits > afterLastQuote && IsDigit(row[digits - 1])) --digits;
    if (digits == close || digits == afterLastQuote || row[digits - 1] != ':') return true;
    // The colon and the digits are unquoted word characters with no space
    // between them and the end: the tail of the last word.
    const size_t colon = digits - 1;
    Word& last = placeholder.words.back();
    last.text.resize(last.text.size() - (close - colon));
    if (last.text.empty() && !last.quoted) placeholder.words.pop_back();
    const std::string_view written = row.substr(digits, close - digits);
    const std::optional<int> width = Number(written);
    if (!width || *width < 1 || *width > kMaxWidth) {
        failure = {"bad width \"" + std::string(written) + "\": 1 to 256 cells", colon};
        return false;
    }
    placeholder.width = *width;
    placeholder.widthOffset = colon;
    return true;
}

// Reads the placeholder whose '{' is at `open`: words at spaces and tabs,
// double quotes around spaces (with \" and \\ inside them), up to the first
// '}' outside quotes.
bool ReadPlaceholder(std::string_view row, size_t open, Placeholder& placeholder, Failure& failure)
{
    placeholder = {};
    placeholder.offset = open;
    std::optional<Word> word;
    std::optional<size_t> quote;  // where the open quote is
    size_t afterLastQuote = open + 1;
    const auto endWord = [&] {
        if (word) placeholder.words.push_back(std::move(*word));
        word.reset();
    };
    const auto wordAt = [&](size_t at) -> Word& {
        if (!word) word = Word{{}, at, false};
        return *word;
    };
    for (size_t i = open + 1;; ++i) {
        if (i >= row.size()) {
            failure = quote ? Failure{"unterminated quote", *quote} : Failure{"unterminated placeholder", open};
            return false;
        }
        const char c = row[i];
        if (quote) {
            if (c == '"') {
                quote.reset();
                afterLastQuote = i + 1;
            } else if (c != '\\') {
                word->text += c;
            } else if (i + 1 < row.size() && (row[i + 1] == '"' || row[i + 1] == '\\')) {
                word->text += row[++i];
            } else if (i + 1 < row.size()) {
                failure = {"bad escape in quotes: only \\\" and \\\\", i};
                return false;
            }
            continue;
        }
        switch (c) {
        case '}':
            endWord();
            placeholder.end = i + 1;
            return TakeWidth(row, afterLastQuote, i, placeholder, failure);
        case '{': failure = {"unterminated placeholder", open}; return false;
        case ' ':
        case '\t': endWord(); break;
        case '"':
            wordAt(i).quoted = true;
            quote = i;
            break;
        default: wordAt(i).text += c; break;
        }
    }
}

// Whether `name` is a value at all. Every value takes no argument, or takes
// a path, a command or a format, so Check accepts each with one of these.
bool IsValueName(const std::string& name)
{
    return sources::Check({name, ""}).empty() || sources::Check({name, "/"}).empty();
}

bool IsEvery(const Word& word) { return !word.quoted && word.text == kEvery; }

// A value and its argument: NAME [ARG] [every N].
bool ReadValue(std::span<const Word> words, sources::Request& request, Failure& failure)
{
    request = {};
    request.name = words[0].text;
    if (!IsValueName(request.name)) {
        // "{bars cpu}" is a misspelt widget rather than a value.
        if (words.size() > 1 && IsValueName(words[1].text))
            failure = {"unknown widget \"" + request.name + "\"", words[0].offset};
        else
            failure = {sources::Check(request), words[0].offset};
        return false;
    }
    size_t next = 1;
    const Word* argument = nullptr;
    const Word* every = nullptr;
    if (next < words.size() && !IsEvery(words[next])) {
        argument = &words[next++];
        request.arg = argument->text;
    }
    if (next < words.size() && IsEvery(words[next])) {
        every = &words[next++];
        const std::optional<int> seconds = next < words.size() ? Number(words[next].text) : std::nullopt;
        if (!seconds || *seconds == 0) {
            failure = {"every needs a whole number of seconds, 1 or more", every->offset};
            return false;
        }
        request.every = *seconds;
        ++next;
    }
    if (next < words.size()) {
        failure = {"too many words: an argument that holds spaces goes in double quotes", words[next].offset};
        return false;
    }
    std::string reason = sources::Check(request);
    if (reason.empty()) return true;
    size_t at = words[0].offset;
    if (every && sources::Check({request.name, request.arg}).empty())
        at = every->offset;
    else if (argument)
        at = argument->offset;
    failure = {std::move(reason), at};
    return false;
}

bool ReadItem(const Placeholder& placeholder, Item& item, Failure& failure)
{
    item = {};
    item.offset = placeholder.offset;
    if (placeholder.words.empty()) {
        failure = {"empty placeholder", placeholder.offset};
        return false;
    }
    const std::span<const Word> words = placeholder.words;
    const Word& first = words[0];
    const Widget* widget = nullptr;
    for (const Widget& known : kWidgets)
        if (!first.quoted && first.text == known.name) widget = &known;
    if (!widget) {
        item.kind = Item::Kind::Value;
        item.width = placeholder.width;
        return ReadValue(words, item.request, failure);
    }
    item.kind = widget->kind;
    if (placeholder.width != 0) {
        failure = {first.text + " takes no width", placeholder.widthOffset};
        return false;
    }
    if (item.kind != Item::Kind::Title) {
        if (words.size() < 2) {
            failure = {first.text + " needs a value", placeholder.offset};
            return false;
        }
        return ReadValue(words.subspan(1), item.request, failure);
    }
    for (const Word& word : words.subspan(1)) item.text += (item.text.empty() ? "" : " ") + word.text;
    if (item.text.empty()) {
        failure = {"title needs text", placeholder.offset};
        return false;
    }
    return true;
}

// The row's literal text and placeholders, in order.
bool ReadRow(std::string_view row, std::vector<Item>& items, Failure& failure)
{
    Item text;
    const auto endText = [&] {
        if (!text.text.empty()) items.push_back(std::move(text));
        text = {};
    };
    const auto addText = [&](size_t at, char c) {
        if (text.text.empty()) text.offset = at;
        if (c != ' ' && text.blank) {
            text.offset = at;
            text.blank = false;
        }
        text.text += c;
    };
    size_t i = 0;
    while (i < row.size()) {
        const char c = row[i];
        if ((c == '{' || c == '}') && i + 1 < row.size() && row[i + 1] == c) {
            addText(i, c);
            i += 2;
        } else if (c == '}') {
            failure = {"a lone \"}\": write \"}}\" for a brace", i};
            return false;
        } else if (c == '{') {
            endText();
            Placeholder placeholder;
            Item item;
            if (!ReadPlaceholder(row, i, placeholder, failure) || !ReadItem(placeholder, item, failure)) return false;
            items.push_back(std::move(item));
            i = placeholder.end;
        } else {
            addText(i, c);
            ++i;
        }
    }
    endText();
    return true;
}

// A title or big digits stand alone on their row, spaces aside; a row has at
// most one bar.
bool CheckShape(std::span<const Item> items, Failure& failure)
{
    const Item* alone = nullptr;
    for (const Item& item : items)
        if (!alone && (item.kind == Item::Kind::Title || item.kind == Item::Kind::Big)) alone = &item;
    const Item* bar = nullptr;
    for (const Item& item : items) {
        if (alone && &item != alone && !(item.kind == Item::Kind::Text && item.blank)) {
            failure = {alone->kind == Item::Kind::Title ? "a title stands alone on its row"
                                                        : "big digits stand alone on their row",
                       item.offset};
            return false;
        }
        if (item.kind == Item::Kind::Bar) {
            if (bar) {
                failure = {"one bar a row", item.offset};
                return false;
            }
            bar = &item;
        }
    }
    return true;
}

}  // namespace

bool Template::Parse(std::string_view row, Template& out, std::string& error, size_t& offset)
{
    std::vector<Item> items;
    Failure failure;
    if (!ReadRow(row, items, failure) || !CheckShape(items, failure)) {
        error = std::move(failure.reason);
        offset = failure.offset;
        return false;
    }
    Template parsed;
    for (Item& item : items) {
        switch (item.kind) {
        case Item::Kind::Text: parsed.parts_.push_back({Part::Kind::Text, DisplayText(item.text)}); break;
        case Item::Kind::Value:
        case Item::Kind::Bar:
        case Item::Kind::Big:
            parsed.parts_.push_back({item.kind == Item::Kind::Bar ? Part::Kind::Bar : Part::Kind::Value,
                                     {},
                                     item.width,
                                     parsed.requests_.size()});
            parsed.requests_.push_back(std::move(item.request));
            if (item.kind == Item::Kind::Big) parsed.form_ = Form::Big;
            break;
        case Item::Kind::Title:
            parsed.form_ = Form::Title;
            parsed.title_ = DisplayText(item.text);
            break;
        }
    }
    // A title or big digits cover the spaces around them.
    if (parsed.form_ != Form::Row)
        std::erase_if(parsed.parts_, [](const Part& part) { return part.kind == Part::Kind::Text; });
    out = std::move(parsed);
    return true;
}

}  // namespace lumora::server::screens
