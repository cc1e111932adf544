// The layout of DisplayDevice that drivers built apart from this host rely on,
// checked when the host is compiled: where each field that drivers touch lies
// and the size of the base part, on 32-bit targets (i686) and on 64-bit ones
// (x86_64, Windows and Linux alike). A field moved or resized fails the build
// here instead of making drivers of an older build read the wrong bytes.
#include <cstddef>

#include "lumora/DisplayDevice.h"

#if defined(__GNUC__)
// offsetof on a class with virtual functions is the point of this file: the
// compilers we build with lay such a class out as their ABI says.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif

namespace {

constexpr bool kPointers32 = sizeof(void*) == 4;
static_assert(kPointers32 || sizeof(void*) == 8, "a 32-bit or a 64-bit target");

// The offset on a 32-bit target (the virtual table pointer, then the fields at
// 4-byte alignment) or on a 64-bit one (8-byte pointers, aligned to 8).
constexpr size_t At(size_t offset32, size_t offset64) { return kPointers32 ? offset32 : offset64; }

// The protected fields, named as a driver names them: from a derived class.
struct LayoutProbe : DisplayDevice {
    static void Check()
    {
        static_assert(offsetof(LayoutProbe, charMap) == At(4, 8), "charMap moved");
        static_assert(offsetof(LayoutProbe, width) == At(264, 272), "width moved");
        static_assert(offsetof(LayoutProbe, height) == At(268, 276), "height moved");
        static_assert(offsetof(LayoutProbe, screen) == At(272, 280), "screen moved");
        static_assert(offsetof(LayoutProbe, customChars) == At(276, 288), "customChars moved");
        static_assert(offsetof(LayoutProbe, marqueeText) == At(344, 360), "marqueeText moved");
        static_assert(offsetof(LayoutProbe, marqueeRow) == At(348, 368), "marqueeRow moved");
        static_assert(offsetof(LayoutProbe, marqueeLength) == At(352, 372), "marqueeLength moved");
        static_assert(offsetof(LayoutProbe, marqueeShift) == At(360, 380), "marqueeShift moved");
        static_assert(offsetof(LayoutProbe, marqueeDelay) == At(364, 384), "marqueeDelay moved");
        static_assert(offsetof(LayoutProbe, portType) == At(372, 392), "portType moved");
        static_assert(offsetof(LayoutProbe, portName) == At(376, 396), "portName moved");
        static_assert(offsetof(LayoutProbe, baudRate) == At(384, 404), "baudRate moved");
        static_assert(offsetof(LayoutProbe, contrast) == At(392, 412), "contrast moved");
        static_assert(offsetof(LayoutProbe, brightness) == At(396, 416), "brightness moved");
        static_assert(offsetof(LayoutProbe, serialOption) == At(400, 420), "serialOption moved");
        static_assert(sizeof(DisplayDevice) == At(408, 432), "DisplayDevice changed size");
    }
};

}  // namespace
