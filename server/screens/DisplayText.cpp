/*
 * Turns text into one display byte per character: each step decodes one UTF-8 sequence at the
 * front with Sequence, or takes a lone byte that starts none, maps that code point through Shown,
 * and moves past the bytes used.
 */
#include "screens/DisplayText.h"

#include <cstdint>

namespace lumora::server::screens {

namespace {

constexpr char kUnshown = '?';
constexpr uint32_t kLastLatin1 = 0xFF;

bool Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the UTF-8 sequence at the start of `text` and its code point,
// or 0 where it is no well-formed sequence (overlong forms and surrogates
// included).
size_t Sequence(std::string_view text, uint32_t& codePoint)
{
    // The caller passes non-empty text, since DisplayText calls this only while text is left.
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length = 0;
    uint32_t min = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        // For C3 A9 the lead gives 3, and the second byte gives (3 << 6) | 0x29 = 0xE9, which is
        // at least 0x80, so 2 bytes are used.
        length = 2, min = 0x80, codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, min = 0x800, codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off at the end is not decoded, so its lead byte stands for itself.
    if (text.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!Continuation(byte)) return 0;
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
    if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

char Shown(uint32_t codePoint)
{
    if (codePoint == '\t') return ' ';
    if (codePoint < 0x20 || codePoint == 0x7F || codePoint > kLastLatin1) return kUnshown;
    return static_cast<char>(static_cast<unsigned char>(codePoint));
}

}  // namespace

std::string DisplayText(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        uint32_t codePoint = 0;
        size_t length = Sequence(text, codePoint);
        if (length == 0) {
            // The stray byte still goes through Shown, so a control byte becomes '?'.
            codePoint = static_cast<unsigned char>(text[0]);
            length = 1;
        }
        shown += Shown(codePoint);
        text.remove_prefix(length);
    }
    return shown;
}

}  // namespace lumora::server::screens
