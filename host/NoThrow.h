// Nothing that the host lends a driver throws into it: an exception inside a
// service (no memory for a string or a key) becomes the contract's own answer,
// 0 or a null key, with nothing done. An exception cannot cross a library
// boundary at all with some runtimes (DW2 on 32-bit MinGW).
#pragma once

namespace lumora::detail {

// body's result, or failed when body throws.
template <typename Result, typename Body>
Result NoThrow(Result failed, Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return failed;
    }
}

// body, or nothing when it throws.
template <typename Body>
void NoThrow(Body&& body) noexcept
{
    try {
        body();
    } catch (...) {
    }
}

}  // namespace lumora::detail
