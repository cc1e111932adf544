// Splitting a command line into its words.
//
// Words are separated by spaces and tabs. A word may be quoted with double
// quotes "..." or braces {...}; quotes do not nest, so '{' inside "..." is an
// ordinary character and so is '"' inside {...}. Inside a quoted word a
// backslash makes the next character literal, and \n, \r and \t stand for
// those control characters. Outside quotes a backslash is an ordinary
// character, and so is a quote or brace that does not begin a word ("5\"" is
// the two characters 5 and ").
//
// A quote must be closed, and be followed by a space, a tab or the end of the
// line; otherwise the line is refused. One trailing '\r' is dropped; a line of
// nothing but spaces gives no words. "" and {} are empty words.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::server {

class Tokens {
public:
    // Splits line into words, reusing the strings of the previous line. False
    // for a line that cannot be split; Error() says why.
    bool Split(std::string_view line);

    std::span<const std::string> Words() const { return {words_.data(), count_}; }
    const char* Error() const { return error_; }

private:
    std::string& NextWord();

    std::vector<std::string> words_;  // grows to the most words a line had; only count_ are this line's
    size_t count_ = 0;
    const char* error_ = "";
};

}  // namespace lumora::server
