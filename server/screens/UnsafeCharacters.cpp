#include "screens/UnsafeCharacters.h"

namespace lumora::server::screens {

namespace {

constexpr std::string_view kBasicQuotes = R"(""")";
constexpr std::string_view kLiteralQuotes = "'''";

bool BeyondAscii(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// Whether a quote after `before` opens a string. In TOML one only opens
// after these.
bool OpensString(char before)
{
    return IsTomlBlank(before) || before == '=' || before == '[' || before == '{' || before == ',' || before == '.';
}

// A number or a date may start here: toml++ then reads on to the next of
// these, over quotes and all, to learn what kind it is.
bool StartsNumber(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-'; }
bool EndsValue(char c) { return IsTomlBlank(c) || c == ']' || c == '}' || c == ',' || c == '#'; }

}  // namespace

bool FindUnsafeCharacter(std::string_view text, SourcePosition& at, std::string& reason)
{
    enum class In { Outside, Comment, Basic, Literal, MultiLineBasic, MultiLineLiteral };
    In in = In::Outside;
    char before = '\n';   // the last character outside strings and comments
    bool number = false;  // in what toml++ may read as a number or a date
    const auto leave = [&](char last) {
        in = In::Outside;
        before = last;
    };
    SourceWalker walker(text);
    while (!walker.AtEnd()) {
        const char c = walker.Peek();
        switch (in) {
        case In::Outside:
            if (BeyondAscii(c)) {
                at = walker.Position();
                reason = "a character beyond ASCII outside quotes (only strings and comments may hold one)";
                return true;
            }
            if (number && !EndsValue(c)) {
                before = c;
                break;
            }
            number = false;
            if (OpensString(before) && (walker.StartsWith(kBasicQuotes) || walker.StartsWith(kLiteralQuotes))) {
                in = c == '"' ? In::MultiLineBasic : In::MultiLineLiteral;
                walker.Step(kBasicQuotes.size());
                continue;
            }
            if (c == '#') {
                in = In::Comment;
            } else if ((c == '"' || c == '\'') && OpensString(before)) {
                in = c == '"' ? In::Basic : In::Literal;
            } else {
                number = StartsNumber(c);
                before = c;
            }
            break;
        case In::Comment:
            if (c == '\n') leave(c);
            break;
        case In::Basic:
            if (c == '\\')
                walker.Step();  // and the character it escapes, below
            else if (c == '"' || c == '\n')
                leave(c);
            break;
        case In::Literal:
            if (c == '\'' || c == '\n') leave(c);
            break;
        case In::MultiLineBasic:
        case In::MultiLineLiteral: {
            const std::string_view quotes = in == In::MultiLineBasic ? kBasicQuotes : kLiteralQuotes;
            if (walker.StartsWith(quotes)) {
                // Up to two quotes of the string's own may stand before its
                // closing three.
                while (walker.Peek() == quotes[0]) walker.Step();
                leave(quotes[0]);
                continue;
            }
            if (in == In::MultiLineLiteral || c != '\\') break;
            walker.Step();
            const bool lineEnding = IsTomlBlank(walker.Peek());
            while (!walker.AtEnd() && IsTomlBlank(walker.Peek())) walker.Step();
            if (BeyondAscii(walker.Peek())) {
                at = walker.Position();
                reason = "a character beyond ASCII just after a backslash: write it as \\uXXXX";
                return true;
            }
            if (lineEnding) continue;
            break;  // past the escaped character, below
        }
        }
        walker.Step();
    }
    return false;
}

}  // namespace lumora::server::screens
