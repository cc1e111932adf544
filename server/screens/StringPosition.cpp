#include "screens/StringPosition.h"

#include <cstdint>
#include <string>

namespace lumora::server::screens {

namespace {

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

}  // namespace

SourcePosition PositionInString(std::string_view source, SourcePosition start, size_t offset)
{
    SourceWalker walker(source);
    walker.MoveTo(start);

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
            } else if (multiLine && IsTomlBlank(escape)) {
                // A line-ending backslash: it and the blanks after it give
                // nothing.
                walker.Step();
                while (!walker.AtEnd() && IsTomlBlank(walker.Peek())) walker.Step();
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
