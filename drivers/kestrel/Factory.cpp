// The library's one export.
#include <new>

#include "CrystalfontzDevice.h"

// Creates the Crystalfontz device for model, or null when allocation fails.
LUMORA_PLUGIN_EXPORT DisplayDevice* LUMORA_CDECL CreateDisplayDevice(HWND, const char* model)
{
    return new (std::nothrow) CrystalfontzDevice(model);
}
