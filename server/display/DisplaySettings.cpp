/*
 * Holds the backlight, contrast and brightness the display was last opened with: Differs resolves
 * a wish against them, Prepare stores the wish on the closed device and starts the gap before the
 * next change, and Restore undoes a brightness zeroed for an unlit backlight.
 */
#include "display/DisplaySettings.h"

namespace lumora::server {

DisplaySettings::DisplaySettings(DisplayDevice& device)
    : device_(device),
      switchable_(device.HasBacklight() != 0),
      contrast_(device.GetContrast()),
      brightness_(device.GetBrightness())
{
}

void DisplaySettings::Resolve(const DisplayWish& wish, bool& lit, int& contrast, int& brightness) const
{
    // A display without a switchable backlight counts as lit, whatever is wished.
    lit = switchable_ ? wish.backlight : true;
    // A negative wish keeps the current value: wish -1 with contrast_ 60 resolves to 60.
    contrast = wish.contrast < 0 ? contrast_ : wish.contrast;
    brightness = wish.brightness < 0 ? brightness_ : wish.brightness;
}

bool DisplaySettings::Differs(const DisplayWish& wish) const
{
    bool lit = true;
    int contrast = 0, brightness = 0;
    Resolve(wish, lit, contrast, brightness);
    return lit != lit_ || contrast != contrast_ || brightness != brightness_;
}

void DisplaySettings::Prepare(const DisplayWish& wish, int64_t now)
{
    Resolve(wish, lit_, contrast_, brightness_);
    device_.SetContrast(contrast_);
    // An unlit backlight is brightness 0, while brightness_ keeps the wished value for Restore.
    device_.SetBrightness(lit_ ? brightness_ : 0);
    nextChange_ = now + kMinGapMs;
}

void DisplaySettings::Restore()
{
    if (!lit_) device_.SetBrightness(brightness_);
}

}  // namespace lumora::server
