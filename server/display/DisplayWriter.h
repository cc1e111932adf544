// The one place where the display server reaches the display. It remembers
// what the display shows and sends only what a new picture changes: the
// custom characters whose patterns changed, then the changed cells, a run of
// them per write.
#pragma once

#include <array>
#include <vector>

#include "render/Picture.h"
#include "lumora/DisplayDevice.h"

namespace lumora::server {

class DisplayWriter {
public:
    // The display's contents are unknown at first: the first picture is sent whole.
    DisplayWriter(DisplayDevice& device, DisplayTraits traits);

    // Brings the display to the picture. False when the display refused a
    // request (it is closed); what it shows is then unknown.
    bool Show(const Picture& picture);

    // The display was opened again: what it shows and which outputs are on is
    // unknown, so the next picture is sent whole and the next outputs all.
    void Forget();

    // Switches the general-purpose outputs to bits (bit i is output i + 1),
    // those whose state changed; -1 asks for nothing.
    void SetOutputs(int bits);

private:
    static constexpr int kUnknown = -1;

    bool DefineChangedCustomChars(const Picture& picture, std::array<bool, kCustomCharCount>& redefined);
    bool WriteChangedRuns(const Picture& picture, const std::array<bool, kCustomCharCount>& redefined);
    bool Changed(const Picture& picture, int index, const std::array<bool, kCustomCharCount>& redefined) const;

    DisplayDevice& device_;
    DisplayTraits traits_;
    bool known_ = false;
    std::vector<unsigned char> shown_;  // the cells as last written, when known_
    int shownWidth_ = 0;
    std::array<Pattern, kCustomCharCount> defined_{};
    std::array<bool, kCustomCharCount> definedKnown_{};
    std::vector<int> outputs_;  // each output's state as last set, or kUnknown
};

}  // namespace lumora::server
