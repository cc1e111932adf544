// Where a byte of a TOML string's value was written in the file, so that an
// error inside a row template points at the text a person wrote.
#pragma once

#include <cstddef>
#include <string_view>

#include "screens/SourceWalker.h"

namespace lumora::server::screens {

// Where byte `offset` of a string's value stands in `source`, for a string
// written at `start` (its opening quote): basic, literal and multi-line
// strings, escapes and line-ending backslashes included. An escape stands for
// every byte it gives; an offset past the value is the closing quote.
SourcePosition PositionInString(std::string_view source, SourcePosition start, size_t offset);

}  // namespace lumora::server::screens
