// One row of a screen in the screens file: text with placeholders for the
// machine's values, read once and laid out on a display of any size with the
// values as they read now.
//
// Syntax (in the row's text, after TOML has read its escapes):
//   {NAME ARG:W}        a value, padded or cut to W cells (1-256): numbers
//                       right-aligned, text left-aligned. Without :W, the
//                       value's own length. The width is a ':' and digits at
//                       the very end of the placeholder, outside quotes
//                       ({time "%H:00"} is a format ending in digits).
//   {exec "df -h /" every 30}
//                       words part at spaces and tabs; double quotes keep
//                       spaces in a word, with \" and \\ inside them (no other
//                       backslash); exec's "every N" in seconds (a quoted
//                       "every" is an argument).
//   {bar VALUE}         a bar of a 0-100 value over the cells the rest of the
//                       row leaves free; the text after it stands at the row's
//                       right end. One a row.
//   {title TEXT}        the screen's title: the first row, alone on it. Its
//                       words are joined by one space; quote them to keep
//                       more.
//   {big VALUE}         the value's digits and colons in big digits, centred;
//                       the screen's only row, alone on it. Any other
//                       character leaves a gap as wide as a digit; a digit
//                       that would not fit whole is left out.
//   {{ and }}           literal braces; a lone } is an error.
// Spaces around a title or big placeholder are allowed. An unknown value
// shows as dashes (W of them; 2 without a width), unknown big digits as 2
// dashes in the middle of the top row, a bar of an unknown value or of one
// with no percent as dashes over its cells. Text and values show as display
// bytes (DisplayText.h).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Values.h"

namespace lumora::server::screens {

// What one row shows, left to right.
struct Piece {
    enum class Kind { Text, Bar, Title, Digit };
    Kind kind = Kind::Text;
    int column = 0;    // 0-based cell where it starts
    std::string text;  // Text: its bytes, one a cell; Title: the title
    int cells = 0;     // Bar: the cells it spans
    int pixels = 0;    // Bar: lit pixels from the left, 0..cells*5
    int digit = 0;     // Digit: 0-9, or 10 for a colon

    bool operator==(const Piece&) const = default;
};

class Template {
public:
    // Parses a row; on failure false, with the reason and the 0-based byte
    // offset in the row where it went wrong. `out` is changed only on success.
    static bool Parse(std::string_view row, Template& out, std::string& error, size_t& offset);

    // The values it uses, in the order Layout takes their readings.
    const std::vector<sources::Request>& Requests() const { return requests_; }
    // A title row, which belongs on a screen's first row.
    bool IsTitle() const { return form_ == Form::Title; }
    // A big-digit row, which fills its screen.
    bool IsBig() const { return form_ == Form::Big; }

    // What it shows on a display width x height, given the readings of
    // Requests() in the same order (a missing reading counts as unknown).
    // Big digits stand on the top row and reach down BigDigitHeight(height)
    // rows.
    std::vector<Piece> Layout(int width, int height, std::span<const sources::Reading> readings) const;

private:
    enum class Form { Row, Title, Big };
    // A part of a row: literal text (display bytes), a value in `width` cells
    // (0: its own length), or the bar; values and the bar name their request.
    struct Part {
        enum class Kind { Text, Value, Bar };
        Kind kind = Kind::Text;
        std::string text;
        int width = 0;
        size_t request = 0;
    };

    std::vector<Piece> RowLayout(int width, std::span<const sources::Reading> readings) const;
    std::vector<Piece> BigLayout(int width, int height, std::span<const sources::Reading> readings) const;

    Form form_ = Form::Row;
    std::vector<Part> parts_;  // Row: left to right; Big: the one value
    std::string title_;        // Title: the title, display bytes
    std::vector<sources::Request> requests_;
};

}  // namespace lumora::server::screens
