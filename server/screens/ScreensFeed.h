// The screens file as the server shows it: its screens and commands on the
// server (ScreensClient), and the file watched, so that an edit that reads
// well replaces them within two seconds and one that does not is said and
// leaves them as they were.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "screens/ScreensClient.h"

namespace lumora::server::screens {

class ScreensFeed {
public:
    // file is what path held when the program started.
    ScreensFeed(Server& server, Switchboard& switchboard, const DisplayInfo& display, std::string path,
                const ScreensFile& file, std::function<void()> wake, std::FILE* err);

    // Takes in an edited file, reads the values that are due, brings the
    // screens up to date. True when anything was sent to the server.
    bool Update(int64_t nowMs);
    int64_t NextUpdateMs(int64_t nowMs) const;

private:
    // The file's time and size, to see that it changed; a file that is gone
    // counts as one more state of it.
    struct Stamp {
        std::filesystem::file_time_type time{};
        uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp Look() const;
    // Takes in an edited file; true when its screens replaced those before.
    bool TakeEdits();

    std::string path_;
    const DisplayInfo display_;
    std::FILE* err_;
    ScreensClient client_;
    Stamp stamp_;    // the file as it was last taken in, or said to be refused
    Stamp refused_;  // the file as it was when it last did not read well
    int64_t nextLook_ = 0;
};

}  // namespace lumora::server::screens
