// The sources that read the machine itself (all but a command's output).
#pragma once

#include <memory>
#include <string>

#include "Source.h"

namespace lumora::sources {

// The first bytes of a file that "file" reads; its first line is within them.
constexpr size_t kFileHeadBytes = 1024;

// The source of that value: arg is the disk's path or the file's for those
// two, and not used by the others, which read the whole of their figures.
std::unique_ptr<Source> MakeMachineSource(Value value, const std::string& arg, Machine& machine);

}  // namespace lumora::sources
