// Laying out a row template on a display: values padded or cut to their
// widths, the bar over the cells the text leaves free, big digits centred.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "model/Model.h"
#include "render/BigDigits.h"
#include "screens/DisplayText.h"
#include "screens/Template.h"

namespace lumora::server::screens {

namespace {

// An unknown value shows as dashes: as many as its width, or this many.
constexpr char kDash = '-';
constexpr int kUnknownCells = 2;
constexpr double kWholePercent = 100;
// Larger displays than this are taken as this large: nothing that large shows.
constexpr int kMaxSide = 1 << 16;

const sources::Reading kUnknown{};

const sources::Reading& ReadingAt(std::span<const sources::Reading> readings, size_t request)
{
    return request < readings.size() ? readings[request] : kUnknown;
}

// A value's cells: its text, padded or cut to `width` (0: as long as it is),
// numbers right-aligned and text left-aligned.
std::string ValueCells(const sources::Reading& reading, int width)
{
    if (!reading.known) return std::string(static_cast<size_t>(width > 0 ? width : kUnknownCells), kDash);
    std::string cells = DisplayText(reading.text);
    if (width == 0) return cells;
    const auto wanted = static_cast<size_t>(width);
    if (cells.size() > wanted)
        cells.resize(wanted);
    else if (reading.number)
        cells.insert(0, wanted - cells.size(), ' ');
    else
        cells.append(wanted - cells.size(), ' ');
    return cells;
}

// The lit pixels of a bar `cells` cells long, rounded to the nearest; none
// where the value is unknown or has no percent.
std::optional<int> BarPixels(const sources::Reading& reading, int cells)
{
    if (!reading.known || !(reading.percent >= 0)) return std::nullopt;
    const double percent = std::min(reading.percent, kWholePercent);
    return static_cast<int>(std::lround(percent * cells * kCellWidth / kWholePercent));
}

// Text from `column` on, cut at the display's width.
void AddText(std::vector<Piece>& pieces, size_t column, std::string_view text, int width)
{
    const auto cells = static_cast<size_t>(width);
    if (text.empty() || column >= cells) return;
    Piece piece;
    piece.column = static_cast<int>(column);
    piece.text = text.substr(0, cells - column);
    pieces.push_back(std::move(piece));
}

}  // namespace

std::vector<Piece> Template::Layout(int width, int height, std::span<const sources::Reading> readings) const
{
    width = std::min(width, kMaxSide);
    height = std::min(height, kMaxSide);
    if (width <= 0 || height <= 0) return {};
    switch (form_) {
    case Form::Title: {
        Piece title;
        title.kind = Piece::Kind::Title;
        title.text = title_;
        return {title};
    }
    case Form::Big: return BigLayout(width, height, readings);
    case Form::Row: break;
    }
    return RowLayout(width, readings);
}

// The text before the bar from the left, the text after it at the right end,
// the bar between them; without a bar the text from the left.
std::vector<Piece> Template::RowLayout(int width, std::span<const sources::Reading> readings) const
{
    std::string before;
    std::string after;
    const Part* bar = nullptr;
    for (const Part& part : parts_) {
        std::string& text = bar ? after : before;
        switch (part.kind) {
        case Part::Kind::Text: text += part.text; break;
        case Part::Kind::Value: text += ValueCells(ReadingAt(readings, part.request), part.width); break;
        case Part::Kind::Bar: bar = &part; break;
        }
    }
    std::vector<Piece> pieces;
    if (!bar) {
        AddText(pieces, 0, before, width);
        return pieces;
    }
    const size_t used = before.size() + after.size();
    const int cells = used < static_cast<size_t>(width) ? width - static_cast<int>(used) : 0;
    const std::optional<int> pixels = BarPixels(ReadingAt(readings, bar->request), cells);
    if (!pixels || cells == 0) {
        AddText(pieces, 0, before + std::string(static_cast<size_t>(cells), kDash) + after, width);
        return pieces;
    }
    AddText(pieces, 0, before, width);
    Piece piece;
    piece.kind = Piece::Kind::Bar;
    piece.column = static_cast<int>(before.size());
    piece.cells = cells;
    piece.pixels = *pixels;
    pieces.push_back(piece);
    AddText(pieces, before.size() + static_cast<size_t>(cells), after, width);
    return pieces;
}

// The value's digits and colons side by side, as the num widget draws them,
// centred; any other character leaves a gap as wide as a digit. A digit that
// would not fit whole is left out. An unknown value shows its dashes, centred
// on the top row.
std::vector<Piece> Template::BigLayout(int width, int height, std::span<const sources::Reading> readings) const
{
    const sources::Reading& reading = ReadingAt(readings, parts_.front().request);
    std::vector<Piece> pieces;
    if (!reading.known) {
        AddText(pieces, static_cast<size_t>(std::max(0, (width - kUnknownCells) / 2)), ValueCells(reading, 0), width);
        return pieces;
    }
    // On one row the num widget shows the plain character in one cell.
    const bool plain = BigDigitHeight(height) == 1;
    const std::string text = DisplayText(reading.text);
    const auto digitAt = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        return c == ':' ? kColonDigit : -1;
    };
    const auto cellsOf = [plain](int digit) { return plain ? 1 : BigDigitWidth(digit < 0 ? 0 : digit); };
    int64_t total = 0;
    for (char c : text) total += cellsOf(digitAt(c));
    int64_t column = std::max<int64_t>(0, (width - total) / 2);
    for (char c : text) {
        const int digit = digitAt(c);
        const int cells = cellsOf(digit);
        if (column + cells > width) break;
        if (digit >= 0) {
            Piece piece;
            piece.kind = Piece::Kind::Digit;
            piece.column = static_cast<int>(column);
            piece.digit = digit;
            pieces.push_back(piece);
        }
        column += cells;
    }
    return pieces;
}

}  // namespace lumora::server::screens
