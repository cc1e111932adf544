/*
 * Converts text between UTF-8 std::string and UTF-16 std::wstring with Windows' conversion calls.
 * Each direction makes two passes: one asks for the size needed, and the second converts into a
 * buffer of exactly that size.
 */
#include "win32/Wide.h"

#include <windows.h>

namespace lumora::sources {

std::wstring Widen(const std::string& text)
{
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) return {};
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string Narrow(const wchar_t* text)
{
    // A length of -1 makes the count include the terminating NUL, so 1 means an empty string and 0
    // a failure; both give an empty result.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string narrow(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), size, nullptr, nullptr);
    narrow.pop_back();  // the terminating NUL
    return narrow;
}

}  // namespace lumora::sources
