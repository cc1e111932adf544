// Reading the values of commands from their words: whole numbers within
// bounds, the keywords of the protocol, and ids.
#pragma once

#include <string>
#include <string_view>

#include "model/Model.h"

namespace lumora::server {

// A whole number in decimal, with an optional sign, from min to max. Nothing
// else is one: not "1.5", not "0x10", not " 1".
bool ReadInt(std::string_view word, int min, int max, int& value);
// As ReadInt; on failure why says that what must be a whole number from min to max.
bool ReadInt(std::string_view word, int min, int max, const char* what, int& value, std::string& why);

// The keywords, exactly as the protocol spells them (case matters).
bool ReadPriority(std::string_view word, Priority& priority);  // a class name or a number (1-64 foreground ...)
bool ReadSwitch(std::string_view word, Switch& value);         // on, off, open
// on, off, toggle (the opposite of current), blink and flash: the display
// cannot blink its backlight, so these ask for it lit.
bool ReadBacklight(std::string_view word, bool current, bool& lit);
bool ReadCursor(std::string_view word, Cursor& cursor);        // on, block, under, off
bool ReadIcon(std::string_view word, Icon& icon);              // BLOCK_FILLED, HEART_OPEN, ...
bool ReadWidgetType(std::string_view word, WidgetType& type);  // string, title, ...

// An attribute's name without its leading dash: clients write both
// "-name" and "name".
std::string_view AttributeName(std::string_view word);

// Ids of screens and widgets, and key names: one word of 1 to kMaxIdLength
// bytes, without spaces or control characters, so that the lines that carry
// them back to the client ("listen <id>", "key <name>") stay one word.
bool IsValidId(std::string_view word);
// Whether the text holds a control character (below 32, or 127): a text that
// goes back to the client inside a line ("menuevent update <id> <value>")
// must not, or it would end that line early.
bool HasControlCharacter(std::string_view text);

// A word quoted for a message to a person: control characters shown as '?',
// a long word cut short.
std::string Quoted(std::string_view word);

}  // namespace lumora::server
