#include "render/BigDigits.h"

#include <string_view>

namespace lumora::server {

namespace {

// The fonts, in half cells: each cell is an upper and a lower half, so a digit
// drawn n rows high is 2n half rows of 3 columns ('#' lit). The tall digits
// are seven segments of half a cell's thickness; the short ones keep their
// shape in four half rows.
constexpr int kDigitWidth = 3;
constexpr int kTallHeight = 4;
constexpr int kShortHeight = 2;

constexpr std::string_view kTall[11][2 * kTallHeight] = {
    {"###", "#.#", "#.#", "#.#", "#.#", "#.#", "#.#", "###"},  // 0
    {".#.", "##.", ".#.", ".#.", ".#.", ".#.", ".#.", "###"},  // 1
    {"###", "..#", "..#", "###", "#..", "#..", "#..", "###"},  // 2
    {"###", "..#", "..#", ".##", "..#", "..#", "..#", "###"},  // 3
    {"#.#", "#.#", "#.#", "###", "..#", "..#", "..#", "..#"},  // 4
    {"###", "#..", "#..", "###", "..#", "..#", "..#", "###"},  // 5
    {"###", "#..", "#..", "###", "#.#", "#.#", "#.#", "###"},  // 6
    {"###", "..#", "..#", "..#", "..#", "..#", "..#", "..#"},  // 7
    {"###", "#.#", "#.#", "###", "#.#", "#.#", "#.#", "###"},  // 8
    {"###", "#.#", "#.#", "###", "..#", "..#", "..#", "###"},  // 9
    {".", ".", "#", ".", ".", "#", ".", "."},                  // colon
};

constexpr std::string_view kShort[11][2 * kShortHeight] = {
    {"###", "#.#", "#.#", "###"},  // 0
    {"##.", ".#.", ".#.", "###"},  // 1
    {"###", "..#", "#..", "###"},  // 2
    {"###", ".##", "..#", "###"},  // 3
    {"#.#", "#.#", "###", "..#"},  // 4
    {"###", "#..", "..#", "###"},  // 5
    {"#..", "###", "#.#", "###"},  // 6
    {"###", "..#", "..#", "..#"},  // 7
    {"###", "#.#", "###", "###"},  // 8
    {"###", "#.#", "###", "..#"},  // 9
    {"#", ".", ".", "#"},          // colon
};

bool IsDigit(int digit) { return digit >= 0 && digit <= kColonDigit; }

}  // namespace

int BigDigitHeight(int rows)
{
    if (rows >= kTallHeight) return kTallHeight;
    if (rows >= kShortHeight) return kShortHeight;
    return 1;
}

int BigDigitWidth(int digit) { return digit == kColonDigit ? 1 : kDigitWidth; }

std::optional<Glyph> BigDigitPiece(int digit, int height, int column, int row)
{
    if (!IsDigit(digit) || (height != kTallHeight && height != kShortHeight)) return std::nullopt;
    if (column < 0 || column >= BigDigitWidth(digit) || row < 0 || row >= height) return std::nullopt;
    const std::string_view* font = height == kTallHeight ? kTall[digit] : kShort[digit];
    const bool upper = font[2 * row][column] == '#';
    const bool lower = font[2 * row + 1][column] == '#';
    if (upper && lower) return Glyph::Block;
    if (upper) return Glyph::UpperHalf;
    if (lower) return kLowerHalf;
    return std::nullopt;
}

}  // namespace lumora::server
