#include "display/DisplayWriter.h"

#include <algorithm>

#include "protocol/Limits.h"

namespace lumora::server {

DisplayWriter::DisplayWriter(DisplayDevice& device, DisplayTraits traits) : device_(device), traits_(traits) {}

void DisplayWriter::Forget()
{
    known_ = false;
    definedKnown_.fill(false);
    outputs_.clear();
}

bool DisplayWriter::Show(const Picture& picture)
{
    if (!device_.IsOpen()) return false;
    if (picture.width < 0 || picture.height < 0 ||
        picture.cells.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height))
        return false;  // not a picture of whole rows
    if (picture.width != shownWidth_ || shown_.size() != picture.cells.size() || traits_.wholeFrames) known_ = false;
    std::array<bool, kCustomCharCount> redefined{};
    if (!DefineChangedCustomChars(picture, redefined) || !WriteChangedRuns(picture, redefined)) {
        Forget();
        return false;
    }
    shown_ = picture.cells;
    shownWidth_ = picture.width;
    known_ = true;
    return true;
}

bool DisplayWriter::DefineChangedCustomChars(const Picture& picture, std::array<bool, kCustomCharCount>& redefined)
{
    for (int slot = 0; slot < kCustomCharCount; ++slot) {
        const Pattern& pattern = picture.customChars[slot];
        if (!picture.inUse[slot] || (definedKnown_[slot] && defined_[slot] == pattern)) continue;
        if (!device_.DefineCustomChar(slot, pattern.data())) return false;
        defined_[slot] = pattern;
        definedKnown_[slot] = true;
        redefined[slot] = true;
    }
    return true;
}

// A cell is sent when it differs from what the display shows, or shows a
// custom character that was just redefined: some displays draw a custom
// character anew only where its cell is written again.
bool DisplayWriter::Changed(const Picture& picture, int index,
                            const std::array<bool, kCustomCharCount>& redefined) const
{
    const unsigned char cell = picture.cells[static_cast<size_t>(index)];
    if (!known_ || shown_[static_cast<size_t>(index)] != cell) return true;
    return cell < kCustomCharCount && redefined[cell];
}

// One write a run of changed cells. Two runs on a row become one when the
// unchanged cells between them cost less to send than positioning again.
bool DisplayWriter::WriteChangedRuns(const Picture& picture, const std::array<bool, kCustomCharCount>& redefined)
{
    const int width = std::min(picture.width, device_.GetWidth());
    const int height = std::min(picture.height, device_.GetHeight());
    for (int row = 0; row < height; ++row) {
        const int first = row * picture.width;
        int column = 0;
        while (column < width) {
            while (column < width && !Changed(picture, first + column, redefined)) ++column;
            if (column == width) break;
            const int start = column;
            int end = column;  // one past the last changed cell of the run
            while (column < width) {
                if (Changed(picture, first + column, redefined)) {
                    end = ++column;
                } else if (column - end + 1 >= traits_.positionCost) {
                    break;
                } else {
                    ++column;
                }
            }
            const char* text = reinterpret_cast<const char*>(picture.cells.data() + first + start);
            if (!device_.WriteText(row, start, text, end - start)) return false;
            column = end;
        }
    }
    return true;
}

void DisplayWriter::SetOutputs(int bits)
{
    if (bits == -1) return;
    const int count = std::min(device_.GetOutputCount(), kMaxOutputs);
    outputs_.resize(static_cast<size_t>(count), kUnknown);
    for (int i = 0; i < count; ++i) {
        const int on = static_cast<int>((static_cast<unsigned>(bits) >> i) & 1u);
        if (outputs_[static_cast<size_t>(i)] == on) continue;
        if (device_.SetOutput(i + 1, on)) outputs_[static_cast<size_t>(i)] = on;
    }
}

}  // namespace lumora::server
