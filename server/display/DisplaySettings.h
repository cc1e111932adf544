// When the display opens again for the backlight, contrast and brightness
// that are asked of it. A driver takes its contrast and brightness (and so
// its backlight) only when the display opens, so a change of the clients'
// backlight wish, or of the contrast or brightness a person set in the
// server's menu, opens the display again with the new values; the backlight
// is the brightness, or 0. An opening may take a while (a Crystalfontz waits
// 1.5 s for its module), so the display opens again for them at most every
// few seconds, with what is asked then.
#pragma once

#include <cstdint>

#include "lumora/DisplayDevice.h"

namespace lumora::server {

// What the server asks of the display besides its cells and outputs.
// contrast and brightness are -1 for a control the display does not have.
struct DisplayWish {
    bool backlight = true;
    int contrast = -1;
    int brightness = -1;
    bool operator==(const DisplayWish&) const = default;
};

class DisplaySettings {
public:
    // Takes the values the display has now, as the person set them.
    explicit DisplaySettings(DisplayDevice& device);

    // Whether wish asks for other values than the display opened with.
    bool Differs(const DisplayWish& wish) const;
    // When the display may open again for other values.
    int64_t NextChangeMs() const { return nextChange_; }
    // The display is closed: it takes the wished values at its next opening.
    void Prepare(const DisplayWish& wish, int64_t now);
    // The display is closed for good: a backlight a client switched off
    // leaves the brightness as the person set it, for the next opening and
    // the settings saved.
    void Restore();

private:
    static constexpr int64_t kMinGapMs = 5000;
    // The values wish asks for, with the display's own where it asks none.
    void Resolve(const DisplayWish& wish, bool& lit, int& contrast, int& brightness) const;

    DisplayDevice& device_;
    bool switchable_;
    int contrast_;
    int brightness_;
    bool lit_ = true;
    int64_t nextChange_ = 0;
};

}  // namespace lumora::server
