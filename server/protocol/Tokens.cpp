/*
 * Splits one command line into words while keeping the strings of earlier lines for reuse. Split
 * resets the word count, drops one trailing '\r', then loops. It skips spaces and tabs, takes a
 * slot from NextWord, and fills it either with a plain run of non-space characters or with a
 * quoted word built one character at a time, expanding escapes. On any error the count is reset to
 * 0, so Words() is empty, and error_ points at a fixed message.
 */
#include "protocol/Tokens.h"

namespace lumora::server {

namespace {

// Only space and tab separate words; any other whitespace becomes part of a word.
bool IsSpace(char c) { return c == ' ' || c == '\t'; }

char Escaped(char c)
{
    switch (c) {
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return c;
    }
}

}  // namespace

std::string& Tokens::NextWord()
{
    // A new string is appended only when every kept one is already in use. clear() empties the
    // reused string before it is filled.
    if (count_ == words_.size()) words_.emplace_back();
    std::string& word = words_[count_++];
    word.clear();
    return word;
}

bool Tokens::Split(std::string_view line)
{
    count_ = 0;
    error_ = "";
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    size_t i = 0;
    while (true) {
        while (i < line.size() && IsSpace(line[i])) ++i;
        if (i == line.size()) return true;

        std::string& word = NextWord();
        const char open = line[i];
        if (open != '"' && open != '{') {
            const size_t start = i;
            while (i < line.size() && !IsSpace(line[i])) ++i;
            word.assign(line.substr(start, i - start));
            continue;
        }

        const char close = open == '"' ? '"' : '}';
        ++i;
        while (true) {
            if (i == line.size()) {
                error_ = open == '"' ? "a quote (\") is not closed" : "a brace ({) is not closed";
                count_ = 0;
                return false;
            }
            const char c = line[i++];
            if (c == close) break;
            if (c == '\\') {
                if (i == line.size()) continue;  // nothing to escape: the quote is still open
                word += Escaped(line[i++]);
            } else {
                word += c;
            }
        }
        // After the closing quote, text such as the c in "ab"c refuses the whole line rather than
        // being joined to the word.
        if (i < line.size() && !IsSpace(line[i])) {
            error_ = "a closing quote must be followed by a space";
            count_ = 0;
            return false;
        }
    }
}

}  // namespace lumora::server
