// UTF-8, as the screens file and the display take text, to and from the
// UTF-16 of Windows' own calls.
#pragma once

#include <string>

namespace lumora::sources {

std::wstring Widen(const std::string& text);
std::string Narrow(const wchar_t* text);

}  // namespace lumora::sources
