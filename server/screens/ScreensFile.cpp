/*
 * Loads a screens file and turns it into ScreenSpec and CommandSpec lists, stopping at the first
 * fault. ReadScreensFile reads at most about 1 MiB and passes the text to ParseScreensText. That
 * function rejects unsafe characters, parses the TOML with toml++, and then runs a Reader over the
 * root table. Reader visits keys in the order they were written: ReadTables dispatches each
 * [[screen]] or [[command]] table, and ReadKeys matches that table's keys against a list of
 * KeyReader entries. Every fault goes through Fail, which writes one line into the caller's error
 * string, and the result reaches the caller only on success.
 */
#include "screens/ScreensFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <span>
#include <utility>

#include <toml++/toml.h>

#include "screens/DisplayText.h"
#include "screens/StringPosition.h"
#include "screens/UnsafeCharacters.h"

namespace lumora::server::screens {

namespace {

// Checked against the name as written, before DisplayText; the error message repeats the number
// 256.
constexpr size_t kMaxNameBytes = 256;
// Inclusive upper bound for "duration"; the error message repeats the number 3600.
constexpr int64_t kMaxDurationSeconds = 3600;
// Matched exactly and case-sensitively, so "Info" is rejected.
constexpr std::string_view kPriorities[] = {"background", "info", "foreground", "alert"};
// No screens file is this large; reading stops here rather than take in a
// device or a log by mistake.
constexpr size_t kMaxFileBytes = 1 << 20;

using Entry = std::pair<const toml::key*, const toml::node*>;

bool Before(const toml::source_position& a, const toml::source_position& b)
{
    return a.line < b.line || (a.line == b.line && a.column < b.column);
}

// A table's entries in the order they were written (toml++ keeps them sorted
// by key), so that the first fault in the file is the one reported.
std::vector<Entry> InFileOrder(const toml::table& table)
{
    std::vector<Entry> entries;
    for (const auto& [key, node] : table) entries.emplace_back(&key, &node);
    // Stable, so entries at equal positions keep the order toml++ gave them.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return Before(a.first->source().begin, b.first->source().begin);
    });
    return entries;
}

// Wraps the text in double quotes as it is, with no escaping.
std::string Quoted(std::string_view text)
{
    std::string quoted(1, '"');
    quoted.append(text);
    quoted += '"';
    return quoted;
}

// The error on one line: control characters as \xHH.
std::string OneLine(std::string_view text)
{
    // Each control byte becomes four characters; a tab (0x09) becomes \x09. Bytes from 0x80 upward
    // pass through, so UTF-8 stays intact.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string line;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            line += "\\x";
            line += kHex[byte >> 4];
            line += kHex[byte & 0xF];
        } else {
            line += c;
        }
    }
    return line;
}

// For example "screens.toml:7:12: reason". Only the reason is passed through OneLine.
std::string ErrorLine(std::string_view path, size_t line, size_t column, std::string_view reason)
{
    return std::string(path) + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + OneLine(reason);
}

// Reads the parsed file into screens and commands, stopping at the first fault.
class Reader {
public:
    // Stores views of the text and path plus a reference to the caller's error string, so all
    // three must outlive the Reader.
    Reader(std::string_view text, std::string_view path, std::string& error) : text_(text), path_(path), error_(error)
    {
    }

    // Only "screen" and "command" are allowed at the root. The first bad entry in file order ends
    // the read, leaving `file` partly filled.
    bool Read(const toml::table& root, ScreensFile& file)
    {
        for (const auto& [key, node] : InFileOrder(root)) {
            if (key->str() == "screen") {
                if (!ReadTables(*key, *node, file.screens, &Reader::ReadScreen)) return false;
            } else if (key->str() == "command") {
                if (!ReadTables(*key, *node, file.commands, &Reader::ReadCommand)) return false;
            } else {
                return Fail(key->source().begin, "unknown key " + Quoted(key->str()));
            }
        }
        // Reached only when no key failed, for example with an empty file; the fault is reported
        // at 1:1.
        if (file.screens.empty() && file.commands.empty())
            return Fail(SourcePosition{1, 1}, "no screens and no commands");
        return true;
    }

    // Overwrites any earlier error and always returns false, so callers can write `return
    // Fail(...)`.
    bool Fail(SourcePosition at, std::string_view reason)
    {
        error_ = ErrorLine(path_, at.line, at.column, reason);
        return false;
    }

    bool Fail(const toml::source_position& at, std::string_view reason)
    {
        return Fail(SourcePosition{at.line, at.column}, reason);
    }

private:
    // [[screen]] or [[command]]: an array of tables, each read by `read`.
    template <typename Entry>
    bool ReadTables(const toml::key& key, const toml::node& node, std::vector<Entry>& entries,
                    bool (Reader::*read)(const toml::table&, Entry&))
    {
        // Rejects forms such as `screen = "x"` or `screen = [1]`, which are not arrays of tables.
        const toml::array* tables = node.as_array();
        if (!tables || !tables->is_array_of_tables())
            return Fail(key.source().begin,
                        Quoted(key.str()) + " must be tables: write [[" + std::string(key.str()) + "]]");
        for (const toml::node& table : *tables) {
            // A fresh entry each time, so keys left out keep the defaults from ScreenSpec.
            Entry entry;
            // The check above makes every element a table, so as_table() is not null here. A
            // failing reader has already set the error.
            if (!(this->*read)(*table.as_table(), entry)) return false;
            entries.push_back(std::move(entry));
        }
        return true;
    }

