#include "screens/StringPosition.h"

#include <cstdint>
#include <string>

namespace lumora::server::screens {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Walks a text a code point at a time, keeping the line and column.
class Walker {
public:
    explicit Walker(std::string_view text) : text_(text)
    {
        if (text_.starts_with(kByteOrderMark)) at_ = kByteOrderMark.size();
    }

    bool AtEnd() const { return at_ >= text_.size(); }
    char Peek(size_t ahead = 0) const { return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0'; }
    bool StartsWith(std::string_view text) const { return text_.substr(at_).starts_with(text); }
    SourcePosition Position() const { return position_; }

    // The bytes of the code point here (a byte that starts none counts as one).
    size_t CodePointBytes() const
    {
        size_t bytes = 1;
        while (at_ + bytes < text_.size() && (static_cast<unsigned char>(text_[at_ + bytes]) & 0xC0) == 0x80) ++bytes;
        return bytes;
    }

    void Step(size_t codePoints = 1)
    {
        for (; codePoints > 0 && !AtEnd(); --codePoints) {
            if (text_[at_] == '\n') {
                ++position_.line;
                position_.column = 1;
            } else {
                ++position_.column;
            }
            at_ += CodePointBytes();
        }
    }

private:
    std::string_view text_;
    size_t at_ = 0;
    SourcePosition position_;
};

size_t Utf8Length(uint32_t codePoint)
{
    if (codePoint < 0x80) return 1;
    if (codePoint < 0x800) return 2;
    if (codePoint < 0x10000) return 3;
    return 4;
}

uint32_t Hex(std::string_view digits)
{
    uint32_t value = 0;
    for (char c : digits) {
        const uint32_t digit = c >= '0' && c <= '9'   ? static_cast<uint32_t>(c - '0')
                               : c >= 'a' && c <= 'f' ? static_cast<uint32_t>(c - 'a' + 10)
                               : c >= 'A' && c <= 'F' ? static_cast<uint32_t>(c - 'A' + 10)
                                                      : 0;
        value = value * 16 + digit;
    }
    return value;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

SourcePosition PositionInString(std::string_view source, SourcePosition start, size_t offset)
{
    Walker walker(source);
    while (!walker.AtEnd() && walker.Position().line < start.line) walker.Step();
    while (!walker.AtEnd() && walker.Position().column < start.column && walker.Peek() != '\n') walker.Step();

    const bool multiLine = walker.StartsWith(R"(""")") || walker.StartsWith("'''");
    const char quote = walker.Peek();
    if (quote != '"' && quote != '\'') return walker.Position();
    const bool escapes = quote == '"';
    walker.Step(multiLine ? 3 : 1);
    // A line break just after a multi-line string's opening quotes is not
    // part of it.
    if (multiLine && walker.Peek() == '\n') walker.Step();
    if (multiLine && walker.StartsWith("\r\n")) walker.Step(2);

    const std::string_view closing = escapes ? R"(""")" : "'''";
    size_t produced = 0;
    while (!walker.AtEnd()) {
        if (!multiLine && walker.Peek() == quote) break;
        // A multi-line string may end in up to two quotes of its own, just
        // before its closing three.
        if (multiLine && walker.StartsWith(closing) && !(walker.Peek(3) == quote)) break;
        size_t bytes = 1;    // of the value, from what is written here
        size_t written = 1;  // code points written
        if (escapes && walker.Peek() == '\\') {
            const char escape = walker.Peek(1);
            if (escape == 'u' || escape == 'U') {
                // \uXXXX or \UXXXXXXXX: ASCII digits, a code point each.
                written = escape == 'u' ? 6 : 10;
                std::string hex;
                for (size_t i = 2; i < written; ++i) hex += walker.Peek(i);
                bytes = Utf8Length(Hex(hex));
            } else if (multiLine && Blank(escape)) {
                // A line-ending backslash: it and the blanks after it give
                // nothing.
                walker.Step();
                while (!walker.AtEnd() && Blank(walker.Peek())) walker.Step();
                continue;
            } else {
                written = 2;
            }
        } else if (multiLine && walker.StartsWith("\r\n")) {
            written = 2;
        } else {
            bytes = walker.CodePointBytes();
        }
        if (produced + bytes > offset) break;
        produced += bytes;
        walker.Step(written);
    }
    return walker.Position();
}

}  // namespace lumora::server::screens
