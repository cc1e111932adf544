#include "screens/ScreensFeed.h"

#include <algorithm>

namespace lumora::server::screens {

namespace {

// How often the file is looked at: an edit shows within a second. The look
// rides on the values' readings, once a second too, so that the loop wakes
// once for both; a reading this much later than the look is due is near
// enough.
constexpr int64_t kLookEveryMs = 1000;
constexpr int64_t kLookSlackMs = 100;

// Rows beyond the display's height are not shown: said once for each screen
// that has them.
void WarnOfHiddenRows(const ScreensFile& file, int height, const std::string& path, std::FILE* err)
{
    for (const ScreenSpec& screen : file.screens) {
        if (screen.rows.size() <= static_cast<size_t>(height)) continue;
        std::fprintf(err, "lumora: %s: screen \"%s\" has %zu rows; the display shows %d, the rest are not shown\n",
                     path.c_str(), screen.name.c_str(), screen.rows.size(), height);
    }
    std::fflush(err);
}

}  // namespace

ScreensFeed::ScreensFeed(Server& server, Switchboard& switchboard, const DisplayInfo& display, std::string path,
                         const ScreensFile& file, std::function<void()> wake, std::FILE* err)
    : path_(std::move(path)), display_(display), err_(err), client_(server, switchboard, display, std::move(wake), err)
{
    stamp_ = Look();
    WarnOfHiddenRows(file, display_.height, path_, err_);
    client_.Load(file);
}

ScreensFeed::Stamp ScreensFeed::Look() const
{
    std::error_code failure;
    Stamp stamp;
    stamp.time = std::filesystem::last_write_time(path_, failure);
    if (failure) return {};
    stamp.size = std::filesystem::file_size(path_, failure);
    return failure ? Stamp{} : stamp;
}

bool ScreensFeed::Update(int64_t nowMs)
{
    bool changed = client_.Update(nowMs);
    // The look is taken when it is due, or sooner when the values' next
    // reading comes too late for it: then both keep the same time.
    if (nowMs >= nextLook_ || client_.NextUpdateMs(nowMs) > nextLook_ + kLookSlackMs) {
        nextLook_ = nowMs + kLookEveryMs;
        if (TakeEdits()) changed = client_.Update(nowMs) || changed;
    }
    return changed;
}

// A file that reads well is taken at once. One that does not may be caught
// half written: it is said only once it has stood so for a look, and the
// screens stay as they are.
bool ScreensFeed::TakeEdits()
{
    const Stamp stamp = Look();
    if (stamp == stamp_) return false;
    ScreensFile file;
    std::string error;
    if (ReadScreensFile(path_, file, error)) {
        stamp_ = stamp;
        WarnOfHiddenRows(file, display_.height, path_, err_);
        client_.Load(file);
        return true;
    }
    if (stamp != refused_) {
        refused_ = stamp;
        return false;
    }
    stamp_ = stamp;
    std::fprintf(err_, "lumora: %s\n", error.c_str());
    std::fflush(err_);
    return false;
}

int64_t ScreensFeed::NextUpdateMs(int64_t nowMs) const
{
    const int64_t values = client_.NextUpdateMs(nowMs);
    return values <= nextLook_ + kLookSlackMs ? values : nextLook_;
}

}  // namespace lumora::server::screens
