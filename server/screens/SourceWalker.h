// Walking a TOML file's text a code point at a time, keeping the line and
// column as toml++ counts them.
#pragma once

#include <cstddef>
#include <string_view>

namespace lumora::server::screens {

// A place in a file's text as toml++ counts it: line and column from 1, a
// column per code point, a UTF-8 byte order mark not counted.
struct SourcePosition {
    size_t line = 1;
    size_t column = 1;
};

// TOML's blanks: spaces, tabs and line breaks.
inline bool IsTomlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

class SourceWalker {
public:
    explicit SourceWalker(std::string_view text) : text_(text)
    {
        if (text_.starts_with(kByteOrderMark)) at_ = kByteOrderMark.size();
    }

    bool AtEnd() const { return at_ >= text_.size(); }
    // The byte `ahead` bytes on, or '\0' past the end.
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

    // Moves on by `codePoints` code points; a line break starts a new line.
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

    // Moves to `position`, or to the end of its line (or of the text) when
    // the line is shorter.
    void MoveTo(SourcePosition position)
    {
        while (!AtEnd() && position_.line < position.line) Step();
        while (!AtEnd() && position_.column < position.column && Peek() != '\n') Step();
    }

private:
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

    std::string_view text_;
    size_t at_ = 0;
    SourcePosition position_;
};

}  // namespace lumora::server::screens
