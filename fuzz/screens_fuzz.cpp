// The screens file's reader and its row templates on any bytes: a whole file,
// or one row written into a file of one screen. A refusal is one line that
// names the place (for a row, the very column where the reason's text was
// written); what is read lays out on displays of several sizes, with any
// readings, into pieces that stay inside the display and do not overlap.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/BigDigits.h"
#include "screens/ScreensFile.h"
#include "screens/Template.h"

namespace {

using lumora::server::screens::ParseScreensText;
using lumora::server::screens::Piece;
using lumora::server::screens::ScreensFile;
using lumora::server::screens::Template;
using lumora::sources::Reading;

void Check(bool condition)
{
    if (!condition) std::abort();
}

constexpr int kCellPixels = 5;
constexpr int kColon = 10;
const int kSizes[][2] = {{20, 4}, {16, 2}, {40, 4}, {20, 1}};

bool Shown(char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F; }

void CheckLayout(const Template& row, int width, int height, const std::vector<Reading>& readings)
{
    const std::vector<Piece> pieces = row.Layout(width, height, readings);
    int end = 0;  // where the last piece ended: pieces go left to right
    for (const Piece& piece : pieces) {
        Check(piece.column >= 0);
        switch (piece.kind) {
        case Piece::Kind::Text:
            Check(!piece.text.empty() && piece.column + static_cast<int>(piece.text.size()) <= width);
            for (char c : piece.text) Check(Shown(c));
            Check(piece.column >= end);
            end = piece.column + static_cast<int>(piece.text.size());
            break;
        case Piece::Kind::Bar:
            Check(piece.cells > 0 && piece.column + piece.cells <= width);
            Check(piece.pixels >= 0 && piece.pixels <= piece.cells * kCellPixels);
            Check(piece.column >= end);
            end = piece.column + piece.cells;
            break;
        case Piece::Kind::Title:
            Check(row.IsTitle() && pieces.size() == 1);
            for (char c : piece.text) Check(Shown(c));
            break;
        case Piece::Kind::Digit: {
            Check(row.IsBig() && piece.digit >= 0 && piece.digit <= kColon);
            const int cells =
                lumora::server::BigDigitHeight(height) == 1 ? 1 : lumora::server::BigDigitWidth(piece.digit);
            Check(piece.column >= end && piece.column + cells <= width);
            end = piece.column + cells;
            break;
        }
        }
    }
}

std::vector<Reading> Readings(FuzzedDataProvider& data, size_t count)
{
    std::vector<Reading> readings;
    for (size_t i = 0; i < count; ++i) {
        Reading reading;
        reading.known = data.ConsumeBool();
        reading.number = data.ConsumeBool();
        reading.percent =
            data.ConsumeBool() ? data.ConsumeFloatingPoint<double>() : data.ConsumeFloatingPointInRange(-1.0, 120.0);
        reading.text = data.ConsumeRandomLengthString(64);
        readings.push_back(reading);
    }
    return readings;
}

void LayOut(const ScreensFile& file, FuzzedDataProvider& data)
{
    for (const auto& screen : file.screens) {
        Check(!screen.rows.empty());
        for (size_t i = 0; i < screen.rows.size(); ++i) {
            const Template& row = screen.rows[i];
            Check(!row.IsTitle() || i == 0);
            Check(!row.IsBig() || screen.rows.size() == 1);
            // A reading short, to stand for one not yet read.
            const size_t requests = row.Requests().size();
            const std::vector<Reading> readings =
                Readings(data, requests - (requests > 0 && data.ConsumeBool() ? 1 : 0));
            for (const auto& size : kSizes) CheckLayout(row, size[0], size[1], readings);
            CheckLayout(row, data.ConsumeIntegralInRange(1, 300), data.ConsumeIntegralInRange(1, 8), readings);
        }
    }
}

// The length of the UTF-8 sequence at `at`, or 0 where there is none.
size_t Sequence(const std::string& text, size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead < 0x80             ? 1
                          : (lead & 0xE0) == 0xC0 ? 2
                          : (lead & 0xF0) == 0xE0 ? 3
                          : (lead & 0xF8) == 0xF0 ? 4
                                                  : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
    return length;
}

// One row, written as a TOML basic string in a file of one screen: quotes,
// backslashes and control characters escaped. If the row is no well-formed
// UTF-8, toml++ refuses the file, which is all there is to check.
void OneRow(const std::string& row, FuzzedDataProvider& data)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string written;
    std::vector<size_t> columns;  // the column where each byte of the row was written
    size_t column = 10;           // after `rows = ["`
    for (size_t at = 0; at < row.size();) {
        const size_t length = Sequence(row, at);
        const auto c = static_cast<unsigned char>(row[at]);
        columns.insert(columns.end(), length == 0 ? 1 : length, column);
        if (c == '"' || c == '\\') {
            written += {'\\', static_cast<char>(c)};
            column += 2;
        } else if (c < 0x20 || c == 0x7F) {
            written += std::string("\\u00") + kHex[c >> 4] + kHex[c & 0xF];
            column += 6;
        } else {
            written.append(row, at, length == 0 ? 1 : length);
            column += 1;
        }
        at += length == 0 ? 1 : length;
    }
    columns.push_back(column);
    const std::string text = "[[screen]]\nname = \"A\"\nrows = [\"" + written + "\"]\n";

    Template parsed;
    std::string reason;
    size_t offset = 0;
    const bool rowRead = Template::Parse(row, parsed, reason, offset);
    Check(rowRead || (!reason.empty() && offset <= row.size()));

    ScreensFile file;
    std::string error;
    if (ParseScreensText(text, "s", file, error)) {
        Check(rowRead && file.screens.size() == 1 && file.screens[0].rows.size() == 1);
        LayOut(file, data);
    } else {
        // A good row fails only where it is no UTF-8, which toml++ refuses.
        Check(error.starts_with("s:") && error.find('\n') == std::string::npos);
        if (!rowRead && error.ends_with(": " + reason))
            Check(error == "s:3:" + std::to_string(columns[offset]) + ": " + reason);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    if (data.ConsumeBool()) {
        OneRow(data.ConsumeRandomLengthString(256), data);
        return 0;
    }
    const std::string text = data.ConsumeRandomLengthString(4096);
    ScreensFile file;
    std::string error;
    if (!ParseScreensText(text, "s", file, error)) {
        Check(error.starts_with("s:") && error.find('\n') == std::string::npos);
        return 0;
    }
    Check(!file.screens.empty() || !file.commands.empty());
    LayOut(file, data);
    return 0;
}