    // A key of a table and how to read its value.
    struct KeyReader {
        std::string_view name;
        bool required;
        // Writes into the spec that the lambda captured and returns false after calling Fail.
        std::function<bool(const toml::key&, const toml::node&)> read;
    };

    // Reads the keys of a [[what]] table in the order they were written: a
    // key no reader knows is a fault, and so is a required key missing.
    bool ReadKeys(const toml::table& table, std::string_view what, std::span<const KeyReader> readers)
    {
        // Indexed in the same order as `readers`.
        std::vector<bool> seen(readers.size());
        const std::string in = " in [[" + std::string(what) + "]]";
        for (const auto& [key, node] : InFileOrder(table)) {
            const std::string_view name = key->str();
            const auto reader = std::find_if(readers.begin(), readers.end(),
                                             [name](const KeyReader& known) { return known.name == name; });
            if (reader == readers.end()) return Fail(key->source().begin, "unknown key " + Quoted(name) + in);
            // A reader that fails has already called Fail, so the error is only passed upward
            // here.
            if (!reader->read(*key, *node)) return false;
            seen[static_cast<size_t>(reader - readers.begin())] = true;
        }
        // Runs after every written key is read, so a bad key takes precedence over a missing one.
        // Missing keys are reported at the table's start.
        for (size_t i = 0; i < readers.size(); ++i)
            if (readers[i].required && !seen[i])
                return Fail(table.source().begin, "missing " + Quoted(readers[i].name) + in);
        return true;
    }

    bool ReadScreen(const toml::table& table, ScreenSpec& screen)
    {
        // Optional keys that are not written keep their ScreenSpec defaults. The lambdas capture
        // `screen` by reference and run only inside ReadKeys.
        const KeyReader readers[] = {
            {"name", true,
             [&](const toml::key& key, const toml::node& node) { return ReadName(key, node, screen.name); }},
            {"duration", false,
             [&](const toml::key&, const toml::node& node) { return ReadDuration(node, screen.durationSeconds); }},
            {"priority", false,
             [&](const toml::key&, const toml::node& node) { return ReadPriority(node, screen.priority); }},
            {"heartbeat", false,
             [&](const toml::key&, const toml::node& node) { return ReadHeartbeat(node, screen.heartbeat); }},
            {"rows", true, [&](const toml::key&, const toml::node& node) { return ReadRows(node, screen.rows); }},
        };
        return ReadKeys(table, "screen", readers);
    }

    bool ReadCommand(const toml::table& table, CommandSpec& command)
    {
        // Both keys are required, so a command always has a name and an exec.
        const KeyReader readers[] = {
            {"name", true,
             [&](const toml::key& key, const toml::node& node) { return ReadName(key, node, command.name); }},
            {"exec", true,
             [&](const toml::key& key, const toml::node& node) { return ReadText(key, node, command.exec); }},
        };
        return ReadKeys(table, "command", readers);
    }

    // A string that is not empty.
    bool ReadText(const toml::key& key, const toml::node& node, std::string& text)
    {
        // Returns null for any value that is not a string, such as `exec = 5`.
        const toml::value<std::string>* value = node.as_string();
        if (!value) return Fail(node.source().begin, Quoted(key.str()) + " must be a string");
        if (value->get().empty()) return Fail(node.source().begin, Quoted(key.str()) + " is empty");
        text = value->get();
        return true;
    }

    // A name shown on the display: at most 256 bytes as written.
    bool ReadName(const toml::key& key, const toml::node& node, std::string& name)
    {
        if (!ReadText(key, node, name)) return false;
        // Measures the raw bytes, so a 300-byte name fails whatever DisplayText would make of it.
        if (name.size() > kMaxNameBytes) return Fail(node.source().begin, "\"name\" is longer than 256 bytes");
        name = DisplayText(name);
        return true;
    }

    bool ReadDuration(const toml::node& node, int& seconds)
    {
        // Returns null for floats, so `duration = 4.0` fails with the whole-number message.
        const toml::value<int64_t>* value = node.as_integer();
        if (!value) return Fail(node.source().begin, "\"duration\" must be a whole number of seconds");
        if (value->get() < 1 || value->get() > kMaxDurationSeconds)
            return Fail(node.source().begin, "\"duration\" must be 1 to 3600 seconds");
        // The range check above keeps the value within int before the cast.
        seconds = static_cast<int>(value->get());
        return true;
    }

