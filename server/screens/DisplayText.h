// Text of a screens file, or a value's text, as the display's single bytes.
#pragma once

#include <string>
#include <string_view>

namespace lumora::server::screens {

// UTF-8 code points up to U+00FF become that one byte (Latin-1), others '?'.
// A byte that does not belong to a UTF-8 sequence stands for itself, so text
// already in Latin-1 passes unchanged. A tab becomes a space and any other
// control character '?': on the display bytes 0-7 are the custom characters,
// and a line break has no place in a row.
std::string DisplayText(std::string_view text);

}  // namespace lumora::server::screens
