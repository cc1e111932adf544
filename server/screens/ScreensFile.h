// The screens file: screens a person writes in TOML, with placeholders for the
// machine's values, and commands for the server's menu.
//
//   [[screen]]
//   name = "System"          # required, at most 256 bytes
//   duration = 4             # seconds, 1-3600 (default 4)
//   priority = "info"        # background, info (default), foreground, alert
//   heartbeat = false        # the heart in the top-right cell (default off)
//   rows = ["CPU {cpu:3}% {bar cpu}"]   # one template a row (Template.h)
//
//   [[command]]
//   name = "Reboot"          # the menu item's text
//   exec = "systemctl reboot"
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "screens/Template.h"

namespace lumora::server::screens {

struct ScreenSpec {
    std::string name;  // display bytes (DisplayText)
    int durationSeconds = 4;
    std::string priority = "info";
    bool heartbeat = false;
    std::vector<Template> rows;
};

struct CommandSpec {
    std::string name;  // display bytes (DisplayText)
    std::string exec;  // as written (UTF-8)
};

struct ScreensFile {
    std::vector<ScreenSpec> screens;
    std::vector<CommandSpec> commands;
};

// Reads a screens file. On failure false, with one line in error, such as
// "screens.toml:7:12: unknown value \"cpux\"": the path as given, then the
// line and column of the fault (from 1; inside a template, where the
// offending text was written). `file` is changed only on success.
bool ReadScreensFile(const std::string& path, ScreensFile& file, std::string& error);
// The same for the file's text; `path` names it in errors.
bool ParseScreensText(std::string_view text, std::string_view path, ScreensFile& file, std::string& error);

}  // namespace lumora::server::screens