    bool ReadPriority(const toml::node& node, std::string& priority)
    {
        const toml::value<std::string>* value = node.as_string();
        if (!value) return Fail(node.source().begin, "\"priority\" must be a string");
        if (std::find(std::begin(kPriorities), std::end(kPriorities), value->get()) == std::end(kPriorities))
            return Fail(node.source().begin,
                        "unknown priority " + Quoted(value->get()) + ": background, info, foreground or alert");
        priority = value->get();
        return true;
    }

    bool ReadHeartbeat(const toml::node& node, bool& heartbeat)
    {
        // Accepts only a TOML boolean; the string "true" fails.
        const toml::value<bool>* value = node.as_boolean();
        if (!value) return Fail(node.source().begin, "\"heartbeat\" must be true or false");
        heartbeat = value->get();
        return true;
    }

    // One template a row; a title on the first row only, big digits alone
    // in their screen.
    bool ReadRows(const toml::node& node, std::vector<Template>& rows)
    {
        const toml::array* array = node.as_array();
        if (!array) return Fail(node.source().begin, "\"rows\" must be an array of strings");
        if (array->empty()) return Fail(node.source().begin, "\"rows\" is empty");
        for (const toml::node& element : *array) {
            const toml::value<std::string>* row = element.as_string();
            if (!row) return Fail(element.source().begin, "\"rows\" must be an array of strings");
            const std::string_view text = row->get();
            // Maps a byte offset within the row's value to the file line and column where it was
            // written. It rescans text_ from the string's opening quote, accounting for escapes.
            const auto at = [&](size_t offset) {
                return PositionInString(text_, {element.source().begin.line, element.source().begin.column}, offset);
            };
            Template parsed;
            std::string reason;
            size_t offset = 0;
            // On failure, Parse gives the offset within the value where the fault lies.
            if (!Template::Parse(text, parsed, reason, offset)) return Fail(at(offset), reason);
            // The first character that is not a space or tab. For "  {title X}" this is 2. For a
            // row of only blanks, npos is clamped to the size, which maps to the closing quote.
            const size_t shown = std::min(text.find_first_not_of(" \t"), text.size());
            // `rows` is empty only while the first element is being read, so a title is allowed
            // only there.
            if (parsed.IsTitle() && !rows.empty()) return Fail(at(shown), "a title goes on the first row");
            // Tests the whole array's size, so big digits in the first of two rows already fail.
            if (parsed.IsBig() && array->size() > 1)
                return Fail(at(shown), "big digits fill the screen: they must be its only row");
            rows.push_back(std::move(parsed));
        }
        return true;
    }

    // The whole file text, kept only for mapping positions inside strings.
    std::string_view text_;
    std::string_view path_;
    std::string& error_;
};

}  // namespace

bool ParseScreensText(std::string_view text, std::string_view path, ScreensFile& file, std::string& error)
{
    SourcePosition unsafe;
    std::string reason;
    // Checked before toml++ sees the text, and the fault is reported at the position
    // FindUnsafeCharacter gives.
    if (FindUnsafeCharacter(text, unsafe, reason)) {
        error = ErrorLine(path, unsafe.line, unsafe.column, reason);
        return false;
    }
    // `path` becomes the source name in toml++ positions. Failure is tested through the result,
    // not through an exception.
    const toml::parse_result result = toml::parse(text, path);
    if (!result) {
        const toml::parse_error& fault = result.error();
        // The description can hold control characters, which ErrorLine escapes through OneLine.
        error = ErrorLine(path, fault.source().begin.line, fault.source().begin.column, fault.description());
        return false;
    }
    // Filled locally and moved into `file` only on success, so the caller's value is unchanged on
    // any fault.
    ScreensFile read;
    if (!Reader(text, path, error).Read(result.table(), read)) return false;
    file = std::move(read);
    return true;
}

bool ReadScreensFile(const std::string& path, ScreensFile& file, std::string& error)
{
    // Binary mode keeps the bytes exactly as stored, with no newline translation.
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (!stream) {
        error = path + ": cannot read: " + std::strerror(errno);
        return false;
    }
    std::string text;
    char buffer[4096];
    size_t got = 0;
    // Stops once the text exceeds the limit, so at most one extra 4096-byte chunk is read. A file
    // of exactly 1 MiB reads one more time, gets 0 bytes and is accepted.
    while (text.size() <= kMaxFileBytes && (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        text.append(buffer, got);
    // Checked before fclose, which ends the stream.
    const bool failed = std::ferror(stream) != 0;
    // Captured before fclose can change errno. EIO is used when a read error set no code.
    const int code = errno != 0 ? errno : EIO;
    std::fclose(stream);
    if (failed) {
        error = path + ": cannot read: " + std::strerror(code);
        return false;
    }
    // Anything past 1 MiB, even by one byte, is rejected without parsing.
    if (text.size() > kMaxFileBytes) {
        error = path + ": cannot read: larger than 1 MiB, which no screens file is";
        return false;
    }
    return ParseScreensText(text, path, file, error);
}

}  // namespace lumora::server::screens
