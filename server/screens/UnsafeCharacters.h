// Characters that toml++ 3.3 (Debian 12's) cannot meet safely. Its tables of
// Unicode blanks leave out whole blocks (Latin-1's letters among them), and
// asking them about such a character is undefined behaviour: a crash, or
// worse, in a release build. It asks wherever it skips blanks: outside
// strings and comments, where TOML allows nothing beyond ASCII anyway, and
// in a multi-line basic string just after a backslash (a line-ending
// backslash skips the blanks and line breaks after it). The screens file's
// reader looks for these first and refuses the file, before toml++ sees it.
#pragma once

#include <string>
#include <string_view>

#include "screens/SourceWalker.h"

namespace lumora::server::screens {

// The first such character: false when there is none; else true, with where
// it is and the reason for a person.
bool FindUnsafeCharacter(std::string_view text, SourcePosition& at, std::string& reason);

}  // namespace lumora::server::screens
